// The scene's part of a recording's start, taken from a scene and put back
// into one: the one place where a recording's start meets the scene's state.
// The studio captures it when a recording starts; its replay and quivel-lab
// (--input) apply it before the first tick.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/outcome.h"

class RecordingReader;
struct RecordingStart;
class SceneState;
class SoftSphere;

// Fills the scene's part of `start`: the controlled object, the keypad
// velocity, roll mode, the camera's pose and the grab's spring (the grabs
// held are the recording's first lines). The configuration, seed and
// pause are the caller's to fill.
void captureSceneStart(const SceneState& scene, RecordingStart& start);

// Stands `scene`, whose ball must be built from start's configuration (and,
// for a fromState start, be given its state with readBallState), where
// `start` does: the camera's pose, the controlled
// object, the keypad velocity and roll mode as recorded, no grab held and
// the grab's spring as recorded, and rand() seeded with its seed. Creates the camera if the scene
// has none.
void applySceneStart(const RecordingStart& start, SceneState& scene);

// The ball's part: a start from the state on the screen. `start` is marked
// fromState with `sphere`'s counts; BallStateWriter then writes its state
// block, and readBallState puts one back.
void captureBallState(const SoftSphere& sphere, RecordingStart& start);

// Writes a ball's state block a piece at a time, so that a large lattice's
// block (some 220 bytes a mass) never stands whole in memory. The ball must
// not step until done().
class BallStateWriter {
 public:
  explicit BallStateWriter(const SoftSphere& sphere) : sphere_(sphere) {}
  bool done() const { return stage_ == 3; }
  // Appends lines to `out` until it holds at least `bytes` or the block is
  // written.
  void append(std::string& out, std::size_t bytes);

 private:
  const SoftSphere& sphere_;
  int stage_ = 0;  // the pose, the masses, the springs, done
  long next_ = 0;  // the next mass or spring
};

// After RecordingReader::readStart gave a fromState start: its state block
// into `sphere` (built from the start's configuration), the box refitted as
// the step leaves it, and hash 0 into startHash; or the reader's failure.
Outcome readBallState(RecordingReader& reader, SoftSphere& sphere, std::uint64_t& startHash);
