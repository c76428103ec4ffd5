// MapAxis: one axis of a map, the values one configuration key takes along
// it, written on the command line as one of
//
//   KS=0.05:0.4:36      36 values evenly stepped from 0.05 to 0.4
//   KS=0.01:1:20:log    20 values in equal ratios from 0.01 to 1
//   KS=0.1,0.15,0.2     exactly these values, in this order
//
// The keys are the springs' KS, KD, DRAG, FD and MLF, and the lattice's NZ,
// NXY and K (NZ and NXY together: a lattice of K rings of K points).
//
// An even step's cell i of N takes FROM + (TO - FROM) i / (N - 1), and an
// equal ratio's FROM (TO / FROM)^(i / (N - 1)), each formed in double from
// the ends' shortest decimal text: both ends exactly as given, round steps as
// round floats (0.06, not 0.060000002), and the same value wherever the axis
// is read back from a file's text. A spring key stores its values as the
// floats quivel.cfg gives the ball; a lattice key rounds them to the nearest
// whole number.
#pragma once

#include <string>
#include <vector>

#include "base/outcome.h"
#include "sim/sphere_config.h"

enum class MapKey { kKs, kKd, kDrag, kFd, kMlf, kNz, kNxy, kK };
enum class MapSpacing { kEven, kLog, kList };

// The most cells along one axis, and in a whole map: each cell keeps a row in
// memory until the map is written.
constexpr int kMaxAxisCells = 100000;
constexpr long kMaxMapCells = 1000000;

struct MapAxis {
  MapKey key = MapKey::kKs;
  MapSpacing spacing = MapSpacing::kEven;
  float from = 0.0f;  // kEven, kLog: the ends
  float to = 0.0f;
  int count = 1;            // cells along the axis; 1 takes FROM alone
  std::vector<float> list;  // kList: the values, count of them

  float value(int i) const;
  std::string valueText(int i) const;  // "0.05" or, for a lattice key, "40"
  // The cell whose value valueText writes as `text`; -1 for none.
  int positionOf(const std::string& text) const;
  void apply(int i, SphereConfig& config) const;  // sets the axis's value of cell i
  void setValue(float v, SphereConfig& config) const;
  float valueIn(const SphereConfig& config) const;
  bool lattice() const;              // NZ, NXY or K: every value builds a lattice of its own
  bool touches(MapKey other) const;  // sets a configuration value that `other` sets too
  const char* name() const;          // "KS": as quivel.cfg spells the key ("K" for NZ = NXY)
  const char* column() const;        // "ks": the CSV column
  std::string text() const;          // as on the command line, each number in its shortest text
};

// One of the forms above into axis; fails with a one-line reason. The ends
// are finite numbers (above 0 for a ratio), different when N is above 1 and
// equal when it is 1; a list's values all differ; neighbouring cells must
// differ as floats (as whole numbers, for a lattice key), and a lattice key's
// values must make a lattice the ball can be built on.
Outcome parseMapAxis(const std::string& text, MapAxis& axis);

// True when text starts with one of the keys and '=': a word meant as an axis.
bool looksLikeMapAxis(const std::string& text);
