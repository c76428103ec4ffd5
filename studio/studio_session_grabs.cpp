// StudioSession's grabs: taken, dragged and let go through the path that
// records and logs them, and played back from a recording's lines. Runs
// once per pointer event or grab line, so the page builds it for size.
#include <cstdio>

#include "core/scene_state.h"
#include "recording/grab_line.h"
#include "studio/studio_session.h"

bool StudioSession::grab(int pointer, const Camera& camera, const PickRay& ray) {
  const int slot = context_.scene.grabs.take(pointer, *context_.scene.sphere(), camera, ray);
  if (slot < 0) {
    return false;
  }
  const SphereGrab& held = context_.scene.grabs.held.slots[slot];
  recorder_.grab(slot, held.mass, held.target);
  noteGrabs();
  return true;
}

bool StudioSession::drag(int pointer, const PickRay& ray) {
  return context_.scene.grabs.drag(pointer, ray) >= 0;  // recorded with the ticks it pulls in
}

bool StudioSession::letGo(int pointer) {
  const int slot = context_.scene.grabs.letGo(pointer);
  if (slot < 0) {
    return false;
  }
  recorder_.letGo(slot);
  noteGrabs();
  return true;
}

bool StudioSession::letGoAll() {
  bool any = false;
  for (int slot = 0; slot < kMaxGrabs; ++slot) {
    if (context_.scene.grabs.held.slots[slot].held()) {
      context_.scene.grabs.release(slot);
      recorder_.letGo(slot);
      any = true;
    }
  }
  noteGrabs();
  return any;
}

void StudioSession::setGrabSpring(const GrabSpring& spring) {
  if (sameGrabSpring(spring, context_.scene.grabs.held.spring)) {
    return;
  }
  context_.scene.grabs.held.spring = spring;
  recorder_.grabSpring(spring);
}

const GrabSpring& StudioSession::grabSpring() const {
  return context_.scene.grabs.held.spring;
}

bool StudioSession::playGrab(const RecordingItem& item) {
  if (!playGrabLine(item, context_.scene)) {
    return false;
  }
  noteGrabs();  // the log names a grab taken or let go, as a live one
  return true;
}

void StudioSession::noteGrabs() {
  for (int slot = 0; slot < kMaxGrabs; ++slot) {
    const SphereGrab& now = context_.scene.grabs.held.slots[slot];
    SphereGrab& told = noted_[slot];
    if (told.mass == now.mass) {
      continue;
    }
    if (told.held()) {
      std::fprintf(context_.log, "let go of mass %d at tick %ld\n", told.mass, time_.tick());
    }
    if (now.held()) {
      std::fprintf(context_.log, "grabbed mass %d at tick %ld\n", now.mass, time_.tick());
    }
    told = now;
  }
}
