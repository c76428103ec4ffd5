/*
 * Turns one input event into a change of the studio's time or a StudioAction that the caller
 * carries out. applyStudioEvent gives the event to quivel's table first, then to applyStudioKeys,
 * and returns both answers side by side.
 */
#include "studio/studio_keys.h"

#include "core/scene_state.h"
#include "studio/time_control.h"

StudioAction applyStudioKeys(const InputEvent& event, TimeControl& time) {
  // Must come before the early return below, which drops every event but a key press: the release
  // of O would otherwise never reach the time control.
  if (event.kind == InputEvent::Kind::KeyUp && event.key == Key::O) {
    time.releaseStep();
  }
  if (event.kind != InputEvent::Kind::KeyDown) {
    return StudioAction::None;
  }
  for (int i = 0; i < TickPace::kDivisorCount; ++i) {
    if (event.key == kPaceKeys[i]) {
      time.setPace(TickPace::kDivisors[i]);
      return StudioAction::None;
    }
  }
  switch (event.key) {
    case Key::P:
      time.togglePause();
      return StudioAction::None;
    case Key::O:
      time.requestStep();
      return StudioAction::None;
    case Key::R:
      (void)time.reset();  // its line says how it went
      return StudioAction::None;
    case Key::H:
      return StudioAction::TogglePanel;
    case Key::F5:
      return StudioAction::Reload;
    case Key::F9:
      return event.shift ? StudioAction::RecordFromReset : StudioAction::Record;
    case Key::F12:
      return StudioAction::Screenshot;
    case kFreeCursorKey:
      return StudioAction::FreeCursor;
    case kKeyListKey:
      return StudioAction::ToggleKeyList;
    case kCameraHomeKey:
      return StudioAction::CameraHome;
    case kMapKey:
      return StudioAction::ToggleMap;
    default:
      return StudioAction::None;
  }
}

StudioEventResult applyStudioEvent(const InputEvent& event, SceneState& scene, TimeControl& time) {
  StudioEventResult result;
  // The sphere is dereferenced unchecked, so the scene must already hold one.
  result.quivel = applyEvent(scene.input, event, *scene.sphere());
  result.studio = applyStudioKeys(event, time);
  return result;
}
