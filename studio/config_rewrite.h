// ConfigRewrite: CONFIG's text with the eight values replaced, and nothing
// else of it touched: comments, blank lines, the order of the lines, words
// the reader does not know and the line ends all stay as they were. Text
// in, text out; the file itself is written by config_save.h.
//
// A line whose first word is a key, as quivel's reader recognises keys
// (core/config.h: upper case, by its first characters, so KSPRING is KS),
// has its value replaced where it stands, spacing and whatever follows
// kept, when that value is a number whole as the reader reads it (a line
// such as "KS 0.2x" stays as it was, and the text then does not read back); every such line of a
// key that is given twice is rewritten, so the last one, which the reader takes, holds the value
// too. A key with no number after it on its line gets the value put right after the key. A key that
// no line names is appended as "KEY VALUE" in the log block's order, with the line ends the text
// already uses.
//
// Floats are written with the fewest digits that read back as the same
// float (0.15, not 0.150000006).
#pragma once

#include <string>

#include "sim/sphere_config.h"

std::string rewriteConfigText(const std::string& text, const SphereConfig& values);

// Whether quivel's reader, given `text`, gives exactly `values` (bit for
// bit, any NaN for a NaN) with no problem: the check a rewritten text must
// pass before it replaces a file.
bool configTextReadsAs(const std::string& text, const SphereConfig& values);

// The shortest "%g" text of `value` that strtof gives back as the same float.
std::string shortestFloatText(float value);
