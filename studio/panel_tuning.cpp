/*
 * Turns a slider, mode or lattice change into a full copy of the shown configuration with that
 * change made, plus a short text for the log. TuningField ties the slider table, the
 * field-to-member switch and the label lookup together, so a new field needs a place in both table
 * and switch. Nothing here touches the running ball: panelReading hands the copy to the analysis.
 */
#include "studio/panel_tuning.h"

#include <cstdio>

#include "studio/time_control.h"

const TuningSlider* tuningSliders() {
  // Raising kTuningSliders without adding a row still compiles and leaves a zeroed slider with a
  // null label.
  static const TuningSlider sliders[kTuningSliders] = {
      {"KS", TuningField::Ks, 0.001f, 10.0f, "%.4f", true},
      {"KD", TuningField::Kd, 0.0f, 10.0f, "%.4f", true},
      {"DRAG", TuningField::Drag, 0.0f, 1.0f, "%.4f", false},
      {"FD", TuningField::ForceDamp, 0.01f, 1000.0f, "%.2f", true},
      {"MLF", TuningField::MaxLength, 1.0f, 10.0f, "%.3f", false}};
  return sliders;
}

float& tuningValue(SphereConfig& config, TuningField field) {
  switch (field) {
    case TuningField::Ks:
      return config.ks;
    case TuningField::Kd:
      return config.kd;
    case TuningField::Drag:
      return config.drag;
    case TuningField::ForceDamp:
      return config.forceDamp;
    // Leaves the switch for the shared last return, so every path yields a reference into the
    // caller's config.
    case TuningField::MaxLength:
      break;
  }
  return config.maxLengthFactor;
}

PanelActions changeValue(const SphereConfig& shown, TuningField field, float value) {
  PanelActions out;
  out.config = shown;
  tuningValue(out.config, field) = value;
  const char* label = "";
  for (int i = 0; i < kTuningSliders; ++i) {
    if (tuningSliders()[i].field == field) {
      label = tuningSliders()[i].label;
    }
  }
  // %g keeps six significant digits, so 0.3f, which widens to about 0.300000012, reads "KS 0.3".
  char change[64];
  std::snprintf(change, sizeof change, "%s %g", label, double(value));
  out.offered = true;
  out.change = change;
  return out;
}

PanelActions changeMode(const SphereConfig& shown, int mode) {
  PanelActions out;
  out.config = shown;
  out.config.stretchedToMaxMode = mode;
  out.offered = true;
  out.change = "STMM " + std::to_string(mode);
  return out;
}

PanelActions changeLattice(const SphereConfig& shown, int nz, int nxy) {
  PanelActions out;
  out.config = shown;
  out.config.nz = nz;
  out.config.nxy = nxy;
  out.offered = true;
  out.change = "NZ " + std::to_string(nz) + " NXY " + std::to_string(nxy);
  return out;
}

Result<ConfigReading> panelReading(const PanelActions& actions, std::unique_ptr<SoftSphere>* ball) {
  return analyseStudioConfig(actions.config, "the panel's values", ball);
}

std::string panelOrigin(const PanelActions& actions) {
  return actions.change + " from the panel";
}

const SphereConfig& shownConfig(const TimeControl& time) {
  const Result<ConfigReading>* coming = time.pendingOffer();
  // A pending offer that failed has no configuration to show, so the one in force stands.
  return coming != nullptr && coming->ok() ? coming->value().config : time.config();
}
