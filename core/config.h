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

#include <cstddef>
#include <cstdio>
#include <string>

#include "sim/sphere_config.h"  // SphereConfig and its defaults
#include "sim/sphere_grab.h"    // GrabSpring and its defaults

// The defaults, then every setting of `in` up to its end. Writes nothing and
// leaves `in` open; a null stream gives the defaults. When `problem` is given
// and the text holds an integer past the int range, the first such value is
// described there in one line ("NZ 4294967306 is outside the range of an
// int (...)"), and the configuration must not be used; otherwise `problem`
// is left as it was.
//
// With `grab` given (the tools), two more keys are read as floats into it:
// GRABK, the grab spring's stiffness, and GRABD, its damping, each with its
// value on its own line (read from the rest of the line that quivel skips);
// `grab` is not reset first. Without it (quivel) they are words like any
// unknown one. Either way the text advances alike, so every other key reads
// the same value in quivel and in the tools.
SphereConfig readConfig(std::FILE* in, std::string* problem = nullptr, GrabSpring* grab = nullptr);

// Writes the configuration block (eight lines and an empty line) to `log`.
void logConfig(std::FILE* log, const SphereConfig& config);

// What one reading of a configuration file found: its settings, or why it
// gives none.
struct ConfigFile {
  enum class Fault {
    kNone,        // read: config holds the file's settings
    kCannotOpen,  // missing, or no regular file (a folder, a FIFO, a device)
    kCannotRead,  // a read failed half-way
    kBadValue,    // an integer past the int range
    kTooLarge,    // longer than the rules' maxBytes
    kBadText,     // a line the rules' textProblem does not understand
  };
  Fault fault = Fault::kNone;
  // The file's settings. With kBadValue, what the fields hold, the refused
  // value's field as it was; otherwise, for a fault, the defaults.
  SphereConfig config;
  GrabSpring grab;     // GRABK and GRABD, where the rules ask for them; else the defaults
  std::string reason;  // for a fault, the reason alone: the opener's, strerror, the value's line
  std::string why;     // for a fault, one line naming the file, for a tool to print
  bool ok() const { return fault == Fault::kNone; }
};

// What a program asks of the file beyond what readConfig takes. quivel and
// quivel-lab ask nothing more; quivel-studio, which retunes a running ball
// from the file, bounds its size and checks every line first. With either
// rule the text is read whole, at most maxBytes + 1 bytes of it, and
// readConfig reads it from memory.
struct ConfigRules {
  std::size_t maxBytes = 0;  // 0: no bound
  // Empty when the whole text is understood, else one line why not.
  std::string (*textProblem)(const std::string& text) = nullptr;
  bool grabKeys = false;  // read GRABK and GRABD too (the tools, never quivel)
};

// The one reading of a configuration file, which quivel (through
// loadConfig), quivel-lab and quivel-studio all make: opens `path` once
// (refusing at once, never waiting on, what is no regular file), reads every
// setting with readConfig under `rules` and closes it. Writes nothing.
ConfigFile readConfigFile(const std::string& path, const ConfigRules& rules = ConfigRules());

// quivel's reading of its configuration at start-up: "Reading PATH...", then
// readConfigFile, and the configuration block, all on `log` (quivel's is its
// standard error stream).
// A file that cannot be opened or read gives the defaults and one line
// saying why before the block. A value past the int range is described in
// `problem` (start-up stops with it) and the block shows what the fields
// hold. Call once, before the sphere is built. `path` is for a program that
// reads another file the same way; quivel reads quivel.cfg.
SphereConfig loadConfig(std::FILE* log, std::string* problem = nullptr,
                        const char* path = "quivel.cfg");
