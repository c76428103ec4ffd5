// Record a scripted session through the studio's own event and tick path,
// then replay it on a ball of its own: bit for bit, and a changed recording
// must name the first tick whose hash differs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core/scene_state.h"
#include "recording/recording.h"
#include "recording/state_hash.h"
#include "sim/soft_sphere.h"
#include "sim/sphere_build.h"
#include "studio/replay.h"
#include "studio/studio_session.h"
#include "tests/support/parsed_recording.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/usable_reading.h"

namespace fs = std::filesystem;

namespace {

// Pushed hard, with springs that over-stretch and answer by the random
// choice of STMM 1: a replay that seeded rand() wrongly would part ways.
SphereConfig roughConfig() {
  SphereConfig c;
  c.nz = 6;
  c.nxy = 8;
  c.forceDamp = 1.0f;
  c.maxLengthFactor = 1.3f;
  c.stretchedToMaxMode = 1;
  return c;
}

using quivel_test::usable;

std::string readFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool parseText(const std::string& text, Recording& recording, std::string& error) {
  std::FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  const bool ok = parseRecording(in, recording, error);
  std::fclose(in);
  return ok;
}

Result<ReplayRun> replayText(const std::string& text) {
  std::FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  std::FILE* sink = std::fopen("/dev/null", "w");
  Result<ReplayRun> outcome = replayRecording(in, sink);
  std::fclose(sink);
  std::fclose(in);
  return outcome;
}

// A session in a scratch working directory, where the recording lands.
class RecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_ = std::fopen("/dev/null", "w");
    scene.createCamera();
    scene.replaceSphere(makeSphere(roughConfig()).ball);
    context = std::make_unique<StudioContext>(StudioContext{scene, log_});
    session = std::make_unique<StudioSession>(*context, usable(roughConfig()));
  }
  void TearDown() override {
    session.reset();
    std::fclose(log_);
  }

  void press(Key k) { session->handleEvent(keyEvent(k, true)); }
  void release(Key k) { session->handleEvent(keyEvent(k, false)); }
  void tap(Key sym) {
    press(sym);
    release(sym);
  }

  // `warmup` ticks before the recording starts from the ball as they leave
  // it: a hard push along +Y and -X, and from tick 100 new constants (a
  // retune, whose springs the replay's fresh build must match bit for bit).
  void warmUp(int warmup) {
    for (int t = 1; t <= warmup; ++t) {
      if (t == 10) {
        press(Key::Keypad8);
        press(Key::Keypad4);
      } else if (t == 60) {
        release(Key::Keypad4);
      } else if (t == 100) {
        SphereConfig softer = roughConfig();
        softer.ks = 0.12f;
        session->offer(usable(softer));
      }
      session->tick(t % 3, -(t % 4));
    }
  }

  // 2000 ticks of the loop: pushes along every axis, a camera flight with
  // turns and a roll, view switches, a pause with single steps, a held O, a
  // reload and a reset while paused, slow motion, a reset, two reloads (new
  // constants, then a new lattice) and a value changed in the panel.
  // Counts the ticks that stepped the ball in `stepped`. With a warm-up the
  // recording starts from the ball it leaves (F9), without from a fresh
  // ball (Shift+F9).
  void playScript(int warmup = 0) {
    warmUp(warmup);
    if (warmup > 0) {
      release(Key::Keypad8);
      // A retune whose reading is ready but not yet taken when F9 comes: the
      // start names the constants in force, the retune comes in at tick 1.
      SphereConfig waiting = roughConfig();
      waiting.ks = 0.13f;
      session->offer(usable(waiting));
    }
    press(Key::Keypad2);  // held when the recording starts, released at tick 5
    session->toggleRecording(4242u, warmup > 0);
    ASSERT_TRUE(session->recorder().recording());
    unsigned lcg = 7;
    stepped = 0;
    for (int t = 1; t <= 2000; ++t) {
      int dx = 0, dy = 0;
      switch (t) {
        case 5:
          release(Key::Keypad2);
          press(Key::Keypad8);
          break;
        case 30:
          release(Key::Keypad8);
          press(Key::Keypad6);
          press(Key::Keypad5);
          break;
        case 45:
          release(Key::Keypad6);
          release(Key::Keypad5);
          break;
        case 100:
          tap(Key::Digit3);
          break;
        case 150:
          tap(Key::Tab);
          press(Key::Keypad0);
          break;
        case 260:
          release(Key::Keypad0);
          session->handleEvent(buttonEvent(MouseButton::Right, true));
          break;
        case 280:
          session->handleEvent(buttonEvent(MouseButton::Right, false));
          tap(Key::Digit4);
          break;
        case 300:
          tap(Key::Tab);
          press(Key::Keypad4);
          break;
        case 330:
          release(Key::Keypad4);
          break;
        case 400:
          tap(Key::P);
          break;
        case 405: {
          SphereConfig stiffer = roughConfig();
          stiffer.ks = 0.2f;
          session->offer(usable(stiffer));  // taken at this paused tick ...
          break;
        }
        case 408:
          tap(Key::R);  // ... so the fresh ball is built from it
          break;
        case 410:
          tap(Key::O);
          break;
        case 420:
          tap(Key::O);
          press(Key::Keypad8);
          break;
        case 430:
          tap(Key::O);
          release(Key::Keypad8);
          break;
        case 432:
          press(Key::O);  // held long enough to repeat
          press(Key::Keypad4);
          break;
        case 447:
          release(Key::O);
          release(Key::Keypad4);
          break;
        case 450:
          tap(Key::P);
          break;
        case 500:
          tap(Key::Digit8);  // slow motion, 1/4
          press(Key::Keypad2);
          break;
        case 560:
          release(Key::Keypad2);
          break;
        case 600:
          tap(Key::Digit6);  // full pace
          break;
        case 700:
          tap(Key::R);
          break;
        case 900: {
          SphereConfig softer = roughConfig();
          softer.ks = 0.1f;
          softer.kd = 0.12f;
          session->offer(usable(softer));
          break;
        }
        case 1000: {
          // As the panel offers a slider's value: the lab's analysis, then the offer.
          SphereConfig dragged = session->time().config();
          dragged.drag = 0.9f;
          session->offer(analyseStudioConfig(dragged, "the panel's values"), nullptr,
                         "DRAG 0.9 from the panel");
          break;
        }
        case 1200: {
          SphereConfig finer = roughConfig();
          finer.nz = 8;
          finer.nxy = 9;
          session->offer(usable(finer));
          break;
        }
        default:
          break;
      }
      if (t >= 150 && t < 300) {
        dx = (t % 7) * 5 - 12;  // the camera turns both ways, at times below a degree
        dy = (t % 5) * 4 - 8;
      }
      if (t > 1300 && t % 50 == 0) {
        lcg = lcg * 1103515245u + 12345u;
        const Key keys[] = {Key::Keypad8, Key::Keypad2, Key::Keypad4,
                            Key::Keypad6, Key::Keypad5, Key::Keypad0};
        press(keys[(lcg >> 16) % 6]);
      }
      if (t > 1300 && t % 50 == 10) {
        const Key keys[] = {Key::Keypad8, Key::Keypad2, Key::Keypad4,
                            Key::Keypad6, Key::Keypad5, Key::Keypad0};
        release(keys[(lcg >> 16) % 6]);
      }
      stepped += session->tick(dx, dy) ? 1 : 0;
    }
    session->toggleRecording(0u);
  }

  SceneState scene;
  std::unique_ptr<StudioContext> context;
  std::unique_ptr<StudioSession> session;
  long stepped = 0;

 private:
  quivel_test::ScratchDir dir_{"/tmp/quivel-studio-rec-XXXXXX"};
  std::FILE* log_ = nullptr;
};

TEST_F(RecordingTest, ReplayMatchesBitForBit) {
  // Of the 2000 ticks of the loop, 41 stand paused (50, less the O taps at
  // 410, 420 and 430 and the held O's six steps) and 75 of slow motion's 100.
  playScript();
  EXPECT_EQ(stepped, 2000 - 41 - 75);
  const std::string text = readFile("quivel-studio-0000.rec");
  Recording recording;
  std::string error;
  ASSERT_TRUE(parseText(text, recording, error)) << error;
  EXPECT_EQ(recording.ticks, stepped);  // the ticks that stepped the ball, and only those
  EXPECT_EQ(recording.start.seed, 4242u);
  // The key held at the start is in the start's velocity, which its release
  // at tick 5 takes off again.
  EXPECT_EQ(recording.start.velocity[1], -kPushStep);
  EXPECT_EQ(recording.start.config.stretchedToMaxMode, 1);

  std::srand(99);  // whatever rand() stood at, the replay seeds its own
  const Result<ReplayRun> outcome = replayText(text);
  ASSERT_TRUE(outcome) << outcome.reason();
  EXPECT_TRUE(outcome->matched()) << "first difference at tick " << outcome->differingTick;
  EXPECT_EQ(outcome->ticks, stepped);
  EXPECT_EQ(outcome->hashesCompared, stepped + 1);  // the start and every tick
}

// A reload line's verdict is text anyone could have written, terminal
// controls included: the replay prints the verdict it forms of the reload's
// values, never that text, and its answer shows control bytes escaped.
TEST_F(RecordingTest, ReplayPrintsItsOwnVerdictAndNoControlBytes) {
  playScript();
  std::string text = readFile("quivel-studio-0000.rec");
  const std::string forged = "stable (forged)\x1b]0;owned\x07\n";
  int reloads = 0;
  for (std::size_t at = text.find("\nreload "); at != std::string::npos;
       at = text.find("\nreload ", at + 1)) {
    std::size_t verdict = at + 1;
    for (int word = 0; word < 10; ++word) {  // "reload", the tick, the eight values
      verdict = text.find(' ', verdict) + 1;
    }
    const std::size_t end = text.find('\n', at + 1);
    ASSERT_LT(verdict, end);
    text.replace(verdict, end + 1 - verdict, forged);
    ++reloads;
  }
  ASSERT_GE(reloads, 2);
  char* logged = nullptr;
  std::size_t size = 0;
  std::FILE* log = open_memstream(&logged, &size);
  std::FILE* in = fmemopen(text.data(), text.size(), "r");
  const Result<ReplayRun> outcome = replayRecording(in, log);
  std::fclose(in);
  std::fclose(log);
  const std::string lines(logged, size);
  std::free(logged);
  ASSERT_TRUE(outcome) << outcome.reason();
  EXPECT_TRUE(outcome->matched());
  EXPECT_EQ(lines.find("forged"), std::string::npos) << lines;
  EXPECT_EQ(lines.find('\x1b'), std::string::npos);
  EXPECT_NE(lines.find("keeps its motion: unstable: the stiffness bound breaks (stiffness ratio "),
            std::string::npos)
      << lines;

  const ReplayAnswer answer = replayFile("missing.rec", "a\x1b[2Jb\x07.rec");
  EXPECT_EQ(answer.status, 1);
  EXPECT_NE(answer.problem.find("a\\x1b[2Jb\\x07.rec"), std::string::npos) << answer.problem;
}

// F9 mid-wobble: the recording starts from the ball as it stands, springs
// over-stretched, and the replay stands its own ball there bit for bit.
TEST_F(RecordingTest, ARecordingFromTheRunningBallReplaysBitForBit) {
  playScript(240);
  const std::string text = readFile("quivel-studio-0000.rec");
  Recording recording;
  std::string error;
  ASSERT_TRUE(parseText(text, recording, error)) << error;
  ASSERT_TRUE(recording.start.fromState);
  EXPECT_EQ(recording.start.config.ks, 0.12f);
  const auto reload = std::find_if(
      recording.items.begin(), recording.items.end(),
      [](const RecordingItem& item) { return item.kind == RecordingItem::Kind::Reload; });
  ASSERT_NE(reload, recording.items.end());
  EXPECT_EQ(reload->tick, 1);
  EXPECT_EQ(reload->config.ks, 0.13f);
  ASSERT_EQ(recording.masses.size(), std::size_t(2 * 6 * 8));
  // Mid-wobble: the masses move, and the push over-stretched springs.
  EXPECT_NE(recording.masses[0].values[3], 0.0f);
  EXPECT_NE(std::count(recording.overStretched.begin(), recording.overStretched.end(), true), 0);

  std::srand(99);
  const Result<ReplayRun> outcome = replayText(text);
  ASSERT_TRUE(outcome) << outcome.reason();
  EXPECT_TRUE(outcome->matched()) << "first difference at tick " << outcome->differingTick;
  EXPECT_EQ(outcome->ticks, stepped);
  EXPECT_EQ(outcome->hashesCompared, stepped + 1);

  // The same recording from a fresh ball parts at once: the state is what
  // the replay starts from.
  std::string fresh = text;
  const std::size_t ball = fresh.find("ball state");
  const std::size_t hash = fresh.find("\nhash 0 ");
  fresh.replace(ball, hash - ball, "ball fresh");
  const Result<ReplayRun> parted = replayText(fresh);
  ASSERT_TRUE(parted) << parted.reason();
  EXPECT_EQ(parted->differingTick, 0);
}

TEST_F(RecordingTest, TheNextRecordingTakesTheNextNumber) {
  std::fclose(std::fopen("quivel-studio-0000.rec", "w"));
  session->toggleRecording(1u);
  EXPECT_EQ(session->recorder().name(), "quivel-studio-0001.rec");
  session->tick(0, 0);
  session->toggleRecording(1u);
  EXPECT_TRUE(fs::exists("quivel-studio-0001.rec"));
}

// A recording that cannot be written is refused before the ball is reset.
TEST_F(RecordingTest, AnUnwritableFolderKeepsTheBall) {
  press(Key::Keypad8);
  for (int t = 0; t < 10; ++t) {
    session->tick(0, 0);
  }
  fs::create_directory("gone");
  fs::current_path("gone");
  fs::remove(fs::current_path());  // no file can be made here, not even by root
  const std::uint64_t before = hashSphereState(*scene.sphere());
  session->toggleRecording(5u);
  EXPECT_FALSE(session->recorder().recording());
  EXPECT_EQ(hashSphereState(*scene.sphere()), before);
  EXPECT_EQ(session->time().tick(), 10);
}

// Changes to a good recording, and the tick at which the replay must first
// see a different hash.
struct Change {
  const char* name;
  std::string (*apply)(const std::string& text);
  long differingTick;
};

std::string insertAt(const std::string& text, const std::string& before, const std::string& line) {
  const std::size_t at = text.find(before);
  return at == std::string::npos ? text : text.substr(0, at) + line + text.substr(at);
}

std::string removeLine(const std::string& text, const std::string& line) {
  const std::size_t at = text.find(line);
  return at == std::string::npos ? text : text.substr(0, at) + text.substr(at + line.size());
}

const Change kChanges[] = {
    // A push of one tick: the steering of tick 1234 already moves the pose,
    // which the hash holds.
    {"ExtraPush",
     [](const std::string& t) {
       return insertAt(insertAt(t, "tick 1235 ", "key 1235 up KP8\n"), "tick 1234 ",
                       "key 1234 down KP8\n");
     },
     1234},
    // Keypad 8 released before tick 30 stays held: tick 30 steers once more.
    {"DeletedKeyUp", [](const std::string& t) { return removeLine(t, "key 30 up KP8\n"); }, 30},
    {"ChangedHash",
     [](const std::string& t) {
       std::string changed = t;
       const std::size_t at = changed.find('\n', changed.find("\ntick 500 ") + 1) - 1;
       changed[at] = changed[at] == '0' ? '1' : '0';
       return changed;
     },
     500},
    // Another seed draws other random choices once springs over-stretch.
    {"OtherSeed",
     [](const std::string& t) {
       std::string changed = t;
       const std::size_t at = changed.find("seed 4242");
       return changed.replace(at, 9, "seed 4243");
     },
     -2},
};

// The line of `text` that starts with `head`, changed by `edit`.
std::string editLine(const std::string& text, const std::string& head,
                     void (*edit)(std::string& line)) {
  const std::size_t at = text.find("\n" + head) + 1;
  const std::size_t end = text.find('\n', at);
  std::string line = text.substr(at, end - at);
  edit(line);
  return text.substr(0, at) + line + text.substr(end);
}

// Changes to the state block of a recording from the running ball: a
// changed value is seen at tick 0, where hash 0 no longer matches; a
// malformed block is refused, naming its line.
struct StateChange {
  const char* name;
  std::string (*apply)(const std::string& text);
  const char* refusal;  // the start of the error; null when the replay runs
};

const StateChange kStateChanges[] = {
    // Mass 17's position x, a little off the sphere it stood on.
    {"OneMassMoved",
     [](const std::string& t) {
       return editLine(t, "mass 17 ", [](std::string& line) {
         const std::size_t p = line.find(' ', 8);
         line.replace(p, line.find(' ', p + 1) - p, " 0x1.23p+4");
       });
     },
     nullptr},
    {"OneFlagFlipped",
     [](const std::string& t) {
       return editLine(t, "springs 0 ", [](std::string& line) {
         char& bit = line[line.size() - 1];
         bit = bit == '0' ? '1' : '0';
       });
     },
     nullptr},
    {"MassMissing",
     [](const std::string& t) {
       const std::size_t at = t.find("\nmass 17 ") + 1;
       return t.substr(0, at) + t.substr(t.find('\n', at) + 1);
     },
     "line 29: a malformed or misplaced mass line (expected mass 17"},
    {"CountsOfAnotherLattice",
     [](const std::string& t) {
       std::string changed = t;
       return changed.replace(changed.find("ball state 96 "), 14, "ball state 95 ");
     },
     "line 10: the state holds 95 masses"},
    {"NanInTheVelocity",
     [](const std::string& t) {
       return editLine(t, "velocity ", [](std::string& line) { line = "velocity nan 0 0"; });
     },
     "line 7: a malformed velocity line"},
    {"AFloatTooFine",
     [](const std::string& t) {
       return editLine(t, "mass 3 ", [](std::string& line) {
         const std::size_t p = line.find(' ', 7);
         line.replace(p, line.find(' ', p + 1) - p, " 0x1.0000001p+0");
       });
     },
     "line 15: a malformed or misplaced mass line"},
};

class ChangedStateTest : public RecordingTest, public ::testing::WithParamInterface<StateChange> {};

TEST_P(ChangedStateTest, IsSeenAtTickZeroOrRefusedByLine) {
  playScript(240);
  const std::string original = readFile("quivel-studio-0000.rec");
  const std::string text = GetParam().apply(original);
  ASSERT_NE(text, original);
  const Result<ReplayRun> outcome = replayText(text);
  if (GetParam().refusal == nullptr) {
    ASSERT_TRUE(outcome) << outcome.reason();
    EXPECT_FALSE(outcome->matched());
    EXPECT_EQ(outcome->differingTick, 0);
  } else {
    EXPECT_FALSE(outcome);
    EXPECT_EQ(outcome.reason().rfind(GetParam().refusal, 0), 0u) << outcome.reason();
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangedStateTest, ::testing::ValuesIn(kStateChanges),
                         [](const ::testing::TestParamInfo<StateChange>& info) {
                           return info.param.name;
                         });

class ChangedRecordingTest : public RecordingTest, public ::testing::WithParamInterface<Change> {};

TEST_P(ChangedRecordingTest, ReplayNamesTheFirstDifferingTick) {
  playScript();
  const std::string original = readFile("quivel-studio-0000.rec");
  const std::string text = GetParam().apply(original);
  ASSERT_NE(text, original);
  const Result<ReplayRun> outcome = replayText(text);
  ASSERT_TRUE(outcome) << outcome.reason();
  EXPECT_FALSE(outcome->matched());
  if (GetParam().differingTick >= 0) {
    EXPECT_EQ(outcome->differingTick, GetParam().differingTick);
  } else {
    EXPECT_GT(outcome->differingTick, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangedRecordingTest, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<Change>& info) {
                           return info.param.name;
                         });

}  // namespace
