#include "lab/map_axis.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "lab/shortest_number.h"

namespace {

struct KeyName {
  MapKey key;
  const char* name;
  const char* column;
};

const KeyName kKeys[] = {{MapKey::kKs, "KS", "ks"},
                         {MapKey::kKd, "KD", "kd"},
                         {MapKey::kDrag, "DRAG", "drag"},
                         {MapKey::kFd, "FD", "fd"},
                         {MapKey::kMlf, "MLF", "mlf"}};

const KeyName& keyName(MapKey key) {
  for (const KeyName& k : kKeys) {
    if (k.key == key) {
      return k;
    }
  }
  return kKeys[0];
}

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
  }
  return &c.ks;
}

}  // namespace

float MapAxis::value(int i) const {
  if (count <= 1 || i <= 0) {
    return from;
  }
  if (i >= count - 1) {
    return to;
  }
  // From the ends as they are written (0.05, not the float's 0.0500000007),
  // so that a step of 0.01 gives 0.06 and not its neighbour float.
  const double low = std::strtod(shortestFloat(from).c_str(), nullptr);
  const double high = std::strtod(shortestFloat(to).c_str(), nullptr);
  return float(low + (high - low) * i / (count - 1));
}

void MapAxis::apply(int i, SphereConfig& config) const {
  setValue(value(i), config);
}

void MapAxis::setValue(float v, SphereConfig& config) const {
  *field(key, config) = v;
}

float MapAxis::valueIn(const SphereConfig& config) const {
  SphereConfig copy = config;
  return *field(key, copy);
}

const char* MapAxis::name() const {
  return keyName(key).name;
}

const char* MapAxis::column() const {
  return keyName(key).column;
}

std::string MapAxis::text() const {
  return std::string(name()) + "=" + shortestFloat(from) + ":" + shortestFloat(to) + ":" +
         std::to_string(count);
}

bool looksLikeMapAxis(const std::string& text) {
  for (const KeyName& k : kKeys) {
    const std::size_t n = std::strlen(k.name);
    if (text.size() > n && text.compare(0, n, k.name) == 0 && text[n] == '=') {
      return true;
    }
  }
  return false;
}

bool parseMapAxis(const std::string& text, MapAxis& axis, std::string& error) {
  const std::string form = "an axis is KEY=FROM:TO:N with KEY one of KS, KD, DRAG, FD, MLF";
  const std::size_t eq = text.find('=');
  const std::size_t colon1 = text.find(':', eq == std::string::npos ? 0 : eq);
  const std::size_t colon2 = colon1 == std::string::npos ? colon1 : text.find(':', colon1 + 1);
  if (eq == std::string::npos || colon2 == std::string::npos) {
    error = "\"" + text + "\": " + form;
    return false;
  }
  const std::string key = text.substr(0, eq);
  MapAxis a;
  bool known = false;
  for (const KeyName& k : kKeys) {
    if (key == k.name) {
      a.key = k.key;
      known = true;
    }
  }
  if (!known) {
    error = "\"" + text + "\": " + form;
    return false;
  }
  if (!readFloat(text.substr(eq + 1, colon1 - eq - 1), a.from) ||
      !readFloat(text.substr(colon1 + 1, colon2 - colon1 - 1), a.to) ||
      !readInt(text.substr(colon2 + 1), a.count) || !std::isfinite(a.from) ||
      !std::isfinite(a.to)) {
    error = "\"" + text + "\": FROM and TO must be finite numbers and N a whole number";
    return false;
  }
  if (a.count < 1 || a.count > kMaxAxisCells) {
    error = "\"" + text + "\": N must be from 1 to " + std::to_string(kMaxAxisCells);
    return false;
  }
  if ((a.count == 1) != (a.from == a.to)) {
    error = "\"" + text + "\": " +
            (a.count == 1 ? "one cell takes one value: FROM and TO must be equal"
                          : "FROM and TO must differ for more than one cell");
    return false;
  }
  for (int i = 1; i < a.count; ++i) {
    if (a.value(i) == a.value(i - 1)) {
      error = "\"" + text + "\": its cells lie closer than a float can tell apart";
      return false;
    }
  }
  axis = a;
  return true;
}
