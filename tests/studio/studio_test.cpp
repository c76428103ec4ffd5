// The live studio's decisions driven as its loop drives them, with no
// window: events with the clock, ticks with the mouse motion, and the panel
// after the frame. The CONFIG it watches lives in a scratch working
// directory, where its recordings land too.
#include "studio/studio.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "core/scene_state.h"
#include "lab/sphere_figures.h"
#include "sim/soft_sphere.h"
#include "studio/panel_tuning.h"
#include "tests/support/memory_log.h"
#include "tests/support/scratch_dir.h"

namespace {

class StudioTest : public ::testing::Test {
 protected:
  void SetUp() override { writeConfig("NZ 6\nNXY 7\nFD 4\n"); }
  // The studio's threads stop before the scratch directory goes.
  void TearDown() override { studio.reset(); }

  // CONFIG with a modification time that surely differs from the last one.
  void writeConfig(const std::string& text) {
    std::ofstream("quivel.cfg") << text;
    const std::time_t when = std::time(nullptr) + 10 * ++edits_;
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, "quivel.cfg", times, 0), 0);
  }

  // What runStudio does before the loop, up to the point where the window
  // would open; `between` runs after the reading, before the studio starts.
  void start(const std::function<void()>& between = nullptr) {
    auto watch = std::make_unique<ConfigWatch>("quivel.cfg");
    std::unique_ptr<SoftSphere> ball;
    const Result<ConfigReading> reading = readStudioConfig("quivel.cfg", &ball);
    ASSERT_TRUE(reading) << reading.reason();
    if (between) {
      between();
    }
    scene.createCamera();
    scene.replaceSphere(std::move(ball));
    studio = std::make_unique<Studio>(scene, "quivel.cfg", reading.value(), std::move(watch),
                                      log_.file());
  }
  void changeToFiveRings() { writeConfig("NZ 5\nNXY 7\nFD 4\n"); }

  // One pass of the loop: the tick, then the frame's panel.
  PanelState tickAndDraw(int dx = 0, int dy = 0) {
    now_ += 51;
    studio->tick(now_, dx, dy);
    const PanelState state = studio->panel(now_);
    studio->frameDone();
    return state;
  }
  InputAction key(Key k, bool down = true) {
    return studio->handleEvent(keyEvent(k, down), now_).quivel;
  }
  // Until the reading of CONFIG or of the panel's values asked for is done:
  // the next tick brings it in.
  void waitForReloads() {
    while (studio->reloading()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  void tap(Key k) {
    key(k, true);
    key(k, false);
  }
  std::string logged() { return log_.text(); }

  SceneState scene;
  std::unique_ptr<Studio> studio;
  unsigned now_ = 100000;

 private:
  quivel_test::ScratchDir dir_{"/tmp/quivel-studio-live-XXXXXX"};
  quivel_test::MemoryLog log_;
  int edits_ = 0;
};

// The panel, the ball and the verdict come from the one start-up reading;
// a CONFIG saved after that reading is seen at the watch's first look,
// because the watch took the file's time before it, told at the next and
// brought in once read. At no point do panel and ball name different lattices.
TEST_F(StudioTest, AConfigSavedWhileStartingIsReloadedAtTheSecondLook) {
  start([this] { changeToFiveRings(); });
  EXPECT_EQ(scene.sphere()->nz, 6);
  EXPECT_EQ(studio->time().config().nz, 6);
  PanelState state = tickAndDraw();  // the first look sees the change
  EXPECT_EQ(state.config.nz, 6);
  EXPECT_EQ(state.figures.nz, 6);
  for (int i = 0; i < 4; ++i) {
    tickAndDraw();  // the second, 204 ms later, finds it standing still
  }
  waitForReloads();
  state = tickAndDraw();
  EXPECT_EQ(scene.sphere()->nz, 5);
  EXPECT_EQ(state.config.nz, 5);
  EXPECT_EQ(state.figures.nz, 5);
  EXPECT_EQ(state.figures.massCount, 2 * 5 * 7);
  EXPECT_NE(logged().find("reloaded, a new ball of NZ 5 x NXY 7: "), std::string::npos) << logged();
}

// The watch looks every 200 ms and tells an edit once two looks agree: it
// is read after the second look, not before, and once.
TEST_F(StudioTest, AnEditIsReloadedOnceTheFileStandsStill) {
  start();
  tickAndDraw();  // the first look: nothing changed
  changeToFiveRings();
  for (int i = 0; i < 7; ++i) {
    tickAndDraw();  // the look 204 ms after the first sees it, and waits
    EXPECT_FALSE(studio->reloading()) << "tick " << i;
  }
  EXPECT_EQ(scene.sphere()->nz, 6);
  tickAndDraw();  // 408 ms after the first: the second look agrees
  waitForReloads();
  for (int i = 0; i < 2; ++i) {
    tickAndDraw();
  }
  EXPECT_EQ(scene.sphere()->nz, 5);
  EXPECT_EQ(studio->time().tick(), 2);  // the new ball has run the two ticks since
  const std::string log = logged();
  EXPECT_EQ(log.find("reloaded, "), log.rfind("reloaded, ")) << "one edit, one reload";
}

// A retune from the panel takes effect at the next tick, before its verdict,
// which the panel is "checking" meanwhile. Two retunes in a row: the
// verdict that stays is the later one's, and the earlier's never shows.
TEST_F(StudioTest, ARetuneTakesEffectAtTheNextTickAndItsVerdictFollows) {
  start();
  tickAndDraw();
  waitForReloads();  // the start-up's check
  tickAndDraw();
  const SphereConfig before = studio->time().config();
  const float springKs = scene.sphere()->spring(0).ks;
  studio->offerPanelChange(changeValue(before, TuningField::Ks, 0.3f));
  studio->offerPanelChange(changeValue(before, TuningField::Ks, 0.2f));
  PanelState state = tickAndDraw();
  EXPECT_EQ(studio->time().config().ks, 0.2f);
  EXPECT_EQ(state.config.ks, 0.2f) << "the slider stays where it was let go";
  EXPECT_NE(scene.sphere()->spring(0).ks, springKs) << "the ball took it at this tick";
  EXPECT_EQ(state.verdict, "");
  EXPECT_TRUE(state.checking);
  // The check of 0.3, no longer in force, is dropped when it comes; the
  // check of 0.2, waiting behind it, starts then.
  for (int i = 0; i < 2000 && studio->reloading(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    state = tickAndDraw();
  }
  state = tickAndDraw();
  SphereConfig expected = before;
  expected.ks = 0.2f;
  EXPECT_EQ(state.verdict, analyseStudioConfig(expected, "the panel's values")->verdict);
  EXPECT_FALSE(state.checking);
  const std::string log = logged();
  EXPECT_NE(log.find("KS 0.2 from the panel, the ball keeps its motion: checking\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("KS 0.2 from the panel: " + state.verdict + "\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("KS 0.3 from the panel: "), std::string::npos) << log;
}

// A small ball's check is ready before the tick that brings its retune in:
// that tick takes both.
TEST_F(StudioTest, ARetunesVerdictReadyBeforeItsTickIsTakenWithIt) {
  start();
  tickAndDraw();
  waitForReloads();
  tickAndDraw();
  SphereConfig retuned = studio->time().config();
  studio->offerPanelChange(changeValue(retuned, TuningField::Kd, 0.2f));
  waitForReloads();  // ready, not yet taken
  const PanelState state = tickAndDraw();
  retuned.kd = 0.2f;
  EXPECT_EQ(state.config.kd, 0.2f);
  EXPECT_EQ(state.verdict, analyseStudioConfig(retuned, "the panel's values")->verdict);
}

// F5 reads the file again: one reading, whose ball the new lattice takes at
// the next tick.
TEST_F(StudioTest, F5ReloadsTheFile) {
  start();
  tickAndDraw();
  // The watch looks again only a second after its last look: F5 reads now.
  std::ofstream("quivel.cfg") << "NZ 4\nNXY 7\nFD 4\n";
  EXPECT_EQ(key(Key::F5), InputAction::None);
  EXPECT_EQ(scene.sphere()->nz, 6);
  waitForReloads();
  tickAndDraw();
  EXPECT_EQ(scene.sphere()->nz, 4);
  EXPECT_EQ(studio->time().tick(), 1);
}

// What the panel shows is the ball after the tick, measured while the
// frame draws; each tick adds one sample to the chart, and a new ball's
// chart starts afresh.
TEST_F(StudioTest, PanelAndChartShowTheBallAfterEachTick) {
  start();
  key(Key::Keypad8);
  PanelState state;
  for (int i = 0; i < 5; ++i) {
    state = tickAndDraw();
  }
  const SphereFigures now = measureFigures(*scene.sphere());
  EXPECT_GT(now.kinetic, 0.0);
  EXPECT_EQ(state.figures.kinetic, now.kinetic);
  EXPECT_EQ(state.figures.elastic, now.elastic);
  EXPECT_EQ(state.tick, 5);
  EXPECT_EQ(studio->chart().size(), 5);
  EXPECT_EQ(studio->chart().at(4).kinetic, now.kinetic);

  tap(Key::R);
  tickAndDraw();
  EXPECT_EQ(studio->chart().size(), 1);
}

// Paused, the ball stands still: no sample is added, though the panel is
// drawn every tick.
TEST_F(StudioTest, APausedBallAddsNothingToTheChart) {
  start();
  tickAndDraw();
  tap(Key::P);
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(tickAndDraw().paused);
  }
  EXPECT_EQ(studio->chart().size(), 1);
}

TEST_F(StudioTest, HTogglesThePanelAndF12AsksForOnePicture) {
  start();
  EXPECT_TRUE(studio->panelShown());
  tap(Key::H);
  EXPECT_FALSE(studio->panelShown());
  tap(Key::H);
  EXPECT_TRUE(studio->panelShown());
  EXPECT_NE(logged().find("panel hidden\npanel shown\n"), std::string::npos);
  EXPECT_FALSE(studio->takePictureRequest());
  tap(Key::F12);
  EXPECT_TRUE(studio->takePictureRequest());
  EXPECT_FALSE(studio->takePictureRequest());
}

// G shows the map, which the face draws: it asks the studio for nothing,
// least of all a reading of a CONFIG changed on disk.
TEST_F(StudioTest, TheMapsKeyReadsNoConfig) {
  start();
  waitForReloads();
  tickAndDraw();
  changeToFiveRings();
  tap(kMapKey);
  waitForReloads();
  tickAndDraw();
  EXPECT_EQ(scene.sphere()->nz, 6);
  EXPECT_EQ(logged().find("reloaded"), std::string::npos) << logged();
}

// quivel's keys still reach quivel's table through the studio; what they
// ask of the shell comes back for the shell to carry out.
TEST_F(StudioTest, QuivelsKeysAskTheShellThroughTheStudio) {
  start();
  EXPECT_EQ(key(Key::Escape), InputAction::Quit);
  EXPECT_EQ(key(Key::F1), InputAction::ToggleFullScreen);
  key(Key::Digit3);
  EXPECT_TRUE(scene.sphere()->views.springs);
}

// M frees the mouse for the panel: the ticks then take no motion, and the
// camera stays where it is; C brings it back where it started; K shows the
// key list. Each says so in the log.
TEST_F(StudioTest, TheMouseForThePanelTheCameraHomeAndTheKeyList) {
  start();
  const Camera home = *scene.camera;
  tap(Key::Tab);  // the camera is steered
  tap(Key::M);
  EXPECT_TRUE(studio->cursorFree());
  EXPECT_TRUE(tickAndDraw(40, 20).cursorFree);
  EXPECT_EQ(std::memcmp(scene.camera->elements, home.elements, sizeof home.elements), 0);
  tap(Key::M);
  tickAndDraw(40, 20);
  EXPECT_NE(std::memcmp(scene.camera->elements, home.elements, sizeof home.elements), 0);
  tap(Key::C);
  EXPECT_EQ(std::memcmp(scene.camera->elements, home.elements, sizeof home.elements), 0);
  EXPECT_FALSE(studio->keyListShown());
  tap(Key::K);
  EXPECT_TRUE(studio->keyListShown());
  EXPECT_NE(logged().find("mouse free for the panel\nmouse steers again\ncamera back at its "
                          "start\nkey list shown\n"),
            std::string::npos)
      << logged();
}

// A value changed in the panel is offered as a reload is: judged off the
// frame's thread, then taken at the first tick after that, on the one ball
// its analysis built when the lattice changes.
TEST_F(StudioTest, APanelChangeIsOfferedAsAReload) {
  start();
  tickAndDraw();
  studio->offerPanelChange(changeLattice(studio->time().config(), 8, 7));
  EXPECT_EQ(scene.sphere()->nz, 6);
  waitForReloads();
  tickAndDraw();
  EXPECT_EQ(scene.sphere()->nz, 8);
  EXPECT_EQ(studio->time().config().nz, 8);
  EXPECT_NE(logged().find("NZ 8 NXY 7 from the panel, a new ball of NZ 8 x NXY 7: "),
            std::string::npos)
      << logged();
}

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// F9 seeds the recording with the clock of its event; quitting ends an
// open recording with its end line.
TEST_F(StudioTest, F9RecordsAndQuittingEndsTheRecording) {
  start();
  now_ = 4242;
  tap(Key::F9);
  for (int i = 0; i < 3; ++i) {
    tickAndDraw();
  }
  studio->quit(now_);
  const std::string text = readFile("quivel-studio-0000.rec");
  EXPECT_NE(text.find("\nseed 4242\n"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 8), "end 3 4\n") << text;  // 3 ticks, 4 hashes
  EXPECT_NE(logged().find("recording stopped: quivel-studio-0000.rec, 3 ticks\n"),
            std::string::npos);
}

}  // namespace
