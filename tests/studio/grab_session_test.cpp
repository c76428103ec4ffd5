// Grabs through the studio's session: taken, dragged and let go by pointers,
// recorded with every tick's target, replayed bit for bit, and an edited
// grab line named by the first tick it changes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/pick_ray.h"
#include "core/scene_state.h"
#include "core/setting_link.h"
#include "recording/state_hash.h"
#include "sim/sphere_build.h"
#include "studio/config_base.h"
#include "studio/config_reading.h"
#include "studio/replay.h"
#include "studio/studio_session.h"
#include "tests/support/memory_log.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/usable_reading.h"

namespace {

using quivel_test::usable;

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

Result<ReplayRun> replayText(const std::string& text) {
  std::FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  std::FILE* sink = std::fopen("/dev/null", "w");
  Result<ReplayRun> outcome = replayRecording(in, sink);
  std::fclose(sink);
  std::fclose(in);
  return outcome;
}

// The line of `text` that starts with `head`, the n-th such (from 0).
std::size_t lineStart(const std::string& text, const std::string& head, int n) {
  std::size_t at = text.rfind(head, 0) == 0 ? 0 : text.find("\n" + head) + 1;
  while (n-- > 0 && at != std::string::npos) {
    at = text.find("\n" + head, at) + 1;
  }
  return at;
}

class GrabSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scene.createCamera();  // the studio's start: the ball a little below the picture's middle
    scene.replaceSphere(makeSphere(SphereConfig()).ball);
    session = std::make_unique<StudioSession>(context, usable(SphereConfig()));
  }
  PickRay rayAt(double x, double y) const {
    return rayThroughPicture(*scene.camera, PictureShape(), x, y);
  }
  bool grabAt(int pointer, double x, double y) {
    return session->grab(pointer, *scene.camera, rayAt(x, y));
  }
  void tap(Key k) {
    session->handleEvent(keyEvent(k, true));
    session->handleEvent(keyEvent(k, false));
  }

  quivel_test::ScratchDir dir{"/tmp/quivel-grab-XXXXXX"};
  quivel_test::MemoryLog log;
  SceneState scene;
  const StudioContext context{scene, log.file()};
  std::unique_ptr<StudioSession> session;
};

// A session with grabs, recorded from a fresh ball: the mouse grabs and
// drags, a second pointer holds another mass, the spring changes, a grab
// held through a pause moves nothing until O steps, R lets go with the old
// ball, Escape lets go of the rest. The replay matches every hash.
TEST_F(GrabSessionTest, ASessionWithGrabsReplaysBitForBitAndAnEditedLineIsNamed) {
  session->toggleRecording(99u, false);
  ASSERT_TRUE(session->recorder().recording());
  const std::string name = session->recorder().name();
  for (int t = 1; t <= 400; ++t) {
    if (t == 10) {
      ASSERT_TRUE(grabAt(0, 400.0, 330.0));
    } else if (t > 10 && t < 60) {
      EXPECT_TRUE(session->drag(0, rayAt(400.0 + 2.0 * (t - 10), 330.0 - (t - 10))));
      if (t == 30) {
        ASSERT_TRUE(grabAt(1, 350.0, 300.0));
      }
    } else if (t == 60) {
      session->setGrabSpring({0.08f, 0.06f});
      EXPECT_TRUE(session->letGo(0));
    } else if (t == 100) {
      tap(Key::P);
    } else if (t == 110) {
      const std::uint64_t before = hashSphereState(*scene.sphere());
      ASSERT_TRUE(grabAt(0, 420.0, 340.0));
      EXPECT_TRUE(session->drag(0, rayAt(480.0, 300.0)));
      session->tick(0, 0);
      EXPECT_EQ(hashSphereState(*scene.sphere()), before) << "paused: the grab moves nothing";
      tap(Key::O);
    } else if (t == 120) {
      tap(Key::P);
    } else if (t == 200) {
      tap(Key::R);  // both grabs go with the old ball
      EXPECT_FALSE(scene.grabs.held.any());
    } else if (t == 250) {
      ASSERT_TRUE(grabAt(2, 400.0, 330.0));
    } else if (t == 300) {
      EXPECT_TRUE(session->letGoAll());  // what Escape asks of the studio
      EXPECT_FALSE(session->letGoAll());
    }
    session->tick(0, 0);
  }
  session->toggleRecording(0u);
  const std::string text = readFile(name);

  const Result<ReplayRun> outcome = replayText(text);
  ASSERT_TRUE(outcome) << outcome.reason();
  EXPECT_TRUE(outcome->matched());
  EXPECT_EQ(outcome->differingTick, -1);
  EXPECT_GT(outcome->ticks, 380);

  // Every grab named in the log as taken and let go, at the ticks run.
  const std::string lines = log.text();
  // A line counts when it is the whole form with its two numbers.
  const auto count = [&lines](const char* form) {
    std::istringstream in(lines);
    int found = 0;
    for (std::string line; std::getline(in, line);) {
      int mass = 0, tick = 0, used = 0;
      if (std::sscanf(line.c_str(), form, &mass, &tick, &used) == 2 &&
          std::size_t(used) == line.size()) {
        ++found;
      }
    }
    return found;
  };
  EXPECT_EQ(count("grabbed mass %d at tick %d%n"), 4) << lines;
  EXPECT_EQ(count("let go of mass %d at tick %d%n"), 4) << lines;

  // A pull line's target moved: the replay parts at that tick, not before.
  std::string edited = text;
  const std::size_t pull = lineStart(edited, "pull ", 20);
  const std::string pullTick = edited.substr(pull + 5, edited.find(' ', pull + 5) - pull - 5);
  const std::size_t x = edited.find(' ', edited.find(' ', pull + 5) + 1) + 1;
  edited.replace(x, edited.find(' ', x) - x, "0x1.4p+5");
  Result<ReplayRun> changed = replayText(edited);
  ASSERT_TRUE(changed) << changed.reason();
  EXPECT_EQ(changed->differingTick, std::stol(pullTick));

  // The grab line's mass changed: the replay parts at its tick.
  edited = text;
  const std::size_t grab = lineStart(edited, "grab ", 0);
  const std::string grabTick = edited.substr(grab + 5, edited.find(' ', grab + 5) - grab - 5);
  const std::size_t slotEnd = edited.find(' ', edited.find(' ', grab + 5) + 1);
  const std::size_t massEnd = edited.find(' ', slotEnd + 1);
  const int mass = std::stoi(edited.substr(slotEnd + 1, massEnd - slotEnd - 1));
  edited.replace(slotEnd + 1, massEnd - slotEnd - 1, std::to_string(mass + 1));
  changed = replayText(edited);
  ASSERT_TRUE(changed) << changed.reason();
  EXPECT_EQ(changed->differingTick, std::stol(grabTick));

  // A grab of an inner mass is refused by its tick.
  edited.replace(slotEnd + 1, std::to_string(mass + 1).size(), "150");
  changed = replayText(edited);
  EXPECT_FALSE(changed);
  EXPECT_NE(changed.reason().find("the recorded grab of mass 150 is no outer mass"),
            std::string::npos)
      << changed.reason();
}

// The distance of outer mass `mass` from the outer shell's mean position:
// 10 on the ball at rest, more where a grab stretches it out.
double radiusOf(const SoftSphere& s, int mass) {
  const int outer = s.nz * s.nxy;
  double x = 0, y = 0, z = 0;
  for (int i = 0; i < outer; ++i) {
    x += s.mass(i).position.x;
    y += s.mass(i).position.y;
    z += s.mass(i).position.z;
  }
  const Vector3 mean(float(x / outer), float(y / outer), float(z / outer));
  return Vector3::subtract(s.mass(mass).position, mean).length();
}

// A grab held pulls its mass towards the target and stretches the ball out
// there; let go, the ball wobbles back into shape on its own springs.
TEST_F(GrabSessionTest, AGrabPullsItsMassTowardsTheTargetAndLetGoTheBallWobblesBack) {
  ASSERT_TRUE(grabAt(0, 400.0, 330.0));
  const int mass = scene.grabs.held.slots[0].mass;
  const double restRadius = radiusOf(*scene.sphere(), mass);
  ASSERT_TRUE(session->drag(0, rayAt(550.0, 330.0)));
  const Vector3 target = scene.grabs.held.slots[0].target;
  const double startGap = Vector3::subtract(target, scene.sphere()->mass(mass).position).length();
  EXPECT_GT(startGap, 3.0);
  for (int t = 0; t < 60; ++t) {
    session->tick(0, 0);
  }
  const double heldGap = Vector3::subtract(target, scene.sphere()->mass(mass).position).length();
  const double heldRadius = radiusOf(*scene.sphere(), mass);
  EXPECT_LT(heldGap, 0.5 * startGap);
  EXPECT_GT(heldRadius, restRadius + 0.1) << "the grab stretches the ball out";
  EXPECT_TRUE(session->letGo(0));
  EXPECT_FALSE(session->letGo(0));
  for (int t = 0; t < 600; ++t) {
    session->tick(0, 0);
  }
  EXPECT_LT(std::abs(radiusOf(*scene.sphere(), mass) - restRadius),
            0.25 * (heldRadius - restRadius))
      << "let go, the ball takes its shape back";
}

}  // namespace

namespace {

// --link: the setting CONFIG holds, GRABK and GRABD among it, as the page's
// link, which reads back to the same values; a file that cannot be used
// gives no link and its reason.
TEST(ConfigLinkTest, TheLinkHoldsTheFilesSettingAndReadsBack) {
  quivel_test::ScratchDir dir{"/tmp/quivel-link-XXXXXX"};
  {
    std::ofstream out("quivel.cfg");
    out << "# a firmer grab\nKS 0.2\nNZ 12\nGRABK 0.08\nGRABD 0.1\n";
  }
  const Result<std::string> link = configLink("quivel.cfg");
  ASSERT_TRUE(link) << link.reason();
  EXPECT_EQ(link.value(),
            "index.html#NZ=12&NXY=10&FD=100&KS=0.2&KD=0.18&MLF=4&STMM=2&DRAG=0.95&GRABK=0.08&"
            "GRABD=0.1");
  LinkSetting read;
  EXPECT_TRUE(readSettingLink(link.value(), read).empty());
  EXPECT_EQ(read.config.ks, 0.2f);
  EXPECT_EQ(read.grab.damping, 0.1f);

  {
    std::ofstream out("bad.cfg");
    out << "KS 0.2 0.3\n";
  }
  const Result<std::string> bad = configLink("bad.cfg");
  EXPECT_FALSE(bad);
  EXPECT_EQ(bad.reason().rfind("bad.cfg: ", 0), 0u) << bad.reason();
  const Result<std::string> missing = configLink("missing.cfg");
  EXPECT_FALSE(missing);
  EXPECT_NE(missing.reason().find("missing.cfg"), std::string::npos);
}

// Every reading the studio makes of CONFIG takes its grab spring: the
// start's and a reload's, from the bytes Save compares with, as the page's
// reading of the file does.
TEST(ConfigGrabTest, EveryReadingOfTheStudioTakesGRABKAndGRABD) {
  quivel_test::ScratchDir dir{"/tmp/quivel-grabcfg-XXXXXX"};
  {
    std::ofstream out("quivel.cfg");
    out << "NZ 6\nNXY 8\nGRABK 0.08\nGRABD 0.1\n";
  }
  const ConfigBase base = readConfigBase("quivel.cfg");
  struct Reading {
    const char* name;
    Result<ConfigReading> reading;
  };
  const Reading readings[] = {
      {"the page's", readStudioConfig("quivel.cfg", nullptr, Judging::Later)},
      {"the start's", readingOfBase("quivel.cfg", base, false, nullptr, Judging::Later)},
      {"a reload's", readingOfBase("quivel.cfg", base, true, nullptr, Judging::Later)},
  };
  for (const Reading& r : readings) {
    ASSERT_TRUE(r.reading) << r.name << ": " << r.reading.reason();
    EXPECT_TRUE(r.reading->grabSet) << r.name;
    EXPECT_EQ(r.reading->grab.stiffness, 0.08f) << r.name;
    EXPECT_EQ(r.reading->grab.damping, 0.1f) << r.name;
  }
}

}  // namespace
