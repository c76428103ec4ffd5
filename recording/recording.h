// Recording: a studio session as text, its writer and its reader.
//
// A recording starts from a state that can be rebuilt: a ball freshly built
// from the configuration it names, rand() seeded with its seed, and the
// input table, time and camera as they stood. Keys held at the start need
// no line of their own: the keypad velocity they add is in the velocity
// line, and their release later takes it off again. Then, tick by tick, the key
// and button events that came before the tick, and the tick itself with its
// mouse motion and the ball's hash after it. One item a line, numbers in
// decimal; floats carry nine significant digits, which give back the same
// float.
//
//   quivel-studio recording 3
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
//   reload TICK NZ NXY FD KS KD MLF STMM DRAG VERDICT...  (taken here, among the events)
//   tick TICK DX DY HEX         (TICK ran with this mouse motion; HEX is the
//                                ball's hash after it)
//   end TICKS HASHES [cut short]
//
// Ticks count from 1, one for every tick that stepped the ball: a tick of
// the loop in which the ball stood (paused, or passed over by slow motion)
// is not in the recording, so a replay runs every tick it names. The end
// line names the last tick and how many hashes the file holds (the start's
// and one a tick), so that a file missing any line is refused as
// incomplete; "cut short" says the recording stopped before the session
// did (the disk filled, or the program was killed): what it holds is still
// a recording of the ticks it names.
//
// The reader takes the text as a stream, line by line, in memory that does
// not grow with the file: a line longer than kMaxRecordingLine or holding a
// NUL byte is refused at once, so any file that is no recording is refused
// after its first few KiB. CRLF line ends read as LF.
#pragma once

#include <cstddef>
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
  enum class Kind { Event, Reload, Tick };
  Kind kind = Kind::Tick;
  long tick = 0;
  InputEvent event;  // Event
  int dx = 0, dy = 0;
  std::uint64_t hash = 0;  // Tick: the ball after it ran
  SphereConfig config;     // Reload
  std::string verdict;     // Reload
};

// The longest line a reader takes, its line end aside. The longest lines a
// studio writes (a reload with its verdict, the camera) are a few hundred
// characters.
constexpr std::size_t kMaxRecordingLine = 4096;

// The writers append text to `out`; the caller writes it where it goes.
void appendRecordingStart(std::string& out, const RecordingStart& start, std::uint64_t startHash);
void appendRecordingItem(std::string& out, const RecordingItem& item);
void appendRecordingEnd(std::string& out, long ticks, long hashes, bool cutShort);

// Reads a recording from a stream, one item at a time, checking as it goes
// that it is one: every line known and well formed, ticks in order, every
// hash there, the end line last. Errors are "line N: what is wrong".
class RecordingReader {
 public:
  explicit RecordingReader(std::FILE* in) : in_(in) {}

  // The start (its first nine lines). Refuses a configuration that cannot
  // build a ball, with the lattice's reason.
  bool readStart(RecordingStart& start, std::uint64_t& startHash, std::string& error);
  // The next item into `item`: true for an item; false at the end line
  // (ended() true, error empty) or with the error. Call after readStart.
  bool next(RecordingItem& item, std::string& error);

  bool ended() const { return ended_; }
  long ticks() const { return last_; }  // the last tick read
  bool cutShort() const { return cutShort_; }
  long line() const { return line_; }

 private:
  bool readLine(std::string& error);
  bool startLine(int index, RecordingStart& start, std::uint64_t& startHash, std::string& error);
  bool endLine(std::string& error);
  bool fail(const std::string& what, std::string& error) const;

  std::FILE* in_;
  std::string text_;  // the current line, without its line end
  long line_ = 0;
  long last_ = 0;  // the last tick that ran
  bool ended_ = false;
  bool cutShort_ = false;
};

// A whole recording in memory, for small files and tests; the programs
// stream with RecordingReader instead.
struct Recording {
  RecordingStart start;
  std::uint64_t startHash = 0;
  std::vector<RecordingItem> items;
  long ticks = 0;  // from the end line
  bool cutShort = false;
};

bool parseRecording(std::FILE* in, Recording& recording, std::string& error);
