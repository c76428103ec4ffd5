// Saving the values in force back to CONFIG: its text rewritten with them
// (config_rewrite.h), checked to read back as exactly them, and put in place
// atomically (atomic_file.h).
#pragma once

#include <string>

#include "sim/sphere_config.h"

// False with a one-line reason when CONFIG was left as it was: it cannot be
// read (a FIFO, a folder, more than kLargestSavedConfig bytes), its text
// would not read back as the values (a line past the reader's 127
// characters can hide a key), or the new file cannot be written or put in
// place. A missing CONFIG is created with the eight values.
bool saveStudioConfig(const std::string& path, const SphereConfig& values, std::string& error);

// What Save would write to CONFIG, without writing it: into `saved`, or
// false with the reason, as saveStudioConfig gives it, when CONFIG cannot
// be read or its text would not read back as the values. The page hands
// this text to the user as a download in place of a file of its own.
bool savedConfigText(const std::string& path, const SphereConfig& values, std::string& saved,
                     std::string& error);

// A CONFIG is a page of text; anything larger is not rewritten.
constexpr long kLargestSavedConfig = 1 << 20;
