#include "studio/studio_panel.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "recording/key_names.h"
#include "studio/chart_history.h"
#include "studio/key_list.h"
#include "studio/studio_keys.h"

namespace {

constexpr float kMargin = 6.0f;         // from the window's edges
constexpr float kColumnWidth = 200.0f;  // the ball at its start fills the middle from x = 215 on
constexpr float kStripHeight = 70.0f;   // each of the chart's two strips
constexpr float kSliderWidth = 140.0f;
// No keyboard navigation: Tab is quivel's, and must never hand the keys to a
// field of the panel.
constexpr ImGuiWindowFlags kFixed = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                    ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                    ImGuiWindowFlags_NoSavedSettings |
                                    ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;

ImU32 colourOf(const float rgb[3]) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(rgb[0], rgb[1], rgb[2], 1.0f));
}

ImVec4 vec4(const float rgb[3]) {
  return ImVec4(rgb[0], rgb[1], rgb[2], 1.0f);
}

// The window ImGui is drawing now, in OpenGL's pixels.
PixelBox currentBox() {
  const ImVec2 pos = ImGui::GetWindowPos();
  const ImVec2 size = ImGui::GetWindowSize();
  const float height = ImGui::GetIO().DisplaySize.y;
  return PixelBox{int(pos.x), int(height - pos.y - size.y), int(size.x), int(size.y)};
}

double logOf(double v) {
  return v > 0.0 ? std::log10(v) : NAN;
}

// The pixel row of the fraction t of a strip's height, inside its frame.
float rowOf(float top, float h, double t) {
  return std::floor(top + 1.0f + float(1.0 - t) * (h - 3.0f)) + 0.5f;
}

// One series as a polyline over the strip whose top-left corner is `corner`,
// its values mapped from [low, high], the newest tick at the right edge.
// The ticks that share a pixel column give one point, their largest value,
// so a peak is never lost. Values that map to nothing (zero, NaN) break the
// line.
template <typename Value>
void series(ImDrawList* draw, const ChartHistory& history, Value value, double low, double high,
            ImVec2 corner, float w, float h, ImU32 colour) {
  const int n = history.size();
  const float dx = w / float(ChartHistory::kCapacity - 1);
  const float left = corner.x + w - dx * float(n - 1);
  std::vector<ImVec2> line;
  auto flush = [&] {
    if (line.size() > 1) {
      draw->AddPolyline(line.data(), int(line.size()), colour, 0, 1.0f);
    }
    line.clear();
  };
  int i = 0;
  while (i < n) {
    const int column = int(std::floor(left + dx * float(i)));
    bool known = true;
    double v = -INFINITY;
    for (; i < n && int(std::floor(left + dx * float(i))) == column; ++i) {
      const double vi = value(history.at(i));
      known = known && std::isfinite(vi);
      v = std::fmax(v, vi);
    }
    if (!known) {
      flush();
      continue;
    }
    double t = (v - low) / (high - low);
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    line.push_back(ImVec2(float(column) + 0.5f, rowOf(corner.y, h, t)));
  }
  flush();
}

struct CaptionPiece {
  const char* text;
  const float* colour;
};

void caption(const std::vector<CaptionPiece>& pieces) {
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) {
      ImGui::SameLine(0.0f, 6.0f);
    }
    ImGui::TextColored(vec4(pieces[i].colour), "%s", pieces[i].text);
  }
}

// Reserves a strip of the chart, frames it and writes its scale, in
// decades, in its top-left corner; returns that corner.
// The scale's label stands in the strip's top-left corner, or in its
// bottom-left one where the line at the fraction `ruled` of its height (the
// MLF line; NaN for none) would run through it.
ImVec2 strip(ImDrawList* draw, float w, double low, double high, double ruled = NAN) {
  const ImVec2 corner = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(w, kStripHeight));
  draw->AddRect(corner, ImVec2(corner.x + w, corner.y + kStripHeight),
                IM_COL32(115, 115, 115, 255));
  char scale[48];
  std::snprintf(scale, sizeof scale, "1e%.0f..1e%.0f", low, high);
  const float textHeight = ImGui::GetFontSize();
  float labelTop = corner.y + 2.0f;
  if (std::isfinite(ruled)) {
    const float row = rowOf(corner.y, kStripHeight, ruled);
    if (row >= labelTop - 1.0f && row <= labelTop + textHeight + 1.0f) {
      labelTop = corner.y + kStripHeight - 2.0f - textHeight;
    }
  }
  draw->AddText(ImVec2(corner.x + 3.0f, labelTop), IM_COL32(150, 150, 150, 255), scale);
  return corner;
}

// The alarm's tick as a vertical line through both strips, from the top of
// the first (corner) to `bottom`, in the column that series() gives that
// tick; nothing while the tick is not among those kept.
void alarmMark(ImDrawList* draw, const ChartHistory& history, long tick, ImVec2 corner,
               float bottom, float w) {
  const int i = history.indexOfTick(tick);
  if (i < 0) {
    return;
  }
  const float dx = w / float(ChartHistory::kCapacity - 1);
  const float left = corner.x + w - dx * float(history.size() - 1);
  const float x = std::floor(left + dx * float(i)) + 0.5f;
  const float top = corner.y;
  draw->AddLine(ImVec2(x, top), ImVec2(x, bottom), colourOf(StudioPanel::kAlarmColour), 1.0f);
}

// STMM's four responses; true when the user chose another.
bool modeChoice(int& mode) {
  static const char* const modes[] = {"0 slow only", "1 copy one end", "2 sum both ends", "3 as 1"};
  const std::string other = "STMM " + std::to_string(mode);
  const char* preview = mode >= 0 && mode < 4 ? modes[mode] : other.c_str();
  bool chosen = false;
  if (ImGui::BeginCombo("STMM", preview)) {
    for (int m = 0; m < 4; ++m) {
      if (ImGui::Selectable(modes[m], m == mode) && m != mode) {
        mode = m;
        chosen = true;
      }
    }
    ImGui::EndCombo();
  }
  return chosen;
}

// The studio's newer keys, named where the user looks for them.
void drawKeyHints(bool cursorFree) {
  ImGui::Separator();
  const float warning[3] = {1.0f, 0.8f, 0.3f};
  const std::string mouse = keyName(kFreeCursorKey);
  if (cursorFree) {
    ImGui::TextColored(vec4(warning), "%s takes the mouse back", mouse.c_str());
    ImGui::TextDisabled("Ctrl+click a slider to type");
    ImGui::TextWrapped("press on the ball to grab it, drag to pull, let go; Esc lets go");
  } else {
    ImGui::TextWrapped("%s frees the mouse for these controls", mouse.c_str());
  }
  ImGui::Text("%s every key  %s camera home", keyName(kKeyListKey).c_str(),
              keyName(kCameraHomeKey).c_str());
  ImGui::Text("%s %s %s %s pace 1 1/2 1/4 1/8", keyName(kPaceKeys[0]).c_str(),
              keyName(kPaceKeys[1]).c_str(), keyName(kPaceKeys[2]).c_str(),
              keyName(kPaceKeys[3]).c_str());
  ImGui::Text("%s map of KS and KD", keyName(kMapKey).c_str());
  ImGui::Text("F9 record as it stands");
  ImGui::Text("Shift+F9 record from reset");
}

}  // namespace

// ImGui's own wrapping also breaks after a full stop, which splits a
// figure such as "0.846" across two lines; a single word wider than the
// column is left to that wrapping.
std::string brokenAtSpaces(const std::string& text, float width) {
  std::string out, line;
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) {
      end = text.size();
    }
    const std::string word = text.substr(at, end - at);
    const std::string longer = line.empty() ? word : line + " " + word;
    if (!line.empty() && ImGui::CalcTextSize(longer.c_str()).x > width) {
      out += line + "\n";
      line = word;
    } else {
      line = longer;
    }
    at = end + 1;
  }
  return out + line;
}

const float* StudioPanel::toneColour(PanelTone tone) {
  static const float plain[3] = {0.92f, 0.92f, 0.92f};
  static const float good[3] = {0.45f, 0.95f, 0.45f};
  static const float warning[3] = {1.0f, 0.8f, 0.3f};
  static const float bad[3] = {1.0f, 0.4f, 0.4f};
  static const float recording[3] = {1.0f, 0.3f, 0.55f};
  switch (tone) {
    case PanelTone::Good:
      return good;
    case PanelTone::Warning:
      return warning;
    case PanelTone::Bad:
      return bad;
    case PanelTone::Recording:
      return recording;
    case PanelTone::Plain:
      break;
  }
  return plain;
}

PanelActions StudioPanel::draw(const PanelState& state, const ChartHistory& history,
                               bool panelShown, bool keyListShown) {
  figures_ = chart_ = tuning_ = keyList_ = map_ = mapPlot_ = PixelBox{};
  PanelActions actions;
  if (panelShown) {
    drawChart(history, state.config.maxLengthFactor, state.alarmTick, drawFigures(state));
    actions = drawTuning(state);
  }
  if (keyListShown) {
    drawKeyList();
  }
  return actions;
}

// A long line wraps and the window grows down with its lines, as far as
// the window goes: no line is ever cut off behind a scrollbar that the
// steering mouse cannot reach. Gives the window's bottom edge.
float StudioPanel::drawFigures(const PanelState& state) {
  ImGui::SetNextWindowPos(ImVec2(kMargin, kMargin));
  ImGui::SetNextWindowSizeConstraints(ImVec2(kColumnWidth, 0.0f),
                                      ImVec2(kColumnWidth, ImGui::GetIO().DisplaySize.y));
  ImGui::Begin("figures", nullptr,
               kFixed | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoScrollbar);
  ImGui::PushTextWrapPos(0.0f);
  const float width = kColumnWidth - 2.0f * ImGui::GetStyle().WindowPadding.x;
  for (const PanelLine& line : panelLines(state)) {
    ImGui::TextColored(vec4(toneColour(line.tone)), "%s", brokenAtSpaces(line.text, width).c_str());
  }
  ImGui::PopTextWrapPos();
  figures_ = currentBox();
  const float bottom = ImGui::GetWindowPos().y + ImGui::GetWindowSize().y;
  ImGui::End();
  return bottom;
}

// At the window's bottom; under the figures while they reach down that far,
// and not drawn while they leave it no room.
void StudioPanel::drawChart(const ChartHistory& history, double maxLengthFactor, long alarmTick,
                            float figuresBottom) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const float lineHeight = ImGui::GetTextLineHeightWithSpacing();
  const float height =
      2.0f * (lineHeight + kStripHeight + style.ItemSpacing.y) + 2.0f * style.WindowPadding.y;
  const float display = ImGui::GetIO().DisplaySize.y;
  const float at = std::max(display - kMargin - height, figuresBottom + kMargin);
  if (at + height > display) {
    chart_ = PixelBox{};
    return;
  }
  ImGui::SetNextWindowPos(ImVec2(kMargin, at));
  ImGui::SetNextWindowSize(ImVec2(kColumnWidth, height));
  ImGui::Begin("chart", nullptr, kFixed | ImGuiWindowFlags_NoScrollbar);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImDrawListFlags flags = draw->Flags;
  draw->Flags &= ~ImDrawListFlags_AntiAliasedLines;  // one-pixel lines in their own colours
  const float w = ImGui::GetContentRegionAvail().x;

  double low = 0.0, high = 0.0;
  history.energyDecades(low, high);
  caption({{"kinetic", kKineticColour}, {"elastic", kElasticColour}});
  ImVec2 corner = strip(draw, w, low, high);
  const float top = corner.y;
  series(
      draw, history, [](const ChartHistory::Sample& s) { return logOf(s.kinetic); }, low, high,
      corner, w, kStripHeight, colourOf(kKineticColour));
  series(
      draw, history, [](const ChartHistory::Sample& s) { return logOf(s.elastic); }, low, high,
      corner, w, kStripHeight, colourOf(kElasticColour));

  double stretchLow = 0.0, stretchTop = 0.0, limit = 0.0;
  history.stretchDecades(maxLengthFactor, stretchLow, stretchTop, limit);
  caption({{"stretch", kStretchColour}, {"compress", kCompressionColour}, {"MLF", kLimitColour}});
  const double limitAt = (limit - stretchLow) / (stretchTop - stretchLow);
  corner = strip(draw, w, stretchLow, stretchTop, std::isfinite(limit) ? limitAt : NAN);
  if (std::isfinite(limit)) {
    const float y = rowOf(corner.y, kStripHeight, limitAt);
    draw->AddLine(ImVec2(corner.x, y), ImVec2(corner.x + w, y), colourOf(kLimitColour));
  }
  series(
      draw, history, [](const ChartHistory::Sample& s) { return logOf(s.maxStretch - 1.0); },
      stretchLow, stretchTop, corner, w, kStripHeight, colourOf(kStretchColour));
  series(
      draw, history, [](const ChartHistory::Sample& s) { return logOf(1.0 - s.minStretch); },
      stretchLow, stretchTop, corner, w, kStripHeight, colourOf(kCompressionColour));
  alarmMark(draw, history, alarmTick, ImVec2(corner.x, top), corner.y + kStripHeight, w);
  draw->Flags = flags;
  chart_ = currentBox();
  ImGui::End();
}

// The slider shows the value given until the user takes hold of it; it
// offers what it holds when let go.
bool StudioPanel::sliderField(int index, float& value) {
  const TuningSlider& s = tuningSliders()[index];
  return sliderField(index, s.label, s.low, s.high, s.format, s.logarithmic, value);
}

bool StudioPanel::sliderField(int index, const char* label, float low, float high,
                              const char* format, bool logarithmic, float& value) {
  float shown = editing_ == index ? editValue_ : value;
  ImGui::SliderFloat(label, &shown, low, high, format,
                     logarithmic ? ImGuiSliderFlags_Logarithmic : ImGuiSliderFlags_None);
  if (ImGui::IsItemActive()) {
    editing_ = index;
    editValue_ = shown;
  }
  if (ImGui::IsItemDeactivatedAfterEdit()) {
    editing_ = -1;
    value = shown;
    return true;
  }
  if (editing_ == index && !ImGui::IsItemActive()) {
    editing_ = -1;  // let go unchanged
  }
  return false;
}

// NZ and NXY follow the configuration until one is changed, then wait for
// Apply; true at Apply, with both in `config`.
bool StudioPanel::latticeFields(SphereConfig& config) {
  if (!latticeEdited_) {
    nz_ = config.nz;
    nxy_ = config.nxy;
  }
  latticeEdited_ |= ImGui::InputInt("NZ", &nz_, 1, 10);
  latticeEdited_ |= ImGui::InputInt("NXY", &nxy_, 1, 10);
  const bool changed = nz_ != config.nz || nxy_ != config.nxy;
  ImGui::BeginDisabled(!changed);
  const bool apply = ImGui::Button("Apply: a new ball");
  ImGui::EndDisabled();
  if (!changed) {
    latticeEdited_ = false;
  }
  if (!apply) {
    return false;
  }
  config.nz = nz_;
  config.nxy = nxy_;
  latticeEdited_ = false;
  return true;
}

// The grab's two sliders count on from the configuration's, so that one
// slider at a time is held whichever it is.
bool StudioPanel::grabSliders(GrabSpring& grab) {
  ImGui::TextDisabled("the grab's spring");
  bool changed = sliderField(kTuningSliders, "GRABK", 0.001f, 1.0f, "%.3f", true, grab.stiffness);
  changed |= sliderField(kTuningSliders + 1, "GRABD", 0.001f, 1.0f, "%.3f", true, grab.damping);
  return changed;
}

PanelActions StudioPanel::drawTuning(const PanelState& state) {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  ImGui::SetNextWindowPos(ImVec2(display.x - kMargin - kColumnWidth, kMargin));
  ImGui::SetNextWindowSize(ImVec2(kColumnWidth, 0.0f));
  ImGui::Begin("tuning", nullptr, kFixed | ImGuiWindowFlags_AlwaysAutoResize);
  PanelActions out;
  out.config = state.config;
  ImGui::PushItemWidth(kSliderWidth);
  for (int i = 0; i < kTuningSliders; ++i) {
    const TuningField field = tuningSliders()[i].field;
    float value = tuningValue(out.config, field);
    if (sliderField(i, value)) {
      out = changeValue(state.config, field, value);
    }
  }
  int mode = state.config.stretchedToMaxMode;
  if (modeChoice(mode)) {
    out = changeMode(state.config, mode);
  }
  SphereConfig lattice = state.config;
  if (latticeFields(lattice)) {
    out = changeLattice(state.config, lattice.nz, lattice.nxy);
  }
  ImGui::PopItemWidth();
  const std::string& config = state.configName;
  const std::string file = config.substr(config.rfind('/') + 1);  // npos + 1 is 0
  out.save = ImGui::Button(("Save " + file + "##save").c_str());
  // Beside Save where the row has room for it, else under it.
  const ImGuiStyle& style = ImGui::GetStyle();
  const float saveAsWidth = ImGui::CalcTextSize("Save as").x + 2.0f * style.FramePadding.x;
  const float rowEnd = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
  if (ImGui::GetItemRectMax().x + style.ItemSpacing.x + saveAsWidth <= rowEnd) {
    ImGui::SameLine();
  }
  out.saveAs = ImGui::Button("Save as##saveas");
  out.alarmPauses = state.alarmPauses;
  ImGui::Checkbox("pause at the alarm", &out.alarmPauses);
  // Below Save: the grab's spring is quivel-studio's own, and Save writes
  // only quivel's eight values.
  ImGui::PushItemWidth(kSliderWidth);
  out.grab = state.grab;
  out.grabChanged = grabSliders(out.grab);
  ImGui::PopItemWidth();
  drawKeyHints(state.cursorFree);
  tuning_ = currentBox();
  ImGui::End();
  return out;
}

void StudioPanel::drawKeyList() {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Always,
                          ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowBgAlpha(0.92f);
  ImGui::Begin("keys", nullptr, kFixed | ImGuiWindowFlags_AlwaysAutoResize);
  const KeyList& list = studioKeyList();
  const float heading[3] = {1.0f, 0.8f, 0.3f};
  const struct {
    const char* title;
    const std::vector<KeyHelp>* keys;
  } parts[] = {{"quivel", &list.quivel}, {"quivel-studio", &list.studio}};
  float doesWidth = 0.0f;  // the widest entry's, so that none is cut off
  for (const auto& part : parts) {
    for (const KeyHelp& k : *part.keys) {
      doesWidth = std::max(doesWidth, ImGui::CalcTextSize(k.does).x);
    }
  }
  for (const auto& part : parts) {
    ImGui::TextColored(vec4(heading), "%s", part.title);
    if (ImGui::BeginTable(part.title, 2)) {
      ImGui::TableSetupColumn("key", ImGuiTableColumnFlags_WidthFixed, 90.0f);
      ImGui::TableSetupColumn("does", ImGuiTableColumnFlags_WidthFixed, doesWidth);
      for (const KeyHelp& k : *part.keys) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(k.name.c_str());
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(k.does);
      }
      ImGui::EndTable();
    }
  }
  ImGui::TextDisabled("%s hides this list", keyName(kKeyListKey).c_str());
  keyList_ = currentBox();
  ImGui::End();
}
