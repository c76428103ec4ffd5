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

#include <cstddef>
#include <string>
#include <vector>

// Empty when every line is understood, else one line: "line N: why".
std::string configTextProblem(const std::string& text);

// Every line that is not understood, "line N: why" each, in the order of
// the file: at most `most` of them, then "and K more lines" for the rest;
// a text that sets nothing ends with the reason configTextProblem gives.
// Empty when every line is understood.
std::vector<std::string> configTextProblems(const std::string& text, std::size_t most);

// Whether `word` is, whole, a value as the reader reads it: a float, or a
// whole number in an int's range when `whole`. "0.2x" is not one: the
// reader takes its 0.2 and leaves the x.
bool configValueFills(const std::string& word, bool whole);
