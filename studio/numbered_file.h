// NumberedFile: a new file PREFIX-NNNN.SUFFIX in a folder (the working
// directory unless one is named), with the first NNNN from 0000 that no file
// there has yet.
#pragma once

#include <cstdio>
#include <string>

#include "core/outcome.h"
#include "core/result.h"

struct NumberedFile {
  std::FILE* file = nullptr;  // open for writing; the taker closes it
  std::string name;           // e.g. quivel-studio-0003.png, or out/quivel-studio-0003.png
};

// The file is created exclusively, so a name taken meanwhile by another
// program is skipped rather than overwritten. Mode "w" or "wb". An empty
// folder is the working directory. Fails, with the reason, when no file
// can be made.
Result<NumberedFile> createNumberedFile(const std::string& folder, const std::string& prefix,
                                        const std::string& suffix, const char* mode);

// Makes `folder` ready for numbered files: made (one level) if missing.
// Fails with a one-line reason when it is no folder or cannot be made.
Outcome prepareFolder(const std::string& folder);
