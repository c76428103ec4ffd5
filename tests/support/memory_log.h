// A FILE* that writes to memory, for the log that the code under test is
// given: text() says what has been written so far at any point, while the
// code goes on writing. The stream closes, and its memory goes, at the end.
#pragma once

#include <stdio.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace quivel_test {

class MemoryLog {
 public:
  // Throws when no stream can be made, which fails the test that wanted it.
  MemoryLog() : file_(open_memstream(&text_, &size_)) {
    if (file_ == nullptr) {
      throw std::system_error(errno, std::generic_category(), "open_memstream");
    }
  }
  ~MemoryLog() {
    std::fclose(file_);
    std::free(text_);
  }
  MemoryLog(const MemoryLog&) = delete;
  MemoryLog& operator=(const MemoryLog&) = delete;

  std::FILE* file() const { return file_; }

  // Everything written so far. open_memstream makes text_ and size_ say so
  // only at a flush, hence the flush first.
  std::string text() const {
    std::fflush(file_);
    return std::string(text_, size_);
  }

 private:
  char* text_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

}  // namespace quivel_test
