// FrameGate: whether a tick of the studio's loop draws a frame, so that a
// picture nothing changed is not drawn again and the window keeps the last
// one (the shell's LoopHooks::frameWanted asks it).
//
// What changes the picture comes in two kinds. What must show at once (an
// event the window saw, a step or a new ball, the camera's pose, the
// configuration in force, the map's cells, and the panel's words: its
// verdict, state, tick and figures) draws at the tick that sees it. The
// panel's timings (tick rate, step time) may lag: alone, they are drawn
// again at most every kRefreshMs. After each change of the first kind,
// kSettleFrames more frames are drawn: the scene's lights take the camera's
// pose one frame late, and ImGui ends a click in the frame after its press.
#pragma once

#include <functional>
#include <string>

#include "sim/sphere_config.h"

class SoftSphere;

class FrameGate {
 public:
  static constexpr int kSettleFrames = 2;
  static constexpr unsigned kRefreshMs = 500;

  // What the window shows, short of the panel's words, as far as it can
  // change without the ball stepping: two glances that differ in anything
  // are a change of the first kind.
  struct Glance {
    unsigned long events = 0;  // every event SDL saw, the mouse's motion included
    const SoftSphere* ball = nullptr;
    long tick = -1;
    float camera[16] = {};  // the camera's pose
    SphereConfig config;    // in force: the controls show it
    bool panelShown = false, keyListShown = false, mapShown = false;
    int mapCells = -1;  // the map's finished cells
    bool mapFinished = false;
    bool panelBusy = false;  // a control held or typed into

    // The pose bit for bit; the configuration by sameValues, so that one
    // holding a NaN never looks the same and always draws.
    bool same(const Glance& other) const;
  };

  // The panel's text as it would be drawn now, in a form that compares:
  // `now` without its timings, `later` with them.
  struct Text {
    std::string now;
    std::string later;
  };

  // The tick at nowMs (a millisecond clock): `changed` says that something
  // of the first kind changed since the last tick (the caller compares what
  // it can without the panel's text); `text` is asked only when the answer
  // depends on it, which never happens while every tick changes something.
  bool wanted(unsigned nowMs, bool changed, const std::function<Text()>& text);

  // The same, with `changed` found by comparing `now` with the glance of
  // the tick before.
  bool wanted(unsigned nowMs, const Glance& now, const std::function<Text()>& text);

 private:
  int settle_ = kSettleFrames;  // the frames still to draw whatever the text says
  bool known_ = false;          // drawn_ is the text of the last frame drawn
  Text drawn_;
  unsigned drawnMs_ = 0;
  Glance seen_;  // at the last tick that gave one
};
