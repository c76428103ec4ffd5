// Recording: a studio session as text, its writer and its reader.
//
// A recording starts from a state that can be rebuilt: a ball built from the
// configuration it names, either fresh or standing as the state block says,
// rand() seeded with its seed, and the input table, time and camera as they
// stood. Keys held at the start need no line of their own: the keypad
// velocity they add is in the velocity line, and their release later takes
// it off again. Then, tick by tick, the key and button events that came
// before the tick, and the tick itself with its mouse motion and the ball's
// hash after it. One item a line; the start's floats outside the state
// block carry nine significant digits, which give back the same float.
//
//   quivel-studio recording 5
//   config NZ NXY FD KS KD MLF STMM DRAG
//   grabspring GRABK GRABD      (the grab's spring at the start)
//   seed SEED
//   paused 0|1
//   steered INDEX
//   velocity RIGHT UP FORWARD
//   roll 0|1
//   camera E0 ... E15           (the camera's pose, column-major)
//   ball fresh                  (the ball as the configuration builds it)
//   ball state MASSES SPRINGS   (or as the state block that follows says:)
//     pose E0 ... E15           (the ball's pose: the push the next step reads)
//     mass I P3 V3 N3 F3        (mass I's position, velocity, nextPosition
//                                and force, every mass in order)
//     springs FIRST BITS        (over-stretch flags of springs FIRST on, one
//                                0|1 each, at most kSpringsPerLine a line)
//   hash 0 HEX                  (the ball at the start)
//   key TICK down|up KEY        (before TICK runs; names as in key_names.h)
//   button TICK down|up BUTTON
//   reload TICK NZ NXY FD KS KD MLF STMM DRAG VERDICT...  (taken here, among the events)
//   grabspring TICK GRABK GRABD (the grab's spring from TICK on, exact)
//   grab TICK SLOT MASS X Y Z   (before TICK, slot SLOT takes hold of outer
//                                mass MASS, pulled towards X Y Z, exact)
//   pull TICK SLOT X Y Z        (the target slot SLOT pulls towards in TICK,
//                                exact; one for every held slot, every tick)
//   letgo TICK SLOT             (before TICK, slot SLOT lets go)
//   tick TICK DX DY HEX         (TICK ran with this mouse motion; HEX is the
//                                ball's hash after it)
//   end TICKS HASHES [cut short]
//
// The state block's floats are exact: "%a" hex floats (inf and -inf as
// such), a NaN as [-]nan(0xPAYLOAD) with its 23 payload bits, each read back
// to the same bits or refused. What the block does not hold is rebuilt from
// the configuration: every spring's constants and rest length, every mass's
// inertia and drag (a reload's retune gives the same bits as a fresh build),
// and the box, which the step refits from the positions. A value that is not
// finite is taken in the state block (a ball that blew up really holds them,
// and hash 0 tells a changed one) and in the configurations (quivel's reader
// takes them); the velocity and the camera never hold one and refuse it.
// Version 4, the same without the grabspring line, reads with the default
// grab spring (it holds no grabs); version 3, without the ball line either,
// reads as a fresh ball. A grab's target and spring are exact so that a
// replay pulls with the very floats the session pulled with: the replay
// never picks a mass again from the camera's pose.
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
// after its first few KiB. The state block, a line a mass, streams the same
// way into a ball the caller built. CRLF line ends read as LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/input_event.h"
#include "core/outcome.h"
#include "core/result.h"
#include "sim/sphere_config.h"
#include "sim/sphere_grab.h"

struct RecordingStart {
  SphereConfig config;
  GrabSpring grabSpring;
  unsigned seed = 0;
  bool paused = false;
  int steeredIndex = 0;
  float velocity[3] = {0.0f, 0.0f, 0.0f};  // InputState::moveVelocity, right, up, forward
  bool rollMode = false;
  float camera[16] = {};
  // A "ball state" start: the state block follows, holding this many masses
  // and springs (which the configuration's lattice has).
  bool fromState = false;
  long stateMasses = 0;
  long stateSprings = 0;
};

// One mass of a state block: position, velocity, nextPosition and force,
// x y z each.
struct MassState {
  float values[12] = {};
};

// Where a reader puts a state block as it streams past. Calls come in the
// file's order: the pose, every mass by index, every spring's flag by index.
class BallStateSink {
 public:
  virtual ~BallStateSink() = default;
  virtual void pose(const float elements[16]) = 0;
  virtual void mass(long index, const MassState& state) = 0;
  virtual void overStretched(long spring, bool flag) = 0;
};

// Over-stretch flags a springs line holds at most.
constexpr long kSpringsPerLine = 1024;

struct RecordingItem {
  enum class Kind { Event, Reload, Tick, GrabSpring, Grab, Pull, LetGo };
  Kind kind = Kind::Tick;
  long tick = 0;
  InputEvent event;  // Event
  int dx = 0, dy = 0;
  std::uint64_t hash = 0;  // Tick: the ball after it ran
  SphereConfig config;     // Reload
  std::string verdict;     // Reload
  GrabSpring grabSpring;   // GrabSpring
  int slot = 0;            // Grab, Pull, LetGo: in [0, kMaxGrabs)
  int mass = -1;           // Grab: the outer mass taken
  Vector3 target;          // Grab, Pull: finite
};

// The longest line a reader takes, its line end aside. The longest lines a
// studio writes (a reload with its verdict, the camera) are a few hundred
// characters.
constexpr std::size_t kMaxRecordingLine = 4096;

// The writers append text to `out`; the caller writes it where it goes.
// The start of a fresh ball: its lines through hash 0.
void appendRecordingStart(std::string& out, const RecordingStart& start, std::uint64_t startHash);
// The pieces of a start: its lines through the ball line; the state block's
// lines (pose, each mass, each run of flags, `bits` '0' or '1'); hash 0.
void appendRecordingHead(std::string& out, const RecordingStart& start);
void appendStatePose(std::string& out, const float elements[16]);
void appendStateMass(std::string& out, long index, const MassState& state);
void appendStateSprings(std::string& out, long first, const std::string& bits);
void appendStartHash(std::string& out, std::uint64_t startHash);
void appendRecordingItem(std::string& out, const RecordingItem& item);
void appendRecordingEnd(std::string& out, long ticks, long hashes, bool cutShort);

// Reads a recording from a stream, one item at a time, checking as it goes
// that it is one: every line known and well formed, ticks in order, every
// hash there, the end line last. A failure's reason is "line N: what is
// wrong".
class RecordingReader {
 public:
  explicit RecordingReader(std::FILE* in) : in_(in) {}

  // The start through its ball line, and for a fresh ball hash 0. Refuses a
  // configuration that cannot build a ball, with the lattice's reason, and a
  // state block whose counts are not its lattice's.
  Outcome readStart(RecordingStart& start, std::uint64_t& startHash);
  // For a start.fromState: the state block, into `sink` (none: only
  // checked), and hash 0 after it. Call after readStart, before next.
  Outcome readState(BallStateSink* sink, std::uint64_t& startHash);
  // The next item into `item`; at the end line, well formed and last,
  // nothing is read and ended() is true. Call after readStart, and until
  // it fails or ended().
  Outcome next(RecordingItem& item);

  bool ended() const { return ended_; }
  long ticks() const { return last_; }  // the last tick read
  bool cutShort() const { return cutShort_; }
  long line() const { return line_; }

 private:
  Result<bool> readLine();
  Outcome requireLine(const char* before);
  Outcome startLine(int index, RecordingStart& start);
  Outcome endLine();
  Outcome ballLine(RecordingStart& start);
  Outcome grabSpringLine(RecordingStart& start);
  Outcome hashLine(std::uint64_t& startHash);
  Outcome massLine(long index, BallStateSink* sink);
  Outcome springsLine(long& first, BallStateSink* sink);
  Outcome fail(const std::string& what) const;

  std::FILE* in_;
  std::string text_;  // the current line, without its line end
  long line_ = 0;
  long last_ = 0;  // the last tick that ran
  bool ended_ = false;
  bool cutShort_ = false;
  int version_ = 5;
  bool stateUnread_ = false;
  long stateMasses_ = 0, stateSprings_ = 0;
};
