// StudioPanel: what the studio shows over the scene, in Dear ImGui. Figures
// and state go in, the user's changes come out; it calls no SDL and knows
// nothing of the session.
//
//  - top left: the panel's lines (panel_text.h) on a dark backing, each in
//    the colour of its tone;
//  - bottom left: the chart of the last 400 ticks: kinetic and elastic
//    energy on a log scale with a floor, and the most stretched and most
//    compressed spring (stretch - 1, 1 - compression) against MLF - 1; the
//    alarm's tick as a vertical line through both;
//  - top right: sliders for KS, KD, DRAG, FD and MLF, a choice of STMM,
//    NZ and NXY with an Apply that rebuilds, Save, whether the alarm
//    pauses the ball, and the studio's newer keys;
//  - in the middle, when asked for: the list of every key;
//  - at the bottom of the middle, when asked for: the map of KS and KD
//    around the setting (setting_map.h), drawn by drawMap.
//
// A slider offers its value when it is let go (or, typed after Ctrl+click,
// when Enter ends the field), STMM when it is chosen, NZ and NXY at Apply:
// one change, one offer. While the user holds no control, each one follows
// the configuration it is given.
//
// Draw between PanelGui::beginFrame and endFrame.
#pragma once

#include <string>

#include "core/config.h"
#include "studio/panel_text.h"
#include "studio/panel_tuning.h"

class ChartHistory;
class SettingMap;

// A rectangle in window pixels, y from the bottom as OpenGL counts it.
struct PixelBox {
  int x = 0, y = 0, width = 0, height = 0;
};

// `text` broken into lines at its spaces, each as wide as fits `width`
// pixels in ImGui's current font; between beginFrame and endFrame.
std::string brokenAtSpaces(const std::string& text, float width);

class StudioPanel {
 public:
  // state.config is the configuration that the next tick has in force. The
  // figures, chart and controls show when panelShown, the key list when
  // keyListShown.
  PanelActions draw(const PanelState& state, const ChartHistory& history, bool panelShown,
                    bool keyListShown);

  // The map's window, after draw in the same frame: the cells finished so
  // far in their outcome's colours (lab/map_shade.h), not yet finished ones
  // dark, the two bounds as lines, crosses where the push run and the
  // analysis disagree, and the map's setting ringed (studio_panel_map.cpp).
  void drawMap(const SettingMap& map);

  // Where the last draw put its windows; empty for those it did not draw.
  const PixelBox& figuresBox() const { return figures_; }
  const PixelBox& chartBox() const { return chart_; }
  const PixelBox& tuningBox() const { return tuning_; }
  const PixelBox& keyListBox() const { return keyList_; }
  const PixelBox& mapBox() const { return map_; }
  // Where drawMap put the cells' plot, and the pixel of a KS and KD in it
  // (x right, y up from the window's bottom, as PixelBox counts).
  const PixelBox& mapPlotBox() const { return mapPlot_; }

  // The colours of the chart's lines, for whoever checks the pixels.
  static constexpr float kKineticColour[3] = {1.0f, 0.85f, 0.2f};
  static constexpr float kElasticColour[3] = {0.3f, 0.8f, 1.0f};
  static constexpr float kStretchColour[3] = {0.4f, 1.0f, 0.4f};
  static constexpr float kCompressionColour[3] = {0.85f, 0.5f, 1.0f};
  static constexpr float kLimitColour[3] = {1.0f, 0.25f, 0.25f};
  // The alarm's tick, a vertical line through both strips.
  static constexpr float kAlarmColour[3] = {1.0f, 0.45f, 0.0f};
  // The colour of each tone's lines.
  static const float* toneColour(PanelTone tone);

 private:
  float drawFigures(const PanelState& state);
  void drawChart(const ChartHistory& history, double maxLengthFactor, long alarmTick,
                 float figuresBottom);
  PanelActions drawTuning(const PanelState& state);
  bool sliderField(int index, float& value);
  bool sliderField(int index, const char* label, float low, float high, const char* format,
                   bool logarithmic, float& value);
  // GRABK and GRABD, after the configuration's sliders; true when one was
  // let go changed.
  bool grabSliders(GrabSpring& grab);
  bool latticeFields(SphereConfig& config);
  void drawKeyList();

  int editing_ = -1;  // the slider the user holds, as tuningSliders() counts them
  float editValue_ = 0.0f;
  bool latticeEdited_ = false;  // NZ or NXY changed and not yet applied
  int nz_ = 0, nxy_ = 0;
  PixelBox figures_, chart_, tuning_, keyList_, map_, mapPlot_;
};
