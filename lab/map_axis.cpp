/*
 * Turns the text of one axis into a MapAxis, and answers for it both ways: from a cell number to
 * its value and from a value's text back to the cell number. parseMapAxis picks the key,
 * readValues fills a scratch axis and valuesProblem tests it through the same value() and apply()
 * that serve the finished axis. value() holds the one formula for a cell; valueText, apply and
 * positionOf go through it, so a value's text leads back to its own cell. The key decides whether
 * values are floats or whole numbers.
 */
#include "lab/map_axis.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "lab/shortest_number.h"
#include "sim/soft_sphere.h"

namespace {

struct KeyName {
  MapKey key;
  const char* name;
  const char* column;
};

// A new MapKey needs a row here, or keyName falls back to the first row and the axis is labelled
// KS. kForm lists the keys by hand and must follow.
const KeyName kKeys[] = {{MapKey::kKs, "KS", "ks"},       {MapKey::kKd, "KD", "kd"},
                         {MapKey::kDrag, "DRAG", "drag"}, {MapKey::kFd, "FD", "fd"},
                         {MapKey::kMlf, "MLF", "mlf"},    {MapKey::kNz, "NZ", "nz"},
                         {MapKey::kNxy, "NXY", "nxy"},    {MapKey::kK, "K", "k"}};

constexpr const char* kForm =
    "an axis is KEY=FROM:TO:N, KEY=FROM:TO:N:log or KEY=V,V,... with KEY one of KS, KD, DRAG, "
    "FD, MLF, NZ, NXY, K";

const KeyName& keyName(MapKey key) {
  for (const KeyName& k : kKeys) {
    if (k.key == key) {
      return k;
    }
  }
  return kKeys[0];
}

// Null for the lattice keys, whose values are whole numbers in nz and nxy. setValue relies on that
// null to skip its float write.
float* field(MapKey key, SphereConfig& c) {
  switch (key) {
    case MapKey::kKs:
      return &c.ks;
    case MapKey::kKd:
      return &c.kd;
    case MapKey::kDrag:
      return &c.drag;
    case MapKey::kFd:
      return &c.forceDamp;
    case MapKey::kMlf:
      return &c.maxLengthFactor;
    case MapKey::kNz:
    case MapKey::kNxy:
    case MapKey::kK:
      break;
  }
  return nullptr;
}

// The end as it is written (0.05, not the float's 0.0500000007), so that a
// step of 0.01 gives 0.06 and not its neighbour float.
double written(float end) {
  return std::strtod(shortestFloat(end).c_str(), nullptr);
}

bool readValue(const std::string& text, bool whole, float& value) {
  int n = 0;
  if (whole) {
    if (!readInt(text, n)) {
      return false;
    }
    value = float(n);
    return true;
  }
  return readFloat(text, value) && std::isfinite(value);
}

// FROM:TO:N[:log] or V,V,... after the key; fails with the reason.
Outcome readValues(const std::string& text, MapAxis& a) {
  const bool whole = a.lattice();
  const char* number = whole ? "whole numbers" : "finite numbers";
  std::vector<std::string> parts;
  // One colon anywhere makes the whole text a stepped axis: "0.1,0.2:3" splits into two parts and
  // fails with kForm. Without a colon even a single value is a list.
  const char separator = text.find(':') != std::string::npos ? ':' : ',';
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1) {
    parts.push_back(text.substr(start, at - start));
  }
  // The tail is kept even when empty, so parts has at least one entry and a list that was read has
  // a front and a back.
  parts.push_back(text.substr(start));
  if (separator == ',') {
    a.spacing = MapSpacing::kList;
    for (const std::string& p : parts) {
      float v = 0.0f;
      if (!readValue(p, whole, v)) {
        return Outcome::failed(std::string("a list's values must be ") + number + ", not \"" + p +
                               "\"");
      }
      a.list.push_back(v);
    }
    a.count = int(a.list.size());
    a.from = a.list.front();
    a.to = a.list.back();
    return {};
  }
  // Three parts leave the spacing at its default, kEven; a fourth part other than "log" is
  // refused.
  if (parts.size() == 4 && parts[3] == "log") {
    a.spacing = MapSpacing::kLog;
  } else if (parts.size() != 3) {
    return Outcome::failed(kForm);
  }
  if (!readValue(parts[0], whole, a.from) || !readValue(parts[1], whole, a.to) ||
      !readInt(parts[2], a.count)) {
    return Outcome::failed(std::string("FROM and TO must be ") + number + " and N a whole number");
  }
  return {};
}

// What is wrong with the values once read; empty when nothing.
std::string valuesProblem(const MapAxis& a) {
  if (a.count < 1 || a.count > kMaxAxisCells) {
    return "N must be from 1 to " + std::to_string(kMaxAxisCells);
  }
  // Both sides must agree: 0.1:0.1:1 passes, while 0.1:0.4:1 and 0.1:0.1:5 fail. positionOf can
  // then divide by the distance between the ends whenever there is more than one cell.
  if (a.spacing != MapSpacing::kList && (a.count == 1) != (a.from == a.to)) {
    return a.count == 1 ? "one cell takes one value: FROM and TO must be equal"
                        : "FROM and TO must differ for more than one cell";
  }
  if (a.spacing == MapSpacing::kLog && !(a.from > 0.0f && a.to > 0.0f)) {
    return "a logarithmic axis's ends must be above 0";
  }
  const char* apart = a.lattice() ? "a whole number" : "a float";
  for (int i = 0; i < a.count; ++i) {
    // Stepped values run in one direction, so equal ones are neighbours and only the previous cell
    // is compared; a list may repeat a value anywhere. NZ=1:3:5 is refused here: its cells round
    // to 1, 2, 2, 3, 3.
    const int first = a.spacing == MapSpacing::kList ? 0 : std::max(i - 1, 0);
    for (int j = first; j < i; ++j) {
      if (a.value(i) == a.value(j)) {
        return a.spacing == MapSpacing::kList
                   ? "a list takes each value once"
                   : std::string("its cells lie closer than ") + apart + " can tell apart";
      }
    }
  }
  if (a.lattice()) {
    for (int i = 0; i < a.count; ++i) {
      // A fresh configuration for each cell: on an NZ or NXY axis the other size keeps
      // SphereConfig's default while latticeProblem looks at the pair.
      SphereConfig c;
      a.apply(i, c);
      const std::string problem = latticeProblem(c.nz, c.nxy);
      if (!problem.empty()) {
        return problem;
      }
    }
  }
  return "";
}

}  // namespace

float MapAxis::value(int i) const {
  if (spacing == MapSpacing::kList) {
    return list[std::size_t(std::max(0, std::min(i, count - 1)))];
  }
  // The ends are returned as stored, without arithmetic, and an index outside the axis gets the
  // nearer end. This also keeps count - 1 above 0 in the divisions below.
  if (count <= 1 || i <= 0) {
    return from;
  }
  if (i >= count - 1) {
    return to;
  }
  const double low = written(from), high = written(to);
  const double t = double(i) / (count - 1);
  // For 0.01:1:3:log, cell 1 has t = 0.5 and takes 0.01 * 100^0.5 = 0.1.
  const double v = spacing == MapSpacing::kLog ? low * std::pow(high / low, t)
                                               : low + (high - low) * i / (count - 1);
  return lattice() ? float(std::lround(v)) : float(v);
}

std::string MapAxis::valueText(int i) const {
  return lattice() ? std::to_string(int(value(i))) : shortestFloat(value(i));
}

int MapAxis::positionOf(const std::string& text) const {
  float v = 0.0f;
  if (!readValue(text, lattice(), v)) {
    return -1;
  }
  // A list has no step to invert, and a single cell has no distance between its ends to divide by,
  // so these are searched cell by cell.
  if (spacing == MapSpacing::kList || count == 1) {
    for (int i = 0; i < count; ++i) {
      // The spelling must match as well as the value: "0.060" reads as 0.06 but is not what
      // valueText writes, so it gives -1.
      if (value(i) == v && valueText(i) == text) {
        return i;
      }
    }
    return -1;
  }
  // Stepped: the nearest step, then a check of the exact value.
  const double low = written(from), high = written(to);
  if (spacing == MapSpacing::kLog && !(v > 0.0f)) {
    return -1;
  }
  // Inverts value()'s formula: on KS=0.05:0.4:36 the text "0.06" gives 0.01 / 0.35 * 35, about
  // step 1.
  const double steps = spacing == MapSpacing::kLog
                           ? std::log(double(v) / low) / std::log(high / low) * (count - 1)
                           : (double(v) - low) / (high - low) * (count - 1);
  // A value far off the axis (or not finite) is no step of it, and lround
  // of such a quotient has no meaning.
  if (!(std::fabs(steps) <= double(count) + 1.0)) {
    return -1;
  }
  const long guess = std::lround(steps);
  // The quotient carries rounding error, and value() rounds too, so the guess may be one off; both
  // neighbours are tried, and value() decides.
  for (long i = guess - 1; i <= guess + 1; ++i) {
    if (i >= 0 && i < count && value(int(i)) == v && valueText(int(i)) == text) {
      return int(i);
    }
  }
  return -1;
}

void MapAxis::apply(int i, SphereConfig& config) const {
  setValue(value(i), config);
}

// K writes both nz and nxy. The casts to int drop nothing for values from value(), which are
// already whole for these keys.
void MapAxis::setValue(float v, SphereConfig& config) const {
  if (key == MapKey::kNz || key == MapKey::kK) {
    config.nz = int(v);
  }
  if (key == MapKey::kNxy || key == MapKey::kK) {
    config.nxy = int(v);
  }
  if (float* f = field(key, config)) {
    *f = v;
  }
}

float MapAxis::valueIn(const SphereConfig& config) const {
  // field() takes a configuration it may change, hence the copy. The lattice keys return before
  // its null could be dereferenced; K reports nz and does not look at nxy.
  SphereConfig copy = config;
  if (key == MapKey::kNz || key == MapKey::kK) {
    return float(config.nz);
  }
  if (key == MapKey::kNxy) {
    return float(config.nxy);
  }
  return *field(key, copy);
}

bool MapAxis::lattice() const {
  return key == MapKey::kNz || key == MapKey::kNxy || key == MapKey::kK;
}

// K overlaps both NZ and NXY, but NZ and NXY do not overlap each other.
bool MapAxis::touches(MapKey other) const {
  const auto nz = [](MapKey k) { return k == MapKey::kNz || k == MapKey::kK; };
  const auto nxy = [](MapKey k) { return k == MapKey::kNxy || k == MapKey::kK; };
  return key == other || (nz(key) && nz(other)) || (nxy(key) && nxy(other));
}

const char* MapAxis::name() const {
  return keyName(key).name;
}

const char* MapAxis::column() const {
  return keyName(key).column;
}

std::string MapAxis::text() const {
  const auto end = [&](float v) { return lattice() ? std::to_string(int(v)) : shortestFloat(v); };
  std::string t = std::string(name()) + "=";
  if (spacing == MapSpacing::kList) {
    for (int i = 0; i < count; ++i) {
      t += (i > 0 ? "," : "") + valueText(i);
    }
    return t;
  }
  t += end(from) + ":" + end(to) + ":" + std::to_string(count);
  return spacing == MapSpacing::kLog ? t + ":log" : t;
}

bool looksLikeMapAxis(const std::string& text) {
  for (const KeyName& k : kKeys) {
    const std::size_t n = std::strlen(k.name);
    // The '=' right after the name keeps K from matching "KS=...". The values are not looked at,
    // so a malformed axis still counts as one and parseMapAxis can give the reason.
    if (text.size() > n && text.compare(0, n, k.name) == 0 && text[n] == '=') {
      return true;
    }
  }
  return false;
}

Outcome parseMapAxis(const std::string& text, MapAxis& axis) {
  const std::size_t eq = text.find('=');
  MapAxis a;
  bool known = false;
  for (const KeyName& k : kKeys) {
    if (eq != std::string::npos && text.compare(0, eq, k.name) == 0 && eq == std::strlen(k.name)) {
      a.key = k.key;
      known = true;
    }
  }
  if (!known) {
    return Outcome::failed("\"" + text + "\": " + kForm);
  }
  if (const Outcome read = readValues(text.substr(eq + 1), a); !read) {
    return Outcome::failed("\"" + text + "\": " + read.reason());
  }
  if (const std::string why = valuesProblem(a); !why.empty()) {
    return Outcome::failed("\"" + text + "\": " + why);
  }
  // Assigned only after every check, so a failure leaves the caller's axis as it was.
  axis = a;
  return {};
}
