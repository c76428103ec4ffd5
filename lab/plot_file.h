// The file a plot is to be written to, tried before PLplot opens it:
// PLplot ends the whole process when its device cannot open the file, so
// a path that cannot be written must be turned away first.
#pragma once

#include <string>

// True if path can be written (it is created, or emptied); else false with
// error "cannot write plot PATH: REASON".
bool plotFileWritable(const std::string& path, std::string& error);
