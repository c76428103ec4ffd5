/*
 * Keeps the raw steerable pointers in step with the ball and camera as these come and go, and runs
 * a tick as the sphere's step first, the steering after it.
 */
#include "core/scene_state.h"

#include <utility>

void placeCamera(Camera& camera) {
  camera.steer(0, 0, 0, 20.0f, 35.0f, -75.0f);
  camera.steer(336, 0, 0, 0.0f, 0.0f, 0.0f);  // 28 degrees: 336 twelfths
}

void SceneState::createCamera() {
  camera = std::make_unique<Camera>();
  placeCamera(*camera);
  input.steerables[1] = camera.get();
}

void SceneState::replaceSphere(std::unique_ptr<SoftSphere> ball) {
  if (sphere_) {
    ball->views = sphere_->views;
  }
  input.steerables[0] = ball.get();
  // Comes before the move below, which frees the ball these grabs were made on.
  grabs.letGoAll();
  sphere_ = std::move(ball);  // frees the old ball, which nothing points at now
}

std::unique_ptr<SoftSphere> SceneState::takeSphere() {
  // Cleared here so that the input state keeps no pointer to a ball the caller now owns.
  input.steerables[0] = nullptr;
  return std::move(sphere_);
}

void SceneState::update(int mouseDx, int mouseDy) {
  sphere_->step(&grabs.held);
  applySteering(input, mouseDx, mouseDy);
}

void SceneState::update(int mouseDx, int mouseDy, ThreadedStep& step) {
  step.step(&grabs.held);
  applySteering(input, mouseDx, mouseDy);
}
