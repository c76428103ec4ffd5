/*
 * Moves a scene's and a ball's state into a recording's start and back out. To record,
 * captureSceneStart and captureBallState fill the start, then BallStateWriter is called repeatedly
 * until done() and turns the ball into text. To replay, readBallState streams that text through
 * SphereState into a ball already built from the same configuration, and applySceneStart sets the
 * camera, input, grab spring and rand().
 */
#include "recording/scene_start.h"

#include <cstdlib>
#include <cstring>

#include "core/scene_state.h"
#include "recording/recording.h"
#include "sim/soft_sphere.h"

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
  start.grabSpring = scene.grabs.held.spring;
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
  scene.grabs.letGoAll();  // the recording's own grab lines take hold again
  scene.grabs.held.spring = start.grabSpring;
  // Seeded last, so nothing earlier in this function can use up a draw of the replay's sequence.
  std::srand(start.seed);
}

void captureBallState(const SoftSphere& sphere, RecordingStart& start) {
  start.fromState = true;
  start.stateMasses = sphere.massCount;
  start.stateSprings = sphere.springCount;
}

namespace {

void massState(const Mass& m, MassState& state) {
  const Vector3* vectors[4] = {&m.position, &m.velocity, &m.nextPosition, &m.force};
  for (int v = 0; v < 4; ++v) {
    state.values[3 * v] = vectors[v]->x;
    state.values[3 * v + 1] = vectors[v]->y;
    state.values[3 * v + 2] = vectors[v]->z;
  }
}

class SphereState : public BallStateSink {
 public:
  explicit SphereState(SoftSphere& sphere) : sphere_(sphere) {}
  void pose(const float elements[16]) override {
    std::memcpy(sphere_.elements, elements, sizeof sphere_.elements);
  }
  void mass(long index, const MassState& state) override {
    Vector3 vectors[4];
    for (int v = 0; v < 4; ++v) {
      vectors[v] = Vector3(state.values[3 * v], state.values[3 * v + 1], state.values[3 * v + 2]);
    }
    // The four vectors must keep the order massState packs them in, or a replay starts from
    // swapped fields.
    sphere_.setMassState(int(index), MassMotion{vectors[0], vectors[1], vectors[2]}, vectors[3]);
  }
  void overStretched(long spring, bool flag) override {
    sphere_.setOverStretched(int(spring), flag);
  }

 private:
  SoftSphere& sphere_;
};

}  // namespace

static_assert(sizeof(SoftSphere::elements) == 16 * sizeof(float), "a pose is 16 floats");

// Resumes where the last call stopped, through stage_ and next_. Text already in `out` counts
// towards `bytes`, so the caller must empty it between calls or the masses and springs make no
// progress. The limit is tested before each line, so the last one may overshoot it.
void BallStateWriter::append(std::string& out, std::size_t bytes) {
  if (stage_ == 0) {
    appendStatePose(out, sphere_.elements);
    stage_ = 1;
  }
  MassState state;
  for (; stage_ == 1 && out.size() < bytes; ++next_) {
    if (next_ == sphere_.massCount) {
      stage_ = 2;
      next_ = 0;
      // Leaving by break skips the loop's ++next_, so the springs start at 0.
      break;
    }
    massState(sphere_.mass(int(next_)), state);
    appendStateMass(out, next_, state);
  }
  std::string bits;
  while (stage_ == 2 && out.size() < bytes) {
    if (next_ == sphere_.springCount) {
      stage_ = 3;
      break;
    }
    bits.clear();
    for (; next_ < sphere_.springCount && long(bits.size()) < kSpringsPerLine; ++next_) {
      bits += sphere_.spring(int(next_)).overStretched ? '1' : '0';
    }
    // next_ is already past the run, so its first spring is found by going back: with 1500 springs
    // the second line ends at 1500 with 476 flags and starts at 1024.
    appendStateSprings(out, next_ - long(bits.size()), bits);
  }
}

Outcome readBallState(RecordingReader& reader, SoftSphere& sphere, std::uint64_t& startHash) {
  SphereState sink(sphere);
  Outcome read = reader.readState(&sink, startHash);
  if (read) {
    // The block carries no box, so it is fitted to the positions just read. On failure the ball
    // may be left partly overwritten.
    sphere.updateBoundingBox();
  }
  return read;
}
