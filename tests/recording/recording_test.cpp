// The recording's text: a good one parses, and text that is not a recording
// fails with the line at fault.
#include "recording/recording.h"
#include "tests/support/parsed_recording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Leaves the outcome in the caller's recording and error; the stream only borrows the text's
// bytes.
bool parseText(const std::string& text, Recording& recording, std::string& error) {
  std::FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  const bool ok = parseRecording(in, recording, error);
  std::fclose(in);
  return ok;
}

// Text that is not a recording: each fails with the line at fault.
struct Broken {
  const char* name;
  const char* text;
  const char* line;
};

constexpr char kStart[] =
    "quivel-studio recording 3\n"
    "config 10 10 100 0.15 0.18 4 2 0.95\n"
    "seed 7\npaused 0\nsteered 0\nvelocity 0 0 0\nroll 0\n"
    "camera 1 0 0 0 0 1 0 0 0 0 -1 0 20 35 75 1\n"
    "hash 0 0123456789abcdef\n";

class BrokenRecordingTest : public ::testing::TestWithParam<Broken> {};

TEST_P(BrokenRecordingTest, SaysWhichLine) {
  Recording recording;
  std::string error;
  EXPECT_FALSE(parseText(GetParam().text, recording, error));
  EXPECT_EQ(error.rfind(GetParam().line, 0), 0u) << error;
}

const std::string kGood = std::string(kStart) + "key 1 down KP8\ntick 1 0 0 5\nend 1 2\n";
const std::string kNoEnd = std::string(kStart) + "tick 1 0 0 5\n";
const std::string kSkipped = std::string(kStart) + "tick 2 0 0 5\nend 2 2\n";
// An event comes before the tick it is numbered for; once tick 1 has been read, a key for tick 1
// is too late.
const std::string kLateKey = std::string(kStart) + "tick 1 0 0 5\nkey 1 down KP8\nend 1 2\n";
const std::string kBadNumber = std::string(kStart) + "tick 1 0 x 5\nend 1 2\n";
const std::string kNoHash = std::string(kStart) + "tick 1 0 0\nend 1 2\n";
// 5 and 6 agree with each other, as ticks and ticks plus one, but not with the single tick above
// them.
const std::string kWrongEnd = std::string(kStart) + "tick 1 0 0 5\nend 5 6\n";
// The tick count is right and only the hash count is short, which is why its case also expects the
// word "incomplete".
const std::string kFewerHashes = std::string(kStart) + "tick 1 0 0 5\nend 1 1\n";
const std::string kUnknown = std::string(kStart) + "jump 1\nend 0 1\n";
const std::string kUnknownKey = std::string(kStart) + "key 1 down KP10\ntick 1 0 0 5\nend 1 2\n";
const std::string kAfterEnd = kGood + "tick 2 0 0 5\n";
// The earlier formats also wrote the keys held at the start, which the
// velocity line already holds; their files are refused at their first line.
const std::string kFormatTwo =
    std::string(kStart).replace(std::string(kStart).find(" 3\n"), 3, " 2\n");
const std::string kShortCamera =
    std::string(kStart).replace(std::string(kStart).find(" 75 1\n"), 6, " 75\n");

INSTANTIATE_TEST_SUITE_P(
    Texts, BrokenRecordingTest,
    ::testing::Values(Broken{"Empty", "", "line 1:"},
                      Broken{"OtherFile", "NZ 10\nNXY 10\n", "line 1:"},
                      Broken{"Truncated", "quivel-studio recording 3\nconfig 10 10\n", "line 2:"},
                      Broken{"NoEnd", kNoEnd.c_str(), "line 11:"},
                      Broken{"SkippedTick", kSkipped.c_str(), "line 10:"},
                      Broken{"EventAfterItsTick", kLateKey.c_str(), "line 11:"},
                      Broken{"BadNumber", kBadNumber.c_str(), "line 10:"},
                      Broken{"WrongEnd", kWrongEnd.c_str(), "line 11:"},
                      Broken{"NoHash", kNoHash.c_str(), "line 10:"},
                      Broken{"FewerHashes", kFewerHashes.c_str(), "line 11: incomplete"},
                      Broken{"UnknownLine", kUnknown.c_str(), "line 10:"},
                      Broken{"UnknownKey", kUnknownKey.c_str(), "line 10:"},
                      Broken{"FormatTwo", kFormatTwo.c_str(), "line 1:"},
                      Broken{"ShortCamera", kShortCamera.c_str(), "line 8:"},
                      Broken{"TextAfterEnd", kAfterEnd.c_str(), "line 13:"}),
    [](const ::testing::TestParamInfo<Broken>& info) { return info.param.name; });

TEST(Recording, AGoodTextParses) {
  Recording recording;
  std::string error;
  ASSERT_TRUE(parseText(kGood, recording, error)) << error;
  ASSERT_EQ(recording.items.size(), 2u);
  EXPECT_EQ(recording.items[0].kind, RecordingItem::Kind::Event);
  EXPECT_TRUE(recording.items[0].event.pressed(Key::Keypad8));
  EXPECT_EQ(recording.startHash, 0x0123456789abcdefull);
  // The camera's 16 numbers keep their order in the text, so index 14 is the 75 just before the
  // final 1.
  EXPECT_EQ(recording.start.camera[14], 75.0f);
}

}  // namespace

namespace {

// A session with grabs, written by the writers and read back: the spring
// and every target keep their bits, and a version 4 start (no grabspring
// line) reads with the default spring.
TEST(Recording, GrabsRoundTripExactlyAndVersionFourReadsTheDefaultSpring) {
  RecordingStart start;
  // Neither value has a short exact decimal form, so a writer that rounded too early would change
  // their bits.
  start.grabSpring = {0.1f + 0.2f, 1.0f / 3.0f};
  std::string text;
  appendRecordingStart(text, start, 0x1234u);
  // One item is reused for every line: the tick, slot and mass set for the grab carry over to the
  // pull and the release, and only what differs is assigned again.
  RecordingItem item;
  item.tick = 1;
  item.kind = RecordingItem::Kind::Grab;
  // 4 is the highest slot accepted; the next test has 5 refused.
  item.slot = 4;
  item.mass = 37;
  item.target = Vector3(0.1f, -1e-30f, 123456.79f);
  appendRecordingItem(text, item);
  item.kind = RecordingItem::Kind::Pull;
  item.target = Vector3(1.0f / 7.0f, 2.0f, 3.0f);
  appendRecordingItem(text, item);
  item.kind = RecordingItem::Kind::GrabSpring;
  item.grabSpring = {0.7f, 0.0f};
  appendRecordingItem(text, item);
  item.kind = RecordingItem::Kind::LetGo;
  appendRecordingItem(text, item);
  item.kind = RecordingItem::Kind::Tick;
  item.hash = 5;
  appendRecordingItem(text, item);
  // The four grab items carry no hash, so one tick still makes two hashes.
  appendRecordingEnd(text, 1, 2, false);
  ASSERT_EQ(text.rfind("quivel-studio recording 5\n", 0), 0u);

  Recording r;
  std::string error;
  ASSERT_TRUE(parseText(text, r, error)) << error << "\n" << text;
  EXPECT_EQ(r.start.grabSpring.stiffness, 0.1f + 0.2f);
  EXPECT_EQ(r.start.grabSpring.damping, 1.0f / 3.0f);
  // Grab, pull, spring change, release and tick, in the order written.
  ASSERT_EQ(r.items.size(), 5u);
  EXPECT_EQ(r.items[0].kind, RecordingItem::Kind::Grab);
  EXPECT_EQ(r.items[0].slot, 4);
  EXPECT_EQ(r.items[0].mass, 37);
  EXPECT_EQ(r.items[0].target.y, -1e-30f);
  EXPECT_EQ(r.items[0].target.z, 123456.79f);
  EXPECT_EQ(r.items[1].kind, RecordingItem::Kind::Pull);
  EXPECT_EQ(r.items[1].target.x, 1.0f / 7.0f);
  EXPECT_EQ(r.items[2].grabSpring.stiffness, 0.7f);
  EXPECT_EQ(r.items[3].kind, RecordingItem::Kind::LetGo);

  std::string four = text;
  // find returns the first match, which is the header's version number, and not the tick line that
  // also ends in 5.
  four.replace(four.find(" 5\n"), 3, " 4\n");
  // Removes the start's spring line together with its line feed, so no blank line stays behind.
  // Matching on "0.3" picks that line out from the later spring change, where the tick number 1
  // follows the word.
  four.erase(four.find("grabspring 0.3"),
             four.find('\n', four.find("grabspring 0.3")) - four.find("grabspring 0.3") + 1);
  ASSERT_TRUE(parseText(four, r, error)) << error;
  // r still held the spring of the first parse, so a default here shows that the second parse set
  // it anew.
  EXPECT_TRUE(sameGrabSpring(r.start.grabSpring, GrabSpring()));
}

// A grab line out of its bounds is refused by its line: no sixth slot, no
// negative mass, no target that is not a point, no inexact float.
TEST(Recording, MalformedGrabLinesAreRefusedByTheirLine) {
  RecordingStart start;
  std::string head;
  appendRecordingStart(head, start, 0);
  // The bad line comes right after the head, so its number is counted from the head and follows
  // any change in the number of start lines.
  const long line = std::count(head.begin(), head.end(), '\n') + 1;
  // In order: slot 5, mass -1, an infinite coordinate, a decimal 0.5 where a hex float is
  // required, a release without a slot, a spring with one number of two, and a grab for tick 2
  // while tick 1 is next.
  for (const char* bad : {"grab 1 5 0 0x1p+0 0x1p+0 0x1p+0", "grab 1 0 -1 0x1p+0 0x1p+0 0x1p+0",
                          "pull 1 0 inf 0x1p+0 0x1p+0", "pull 1 0 0.5 0x1p+0 0x1p+0", "letgo 1",
                          "grabspring 1 0x1p+0", "grab 2 0 0 0x1p+0 0x1p+0 0x1p+0"}) {
    Recording r;
    std::string error;
    // The tick and end lines that follow are well formed, so the refusal can come only from the
    // line under test.
    EXPECT_FALSE(parseText(head + bad + "\ntick 1 0 0 5\nend 1 2\n", r, error)) << bad;
    EXPECT_EQ(error.rfind("line " + std::to_string(line) + ": a malformed", 0), 0u)
        << bad << ": " << error;
  }
}

}  // namespace
