// ConfigTextCheck: whether the studio understands every line of a CONFIG
// text, before quivel's reader reads it.
//
// quivel reads quivel.cfg as its design says, taking what it can and
// leaving the rest: a typo, an editor's half-written save or a file of
// random bytes all give a ball, mostly of defaults. The studio retunes a
// running ball from the file, so it holds the text to more: every line is
// blank, a comment (its first word starts with #), or a key and its value,
// optionally followed by a comment; the key is one of quivel's keys as its
// reader recognises them (KSPRING is KS), the value fills its word (a float,
// or a whole number for NZ, NXY and STMM); a comment line's rest stays
// within the 127 characters the reader skips; the text holds no NUL or other
// control byte, and at least one setting.
#pragma once

#include <string>

// Empty when every line is understood, else one line: "line N: why".
std::string configTextProblem(const std::string& text);
