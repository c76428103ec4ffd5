#include "studio/frame_gate.h"

#include <utility>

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
