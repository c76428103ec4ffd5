// The shortest decimal text that reads back as the same number: what a map
// writes into its CSV and reads again, so that a file carries every bit of
// the figures it holds and a merge reproduces one run's files byte for byte.
// Non-finite numbers are written "nan", "inf" and "-inf", as strtod reads
// them.
#pragma once

#include <string>

std::string shortestFloat(float value);    // "0.05" for 0.05f, not "0.0500000007"
std::string shortestDouble(double value);  // up to 17 significant digits

// The whole of `text` as a number; false when anything else is in it.
bool readFloat(const std::string& text, float& value);
bool readDouble(const std::string& text, double& value);
bool readInt(const std::string& text, int& value);
