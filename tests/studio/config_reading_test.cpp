// Reading CONFIG for a reload: what can be used, with the lab's verdict,
// and the one-line reason for what cannot, without ever waiting on a file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "lab/lattice_modes.h"
#include "lab/stability_verdict.h"
#include "recording/state_hash.h"
#include "sim/soft_sphere.h"
#include "sim/sphere_build.h"
#include "studio/config_reading.h"
#include "tests/support/scratch_dir.h"

namespace {

class ConfigReadingTest : public ::testing::Test {
 protected:
  std::string write(const std::string& text) {
    const std::string path = (dir_.path() / "quivel.cfg").string();
    std::ofstream(path) << text;
    return path;
  }
  quivel_test::ScratchDir dir_{"/tmp/quivel-studio-cfg-XXXXXX"};
};

TEST_F(ConfigReadingTest, AGoodFileComesWithItsVerdict) {
  const Result<ConfigReading> r =
      readStudioConfig(write("NZ 8\nNXY 9\nKS 0.1\nKD 0.12\nDRAG 0.9\n"));
  ASSERT_TRUE(r) << r.reason();
  EXPECT_EQ(r->config.nz, 8);
  EXPECT_EQ(r->config.nxy, 9);
  EXPECT_EQ(r->config.ks, 0.1f);
  EXPECT_EQ(r->verdict.rfind("stable (stiffness ratio ", 0), 0u) << r->verdict;
  EXPECT_NE(r->verdict.find("damping ratio "), std::string::npos) << r->verdict;
}

// The ball handed back is the one the verdict was formed on (one lattice a
// reading: config_reading_build_test counts them), returned to the state it
// was built in: bit for bit the ball a build of its own gives, down to the
// springs' last forces that the views draw.
TEST_F(ConfigReadingTest, HandsBackTheBallItsVerdictWasFormedOn) {
  std::unique_ptr<SoftSphere> ball;
  const Result<ConfigReading> r = readStudioConfig(write("NZ 6\nNXY 7\nKS 0.2\nKD 0.2\n"), &ball);
  ASSERT_TRUE(r) << r.reason();
  ASSERT_NE(ball, nullptr);
  EXPECT_EQ(ball->nz, 6);
  EXPECT_EQ(ball->nxy, 7);
  const std::unique_ptr<SoftSphere> own = makeSphere(r->config).ball;
  EXPECT_EQ(hashSphereState(*ball), hashSphereState(*own));
  const SphereSnapshot handed = ball->snapshot(), fresh = own->snapshot();
  ASSERT_EQ(handed.masses.size(), fresh.masses.size());
  ASSERT_EQ(handed.springs.size(), fresh.springs.size());
  EXPECT_EQ(std::memcmp(handed.masses.data(), fresh.masses.data(),
                        fresh.masses.size() * sizeof(MassMotion)),
            0);
  for (std::size_t i = 0; i < fresh.springs.size(); ++i) {
    const SpringMotion &a = handed.springs[i], &b = fresh.springs[i];
    EXPECT_EQ(std::memcmp(&a.force, &b.force, sizeof(Vector3)), 0) << "spring " << i;
    EXPECT_EQ(a.overStretched, b.overStretched) << "spring " << i;
  }
  EXPECT_EQ(std::memcmp(handed.pose.elements, fresh.pose.elements, sizeof fresh.pose.elements), 0);
  EXPECT_EQ(std::memcmp(&ball->spring(0).ks, &own->spring(0).ks, sizeof(float)), 0);
  const LatticeModes modes(*own);
  EXPECT_EQ(r->verdict, verdictLine(analyseLattice(r->config, *own, modes)));

  std::unique_ptr<SoftSphere> none;
  EXPECT_FALSE(readStudioConfig(write("NZ 0\n"), &none).ok());
  EXPECT_EQ(none, nullptr);  // nothing to take from a refused reading
}

// A setting that breaks the ball is still a setting to watch break.
TEST_F(ConfigReadingTest, AnUnstableFileIsUsable) {
  const Result<ConfigReading> r = readStudioConfig(write("KS 5\nKD 0.01\n"));
  ASSERT_TRUE(r) << r.reason();
  EXPECT_EQ(r->verdict.rfind("unstable: ", 0), 0u) << r->verdict;
}

struct Refused {
  const char* name;
  const char* text;      // null: no file is written
  bool fifo;             // a FIFO in the file's place
  const char* mentions;  // a piece of the reason
};

class RefusedReadingTest : public ConfigReadingTest,
                           public ::testing::WithParamInterface<Refused> {};

TEST_P(RefusedReadingTest, GivesItsReason) {
  const Refused& c = GetParam();
  std::string path = (dir_.path() / "quivel.cfg").string();
  if (c.text != nullptr) {
    path = write(c.text);
  } else if (c.fifo) {
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  }
  const Result<ConfigReading> r = readStudioConfig(path);  // a FIFO must not hang here
  EXPECT_FALSE(r);
  EXPECT_NE(r.reason().find(c.mentions), std::string::npos) << r.reason();
  EXPECT_EQ(r.reason().find('\n'), std::string::npos) << "one line";
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedReadingTest,
    ::testing::Values(Refused{"Missing", nullptr, false, "No such file"},
                      Refused{"Fifo", nullptr, true, "FIFO"},
                      Refused{"NoRings", "NZ 0\n", false, "NZ is 0"},
                      Refused{"PastIntRange", "NXY 4294967306\n", false, "4294967306"}),
    [](const ::testing::TestParamInfo<Refused>& info) { return info.param.name; });

// Text quivel would read as mostly defaults, which a reload must not put on
// a running ball: refused with the line at fault.
struct NotUnderstood {
  const char* name;
  std::string text;
  const char* problem;  // what the reason holds after "PATH: "
};

std::string randomBytes(std::size_t count) {
  std::string bytes(count, '\0');
  unsigned lcg = 12345;
  for (char& b : bytes) {
    lcg = lcg * 1103515245u + 12345u;
    b = char(lcg >> 16);
  }
  return bytes;
}

const NotUnderstood kNotUnderstood[] = {
    {"UnknownKey", "NZ 8\nks 0.2\n", "line 2: \"ks\" is no key"},
    {"ValueNoNumber", "KS abc\n", "line 1: KS abc: not a number"},
    {"FractionForAWholeNumber", "NZ 7.9\n", "line 1: NZ 7.9: not a whole number"},
    {"KeyWithoutValue", "KS\n0.2\n", "line 1: KS has no value on its line"},
    {"TextAfterTheValue", "FD 20 gentler\n", "line 1: text after FD's value"},
    {"Empty", "", "an empty file: it sets nothing"},
    {"CommentsOnly", "# nothing\n\n", "no line sets a value"},
    {"RandomBytes", randomBytes(3000), "not a text file"},
    {"NulInAValue", std::string("KS 0.9\0xyz\n", 11), "line 1: a NUL byte"},
    {"CommentPastTheSkip", "# " + std::string(130, 'c') + " KS 9\n", "line 1: a comment longer"},
    // The reader cuts a word at 127 characters and skips 127 after it, or
    // after a value, so what lies past that is read as settings.
    {"CommentWordPastTheSkip", "#" + std::string(200, 'c') + std::string(60, ' ') + "KS 9\n",
     "line 1: a comment longer"},
    {"CommentAfterAValuePastTheSkip", "KS 0.2 # " + std::string(130, 'c') + " NZ 9\n",
     "line 1: a comment after KS's value longer"},
    {"KeyPastTheReadersWord", "NXY" + std::string(125, 'x') + " 11\n",
     "line 1: NXY: a key longer than the 127"},
    {"TooLarge", "KS 0.15\n" + std::string(1 << 20, '\n'), "is too large: more than 1048576"},
};

class NotUnderstoodTest : public ConfigReadingTest,
                          public ::testing::WithParamInterface<NotUnderstood> {};

TEST_P(NotUnderstoodTest, IsRefusedWithItsLine) {
  const Result<ConfigReading> r = readStudioConfig(write(GetParam().text));
  EXPECT_FALSE(r);
  EXPECT_NE(r.reason().find(GetParam().problem), std::string::npos) << r.reason();
  EXPECT_EQ(r.reason().find('\n'), std::string::npos) << "one line";
}

INSTANTIATE_TEST_SUITE_P(Texts, NotUnderstoodTest, ::testing::ValuesIn(kNotUnderstood),
                         [](const ::testing::TestParamInfo<NotUnderstood>& info) {
                           return info.param.name;
                         });

// What quivel ships, comments, CRLF, trailing comments and all, is understood.
TEST_F(ConfigReadingTest, TheShippedFileAndItsFormsAreUnderstood) {
  std::ifstream shipped(QUIVEL_DATA_DIR "/quivel.cfg");
  const std::string text((std::istreambuf_iterator<char>(shipped)),
                         std::istreambuf_iterator<char>());
  ASSERT_FALSE(text.empty());
  for (const std::string& t : {text, std::string("KSPRING 0.2 # stiffer\r\nNZ\t8\r\n\r\n")}) {
    const Result<ConfigReading> r = readStudioConfig(write(t));
    EXPECT_TRUE(r) << r.reason();
  }
}

}  // namespace
