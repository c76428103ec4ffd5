// PanelText: the lines of the studio's panel, from the figures and the
// studio's state, each with the tone it is shown in. Plain text, so that
// what the panel says is tested without a window; the panel (studio_panel.h)
// only lays the lines out.
#pragma once

#include <string>
#include <vector>

#include "core/config.h"
#include "lab/sphere_figures.h"
#include "sim/sphere_views.h"

class SoftSphere;
class StudioSession;

struct PanelState {
  double ticksPerSecond = 0.0;  // ticks that stepped the ball, over the last second
  int pace = 1;                 // the slow-motion divisor: 1, 2, 4 or 8
  double stepMs = 0.0;          // the last tick's step and steering
  double frameMs = 0.0;         // the last frame's drawing, panel included
  SphereFigures figures;
  int steeredIndex = 0;  // 0 the sphere, 1 the camera
  // The sphere's views, in quivel's order of keys 1 to 5.
  SphereViews views;
  bool paused = false;
  long tick = 0;
  std::string verdict;
  bool checking = false;  // no verdict yet: it is being formed
  // The first tick of the ball's break (non-finite positions or springs,
  // broken_ball.h), -1 while it is whole: whatever the verdict of the
  // setting, the verdict line says so in the alarm's colour.
  long brokenSince = -1;
  long alarmTick = -1;      // the tick the alarm was raised at; -1: none (time_control.h)
  std::string alarmReason;  // in quivel-lab's words: "springs past MLF 1.01"
  bool alarmPauses = true;  // the alarm pauses the ball
  std::string configName;
  SphereConfig config;
  GrabSpring grab;          // the grab's spring in force
  std::string refusal;      // the last refused reload's reason, if any
  std::string recording;    // the file being recorded, if any
  bool cursorFree = false;  // the mouse works the panel and steers nothing
};

// How a line is shown: the panel gives each tone its own colour.
enum class PanelTone {
  Plain,
  Good,     // a stable verdict
  Warning,  // paused, slow motion; the cursor is free
  Bad,      // an unstable verdict, a refused reload
  Recording,
};

struct PanelLine {
  std::string text;
  PanelTone tone = PanelTone::Plain;
  bool operator==(const PanelLine& o) const { return text == o.text && tone == o.tone; }
};

// The views flags as a sphere holds them.
void setViews(PanelState& state, const SoftSphere& sphere);

// What the session says: running or paused at its tick, the pace, the
// verdict, the configuration the controls show, a refused reload, the
// recording (or why the last one stopped by itself). The tick rate becomes 0
// while the ball stands paused.
void setSessionState(PanelState& state, const StudioSession& session);

// One line per entry, top to bottom; none is empty. Every figure keeps its
// width whatever the ball does, so a blown-up ball moves no line: NaN reads
// "nan" and an infinity "inf" or "-inf"; energies are in scientific
// notation (figureText), ratios to the rest length in four decimals from
// 0.001 to 10000 and in scientific notation beyond (ratioText).
std::vector<PanelLine> panelLines(const PanelState& state);

// "1.235e-02", "-8.955e+52", "1.00e+300" (at most ten characters), "nan",
// "inf", "-inf".
std::string figureText(double value);
// "1.0235", "0.0000"; beyond four decimals' reach as figureText.
std::string ratioText(double ratio);

// "1 tick", "2 ticks", "0 ticks": a count with the noun that agrees with it.
std::string counted(long n, const char* one, const char* many);

// The tone of a verdict line: Good for "stable...", Bad for "unstable...",
// Plain for anything else (no verdict yet).
PanelTone verdictTone(const std::string& verdict);
