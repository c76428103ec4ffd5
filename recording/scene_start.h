// The scene's part of a recording's start, taken from a scene and put back
// into one: the one place where a recording's start meets the scene's state.
// The studio captures it when a recording starts; its replay and quivel-lab
// (--input) apply it before the first tick.
#pragma once

struct RecordingStart;
class SceneState;

// Fills the scene's part of `start`: the controlled object, the keypad
// velocity, roll mode and the camera's pose. The configuration, seed and
// pause are the caller's to fill.
void captureSceneStart(const SceneState& scene, RecordingStart& start);

// Stands `scene`, whose ball must be freshly built from start's
// configuration, where `start` does: the camera's pose, the controlled
// object, the keypad velocity and roll mode as recorded, and rand() seeded
// with its seed. Creates the camera if the scene has none.
void applySceneStart(const RecordingStart& start, SceneState& scene);
