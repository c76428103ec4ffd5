// The recording reader as a hostile file meets it: bounded lines, NUL bytes,
// numbers that do not fill their words, files cut short or incomplete, and
// configurations that cannot build a ball. Each refusal names its line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "recording/recording.h"
#include "recording/scene_start.h"
#include "recording/state_hash.h"
#include "sim/soft_sphere.h"
#include "sim/sphere_build.h"
#include "tests/support/parsed_recording.h"
#include "tests/support/sphere_access.h"

namespace {

constexpr char kStart[] =
    "quivel-studio recording 3\n"
    "config 10 10 100 0.15 0.18 4 2 0.95\n"
    "seed 7\npaused 0\nsteered 0\nvelocity 0 0 0\nroll 0\n"
    "camera 1 0 0 0 0 1 0 0 0 0 -1 0 20 35 75 1\n"
    "hash 0 0123456789abcdef\n";
const std::string kTwoTicks = std::string(kStart) + "key 1 down KP8\ntick 1 0 0 5\ntick 2 3 -4 6\n";

// Changes the first occurrence only and returns the text as it was when there is none, so the
// pattern has to match the spelling in kStart or kTwoTicks exactly.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c == '\n' ? "\r\n" : std::string(1, c);
  }
  return out;
}

struct Parsed {
  bool ok = false;
  std::string error;
  Recording recording;
};

// The stream gets the text's size, so NUL bytes inside it reach the reader instead of ending the
// input. fmemopen takes a non-const pointer, but mode "r" does not write through it, and the text
// outlives the stream.
Parsed parse(const std::string& text) {
  Parsed p;
  std::FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  p.ok = parseRecording(in, p.recording, p.error);
  std::fclose(in);
  return p;
}

// The text is a std::string because some cases hold NUL bytes, which a plain C string would end
// at.
struct Refused {
  const char* name;
  std::string text;
  const char* error;  // what the error starts with
};

const Refused kRefused[] = {
    {"NulInTheFirstLine", std::string("quivel-studio\0recording 3\n", 26), "line 1: a NUL byte"},
    {"NulInsideANumber",
     replaced(kTwoTicks, "tick 2 3 -4 6", std::string("tick 2 3 -4 6\0xyz", 17)) + "end 2 3\n",
     "line 12: a NUL byte"},
    {"LineLongerThanTheBound",
     kTwoTicks + "reload 3 10 10 100 0.15 0.18 4 2 0.95 " + std::string(5000, 'v') + "\nend 2 3\n",
     "line 13: longer than 4096 characters"},
    {"FloatPastItsRange", replaced(kTwoTicks, "velocity 0 0 0", "velocity 0 1e999 0") + "end 2 3\n",
     "line 6: a malformed velocity line"},
    {"HexFloat", replaced(kTwoTicks, "velocity 0 0 0", "velocity 0 0x1p3 0") + "end 2 3\n",
     "line 6: a malformed velocity line"},
    {"PlusSignedTick", replaced(kTwoTicks, "tick 2 ", "tick +2 ") + "end 2 3\n",
     "line 12: a malformed or misplaced tick line"},
    {"IntegerPastItsRange", replaced(kTwoTicks, "tick 2 3 ", "tick 2 4294967299 ") + "end 2 3\n",
     "line 12: a malformed or misplaced tick line"},
    {"TickWithoutItsHash", replaced(kTwoTicks, "tick 2 3 -4 6", "tick 2 3 -4") + "end 2 3\n",
     "line 12: a malformed or misplaced tick line"},
    {"HashesMissing", kTwoTicks + "end 2 2\n", "line 13: incomplete: the end line counts 2 hashes"},
    {"HashCountMissing", kTwoTicks + "end 2\n", "line 13: a malformed end line"},
    {"CutOffMidLine", kTwoTicks + "tick 3 0", "line 13: cut off in the middle"},
    {"NoEndLine", kTwoTicks, "line 13: the recording ends without its end line"},
    {"NoBallNzZero", replaced(kTwoTicks, "config 10 10", "config 0 10") + "end 2 3\n",
     "line 2: its configuration cannot build a ball: NZ is 0"},
    {"NoBallNzNegative", replaced(kTwoTicks, "config 10 10", "config -5 10") + "end 2 3\n",
     "line 2: its configuration cannot build a ball: NZ is -5"},
    {"NoBallTooLarge", replaced(kTwoTicks, "config 10 10", "config 100000 100000") + "end 2 3\n",
     "line 2: its configuration cannot build a ball: a sphere of NZ = 100000"},
    {"ReloadWithoutABall", kTwoTicks + "reload 3 10 0 100 0.15 0.18 4 2 0.95 stable\nend 2 3\n",
     "line 13: the reloaded configuration cannot build a ball: NXY is 0"},
    {"TextAfterCutShort", kTwoTicks + "end 2 3 cut short\ntick 3 0 0 1\n",
     "line 14: text after the end line"},
    {"OtherWordsAtTheEnd", kTwoTicks + "end 2 3 cut off\n", "line 13: a malformed end line"},
};

class RefusedRecordingTest : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedRecordingTest, NamesItsLine) {
  const Parsed p = parse(GetParam().text);
  EXPECT_FALSE(p.ok);
  // rfind with position 0 can match only at the start, so this is a prefix test; the rest of the
  // message is free to change.
  EXPECT_EQ(p.error.rfind(GetParam().error, 0), 0u) << p.error;
}

INSTANTIATE_TEST_SUITE_P(Texts, RefusedRecordingTest, ::testing::ValuesIn(kRefused),
                         [](const ::testing::TestParamInfo<Refused>& info) {
                           // The name becomes part of the test's name, so googletest needs it
                           // unique and made of letters, digits and underscores.
                           return info.param.name;
                         });

TEST(RecordingReader, CrLfLineEndsReadAsLf) {
  const Parsed p = parse(crlf(kTwoTicks + "end 2 3\n"));
  ASSERT_TRUE(p.ok) << p.error;
  // The key event and two ticks; the end line is not an item.
  ASSERT_EQ(p.recording.items.size(), 3u);
  EXPECT_EQ(p.recording.items[2].dy, -4);
  // The hash is the last field of its line, the one a leftover carriage return would cling to.
  EXPECT_EQ(p.recording.items[2].hash, 6u);
  EXPECT_EQ(p.recording.ticks, 2);
}

// A state that really held nan or inf was written so, and reads back so.
TEST(RecordingReader, NanAndInfAsWrittenAreAState) {
  // The replaced pair is ks and kd on the config line. Only these spelled-out values are accepted:
  // 1e999, which would overflow to infinity, is refused in the table above.
  const Parsed p = parse(replaced(kTwoTicks, "0.15 0.18", "nan -inf") + "end 2 3\n");
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_TRUE(std::isnan(p.recording.start.config.ks));
  EXPECT_TRUE(std::isinf(p.recording.start.config.kd) && p.recording.start.config.kd < 0);
}

TEST(RecordingReader, ARecordingCutShortSaysSo) {
  // The words after the counts do not make the recording invalid; it parses and only the flag
  // differs.
  const Parsed p = parse(kTwoTicks + "end 2 3 cut short\n");
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_TRUE(p.recording.cutShort);
  EXPECT_FALSE(parse(kTwoTicks + "end 2 3\n").recording.cutShort);
}

// What the writers write, the reader reads back item for item.
TEST(RecordingReader, ReadsWhatTheWritersWrite) {
  RecordingStart start;
  // The start values sit where a careless format loses something: a float that needs nine
  // significant digits, a seed above the largest int, 2147483647, a subnormal float, and a hash
  // with its top bit set.
  start.config.ks = 0.123456789f;
  start.seed = 4000000000u;
  start.camera[3] = -1.0e-38f;
  std::string text;
  appendRecordingStart(text, start, 0xfedcba9876543210ull);
  RecordingItem reload;
  reload.kind = RecordingItem::Kind::Reload;
  reload.tick = 1;
  reload.config.nz = 3;
  // The verdict holds spaces, a colon, a comma and parentheses, so it comes back whole only if the
  // reader takes the rest of the line as one field.
  reload.verdict = "unstable: the stiffness bound breaks (stiffness ratio 1.072, damping 0.5)";
  appendRecordingItem(text, reload);
  RecordingItem tick;
  tick.tick = 1;
  tick.dx = -7;
  tick.hash = 0xffffffffffffffffull;
  appendRecordingItem(text, tick);
  // Last tick 1 and two hashes, the start's and the tick's; the reload adds none.
  appendRecordingEnd(text, 1, 2, false);
  const Parsed p = parse(text);
  ASSERT_TRUE(p.ok) << p.error;
  // Compared with EXPECT_EQ, not EXPECT_FLOAT_EQ, because a replay needs the very same float and
  // not a near one.
  EXPECT_EQ(p.recording.start.config.ks, 0.123456789f);
  EXPECT_EQ(p.recording.start.seed, 4000000000u);
  EXPECT_EQ(p.recording.start.camera[3], -1.0e-38f);
  EXPECT_EQ(p.recording.startHash, 0xfedcba9876543210ull);
  ASSERT_EQ(p.recording.items.size(), 2u);
  EXPECT_EQ(p.recording.items[0].verdict, reload.verdict);
  EXPECT_EQ(p.recording.items[1].hash, tick.hash);
  EXPECT_EQ(p.recording.items[1].dx, -7);
}

// A file that is no recording is refused after its first few KiB, however
// large it is: the reader stops at the first line past its bound.
class HugeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkstemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/quivel-huge-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    path_ = name;
    // The descriptor stays open so that each test can fill the file through it; refusedAfter opens
    // the path again and so reads from offset 0.
    fd_ = fd;
  }
  void TearDown() override {
    ::close(fd_);
    ::unlink(path_.c_str());
  }
  // How far the reader read before it refused the file, and why.
  long refusedAfter(std::string& error) {
    std::FILE* in = std::fopen(path_.c_str(), "r");
    RecordingReader reader(in);
    RecordingStart start;
    std::uint64_t hash = 0;
    const Outcome read = reader.readStart(start, hash);
    EXPECT_FALSE(read);
    error = read.reason();
    // The position has to be taken before fclose. The tests allow 64 KiB, which leaves room for a
    // reader that takes its input in blocks.
    const long at = std::ftell(in);
    std::fclose(in);
    return at;
  }

  std::string path_;
  int fd_ = -1;
};

TEST_F(HugeFileTest, ThreeGigabytesOfZerosAreRefusedAtTheFirstByte) {
  // 3LL << 30 is 3221225472, past the range of a 32-bit int, hence the LL.
  ASSERT_EQ(::ftruncate(fd_, 3LL << 30), 0);  // sparse: no disk needed
  std::string error;
  EXPECT_LE(refusedAfter(error), 64 * 1024);
  EXPECT_EQ(error.rfind("line 1: a NUL byte", 0), 0u) << error;
}

TEST_F(HugeFileTest, OneEndlessLineIsRefusedAtItsBound) {
  // Sixteen blocks of 1 MiB with no line end among them.
  const std::string block(1 << 20, 'x');
  for (int i = 0; i < 16; ++i) {
    ASSERT_EQ(::write(fd_, block.data(), block.size()), ssize_t(block.size()));
  }
  std::string error;
  EXPECT_LE(refusedAfter(error), 64 * 1024);
  EXPECT_EQ(error.rfind("line 1: longer than 4096 characters", 0), 0u) << error;
}

// NZ = NXY = 200: 80 000 masses, over 10 MB of state. The writer gives it
// in pieces no larger than asked (plus a line), every line inside the
// reader's bound, and the reader streams it back into a ball of the same
// lattice to the very bits: -0, a subnormal, infinities and NaN payloads.
TEST(RecordingState, ALargeLatticeStreamsBothWaysBitForBit) {
  SphereConfig config;
  config.nz = config.nxy = 200;
  std::unique_ptr<SoftSphere> ball = makeSphere(config).ball;
  ASSERT_NE(ball, nullptr);
  const float odd[] = {-0.0f, 1e-40f, INFINITY, -INFINITY, std::nanf("0x2a5"), -std::nanf("1")};
  // 997 leaves 1 when divided by 6, so each step moves on by one entry in odd and every value gets
  // its turn in each of the three fields.
  for (int i = 0; i < ball->massCount; i += 997) {
    Mass& m = SphereAccess(*ball).mass(i);
    m.velocity.x = odd[i % 6];
    m.nextPosition.z = odd[(i + 1) % 6];
    m.force.y = odd[(i + 2) % 6];
  }
  for (int i = 0; i < ball->springCount; i += 7) {
    SphereAccess(*ball).spring(i).overStretched = true;
  }
  ball->elements[12] = 0.1f;  // a push held in the pose

  RecordingStart start;
  start.config = config;
  // Captured after the edits above, so the start describes the ball as altered.
  captureBallState(*ball, start);
  std::string text;
  appendRecordingHead(text, start);
  BallStateWriter writer(*ball);
  std::size_t longest = 0, largestPiece = 0;
  while (!writer.done()) {
    std::string piece;
    writer.append(piece, 64 * 1024);
    largestPiece = std::max(largestPiece, piece.size());
    // Measures each line without its line feed. The scan relies on every piece ending in a line
    // feed, so that find has one to hit for each line.
    for (std::size_t at = 0, end; at < piece.size(); at = end + 1) {
      end = piece.find('\n', at);
      longest = std::max(longest, end - at);
    }
    text += piece;
  }
  // The text has a fixed order: head, ball state, start hash, end line. The reading below follows
  // it.
  appendStartHash(text, hashSphereState(*ball));
  // No ticks, and one hash: the start's.
  appendRecordingEnd(text, 0, 1, false);
  EXPECT_LE(longest, kMaxRecordingLine);
  EXPECT_LE(largestPiece, 64 * 1024 + kMaxRecordingLine);
  EXPECT_GT(text.size(), std::size_t(10) << 20);

  std::FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  RecordingReader reader(in);
  RecordingStart read;
  std::uint64_t hash = 0;
  const Outcome head = reader.readStart(read, hash);
  ASSERT_TRUE(head) << head.reason();
  // The lattice must exist before its state can be read into it, so the copy is built from the
  // configuration just read.
  std::unique_ptr<SoftSphere> copy = makeSphere(read.config).ball;
  const Outcome state = readBallState(reader, *copy, hash);
  ASSERT_TRUE(state) << state.reason();
  RecordingItem item;
  // Only the end line is left, so next succeeds without an item and ended() turns true.
  const Outcome end = reader.next(item);
  EXPECT_TRUE(end) << end.reason();
  EXPECT_TRUE(reader.ended());
  std::fclose(in);
  EXPECT_EQ(hash, hashSphereState(*ball));
  EXPECT_EQ(hashSphereState(*copy), hashSphereState(*ball));
  // 997 * 4 = 3988 leaves 4 when divided by 6, so this velocity.x was given odd[4], the NaN with
  // payload 0x2a5. A NaN never equals itself, so the four bytes are compared instead.
  EXPECT_EQ(std::memcmp(&copy->mass(997 * 4).velocity.x, &ball->mass(997 * 4).velocity.x, 4),
            0);  // the NaN's payload
}

}  // namespace
