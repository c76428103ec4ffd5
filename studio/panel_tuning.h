// PanelTuning: the studio's tuning controls as data, and what a change made
// with one of them offers: the native panel (studio_panel.h) and the page
// (studio/web/) draw the same sliders over the same ranges and make the same
// offers, with the same log line.
//
// A change is offered as a reload of CONFIG is: the configuration shown with
// the one change made, judged by the lab's analysis, and named for the log
// ("KS 0.3 from the panel").
#pragma once

#include <memory>
#include <string>

#include "sim/sphere_config.h"
#include "sim/sphere_grab.h"
#include "studio/config_reading.h"

class SoftSphere;
class TimeControl;

enum class TuningField { Ks, Kd, Drag, ForceDamp, MaxLength };

struct TuningSlider {
  const char* label;  // as quivel.cfg names the value: "KS"
  TuningField field;
  float low, high;
  const char* format;  // printf's, for the value shown beside the slider
  bool logarithmic;    // the slider's position goes with the value's logarithm
};

constexpr int kTuningSliders = 5;
// KS, KD, DRAG, FD, MLF, in the panel's order.
const TuningSlider* tuningSliders();

float& tuningValue(SphereConfig& config, TuningField field);

struct PanelActions {
  bool offered = false;      // config is to be brought in as a reload brings a file's
  SphereConfig config;       // the configuration shown, with the change made
  std::string change;        // what changed, for the log: "KS 0.3", "NZ 12 NXY 10"
  bool save = false;         // the native panel's Save: the values in force go to CONFIG
  bool saveAs = false;       // Save as: they go to a new file instead
  bool alarmPauses = true;   // the checkbox: the alarm pauses the ball (as shown unless changed)
  bool grabChanged = false;  // a grab slider was let go: `grab` from the next tick on
  GrabSpring grab;
};

// The configuration shown with one change made. Any value is taken; the
// analysis judges it.
PanelActions changeValue(const SphereConfig& shown, TuningField field, float value);
PanelActions changeMode(const SphereConfig& shown, int mode);
PanelActions changeLattice(const SphereConfig& shown, int nz, int nxy);

// The reading a change offers: the lab's verdict on its configuration, or
// the reason its lattice cannot be built, named as the panel's. With `ball`,
// the ball the verdict was formed on goes there (analyseStudioConfig).
Result<ConfigReading> panelReading(const PanelActions& actions,
                                   std::unique_ptr<SoftSphere>* ball = nullptr);
// What the log calls a change: "KS 0.3 from the panel".
std::string panelOrigin(const PanelActions& actions);

// What the controls show: the configuration that the next tick has in
// force, a usable offer still waiting included.
const SphereConfig& shownConfig(const TimeControl& time);
