/*
 * Turns one recorded grab line into a call on the scene's grab set and reports whether it could be
 * played.
 */
#include "recording/grab_line.h"

#include "core/grab_set.h"
#include "core/scene_state.h"
#include "recording/recording.h"
#include "sim/soft_sphere.h"

bool playGrabLine(const RecordingItem& item, SceneState& scene) {
  using Kind = RecordingItem::Kind;
  GrabSet& grabs = scene.grabs;
  switch (item.kind) {
    case Kind::GrabSpring:
      grabs.held.spring = item.grabSpring;
      return true;
    case Kind::Grab:
      // hold() runs only once the mass is below the bound; the reader has already refused a
      // negative one.
      return item.mass < scene.sphere()->nz * scene.sphere()->nxy &&
             grabs.hold(item.slot, item.mass, item.target);
    case Kind::Pull:
      grabs.retarget(item.slot, item.target);
      return true;
    case Kind::LetGo:
      grabs.release(item.slot);
      return true;
    default:
      return false;
  }
}
