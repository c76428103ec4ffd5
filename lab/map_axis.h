// MapAxis: one axis of a map, a configuration value stepped evenly from FROM
// to TO in N cells, written "KS=0.05:0.4:36" on the command line.
//
// Cell i of N takes float(FROM + (TO - FROM) i / (N - 1)), formed in double
// from the ends' shortest decimal text: both ends exactly as given, round
// steps as round floats (0.06, not 0.060000002), and the same value wherever
// the axis is read back from a file's text. The values are stored as the
// floats quivel.cfg gives the ball.
#pragma once

#include <string>

#include "sim/sphere_config.h"

enum class MapKey { kKs, kKd, kDrag, kFd, kMlf };

// The most cells along one axis, and in a whole map: each cell keeps a row in
// memory until the map is written.
constexpr int kMaxAxisCells = 100000;
constexpr long kMaxMapCells = 1000000;

struct MapAxis {
  MapKey key = MapKey::kKs;
  float from = 0.0f;
  float to = 0.0f;
  int count = 1;  // cells along the axis; 1 takes FROM alone

  float value(int i) const;
  void apply(int i, SphereConfig& config) const;  // sets the axis's value of cell i
  void setValue(float v, SphereConfig& config) const;
  float valueIn(const SphereConfig& config) const;
  const char* name() const;    // "KS": as quivel.cfg spells the key
  const char* column() const;  // "ks": the CSV column
  std::string text() const;    // "KS=0.05:0.4:36", the shortest text of each end
};

// "KS=0.05:0.4:36" into axis; false with a one-line reason. The key is one
// of KS, KD, DRAG, FD, MLF; the ends are finite numbers, different when N is
// above 1 and equal when it is 1, and neighbouring cells must differ as
// floats.
bool parseMapAxis(const std::string& text, MapAxis& axis, std::string& error);

// True when text starts with one of the keys and '=': a word meant as an axis.
bool looksLikeMapAxis(const std::string& text);
