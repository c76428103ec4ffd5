// TimeControl as a state machine over a real ball and the real key table,
// with no window: the scene's state alone, with its camera and sphere.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "core/scene_state.h"
#include "recording/state_hash.h"
#include "sim/soft_sphere.h"
#include "sim/sphere_build.h"
#include "studio/studio_keys.h"
#include "studio/time_control.h"
#include "tests/support/memory_log.h"
#include "tests/support/usable_reading.h"

namespace {

SphereConfig smallConfig() {
  SphereConfig c;
  c.nz = 6;
  c.nxy = 7;
  c.forceDamp = 4.0f;  // a push strong enough to show in a few ticks
  return c;
}

using quivel_test::usable;

std::unique_ptr<SoftSphere> build(const SphereConfig& c) {
  return makeSphere(c).ball;
}

template <typename T>
bool sameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The scene's sphere and camera, the input table and a control over them;
// the log goes to memory.
class TimeControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scene.createCamera();
    scene.replaceSphere(build(smallConfig()));
    control = std::make_unique<TimeControl>(context, usable(smallConfig()));
  }
  std::string logged() { return log.text(); }
  void press(Key k) { applyEvent(scene.input, keyEvent(k, true), *scene.sphere()); }
  void release(Key k) { applyEvent(scene.input, keyEvent(k, false), *scene.sphere()); }
  // Ticks as the session runs them: a pending offer comes in first.
  void ticks(int n, int dx = 0, int dy = 0) {
    for (int i = 0; i < n; ++i) {
      control->bringInOffer();
      control->runTick(dx, dy);
    }
  }

  SceneState scene;
  Camera& camera() { return *scene.camera; }
  quivel_test::MemoryLog log;  // before the control that writes to it, which goes first
  const StudioContext context{scene, log.file()};
  std::unique_ptr<TimeControl> control;
};

TEST_F(TimeControlTest, PausedBallNeitherStepsNorTakesThePush) {
  press(Key::Keypad8);
  ticks(5);
  control->togglePause();
  const std::uint64_t before = hashSphereState(*scene.sphere());
  ticks(20, 30, 15);
  EXPECT_TRUE(control->paused());
  EXPECT_EQ(control->tick(), 5);
  EXPECT_EQ(hashSphereState(*scene.sphere()), before);
  control->togglePause();
  ticks(1);
  EXPECT_NE(hashSphereState(*scene.sphere()), before);
  EXPECT_EQ(control->tick(), 6);
  EXPECT_NE(logged().find("paused at tick 5\nresumed at tick 5\n"), std::string::npos);
}

TEST_F(TimeControlTest, PausedCameraStillFliesAndTurns) {
  release(Key::Tab);  // the camera is controlled
  press(Key::Keypad5);
  control->togglePause();
  const Camera start = camera();
  const std::uint64_t ball = hashSphereState(*scene.sphere());
  ticks(3, 24, 0);
  // Three ticks forward by 1.4, turning two degrees each time.
  EXPECT_NE(std::memcmp(camera().elements, start.elements, sizeof start.elements), 0);
  Camera expected = start;
  for (int i = 0; i < 3; ++i) {
    expected.steer(0, 24, 0, 0.0f, 0.0f, kPushStep);
  }
  EXPECT_EQ(std::memcmp(camera().elements, expected.elements, sizeof expected.elements), 0);
  EXPECT_EQ(hashSphereState(*scene.sphere()), ball);
}

// O runs the step and then the steering, exactly once: the same as one tick
// of a ball that never paused.
TEST_F(TimeControlTest, SingleStepIsOneFullUpdate) {
  std::unique_ptr<SoftSphere> reference(build(smallConfig()));
  press(Key::Keypad8);
  control->togglePause();
  control->requestStep();
  ticks(4);
  EXPECT_EQ(control->tick(), 1);
  reference->step();
  reference->steer(0, 0, 0, 0.0f, kPushStep, 0.0f);
  EXPECT_EQ(hashSphereState(*scene.sphere()), hashSphereState(*reference));
  EXPECT_NE(logged().find("stepped tick 1\n"), std::string::npos);

  control->requestStep();
  ticks(1);
  reference->step();
  reference->steer(0, 0, 0, 0.0f, kPushStep, 0.0f);
  EXPECT_EQ(hashSphereState(*scene.sphere()), hashSphereState(*reference));
}

TEST_F(TimeControlTest, StepRequestWhileRunningChangesNothing) {
  control->requestStep();
  ticks(3);
  control->togglePause();
  ticks(3);
  EXPECT_EQ(control->tick(), 3);
  EXPECT_EQ(logged().find("stepped"), std::string::npos);
}

// Ten presses of O between two ticks of the loop, faster than anyone types:
// ten ticks, each one full update, each with its line.
TEST_F(TimeControlTest, TenFastPressesGiveTenTicks) {
  std::unique_ptr<SoftSphere> reference(build(smallConfig()));
  press(Key::Keypad8);
  control->togglePause();
  for (int i = 0; i < 10; ++i) {
    applyStudioKeys(keyEvent(Key::O, true), *control);
    applyStudioKeys(keyEvent(Key::O, false), *control);
  }
  EXPECT_TRUE(control->stepping());
  ticks(15);
  EXPECT_EQ(control->tick(), 10);
  EXPECT_FALSE(control->stepping());
  for (int i = 0; i < 10; ++i) {
    reference->step();
    reference->steer(0, 0, 0, 0.0f, kPushStep, 0.0f);
  }
  EXPECT_EQ(hashSphereState(*scene.sphere()), hashSphereState(*reference));
  std::string lines;
  for (int t = 1; t <= 10; ++t) {
    lines += "stepped tick " + std::to_string(t) + "\n";
  }
  EXPECT_EQ(logged(), "paused at tick 0\n" + lines);
}

// Held, O steps once, then after the repeat delay at every tick of the loop;
// the repeat writes one line as it starts and one as O is let go.
TEST_F(TimeControlTest, HeldORepeatsEveryTick) {
  control->togglePause();
  applyStudioKeys(keyEvent(Key::O, true), *control);
  ticks(TickPace::kRepeatDelayTicks + 20);
  applyStudioKeys(keyEvent(Key::O, false), *control);
  ticks(5);
  EXPECT_EQ(control->tick(), 21);
  EXPECT_EQ(logged(),
            "paused at tick 0\nstepped tick 1\nO held: stepping every tick from tick 2\n"
            "O let go: stepped ticks 2 to 21\n");
}

TEST_F(TimeControlTest, OWhileRunningSaysWhy) {
  applyStudioKeys(keyEvent(Key::O, true), *control);
  ticks(3);
  EXPECT_EQ(control->tick(), 3);
  EXPECT_EQ(logged(), "O steps only while paused: P pauses (tick 0)\n");
}

// Slow motion runs the very ticks of full pace, spread over more ticks of
// the loop; between its steps the ball takes no push, and a paused ball
// shows no pace.
TEST_F(TimeControlTest, SlowMotionStepsTheSameTicks) {
  std::unique_ptr<SoftSphere> reference(build(smallConfig()));
  press(Key::Keypad6);
  applyStudioKeys(keyEvent(Key::Digit8, true), *control);  // 1/4
  EXPECT_EQ(control->pace(), 4);
  int stepped = 0;
  for (int i = 0; i < 40; ++i) {
    stepped += control->runTick(0, 0) ? 1 : 0;
  }
  EXPECT_EQ(stepped, 10);
  EXPECT_EQ(control->tick(), 10);
  for (int i = 0; i < 10; ++i) {
    reference->step();
    reference->steer(0, 0, 0, kPushStep, 0.0f, 0.0f);
  }
  EXPECT_EQ(hashSphereState(*scene.sphere()), hashSphereState(*reference));
  EXPECT_TRUE(control->stepping());
  control->togglePause();
  EXPECT_FALSE(control->stepping());
  applyStudioKeys(keyEvent(Key::Digit6, true), *control);
  EXPECT_EQ(logged(), "slow motion 1/4 at tick 0\npaused at tick 10\nfull pace at tick 10\n");
}

// After a push and a wobble, R gives exactly a freshly built ball: every
// byte of every mass and spring state, whatever the spring end pointers.
TEST_F(TimeControlTest, ResetGivesAFreshBallBitForBit) {
  press(Key::Keypad6);
  press(Key::Digit3);  // springs view on: a view the user set survives the reset
  ticks(40);
  release(Key::Keypad6);
  ticks(10);
  ASSERT_TRUE(control->reset());
  std::unique_ptr<SoftSphere> fresh(build(smallConfig()));
  const SoftSphere& ball = *scene.sphere();
  ASSERT_EQ(ball.massCount, fresh->massCount);
  ASSERT_EQ(ball.springCount, fresh->springCount);
  EXPECT_EQ(
      std::memcmp(ball.masses().data(), fresh->masses().data(), sizeof(Mass) * ball.massCount), 0);
  for (int i = 0; i < ball.springCount; ++i) {
    const Spring& a = ball.spring(i);
    const Spring& b = fresh->spring(i);
    ASSERT_EQ(ball.massIndex(a.massA), fresh->massIndex(b.massA)) << i;
    ASSERT_EQ(ball.massIndex(a.massB), fresh->massIndex(b.massB)) << i;
    ASSERT_TRUE(sameBits(a.force, b.force) && sameBits(a.relativeVelocity, b.relativeVelocity))
        << i;
    ASSERT_EQ(a.overStretched, b.overStretched) << i;
    ASSERT_TRUE(sameBits(a.restLength, b.restLength) && sameBits(a.maxLength, b.maxLength) &&
                sameBits(a.ks, b.ks) && sameBits(a.kd, b.kd) &&
                sameBits(a.maxLengthFactor, b.maxLengthFactor))
        << i;
    ASSERT_EQ(a.stretchedToMaxMode, b.stretchedToMaxMode) << i;
  }
  EXPECT_EQ(std::memcmp(ball.elements, fresh->elements, sizeof ball.elements), 0);
  EXPECT_TRUE(ball.views.springs);
  EXPECT_EQ(scene.input.steerables[0], scene.sphere());
  EXPECT_EQ(control->tick(), 0);
  EXPECT_NE(logged().find("reset: a fresh ball of NZ 6 x NXY 7\n"), std::string::npos);
}

TEST_F(TimeControlTest, ReloadTakesEffectAtTheNextTick) {
  SphereConfig next = smallConfig();
  next.nz = 4;
  control->offer(usable(next, "stable (0.5 of the stiffness bound)"));
  EXPECT_EQ(control->config().nz, 6);
  EXPECT_EQ(scene.sphere()->nz, 6);
  ticks(1);
  EXPECT_EQ(control->config().nz, 4);
  EXPECT_EQ(scene.sphere()->nz, 4);
  EXPECT_EQ(scene.input.steerables[0], scene.sphere());
  EXPECT_EQ(control->verdict(), "stable (0.5 of the stiffness bound)");
  EXPECT_EQ(control->tick(), 1);
  EXPECT_NE(logged().find("reloaded, a new ball of NZ 4 x NXY 7: stable (0.5 of the stiffness "
                          "bound)\n"),
            std::string::npos);
}

// A reload that brings the ball its verdict was formed on: a new lattice
// takes that very ball (no second build), which is a fresh ball of the new
// configuration; the same lattice keeps its own ball and drops the offered
// one.
TEST_F(TimeControlTest, ReloadTakesTheBallItsVerdictWasFormedOn) {
  SphereConfig next = smallConfig();
  next.nz = 5;
  std::unique_ptr<SoftSphere> offered = build(next);
  const SoftSphere* offeredBall = offered.get();
  const std::uint64_t fresh = hashSphereState(*offered);
  control->offer(usable(next), std::move(offered));
  ticks(1);
  EXPECT_EQ(scene.sphere(), offeredBall);
  EXPECT_EQ(scene.input.steerables[0], offeredBall);
  EXPECT_EQ(control->tick(), 1);
  std::unique_ptr<SoftSphere> reference = build(next);
  EXPECT_EQ(hashSphereState(*reference), fresh);
  reference->step();
  EXPECT_EQ(hashSphereState(*scene.sphere()), hashSphereState(*reference));

  const SoftSphere* running = scene.sphere();
  SphereConfig softer = next;
  softer.ks = 0.1f;
  control->offer(usable(softer), build(softer));
  ticks(1);
  EXPECT_EQ(scene.sphere(), running);
  EXPECT_EQ(control->config().ks, 0.1f);
}

// Same lattice, new constants: the wobble already there goes on under them,
// exactly as on a ball that the sim retunes itself at that moment.
TEST_F(TimeControlTest, ReloadOfTheSameLatticeKeepsTheMotion) {
  std::unique_ptr<SoftSphere> reference(build(smallConfig()));
  press(Key::Keypad6);
  ticks(6);
  for (int i = 0; i < 6; ++i) {
    reference->step();
    reference->steer(0, 0, 0, kPushStep, 0.0f, 0.0f);
  }
  const SoftSphere* running = scene.sphere();
  SphereConfig stiffer = smallConfig();
  stiffer.ks = 0.3f;
  stiffer.drag = 0.9f;
  control->offer(usable(stiffer, "stable (stiffness ratio 0.9, damping ratio 0.4)"));
  ticks(4);
  ASSERT_TRUE(reference->retune(stiffer));
  for (int i = 0; i < 4; ++i) {
    reference->step();
    reference->steer(0, 0, 0, kPushStep, 0.0f, 0.0f);
  }
  EXPECT_EQ(scene.sphere(), running);
  EXPECT_EQ(control->tick(), 10);
  EXPECT_EQ(hashSphereState(*scene.sphere()), hashSphereState(*reference));
  EXPECT_EQ(scene.sphere()->spring(0).ks, reference->spring(0).ks);
  EXPECT_EQ(scene.sphere()->mass(0).drag, 0.9f);
  EXPECT_EQ(control->config().ks, 0.3f);
  EXPECT_NE(logged().find("reloaded, the ball keeps its motion: stable (stiffness ratio 0.9, "
                          "damping ratio 0.4)\n"),
            std::string::npos);
}

// A value changed in the panel comes the reload's way, and its one log line
// says what it set, taken or refused.
TEST_F(TimeControlTest, APanelChangeSaysWhatItSet) {
  SphereConfig stiffer = smallConfig();
  stiffer.ks = 0.3f;
  const SoftSphere* running = scene.sphere();
  control->offer(usable(stiffer, "stable (stiffness ratio 0.9, damping ratio 0.4)"), nullptr,
                 "KS 0.3 from the panel");
  ticks(1);
  EXPECT_EQ(scene.sphere(), running);
  EXPECT_EQ(scene.sphere()->mass(0).drag, smallConfig().drag);
  EXPECT_EQ(control->config().ks, 0.3f);
  control->offer(
      Result<ConfigReading>::failed("cannot build the lattice of the panel's values: NZ is 0"),
      nullptr, "NZ 0 NXY 7 from the panel");
  ticks(1);
  EXPECT_EQ(control->config().ks, 0.3f);
  EXPECT_EQ(logged(),
            "KS 0.3 from the panel, the ball keeps its motion: stable (stiffness ratio 0.9, "
            "damping ratio 0.4)\n"
            "NZ 0 NXY 7 from the panel refused: cannot build the lattice of the panel's values: "
            "NZ is 0\n");
}

// A file that cannot be used keeps the running ball and its motion: it goes
// on exactly as a ball that was never offered anything.
struct BadReading {
  const char* name;
  Result<ConfigReading> reading;
};

class BadReloadTest : public TimeControlTest, public ::testing::WithParamInterface<BadReading> {};

TEST_P(BadReloadTest, KeepsTheBall) {
  std::unique_ptr<SoftSphere> reference(build(smallConfig()));
  press(Key::Keypad8);
  ticks(3);
  for (int i = 0; i < 3; ++i) {
    reference->step();
    reference->steer(0, 0, 0, 0.0f, kPushStep, 0.0f);
  }
  const SoftSphere* running = scene.sphere();
  control->offer(GetParam().reading);
  ticks(5);
  for (int i = 0; i < 5; ++i) {
    reference->step();
    reference->steer(0, 0, 0, 0.0f, kPushStep, 0.0f);
  }
  EXPECT_EQ(scene.sphere(), running);
  EXPECT_EQ(hashSphereState(*scene.sphere()), hashSphereState(*reference));
  EXPECT_EQ(control->tick(), 8);
  EXPECT_EQ(control->config().nz, 6);
  EXPECT_FALSE(control->lastReload());
  EXPECT_NE(logged().find("reload refused: " + control->lastReload().reason() + "\n"),
            std::string::npos);

  // A good reading afterwards clears the reason.
  control->offer(usable(smallConfig()));
  ticks(1);
  EXPECT_TRUE(control->lastReload());
}

Result<ConfigReading> unreadable(const char* problem) {
  return Result<ConfigReading>::failed(problem);
}

Result<ConfigReading> unbuildable() {
  // Counts that pass for a reading but that the lattice refuses.
  ConfigReading r = usable(smallConfig());
  r.config.nz = 0;
  return r;
}

INSTANTIATE_TEST_SUITE_P(
    Readings, BadReloadTest,
    ::testing::Values(BadReading{"Missing", unreadable("cannot open quivel.cfg: No such file")},
                      BadReading{"Fifo", unreadable("quivel.cfg is not a regular file")},
                      BadReading{"NoLattice", unbuildable()}),
    [](const ::testing::TestParamInfo<BadReading>& info) { return info.param.name; });

}  // namespace
