// The reader of quivel.cfg, the sphere's configuration file, which fills a
// SphereConfig (sim/sphere_config.h).
//
// What the reader accepts:
//  - plain text, a sequence of words separated by white space (blanks, tabs,
//    line ends), read with stdio's formatted input; one setting per line, the
//    key first and its value after it;
//  - keys are recognised by their first characters alone, upper case only,
//    whatever follows in the word: DRAG, FD, KS, KD, MLF, NZ, NXY, STMM (so
//    DRAGGING is DRAG and KSPRING is KS, while ks, Drag, NX and DRA are no
//    keys);
//  - a value is read with "%f" (DRAG, FD, KS, KD, MLF) or as "%d" reads it
//    (NZ, NXY, STMM), which skips white space first, so it may stand on a
//    later line; an integer stops where it cannot go on (7.9 gives 7); text
//    that is no number leaves the field as it was and stays unread;
//  - an integer past the int range never wraps: the field keeps its value
//    and the reader reports the key and the value as a problem;
//  - after every word, key or not, the rest of its line is skipped: up to and
//    including the line end, at most 127 characters. A longer rest is read on
//    as further words, so a line whose first word is # (or any non-key) is
//    ignored whole only while the rest after that word is at most 127
//    characters long;
//  - a word is held in 128 bytes: a longer word is read in pieces of at most
//    127 characters; the first piece is matched like any word, and what is
//    left of the word belongs to the rest of its line;
//  - a key given more than once takes its last value; apart from the int
//    range no value is checked against a range; nothing is reported for
//    unknown words or values that are no number.
#pragma once

#include <cstdio>
#include <string>

#include "sim/sphere_config.h"  // SphereConfig and its defaults

// The defaults, then every setting of `in` up to its end. Writes nothing and
// leaves `in` open; a null stream gives the defaults. When `problem` is given
// and the text holds an integer past the int range, the first such value is
// described there in one line ("NZ 4294967306 is outside the range of an
// int (...)"), and the configuration must not be used; otherwise `problem`
// is left as it was.
SphereConfig readConfig(std::FILE* in, std::string* problem = nullptr);

// Writes the configuration block (eight lines and an empty line) to `log`.
void logConfig(std::FILE* log, const SphereConfig& config);

// Reads "quivel.cfg" from the working directory and logs the result to the
// standard error stream. A file that cannot be opened, or is no regular file
// (a folder, a FIFO, a device: refused at once, never waited on), gives the
// defaults and one line saying why. `problem` as for readConfig: start-up
// stops with it. Call once, before the sphere is built. `path` is for a
// program that reads another file the same way; quivel reads quivel.cfg.
SphereConfig loadConfig(std::string* problem = nullptr, const char* path = "quivel.cfg");
