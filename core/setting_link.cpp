/*
 * Turns a setting into link text and back. Writing joins the values in a fixed order, each float
 * in a short form that strtof reads back to the same value. Reading cuts the fragment at each '&',
 * looks the key up among the integer fields and then the float fields, and parses the value
 * straight into the field found. A pair that fails leaves its field alone and adds a line to the
 * result, and the pairs after it are still read.
 */
#include "core/setting_link.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// The fewest digits of `value` that read back to the same float ("0.15",
// "100", "1e-05"): plain decimals where they are short, else the fewest
// significant digits.
std::string linkFloat(float value) {
  char text[48];
  // Plain decimals where they are short ("100", not "1e+02"), else the
  // fewest significant digits.
  const float magnitude = std::fabs(value);
  // 0.15 prints as "0", then "0.2", then "0.15", which reads back and is returned. Zero lies under
  // the range and comes out of the loop below as "0".
  if (magnitude >= 1e-4f && magnitude < 1e7f) {
    for (int decimals = 0; decimals <= 9; ++decimals) {
      std::snprintf(text, sizeof text, "%.*f", decimals, double(value));
      if (std::strtof(text, nullptr) == value) {
        return text;
      }
    }
  }
  // Nine significant digits are enough to bring back any finite float, so for those the loop
  // breaks by its last round at the latest.
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, double(value));
    if (std::strtof(text, nullptr) == value) {
      break;
    }
  }
  return text;
}

// The result points into `s`, so that readPair can both set the field and quote the value it
// keeps; null sends the lookup on to floatField.
int* intField(LinkSetting& s, const std::string& name) {
  if (name == "NZ")
    return &s.config.nz;
  if (name == "NXY")
    return &s.config.nxy;
  if (name == "STMM")
    return &s.config.stretchedToMaxMode;
  return nullptr;
}

float* floatField(LinkSetting& s, const std::string& name) {
  if (name == "FD")
    return &s.config.forceDamp;
  if (name == "KS")
    return &s.config.ks;
  if (name == "KD")
    return &s.config.kd;
  if (name == "MLF")
    return &s.config.maxLengthFactor;
  if (name == "DRAG")
    return &s.config.drag;
  if (name == "GRABK")
    return &s.grab.stiffness;
  if (name == "GRABD")
    return &s.grab.damping;
  return nullptr;
}

bool readInt(const std::string& text, int& value) {
  // An empty text would pass the end test below, as strtoll stops at once on the terminator and
  // gives 0.
  if (text.empty()) {
    return false;
  }
  // strtoll sets errno on overflow but does not clear it on success, so an ERANGE left from before
  // would refuse a good number.
  errno = 0;
  char* end = nullptr;
  const long long n = std::strtoll(text.c_str(), &end, 10);
  // "12x" stops at the x and is refused; 3000000000 fits a long long but not an int, and is
  // refused too.
  if (*end != '\0' || errno == ERANGE || n < INT_MIN || n > INT_MAX) {
    return false;
  }
  value = static_cast<int>(n);
  return true;
}

bool readFloat(const std::string& text, float& value) {
  if (text.empty()) {
    return false;
  }
  char* end = nullptr;
  const float f = std::strtof(text.c_str(), &end);
  // "1e99" overflows to infinity and is refused here, as are "inf" and "nan".
  if (*end != '\0' || !std::isfinite(f)) {
    return false;
  }
  value = f;
  return true;
}

// A pair's value: at most this much of it is shown in a refusal.
constexpr std::size_t kShownValue = 24;

std::string shown(const std::string& text) {
  return text.size() <= kShownValue ? text : text.substr(0, kShownValue) + "...";
}

// Reads one "KEY=VALUE" into `setting`; empty, or the refusal's line.
std::string readPair(const std::string& pair, LinkSetting& setting) {
  const std::size_t equals = pair.find('=');
  // Without an '=' the key is the whole pair and the value is empty, so "KS" alone is refused as
  // no number.
  const std::string key = shown(pair.substr(0, equals));
  const std::string value = equals == std::string::npos ? std::string() : pair.substr(equals + 1);
  if (int* field = intField(setting, key)) {
    if (!readInt(value, *field)) {
      return key + "=" + shown(value) + " is no integer: " + key + " stays " +
             std::to_string(*field);
    }
    return std::string();
  }
  if (float* field = floatField(setting, key)) {
    if (!readFloat(value, *field)) {
      return key + "=" + shown(value) + " is no number: " + key + " stays " + linkFloat(*field);
    }
    return std::string();
  }
  return shown(pair) + ": no such key";
}

}  // namespace

std::string settingLink(const LinkSetting& setting) {
  const SphereConfig& c = setting.config;
  return "#NZ=" + std::to_string(c.nz) + "&NXY=" + std::to_string(c.nxy) +
         "&FD=" + linkFloat(c.forceDamp) + "&KS=" + linkFloat(c.ks) + "&KD=" + linkFloat(c.kd) +
         "&MLF=" + linkFloat(c.maxLengthFactor) + "&STMM=" + std::to_string(c.stretchedToMaxMode) +
         "&DRAG=" + linkFloat(c.drag) + "&GRABK=" + linkFloat(setting.grab.stiffness) +
         "&GRABD=" + linkFloat(setting.grab.damping);
}

std::vector<std::string> readSettingLink(const std::string& link, LinkSetting& setting) {
  std::size_t start = link.find('#');
  if (start == std::string::npos) {
    start = link.find('?');
  }
  std::string fragment = start == std::string::npos ? link : link.substr(start + 1);
  std::vector<std::string> refusals;
  std::size_t from = 0;
  // For "KS=1&" `from` reaches 5, the size: substr gives an empty pair there, which is passed
  // over, and the next `from`, 6, ends the loop.
  while (from <= fragment.size()) {
    std::size_t to = fragment.find('&', from);
    if (to == std::string::npos) {
      to = fragment.size();
    }
    const std::string pair = fragment.substr(from, to - from);
    if (!pair.empty()) {
      const std::string refusal = readPair(pair, setting);
      if (!refusal.empty()) {
        refusals.push_back(refusal);
      }
    }
    from = to + 1;
  }
  return refusals;
}
