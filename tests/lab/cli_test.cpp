// The built quivel-lab binary: its exit statuses and one-line errors, its
// JSON, and its CSV rows against the step's own state.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lab/lab_options.h"
#include "lab_binary.h"
#include "sim/soft_sphere.h"
#include "sim/sphere_build.h"

namespace {

using lab_test::kLab;
using lab_test::kShippedConfig;
using lab_test::Outcome;
using lab_test::readFile;
using LabBinaryTest = lab_test::LabBinaryTest;

int lineCount(const std::string& text) {
  int lines = 0;
  for (char c : text) {
    lines += c == '\n';
  }
  return lines;
}

// KS 0.19 is past the stiffness bound of the default ball at KD 0.18, DRAG
// 0.95; KD 0.5 past its damping bound at KS 0.15.
const char* kTooStiff = "KS 0.19\nKD 0.18\nDRAG 0.95\n";
const char* kOverDamped = "KS 0.15\nKD 0.5\nDRAG 0.95\n";

// CONFIG markers that are no config text.
const char* const kShipped = nullptr;  // the shipped data/quivel.cfg
const char kAbsent[] = "";             // a path where no file is
const char kFolder[] = "/";            // the test's folder itself

struct StatusCase {
  const char* name;
  const char* config;  // text of CONFIG, or one of the markers above
  const char* args;    // after CONFIG
  int status;
  const char* out;  // text stdout must hold, or ""
  const char* err;  // text the one stderr line must hold, or "" for no stderr at all
};

const StatusCase kStatusCases[] = {
    {"ShippedIsStable", kShipped, "", 0,
     "verdict: stable (stiffness ratio 0.846, damping ratio 0.538)\n", ""},
    {"ShippedStaysZeroWhenStrict", kShipped, "--strict", 0,
     "verdict: stable (stiffness ratio 0.846, damping ratio 0.538)\n", ""},
    {"UnstableIsAnAnswer", kTooStiff, "", 0, "verdict: unstable: the stiffness bound breaks", ""},
    {"UnstableStrict", kTooStiff, "--strict", 3, "stable at DRAG 0.95: KS in (0, 0.17", ""},
    {"OverDampedStrict", kOverDamped, "--strict --ticks 100", 3,
     "verdict: unstable: the damping bound breaks", ""},
    // Every setting that breaks the ball is unstable, each with its reason.
    {"ForceDampZeroStrict", "FD 0\n", "--strict --ticks 10", 3, "verdict: unstable: FD 0", ""},
    {"MaxLengthOneStrict", "MLF 1\n", "--strict --ticks 10", 3, "verdict: unstable: MLF 1 ", ""},
    {"DragOneStrict", "DRAG 1\n", "--strict --ticks 10", 3, "verdict: unstable: DRAG 1 ", ""},
    {"DragZeroStrict", "DRAG 0\n", "--strict --ticks 10", 3, "verdict: unstable: DRAG 0 ", ""},
    {"NoStiffnessStrict", "KS 0\n", "--strict --ticks 10", 3, "KS in (0, 0.1772) with KD 0.18\n",
     ""},
    {"NegativeDampingStrict", "KD -0.1\n", "--strict --ticks 10", 3, "verdict: unstable: KD", ""},
    {"AllNaNStrict", "NZ nan\nNXY nan\nFD nan\nKS nan\nKD nan\nMLF nan\nSTMM nan\nDRAG nan\n",
     "--strict --ticks 10", 3, "not a finite number: FD nan, KS nan, KD nan, MLF nan, DRAG nan",
     ""},
    {"PushPastMaxLengthStrict", "MLF 1.005\n", "--strict --ticks 10", 3,
     "the push stretched springs past MLF 1.005 at tick 5", ""},
    {"DragAboveOneOffersNothing", "DRAG 1.01\n", "--ticks 10", 0,
     "no KS or KD alone mends this setting\n", ""},
    {"MissingConfig", kAbsent, "", 1, "", "cannot open"},
    {"ConfigIsAFolder", kFolder, "", 1, "", "Is a directory"},
    {"NoRings", "NZ 0\n", "--strict", 1, "", "NZ is 0"},
    {"NoPointsPerRing", "NXY -3\n", "", 1, "", "NXY is -3"},
    {"CountsOverflow", "NZ 100000\nNXY 100000\n", "", 1, "", "cannot build the lattice"},
    // Integers past the int range never wrap: quivel's own line, naming the
    // key and the value.
    {"RingsPastIntRange", "NZ 4294967306\nNXY -4294967286\n", "", 1, "",
     "lab.cfg: NZ 4294967306 is outside the range of an int"},
    {"PointsBelowIntRange", "NXY -4294967286\n", "", 1, "",
     "lab.cfg: NXY -4294967286 is outside the range of an int"},
    {"RingsFarPastIntRange", "NZ 99999999999\n", "--strict", 1, "",
     "lab.cfg: NZ 99999999999 is outside the range of an int"},
    {"PlotIntoMissingFolder", kShipped, "--plot /nonexistent-folder/p.png", 1, "",
     "cannot write plot /nonexistent-folder/p.png: its folder /nonexistent-folder: No such file"},
    {"UnknownOption", kShipped, "--fast", 2, "", "unknown option --fast"},
    {"TicksNotANumber", kShipped, "--ticks many", 2, "", "--ticks wants a whole number"},
};

class LabStatusTest : public LabBinaryTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(LabStatusTest, ExitStatusAndMessages) {
  const StatusCase& c = GetParam();
  std::string config = kShippedConfig;
  if (c.config == kAbsent) {
    config = dir + "/absent.cfg";
  } else if (c.config == kFolder) {
    config = dir;
  } else if (c.config != kShipped) {
    config = writeConfig("lab.cfg", c.config);
  }
  const Outcome o = run("'" + config + "' " + c.args);
  EXPECT_EQ(o.status, c.status) << o.err;
  EXPECT_NE(o.out.find(c.out), std::string::npos) << o.out;
  if (*c.err) {
    // A bad command line adds the usage; every other error is one line.
    if (c.status != 2) {
      EXPECT_EQ(lineCount(o.err), 1) << o.err;
    }
    EXPECT_EQ(o.err.rfind("quivel-lab: ", 0), 0u) << o.err;
    EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
  } else {
    EXPECT_EQ(o.err, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LabStatusTest, ::testing::ValuesIn(kStatusCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Files that are no regular file: each would block the open or the read, or
// read as nothing. CONFIG names the file itself or a symlink to it.
struct SpecialFileCase {
  const char* name;
  const char* kind;  // "fifo", "socket", "folder", or a device's path
  bool viaSymlink;
  const char* reason;  // what the one line must say
};

const SpecialFileCase kSpecialFiles[] = {
    {"Fifo", "fifo", false, "FIFO"},
    {"SymlinkToFifo", "fifo", true, "FIFO"},
    {"DevZero", "/dev/zero", false, "device"},
    {"SymlinkToDevUrandom", "/dev/urandom", true, "device"},
    {"Socket", "socket", false, "socket"},
    {"SymlinkToFolder", "folder", true, "Is a directory"},
};

class LabSpecialFileTest : public LabBinaryTest,
                           public ::testing::WithParamInterface<SpecialFileCase> {
 protected:
  void TearDown() override {
    if (socketFd >= 0) {
      close(socketFd);
    }
    LabBinaryTest::TearDown();
  }
  std::string makeTarget(const std::string& kind) {
    const std::string path = dir + "/target";
    if (kind == "fifo") {
      EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
    } else if (kind == "folder") {
      EXPECT_EQ(mkdir(path.c_str(), 0700), 0);
    } else if (kind == "socket") {
      socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
      EXPECT_EQ(bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
      EXPECT_EQ(listen(socketFd, 1), 0);
    } else {
      return kind;  // a device that is there already
    }
    return path;
  }
  int socketFd = -1;
};

TEST_P(LabSpecialFileTest, RefusedWithOneLineAtOnce) {
  const SpecialFileCase& c = GetParam();
  std::string config = makeTarget(c.kind);
  if (c.viaSymlink) {
    const std::string link = dir + "/link.cfg";
    ASSERT_EQ(symlink(config.c_str(), link.c_str()), 0);
    config = link;
  }
  const auto start = std::chrono::steady_clock::now();
  // The timeout only ends a lab that blocks; a kill shows as status 124.
  const Outcome o = run("'" + config + "'", "timeout 10 ");
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_LT(seconds, 1.0);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(lineCount(o.err), 1) << o.err;
  EXPECT_EQ(o.err.rfind("quivel-lab: cannot open " + config + ": ", 0), 0u) << o.err;
  EXPECT_NE(o.err.find(c.reason), std::string::npos) << o.err;
}

INSTANTIATE_TEST_SUITE_P(Kinds, LabSpecialFileTest, ::testing::ValuesIn(kSpecialFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LabBinaryTest, LatticeThatFindsNoMemoryIsOneLineAndStatusOne) {
#ifdef QUIVEL_LAB_SANITIZED
  GTEST_SKIP() << "the sanitizers' shadow memory needs more address space than the limit";
#endif
  // 2 million masses and 8 million springs need some 700 MB; 256 MB of
  // address space runs the default ball but not this one.
  const std::string big = writeConfig("big.cfg", "NZ 1000\nNXY 1000\n");
  const Outcome small = run("'" + kShippedConfig + "'", "ulimit -v 262144; ");
  ASSERT_EQ(small.status, 0) << small.err;
  const Outcome o = run("'" + big + "'", "ulimit -v 262144; ");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(lineCount(o.err), 1) << o.err;
  EXPECT_NE(o.err.find("cannot build the lattice"), std::string::npos) << o.err;
}

TEST_F(LabBinaryTest, WithoutArgumentReadsQuivelCfgInTheWorkingDirectory) {
  writeConfig("quivel.cfg", kTooStiff);
  const Outcome o = run("", "cd '" + dir + "' && ");
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out.find("config: quivel.cfg\n"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("springs: ks 0.095"), std::string::npos) << o.out;
}

TEST_F(LabBinaryTest, JsonIsOneObjectWithTheVerdictAndFeel) {
  const Outcome stable = run("--json '" + kShippedConfig + "'");
  ASSERT_EQ(stable.status, 0);
  const nlohmann::json s = nlohmann::json::parse(stable.out);
  EXPECT_TRUE(s["stability"]["stable"].get<bool>());
  EXPECT_EQ(s["stability"]["verdict"], "stable (stiffness ratio 0.846, damping ratio 0.538)");
  EXPECT_TRUE(s["stability"]["broken"].is_null());
  EXPECT_LT(s["stability"]["stiffness"]["ratio"].get<double>(), 1.0);
  EXPECT_EQ(s["settings"]["NZ"], 10);
  EXPECT_EQ(s["lattice"]["springs"], 760);
  EXPECT_TRUE(s["feel"]["settle_tick"].is_number_integer());
  EXPECT_GT(s["feel"]["wobble_period_ticks"].get<double>(), 0.0);
  EXPECT_NEAR(s["feel"]["wobble_period_seconds"].get<double>(),
              s["feel"]["wobble_period_ticks"].get<double>() / 19.6, 1e-9);
  EXPECT_TRUE(s["feel"]["finite"].get<bool>());
  // The largest mode's roots, as the text gives them: a swing that decays.
  EXPECT_TRUE(s["stability"]["largest_mode"]["oscillates"].get<bool>());
  EXPECT_NEAR(s["stability"]["largest_mode"]["size_per_tick"].get<double>(), 0.8839, 1e-4);
  EXPECT_EQ(s["stability"]["largest_mode"]["trend"], "decay");
  EXPECT_NEAR(s["stability"]["largest_mode"]["roots"][0][0].get<double>(), 0.2879, 1e-4);

  const Outcome unstable = run("--json '" + writeConfig("stiff.cfg", kTooStiff) + "'");
  ASSERT_EQ(unstable.status, 0);
  const nlohmann::json u = nlohmann::json::parse(unstable.out);
  EXPECT_FALSE(u["stability"]["stable"].get<bool>());
  EXPECT_EQ(u["stability"]["broken"], "stiffness");
  EXPECT_GT(u["stability"]["stiffness"]["ratio"].get<double>(), 1.0);
  // The KS that would hold at this KD lies below the configured 0.19.
  const double ksHigh = u["stability"]["ks_range"][1].get<double>();
  EXPECT_LT(ksHigh, 0.19);
  EXPECT_GT(ksHigh, 0.15);
  EXPECT_TRUE(u["feel"]["settle_tick"].is_null());
  // It grows by 5 % a tick.
  EXPECT_NEAR(u["stability"]["largest_mode"]["size_per_tick"].get<double>(), 1.0501, 1e-4);
  EXPECT_EQ(u["stability"]["largest_mode"]["trend"], "growth");
  EXPECT_NE(u["stability"]["reason"].get<std::string>().find("stiffness bound"), std::string::npos);
}

// Sums over the sphere as it stands after a step, straight from the masses
// and springs.
struct StepState {
  double kinetic = 0.0, elastic = 0.0, maxStretch = 0.0;
  int overStretched = 0;
};

StepState stateOf(const SoftSphere& sphere) {
  StepState s;
  for (int i = 0; i < sphere.massCount; ++i) {
    const Mass& m = sphere.mass(i);
    s.kinetic += 0.5 * m.mass * Vector3::dot(m.velocity, m.velocity);
  }
  for (int i = 0; i < sphere.springCount; ++i) {
    const Spring& sp = sphere.spring(i);
    const double l = Vector3::subtract(sp.massB->position, sp.massA->position).length();
    s.elastic += 0.5 * sp.ks * (l - sp.restLength) * (l - sp.restLength);
    s.maxStretch = std::max(s.maxStretch, l / sp.restLength);
    s.overStretched += sp.overStretched;
  }
  return s;
}

TEST_F(LabBinaryTest, CsvRowsAreTheStepsOwnState) {
  // A short MLF so that the push over-stretches springs: the row's count must
  // be the step's own flags. STMM 0 draws no random numbers.
  const char* text = "NZ 4\nNXY 6\nKS 0.15\nKD 0.18\nDRAG 0.95\nMLF 1.005\nSTMM 0\n";
  const std::string csvPath = dir + "/run.csv";
  const Outcome o = run("--push-ticks 6 --ticks 40 --csv '" + csvPath + "' '" +
                        writeConfig("small.cfg", text) + "'");
  ASSERT_EQ(o.status, 0) << o.err;

  std::ifstream csv(csvPath);
  std::string line;
  ASSERT_TRUE(std::getline(csv, line));
  EXPECT_EQ(line, "tick,pushed,kinetic,elastic,max_stretch,over_stretched,wobble");

  // quivel's own tick: the step, then keypad 8's steering while it is held.
  SphereConfig config{4, 6};
  config.maxLengthFactor = 1.005f;
  config.stretchedToMaxMode = 0;
  const std::unique_ptr<SoftSphere> ball = makeSphere(config).ball;
  SoftSphere& sphere = *ball;
  int rows = 0, overStretchedRows = 0;
  for (int tick = 1; tick <= 46; ++tick) {
    sphere.step();
    if (tick <= 6) {
      sphere.steer(0, 0, 0, 0.0f, 1.4f, 0.0f);
    }
    const StepState want = stateOf(sphere);
    ASSERT_TRUE(std::getline(csv, line)) << "row for tick " << tick;
    int t = 0, pushed = 0, over = 0;
    double kinetic = 0, elastic = 0, stretch = 0, wobble = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%d,%d,%lf,%lf,%lf,%d,%lf", &t, &pushed, &kinetic, &elastic,
                          &stretch, &over, &wobble),
              7)
        << line;
    EXPECT_EQ(t, tick);
    // Steering of tick t is pushed by the step of tick t + 1.
    EXPECT_EQ(pushed, tick >= 2 && tick <= 7) << "tick " << tick;
    EXPECT_NEAR(kinetic, want.kinetic, 1e-7 * want.kinetic + 1e-15) << "tick " << tick;
    EXPECT_NEAR(elastic, want.elastic, 1e-7 * want.elastic + 1e-15) << "tick " << tick;
    EXPECT_NEAR(stretch, want.maxStretch, 1e-8) << "tick " << tick;
    EXPECT_EQ(over, want.overStretched) << "tick " << tick;
    EXPECT_TRUE(std::isfinite(wobble));
    overStretchedRows += over > 0;
    ++rows;
  }
  EXPECT_FALSE(std::getline(csv, line)) << "extra row: " << line;
  EXPECT_EQ(rows, 46);
  EXPECT_GT(overStretchedRows, 0);
}

TEST_F(LabBinaryTest, PlotIsAPngOfThePageSize) {
  const std::string png = dir + "/run.png";
  const Outcome o = run("--plot '" + png + "' '" + kShippedConfig + "'");
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string bytes = readFile(png);
  ASSERT_GT(bytes.size(), 24u);
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  // IHDR: width and height, big-endian, at bytes 16 and 20.
  auto be32 = [&](std::size_t at) {
    return (unsigned(std::uint8_t(bytes[at])) << 24) |
           (unsigned(std::uint8_t(bytes[at + 1])) << 16) |
           (unsigned(std::uint8_t(bytes[at + 2])) << 8) | unsigned(std::uint8_t(bytes[at + 3]));
  };
  EXPECT_EQ(be32(16), 1200u);
  EXPECT_EQ(be32(20), 800u);
}

struct BadLine {
  std::vector<const char*> argv;
  const char* reason;
};

TEST(LabOptionsTest, BadCommandLinesAreRefusedWithAReason) {
  const BadLine cases[] = {
      {{"quivel-lab", "--ticks"}, "--ticks needs a value"},
      {{"quivel-lab", "--ticks", "-1"}, "--ticks wants a whole number"},
      {{"quivel-lab", "--push-ticks=2x"}, "--push-ticks wants a whole number"},
      {{"quivel-lab", "--ticks", "999999", "--push-ticks", "999999"}, "at most"},
      {{"quivel-lab", "a.cfg", "b.cfg"}, "one CONFIG only"},
      {{"quivel-lab", "--json=yes"}, "--json takes no value"},
      {{"quivel-lab", "--plot="}, "--plot needs a file name"},
  };
  for (const BadLine& c : cases) {
    LabOptions options;
    const ::Outcome parsed = parseLabOptions(int(c.argv.size()), c.argv.data(), options);
    EXPECT_FALSE(parsed) << c.reason;
    EXPECT_NE(parsed.reason().find(c.reason), std::string::npos) << parsed.reason();
  }
  LabOptions options;
  const char* good[] = {"quivel-lab", "--ticks=50", "--push-ticks", "3", "my.cfg", "--strict"};
  const ::Outcome parsed = parseLabOptions(6, good, options);
  ASSERT_TRUE(parsed) << parsed.reason();
  EXPECT_EQ(options.freeTicks, 50);
  EXPECT_EQ(options.pushTicks, 3);
  EXPECT_EQ(options.configPath, "my.cfg");
  EXPECT_TRUE(options.strict);
}

}  // namespace

namespace {

// The grab's verdict at the shipped GRABK and GRABD, at a GRABK the ball
// cannot hold (a held grab there blows the ball up in under 200 ticks) and
// at a GRABD that overshoots: the plain line, the JSON, and --strict. The
// ball's own verdict is the same in all three.
TEST_F(LabBinaryTest, TheGrabsVerdictNamesAGrabkTooStiff) {
  struct Case {
    const char* name;
    const char* text;
    bool holds;
    const char* broken;
    const char* line;
  };
  for (const Case& c :
       {Case{"safe", "GRABK 0.05\nGRABD 0.05\n", true, nullptr,
             "grab: GRABK 0.05, GRABD 0.05 held on any outer mass: stable (stiffness ratio 0.859, "
             "damping ratio 0.565)\n"},
        Case{"stiff", "GRABK 0.2\n", false, "grab stiffness",
             "grab: GRABK 0.2, GRABD 0.05 held on any outer mass: unstable: GRABK 0.2 is too stiff "
             "for the ball: a grab held breaks the stiffness bound (ratio 2.759)\n"},
        Case{"overshoot", "GRABD 2\n", false, "grab damping",
             "grab: GRABK 0.05, GRABD 2 held on any outer mass: unstable: GRABD 2 overshoots: a "
             "grab held breaks the damping bound (ratio 1.988)\n"}}) {
    const std::string config = writeConfig(std::string(c.name) + ".cfg", c.text);
    const Outcome plain = run("'" + config + "'");
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_NE(plain.out.find(c.line), std::string::npos) << c.name << ":\n" << plain.out;
    EXPECT_NE(plain.out.find("verdict: stable (stiffness ratio 0.846"), std::string::npos)
        << c.name;
    const nlohmann::json j = nlohmann::json::parse(run("--json '" + config + "'").out);
    EXPECT_EQ(j["grab"]["stable"].get<bool>(), c.holds) << c.name;
    EXPECT_EQ(j["grab"]["broken"].is_null(), c.broken == nullptr) << c.name;
    if (c.broken != nullptr) {
      EXPECT_EQ(j["grab"]["broken"], c.broken);
    }
    EXPECT_TRUE(j["stability"]["stable"].get<bool>()) << c.name;
    EXPECT_EQ(run("--strict '" + config + "'").status, c.holds ? 0 : 3) << c.name;
  }
}

// A ball that breaks its own bound is no grab's fault: the grab's verdict
// says so instead of naming a GRABK that makes the bound no worse.
TEST_F(LabBinaryTest, TheGrabsVerdictOnABrokenBallBlamesTheBall) {
  const std::string config = writeConfig("broken.cfg", "KS 0.19\nGRABK 0.05\n");
  const Outcome plain = run("'" + config + "'");
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_NE(plain.out.find("grab: GRABK 0.05, GRABD 0.05 held on any outer mass: unstable: the "
                           "ball breaks its own bound without a grab, so no grab holds on it\n"),
            std::string::npos)
      << plain.out;
  EXPECT_EQ(plain.out.find("is too stiff"), std::string::npos) << plain.out;
  const nlohmann::json j = nlohmann::json::parse(run("--json '" + config + "'").out);
  EXPECT_FALSE(j["grab"]["stable"].get<bool>());
  EXPECT_EQ(j["grab"]["broken"], "ball");
}

}  // namespace
