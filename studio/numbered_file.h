// NumberedFile: a new file PREFIX-NNNN.SUFFIX in the working directory, with
// the first NNNN from 0000 that no file has yet.
#pragma once

#include <cstdio>
#include <string>

struct NumberedFile {
  std::FILE* file = nullptr;  // open for writing; null when none could be made
  std::string name;           // e.g. quivel-studio-0003.png
  std::string error;          // why not, when file is null
};

// The file is created exclusively, so a name taken meanwhile by another
// program is skipped rather than overwritten. Mode "w" or "wb".
NumberedFile createNumberedFile(const std::string& prefix, const std::string& suffix,
                                const char* mode);
