// The scene's state without a window: the tick, and the one call that
// replaces the ball.
#include "core/scene_state.h"
#include "sim/sphere_build.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>

namespace {

SphereConfig smallConfig(int nz = 4, int nxy = 5) {
  SphereConfig c;
  c.nz = nz;
  c.nxy = nxy;
  return c;
}

class SceneStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scene.createCamera();
    scene.replaceSphere(makeSphere(smallConfig()).ball);
  }
  SceneState scene;
};

TEST_F(SceneStateTest, CameraStartsAboveAndInFrontOfTheBall) {
  const Camera& camera = *scene.camera;
  EXPECT_NEAR(camera.position().x, 20.0f, 1e-5f);
  EXPECT_NEAR(camera.position().y, 35.0f, 1e-5f);
  EXPECT_NEAR(camera.position().z, 75.0f, 1e-5f);
  EXPECT_NEAR(camera.up().y, 0.8829476f, 1e-6f);
  EXPECT_NEAR(camera.forward().z, -0.8829476f, 1e-6f);
  EXPECT_EQ(scene.input.steerables[0], static_cast<Transform*>(scene.sphere()));
  EXPECT_EQ(scene.input.steerables[1], static_cast<Transform*>(scene.camera.get()));
}

// Step first, then steering: a tick's steering shows in the pose after that
// tick and becomes the push of the next one.
TEST_F(SceneStateTest, UpdateStepsThenSteers) {
  SoftSphere& sphere = *scene.sphere();
  const float ring0Before = sphere.mass(0).nextPosition.y;
  scene.input.moveVelocity.y = 1.4f;  // keypad 8 held

  scene.update(0, 0);
  EXPECT_FLOAT_EQ(sphere.position().y, 1.4f);
  EXPECT_FLOAT_EQ(sphere.mass(0).nextPosition.y, ring0Before);  // no push yet

  scene.update(0, 0);
  EXPECT_FLOAT_EQ(sphere.position().y, 1.4f);  // the pose was reset by the step, then steered
  EXPECT_GT(sphere.mass(0).nextPosition.y, ring0Before);  // ring 0 took the push
}

// The new ball is the one the keys steer and the one the tick steps, with
// the views the user had chosen; the input state is left as it was.
TEST_F(SceneStateTest, ReplacingTheBallReRegistersItAndKeepsItsViews) {
  SoftSphere& old = *scene.sphere();
  old.views.springs = true;
  old.views.forces = true;
  old.views.velocities = true;
  old.views.surface = false;
  old.views.box = true;
  scene.input.moveVelocity.y = 1.4f;

  std::unique_ptr<SoftSphere> fresh = makeSphere(smallConfig(6, 7)).ball;
  SoftSphere* ball = fresh.get();
  ASSERT_TRUE(ball->views.surface);  // a fresh ball's own views
  scene.replaceSphere(std::move(fresh));

  EXPECT_EQ(scene.sphere(), ball);
  EXPECT_EQ(scene.input.steerables[0], static_cast<Transform*>(ball));
  EXPECT_TRUE(ball->views.springs);
  EXPECT_TRUE(ball->views.forces);
  EXPECT_TRUE(ball->views.velocities);
  EXPECT_FALSE(ball->views.surface);
  EXPECT_TRUE(ball->views.box);
  EXPECT_FLOAT_EQ(scene.input.moveVelocity.y, 1.4f);

  scene.update(0, 0);  // the keys now move the new ball
  EXPECT_FLOAT_EQ(ball->position().y, 1.4f);
}

// The first ball has nothing to inherit: it keeps its own views.
TEST(SceneStateFirstBall, KeepsItsOwnViews) {
  SceneState scene;
  scene.replaceSphere(makeSphere(smallConfig()).ball);
  EXPECT_TRUE(scene.sphere()->views.surface);
  EXPECT_FALSE(scene.sphere()->views.springs);
  EXPECT_EQ(scene.input.steerables[0], static_cast<Transform*>(scene.sphere()));
  EXPECT_EQ(scene.input.steerables[1], nullptr);
}

}  // namespace
