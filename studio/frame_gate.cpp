#include "studio/frame_gate.h"

#include <cstring>
#include <utility>

bool FrameGate::Glance::same(const Glance& o) const {
  return events == o.events && ball == o.ball && tick == o.tick &&
         std::memcmp(camera, o.camera, sizeof camera) == 0 && sameValues(config, o.config) &&
         panelShown == o.panelShown && keyListShown == o.keyListShown && mapShown == o.mapShown &&
         mapCells == o.mapCells && mapFinished == o.mapFinished && panelBusy == o.panelBusy;
}

bool FrameGate::wanted(unsigned nowMs, const Glance& now, const std::function<Text()>& text) {
  const bool changed = !now.same(seen_);
  seen_ = now;
  return wanted(nowMs, changed, text);
}

bool FrameGate::wanted(unsigned nowMs, bool changed, const std::function<Text()>& text) {
  if (changed) {
    settle_ = kSettleFrames + 1;  // this frame, then the settling ones
  }
  if (settle_ > 0) {
    --settle_;
    drawnMs_ = nowMs;
    // The last frame of a run is the one that the ticks after it compare
    // with: its text is taken then, once.
    known_ = settle_ == 0;
    if (known_) {
      drawn_ = text();
    }
    return true;
  }
  Text t = text();
  const bool draw =
      !known_ || t.now != drawn_.now ||
      (t.later != drawn_.later && static_cast<unsigned>(nowMs - drawnMs_) >= kRefreshMs);
  if (draw) {
    drawn_ = std::move(t);
    known_ = true;
    drawnMs_ = nowMs;
  }
  return draw;
}
