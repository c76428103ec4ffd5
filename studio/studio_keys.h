// The studio's own keys, on top of quivel's key table. Every event still
// goes through quivel's table first, so every quivel key does what it does
// there (and, as there, any key or button ends roll mode).
//
//   P    pause / resume          O    one tick while paused (held: every tick)
//   R    reset the ball          H    panel and chart on / off
//   F5   read CONFIG again       F9   start / stop recording the ball as it stands
//   Shift+F9  start / stop recording from a fresh ball
//   F12  write the window as a PNG   M    free the mouse for the panel / take it back
//   K    the list of every key        C    the camera back where it started
//   6 7 8 9  the pace: 1, 1/2, 1/4, 1/8 of the tick rate
//   G    the map of KS and KD around the setting on / off
//
// P, O, R and the pace act on time at once; the others are asked of the
// program.
#pragma once

#include "core/input.h"
#include "core/input_event.h"
#include "studio/tick_pace.h"

class SceneState;
class TimeControl;

enum class StudioAction {
  None,
  TogglePanel,
  Reload,
  Record,           // from the ball as it stands
  RecordFromReset,  // from a fresh ball
  Screenshot,
  FreeCursor,
  ToggleKeyList,
  CameraHome,
  ToggleMap,
};

// The keys of the studio's newer actions, which the panel names.
constexpr Key kFreeCursorKey = Key::M;
constexpr Key kKeyListKey = Key::K;
constexpr Key kCameraHomeKey = Key::C;
// The pace keys, one for each of TickPace::kDivisors: quivel's table leaves
// the digits past its five views alone.
constexpr Key kPaceKeys[TickPace::kDivisorCount] = {Key::Digit6, Key::Digit7, Key::Digit8,
                                                    Key::Digit9};
constexpr Key kMapKey = Key::G;

// The studio's keys alone: what an event that quivel's table has already
// seen does to time, or asks of the program.
StudioAction applyStudioKeys(const InputEvent& event, TimeControl& time);

struct StudioEventResult {
  InputAction quivel = InputAction::None;  // Escape and F1, for the shell to carry out
  StudioAction studio = StudioAction::None;
};

// quivel's table (on the scene's input state and current sphere), then the
// studio's keys.
StudioEventResult applyStudioEvent(const InputEvent& event, SceneState& scene, TimeControl& time);
