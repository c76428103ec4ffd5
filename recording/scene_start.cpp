#include "recording/scene_start.h"

#include <cstdlib>
#include <cstring>

#include "app/scene_state.h"
#include "recording/recording.h"

static_assert(sizeof(RecordingStart::camera) == sizeof(Camera::elements),
              "a recording holds the camera's whole pose");

void captureSceneStart(const SceneState& scene, RecordingStart& start) {
  const InputState& input = scene.input;
  start.steeredIndex = input.steeredIndex;
  start.velocity[0] = input.moveVelocity.x;
  start.velocity[1] = input.moveVelocity.y;
  start.velocity[2] = input.moveVelocity.z;
  start.rollMode = input.rollMode;
  std::memcpy(start.camera, scene.camera->elements, sizeof start.camera);
}

void applySceneStart(const RecordingStart& start, SceneState& scene) {
  if (!scene.camera) {
    scene.createCamera();
  }
  std::memcpy(scene.camera->elements, start.camera, sizeof start.camera);
  InputState& input = scene.input;
  input.steeredIndex = start.steeredIndex;
  input.moveVelocity = Vector3(start.velocity[0], start.velocity[1], start.velocity[2]);
  input.rollMode = start.rollMode;
  std::srand(start.seed);
}
