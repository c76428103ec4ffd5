// Picking against known camera poses, and the grabs a pointer takes, drags
// and lets go, on the default ball where the scene builds it.
#include "core/pick_ray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/grab_set.h"
#include "sim/sphere_build.h"

namespace {

double distance(const Vector3& a, const Vector3& b) {
  return Vector3::subtract(a, b).length();
}

class PickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ball = makeSphere(SphereConfig()).ball;
    ASSERT_NE(ball, nullptr);
  }
  bool outer(int mass) const { return mass >= 0 && mass < ball->nz * ball->nxy; }
  std::unique_ptr<SoftSphere> ball;
};

// A camera 40 units out along +X, facing the ball's centre, Y up.
Camera sideCamera() {
  Camera camera;
  camera.steer(0, -90 * 12, 0, 0.0f, 0.0f, 0.0f);  // yaw: forward turns from -Z to -X
  camera.setPosition(Vector3(kSceneCentre.x + 40.0f, kSceneCentre.y, kSceneCentre.z));
  return camera;
}

TEST_F(PickTest, TheRayThroughThePicturesCentreIsTheCamerasForwardAndTheEdgesAreHalfTheView) {
  const Camera camera = sideCamera();
  ASSERT_NEAR(camera.forward().x, -1.0f, 1e-6f);
  const PictureShape shape;  // 800 x 600, 45 degrees
  const PickRay centre = rayThroughPicture(camera, shape, 400.0, 300.0);
  EXPECT_NEAR(centre.direction.x, -1.0f, 1e-6f);
  EXPECT_NEAR(centre.direction.y, 0.0f, 1e-6f);
  EXPECT_EQ(centre.origin.x, camera.position().x);
  // The top edge's middle is 22.5 degrees above the view's axis; the right
  // edge lies towards the camera's right, which faces -X... so -Z here.
  const PickRay top = rayThroughPicture(camera, shape, 400.0, 0.0);
  EXPECT_NEAR(std::atan2(top.direction.y, -top.direction.x), 22.5 * M_PI / 180.0, 1e-6);
  const PickRay right = rayThroughPicture(camera, shape, 800.0, 300.0);
  EXPECT_LT(right.direction.z, 0.0f);
  EXPECT_NEAR(std::atan2(-right.direction.z, -right.direction.x),
              std::atan(std::tan(22.5 * M_PI / 180.0) * 800.0 / 600.0), 1e-6);
}

TEST_F(PickTest, ARayThroughTheCentreTakesTheNearSidesMassNearestTheHit) {
  const Camera camera = sideCamera();
  const PickRay ray = rayThroughPicture(camera, PictureShape(), 400.0, 300.0);
  const PickHit hit = pickOuterMass(*ball, ray);
  ASSERT_TRUE(outer(hit.mass)) << hit.mass;
  // The near side faces +X: the hit is some 30 units from the eye, not 50.
  EXPECT_NEAR(hit.distance, 30.0, 0.5);
  EXPECT_GT(ball->mass(hit.mass).position.x, kSceneCentre.x + 8.0f);
  // No outer mass is much nearer the hit than the one taken (a triangle's
  // nearest corner is at most an edge away from the nearest mass).
  double nearest = 1e9;
  for (int i = 0; i < ball->nz * ball->nxy; ++i) {
    nearest = std::fmin(nearest, distance(ball->mass(i).position, hit.point));
  }
  EXPECT_LE(distance(ball->mass(hit.mass).position, hit.point), nearest + 1e-6);
}

TEST_F(PickTest, ARayBesideTheBallTakesNothing) {
  PickRay ray{Vector3(kSceneCentre.x + 40.0f, kSceneCentre.y + 12.0f, kSceneCentre.z),
              Vector3(-1.0f, 0.0f, 0.0f)};
  EXPECT_EQ(pickOuterMass(*ball, ray).mass, -1);
  // And one that points away from the ball, from beside it.
  ray = {Vector3(kSceneCentre.x + 40.0f, kSceneCentre.y, kSceneCentre.z), Vector3(1, 0, 0)};
  EXPECT_EQ(pickOuterMass(*ball, ray).mass, -1);
}

// The poles lie on the Z axis and are open: a ray down the axis meets
// nothing, and one slanted through the near opening meets the far side from
// inside, never an inner mass (the inner shell carries no triangle).
TEST_F(PickTest, ThroughAnOpenPoleTheFarSideOrNothingNeverAnInnerMass) {
  const Vector3 eye(kSceneCentre.x, kSceneCentre.y, kSceneCentre.z + 40.0f);
  EXPECT_EQ(pickOuterMass(*ball, {eye, Vector3(0, 0, -1)}).mass, -1);

  // Ring 0, nearest +Z, bounds the opening: aim at half its radius there.
  const Vector3 ring0 = ball->mass(0).position;
  const double radius = std::hypot(ring0.x - kSceneCentre.x, ring0.y - kSceneCentre.y);
  const Vector3 aim(float(kSceneCentre.x + 0.5 * radius), kSceneCentre.y, ring0.z);
  const Vector3 along = Vector3::subtract(aim, eye);
  const float length = float(along.length());
  const PickHit hit = pickOuterMass(*ball, {eye, Vector3::divide(along, length)});
  if (hit.mass >= 0) {
    EXPECT_TRUE(outer(hit.mass));
    EXPECT_LT(ball->mass(hit.mass).position.z, kSceneCentre.z) << "the far side";
    EXPECT_GT(hit.distance, 40.0);
  }
  // Aimed a little wider, beyond ring 0, the ray meets the near side.
  const Vector3 wide(float(kSceneCentre.x + 1.2 * radius), kSceneCentre.y, ring0.z);
  const Vector3 wideAlong = Vector3::subtract(wide, eye);
  const PickHit near =
      pickOuterMass(*ball, {eye, Vector3::divide(wideAlong, float(wideAlong.length()))});
  ASSERT_TRUE(outer(near.mass));
  EXPECT_GT(ball->mass(near.mass).position.z, kSceneCentre.z);
}

TEST_F(PickTest, AGrabsTargetStaysOnThePlaneOfItsMomentAlsoWhenTheCameraMoves) {
  Camera camera = sideCamera();
  const PictureShape shape;
  GrabSet grabs;
  const int slot = grabs.take(0, *ball, camera, rayThroughPicture(camera, shape, 400.0, 300.0));
  ASSERT_EQ(slot, 0);
  const int mass = grabs.held.slots[0].mass;
  const float planeX = ball->mass(mass).position.x;  // the plane faces the camera: x = planeX
  EXPECT_NEAR(grabs.held.slots[0].target.x, planeX, 1e-4);

  // 100 pixels up moves the target up on that plane, by the view's slope.
  ASSERT_EQ(grabs.drag(0, rayThroughPicture(camera, shape, 400.0, 200.0)), 0);
  const Vector3 up = grabs.held.slots[0].target;
  const double eyeToPlane = camera.position().x - planeX;
  EXPECT_NEAR(up.x, planeX, 1e-4);
  EXPECT_NEAR(up.y - kSceneCentre.y, eyeToPlane * std::tan(22.5 * M_PI / 180.0) / 3.0, 1e-3);

  // The camera steps back: the same pixel meets the same plane, farther out.
  camera.setPosition(
      Vector3(camera.position().x + 20.0f, camera.position().y, camera.position().z));
  ASSERT_EQ(grabs.drag(0, rayThroughPicture(camera, shape, 400.0, 200.0)), 0);
  EXPECT_NEAR(grabs.held.slots[0].target.x, planeX, 1e-4);
  EXPECT_GT(grabs.held.slots[0].target.y, up.y);
}

TEST_F(PickTest, FivePointersHoldFiveSlotsAndASixthOrAMissTakesNothing) {
  const Camera camera = sideCamera();
  const PictureShape shape;
  GrabSet grabs;
  for (int pointer = 0; pointer < kMaxGrabs; ++pointer) {
    const PickRay ray = rayThroughPicture(camera, shape, 380.0 + 10.0 * pointer, 300.0);
    EXPECT_EQ(grabs.take(pointer, *ball, camera, ray), pointer);
  }
  const PickRay onBall = rayThroughPicture(camera, shape, 400.0, 300.0);
  EXPECT_EQ(grabs.take(7, *ball, camera, onBall), -1) << "every slot is held";
  EXPECT_EQ(grabs.take(2, *ball, camera, onBall), -1) << "pointer 2 holds one already";
  EXPECT_EQ(grabs.held.heldCount(), kMaxGrabs);

  EXPECT_EQ(grabs.letGo(3), 3);
  EXPECT_EQ(grabs.letGo(3), -1);
  EXPECT_EQ(grabs.take(8, *ball, camera, rayThroughPicture(camera, shape, 0.0, 0.0)), -1)
      << "a ray beside the ball";
  EXPECT_EQ(grabs.take(8, *ball, camera, onBall), 3) << "the free slot";
  grabs.letGoAll();
  EXPECT_FALSE(grabs.held.any());
  EXPECT_EQ(grabs.drag(8, onBall), -1);
}

}  // namespace
