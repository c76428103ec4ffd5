// PanelText: the lines of the studio's corner panel, from the figures and
// the studio's state. Plain text, so that what the panel says is tested
// without a window.
#pragma once

#include <string>
#include <vector>

#include "app/config.h"
#include "lab/sphere_figures.h"

class SoftSphere;

struct PanelState {
  double ticksPerSecond = 0.0;  // over the last second
  double stepMs = 0.0;          // the last tick's step and steering
  double frameMs = 0.0;         // the last frame's drawing, panel included
  SphereFigures figures;
  int steeredIndex = 0;  // 0 the sphere, 1 the camera
  // The sphere's views, in quivel's order of keys 1 to 5.
  bool showForces = false, showVelocities = false, showSprings = false, showSurface = true,
       showBox = false;
  bool paused = false;
  long tick = 0;
  std::string verdict;
  std::string configName;
  SphereConfig config;
  std::string refusal;    // the last refused reload's reason, if any
  std::string recording;  // the file being recorded, if any
};

// The views flags as a sphere holds them.
void setViews(PanelState& state, const SoftSphere& sphere);

// One string per panel line, top to bottom; none is empty.
std::vector<std::string> panelLines(const PanelState& state);
