#include "lab/shortest_number.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// printf's %g at the fewest digits from `from` to `to` that strtod (or
// strtof) turns back into value. -0 keeps its sign: %g writes "-0".
template <class T, class Read>
std::string shortest(T value, int from, int to, const Read& read) {
  if (std::isnan(value)) {
    return "nan";
  }
  if (std::isinf(value)) {
    return value > 0 ? "inf" : "-inf";
  }
  // At least as many digits as the integer part has, so that 100 is "100",
  // not "1e+02".
  const double magnitude = std::fabs(double(value));
  if (magnitude >= 1.0 && magnitude < 1e15) {
    from = std::max(from, std::min(to, int(std::floor(std::log10(magnitude))) + 1));
  }
  char buf[48];
  for (int digits = from; digits <= to; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, double(value));
    if (read(buf) == value) {
      break;
    }
  }
  return buf;
}

}  // namespace

std::string shortestFloat(float value) {
  return shortest(value, 1, 9, [](const char* s) { return std::strtof(s, nullptr); });
}

std::string shortestDouble(double value) {
  return shortest(value, 1, 17, [](const char* s) { return std::strtod(s, nullptr); });
}

bool readFloat(const std::string& text, float& value) {
  if (text.empty()) {
    return false;
  }
  char* end = nullptr;
  errno = 0;
  const float v = std::strtof(text.c_str(), &end);
  if (*end != '\0' || (errno == ERANGE && std::isinf(v))) {
    return false;
  }
  value = v;
  return true;
}

bool readDouble(const std::string& text, double& value) {
  if (text.empty()) {
    return false;
  }
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  if (*end != '\0' || (errno == ERANGE && std::isinf(v))) {
    return false;
  }
  value = v;
  return true;
}

bool readInt(const std::string& text, int& value) {
  if (text.empty()) {
    return false;
  }
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || errno != 0 || v < INT_MIN || v > INT_MAX) {
    return false;
  }
  value = int(v);
  return true;
}
