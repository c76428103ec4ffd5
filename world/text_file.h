// Opening the text files that quivel and quivel-lab read (quivel.cfg,
// explosion.obj and the libraries it names) without ever blocking on them.
//
// A FIFO opened for reading waits for a writer, and a device such as
// /dev/zero never ends, so the file is opened non-blocking, its kind is
// checked on the open descriptor (no window between check and use), and
// anything but a regular file is refused. Needs neither SDL nor OpenGL.
#pragma once

#include <cstdio>

#include "base/result.h"

// What a reader accepts of a file's bytes. OBJ and MTL text never holds a
// NUL byte; the configuration reader takes any bytes.
enum class TextContent {
  kAnyBytes,
  kNoNulBytes,  // refused as "not a text file" if the first 64 KiB hold a NUL
};

// How many bytes kNoNulBytes looks at: a sparse file of gigabytes of zeros
// is refused after one read.
constexpr long kTextProbeSize = 64 * 1024;

// Opens `path` for reading as a regular file, positioned at its start, with
// blocking reads; the caller closes the stream with fclose. A refusal's
// reason is one short text: the system's error ("No such file or
// directory", "Is a directory", "Too many levels of symbolic links", ...),
// "a FIFO, not a regular file" and the like for other kinds, or "not a text
// file". Never waits on the file: a FIFO without a writer or a device is
// refused at once.
Result<std::FILE*> openTextFile(const char* path, TextContent content = TextContent::kAnyBytes);
