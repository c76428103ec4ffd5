// Replacing a file so that it is never seen half written: the new text goes
// to a temporary file in the same folder, is written whole and synced to
// the disk, and only then renamed over the old name, which the system does
// in one step. Until that step the old file stands whole; after it the new
// one does. A crash in between leaves at most the temporary file, a hidden
// .NAME.XXXXXX beside the old one.
#pragma once

#include <string>

#include "base/outcome.h"

// The step that puts the written temporary file in place: rename(2), or in
// a test a step that fails as a real rename can.
using RenameStep = int (*)(const char* from, const char* to);

// Replaces the file at `path` with `text`. A symbolic link is followed, so
// the file it names is replaced and the link stays. The new file keeps the
// old one's permission bits; a new file gets 0644 less the umask. Fails
// with a one-line reason when the file was not replaced: then the old file
// is as it was and no temporary file is left.
Outcome replaceFileAtomically(const std::string& path, const std::string& text,
                              RenameStep renameStep = nullptr);

// Replaces the file named `target` itself, following no link: a link there
// is replaced by the new file (the caller resolved the path when it read
// the file, and a link re-pointed since must not redirect the write).
// Otherwise as replaceFileAtomically.
Outcome replaceFileAt(const std::string& target, const std::string& text,
                      RenameStep renameStep = nullptr);
