#include "lab/plot_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

bool plotFileWritable(const std::string& path, std::string& error) {
  std::FILE* probe = std::fopen(path.c_str(), "wb");
  if (!probe) {
    error = "cannot write plot " + path + ": " + std::strerror(errno);
    return false;
  }
  std::fclose(probe);
  return true;
}
