// Recording: a studio session as text, and its reader.
//
// A recording starts from a state that can be rebuilt: a ball freshly built
// from the configuration it names, rand() seeded with its seed, and the
// input table, time and camera as they stood. Keys held at the start need
// no line of their own: the keypad velocity they add is in the velocity
// line, and their release later takes it off again. Then, tick by tick, the key
// and button events that came before the tick, the tick's mouse motion, and
// every 100 ticks the ball's hash. One item a line, numbers in decimal;
// floats carry nine significant digits, which give back the same float.
//
//   quivel-studio recording 2
//   config NZ NXY FD KS KD MLF STMM DRAG
//   seed SEED
//   paused 0|1
//   steered INDEX
//   velocity RIGHT UP FORWARD
//   roll 0|1
//   camera E0 ... E15           (the camera's pose, column-major)
//   hash 0 HEX                  (the fresh ball)
//   key TICK down|up KEY        (before TICK runs; names as in key_names.h)
//   button TICK down|up BUTTON
//   reload TICK NZ NXY FD KS KD MLF STMM DRAG VERDICT...
//   tick TICK DX DY             (TICK runs with this mouse motion)
//   hash TICK HEX               (after TICK ran, every 100 ticks)
//   end TICKS
//
// Ticks count from 1, one for every tick of the loop, paused or not.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/input_event.h"
#include "sim/sphere_config.h"

struct RecordingStart {
  SphereConfig config;
  unsigned seed = 0;
  bool paused = false;
  int steeredIndex = 0;
  float velocity[3] = {0.0f, 0.0f, 0.0f};  // InputState::moveVelocity, right, up, forward
  bool rollMode = false;
  float camera[16] = {};
};

struct RecordingItem {
  enum class Kind { Event, Reload, Tick, Hash };
  Kind kind = Kind::Tick;
  long tick = 0;
  InputEvent event;  // Event
  int dx = 0, dy = 0;
  std::uint64_t hash = 0;
  SphereConfig config;  // Reload
  std::string verdict;  // Reload
};

struct Recording {
  RecordingStart start;
  std::uint64_t startHash = 0;
  std::vector<RecordingItem> items;
  long ticks = 0;  // from the end line
};

// Every 100 ticks the recording carries the ball's hash.
constexpr long kHashInterval = 100;

void writeRecordingStart(std::FILE* out, const RecordingStart& start, std::uint64_t startHash);
void writeRecordingItem(std::FILE* out, const RecordingItem& item);
void writeRecordingEnd(std::FILE* out, long ticks);

// Reads a whole recording. False with "line N: what is wrong" when the text
// is not one: an unknown or malformed line, ticks out of order, a missing
// start or end.
bool parseRecording(std::FILE* in, Recording& recording, std::string& error);
