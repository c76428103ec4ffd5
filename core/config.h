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

#include "core/outcome.h"
#include "core/result.h"
#include "sim/sphere_config.h"  // SphereConfig and its defaults
#include "sim/sphere_grab.h"    // GrabSpring and its defaults

// What readConfig found in a text: the settings, and whether every value
// could be taken. A refused value still leaves the other fields read, which
// quivel's log block shows before start-up stops.
struct ConfigRead {
  SphereConfig config;  // the defaults, then the text's settings; a refused value's field as it was
  // Failed when the text holds an integer past the int range, with the first
  // such value in one line ("NZ 4294967306 is outside the range of an int
  // (...)"): the configuration must not be used.
  Outcome values;
};

// The defaults, then every setting of `in` up to its end. Writes nothing and
// leaves `in` open; a null stream gives the defaults.
//
// With `grab` given (the tools), two more keys are read as floats into it:
// GRABK, the grab spring's stiffness, and GRABD, its damping, each with its
// value on its own line (read from the rest of the line that quivel skips);
// `grab` is not reset first. Without it (quivel) they are words like any
// unknown one. Either way the text advances alike, so every other key reads
// the same value in quivel and in the tools.
ConfigRead readConfig(std::FILE* in, GrabSpring* grab = nullptr);

// Writes the configuration block (eight lines and an empty line) to `log`.
void logConfig(std::FILE* log, const SphereConfig& config);

// What a configuration file sets.
struct ConfigFile {
  SphereConfig config;
  GrabSpring grab;  // GRABK and GRABD, where the rules ask for them; else the defaults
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

// The one reading of a configuration file, which quivel-lab and
// quivel-studio make, and quivel through loadConfig: opens `path` once
// (refusing at once, never waiting on, what is no regular file), reads every
// setting with readConfig under `rules` and closes it. Writes nothing. The
// file's settings, or one line naming the file for a tool to print, which
// says what failed: "cannot open PATH: " with the opener's reason (missing,
// or no regular file: a folder, a FIFO, a device), "cannot read PATH: " with
// the system's (a read failed half-way), "PATH: " with an integer past the
// int range or a line the rules' textProblem does not understand, or "PATH
// is too large: more than N bytes".
Result<ConfigFile> readConfigFile(const std::string& path,
                                  const ConfigRules& rules = ConfigRules());

// quivel's reading of its configuration at start-up: "Reading PATH...", then
// the reading of readConfigFile under no rules, and the configuration block,
// all on `log` (quivel's is its standard error stream).
// A file that cannot be opened gives the defaults and the line "PATH could
// not be opened (REASON): using the defaults" before the block; one that
// fails half-way, the same with "could not be read". A value past the int
// range fails with readConfig's line for it (start-up stops with it), after
// the block, which shows what the fields hold. Call once, before the sphere
// is built. `path` is for a program that reads another file the same way;
// quivel reads quivel.cfg.
Result<SphereConfig> loadConfig(std::FILE* log, const char* path = "quivel.cfg");
