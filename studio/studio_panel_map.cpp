// StudioPanel's map window: the setting's neighbourhood over KS and KD as
// SettingMap computes it in the background.
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "lab/map_shade.h"
#include "studio/setting_map.h"
#include "studio/studio_panel.h"

namespace {

constexpr float kMapWidth = 320.0f;  // fits between the panel's columns
// The plot keeps this size whatever the grid, so cells shrink as their count grows: 12 along an
// axis makes each 19 pixels wide.
constexpr float kPlotSize = 228.0f;  // the cells' square
constexpr ImGuiWindowFlags kFixed = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                    ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                    ImGuiWindowFlags_NoSavedSettings |
                                    ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;

// The window ImGui is drawing now, in OpenGL's pixels.
PixelBox windowBox() {
  // ImGui measures y down from the top of the display and PixelBox up from the bottom, so the box
  // starts at the window's lower edge: on a display 720 high, a window at y 400 and 300 high gives
  // y 20. Valid only between Begin and End, which decide the current window.
  const ImVec2 pos = ImGui::GetWindowPos();
  const ImVec2 size = ImGui::GetWindowSize();
  const float height = ImGui::GetIO().DisplaySize.y;
  return PixelBox{int(pos.x), int(height - pos.y - size.y), int(size.x), int(size.y)};
}

ImU32 colourOf(const Rgb& c) {
  return IM_COL32(c.r, c.g, c.b, 255);
}

// The plot's frame: KS along x, KD up, each cell one step wide.
struct MapFrame {
  ImVec2 corner;  // top left, in ImGui's screen pixels
  float ksLow, ksHigh, kdLow, kdHigh;

  // KD is flipped because ImGui's y grows downwards: kdHigh lands on corner.y, kdLow on the bottom
  // edge. Nothing is clamped, so values outside the frame fall outside the plot.
  ImVec2 at(double ks, double kd) const {
    return ImVec2(corner.x + float((ks - ksLow) / (ksHigh - ksLow)) * kPlotSize,
                  corner.y + float((kdHigh - kd) / (kdHigh - kdLow)) * kPlotSize);
  }
};

// An axis's from and to are the centres of its outer cells, so the frame reaches half a step
// further on each side. With KS from 100 to 500 in 5 cells the step is 100 and the frame runs from
// 50 to 550; KS 100 then lies a tenth of the way across, in the middle of the first cell.
MapFrame frameOf(const MapGrid& grid, ImVec2 corner) {
  const MapAxis& ks = grid.axes[0];
  const MapAxis& kd = grid.axes[1];
  const float halfKs = 0.5f * (ks.to - ks.from) / float(ks.count - 1);
  const float halfKd = 0.5f * (kd.to - kd.from) / float(kd.count - 1);
  return MapFrame{corner, ks.from - halfKs, ks.to + halfKs, kd.from - halfKd, kd.to + halfKd};
}

void drawCells(ImDrawList* draw, const MapTable& table, const MapFrame& f) {
  const MapShades shades = mapShades(table);
  const MapGrid& g = table.grid;
  const float w = kPlotSize / float(g.along(0)), h = kPlotSize / float(g.along(1));
  for (int i = 0; i < g.cellCount(); ++i) {
    const MapCell& c = table.cells[std::size_t(i)];
    // Position 0 on the KD axis is the bottom row, hence the measure up from the plot's lower
    // edge; the + 1 gives the cell's top, which ImGui wants as the first corner.
    const ImVec2 low(f.corner.x + w * float(g.position(i, 0)),
                     f.corner.y + kPlotSize - h * float(g.position(i, 1) + 1));
    const ImVec2 high(low.x + w, low.y + h);
    draw->AddRectFilled(low, high,
                        c.done() ? colourOf(cellColour(c, shades)) : IM_COL32(45, 45, 45, 255));
    if (c.done() && c.disagrees()) {
      // Arms of a quarter cell each way make the cross span half the cell, leaving its colour
      // visible around it.
      const float dx = 0.25f * w, dy = 0.25f * h;
      const ImVec2 m(0.5f * (low.x + high.x), 0.5f * (low.y + high.y));
      draw->AddLine(ImVec2(m.x - dx, m.y - dy), ImVec2(m.x + dx, m.y + dy), IM_COL32_BLACK);
      draw->AddLine(ImVec2(m.x - dx, m.y + dy), ImVec2(m.x + dx, m.y - dy), IM_COL32_BLACK);
    }
  }
}

// The two bounds: straight lines over KS, from the lattice's c_max.
void drawBounds(ImDrawList* draw, const MapJob& job, const MapFrame& f, float drag) {
  const LatticeBounds b = job.bounds();
  // Written as a negation so that a NaN is turned away along with zero and negative values.
  if (!(b.cMax > 0.0)) {
    return;
  }
  const ValueRange left = b.stableKd(f.ksLow, drag), right = b.stableKd(f.ksHigh, drag);
  // A bound can leave the KD range within the plot, and at() does not clamp, so the lines are cut
  // at the plot's edges. The push must be matched by the pop below.
  draw->PushClipRect(f.corner, ImVec2(f.corner.x + kPlotSize, f.corner.y + kPlotSize), true);
  draw->AddLine(f.at(f.ksLow, left.low), f.at(f.ksHigh, right.low), IM_COL32(20, 60, 200, 255),
                2.0f);
  draw->AddLine(f.at(f.ksLow, left.high), f.at(f.ksHigh, right.high), IM_COL32(0, 150, 170, 255),
                2.0f);
  draw->PopClipRect();
}

// Each axis's two ends and its name, beside and under the plot.
void drawAxisLabels(ImDrawList* draw, const MapGrid& grid, ImVec2 corner, float line) {
  const ImU32 ink = IM_COL32(220, 220, 220, 255);
  // One buffer serves every label, because AddText turns the characters into vertices before it
  // returns.
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", double(grid.axes[1].to));
  draw->AddText(ImVec2(corner.x - 32.0f, corner.y), ink, text);
  std::snprintf(text, sizeof text, "%.3g", double(grid.axes[1].from));
  draw->AddText(ImVec2(corner.x - 32.0f, corner.y + kPlotSize - line), ink, text);
  draw->AddText(ImVec2(corner.x - 32.0f, corner.y + 0.5f * (kPlotSize - line)), ink, "KD");
  const float below = corner.y + kPlotSize + 2.0f;
  std::snprintf(text, sizeof text, "%.3g", double(grid.axes[0].from));
  draw->AddText(ImVec2(corner.x, below), ink, text);
  std::snprintf(text, sizeof text, "%.3g", double(grid.axes[0].to));
  draw->AddText(ImVec2(corner.x + kPlotSize - ImGui::CalcTextSize(text).x, below), ink, text);
  draw->AddText(ImVec2(corner.x + 0.5f * kPlotSize - 8.0f, below), ink, "KS");
}

}  // namespace

void StudioPanel::drawMap(const SettingMap& map) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const float line = ImGui::GetTextLineHeightWithSpacing();
  // The four lines are the cell count, the KS labels, the ring's values and the colour key; a line
  // added below needs this raised, as the window neither resizes nor shows a scrollbar.
  const float height = kPlotSize + 4.0f * line + 2.0f * style.WindowPadding.y + style.ItemSpacing.y;
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  ImGui::SetNextWindowPos(ImVec2(0.5f * (display.x - kMapWidth), display.y - 6.0f - height));
  ImGui::SetNextWindowSize(ImVec2(kMapWidth, height));
  ImGui::Begin("map", nullptr, kFixed | ImGuiWindowFlags_NoScrollbar);
  const MapJob* job = map.job();
  if (job == nullptr) {
    ImGui::TextWrapped("%s", map.mapped() ? "no map" : map.mapped().reason().c_str());
    map_ = windowBox();
    ImGui::End();
    return;
  }
  // Count, colours and crosses all come from this one table, so they agree within the frame while
  // the background work goes on.
  const MapTable table = job->cells();
  ImGui::Text("KS x KD: %d of %d cells, %d disagree", table.cellsDone(), table.grid.cellCount(),
              table.disagreements());
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // The 34 pixels on the left hold the KD labels, which start 32 left of the corner. Read before
  // the Dummy, which moves the cursor on; drawing through the draw list reserves no room by
  // itself.
  const ImVec2 corner(ImGui::GetCursorScreenPos().x + 34.0f, ImGui::GetCursorScreenPos().y);
  ImGui::Dummy(ImVec2(kPlotSize + 34.0f, kPlotSize));
  const MapFrame f = frameOf(table.grid, corner);
  // Later shapes cover earlier ones: cells first, then the bounds, then the setting's ring.
  drawCells(draw, table, f);
  drawBounds(draw, *job, f, table.grid.base.drag);
  const SphereConfig& s = map.setting();
  const ImVec2 mark = f.at(s.ks, s.kd);
  draw->AddCircleFilled(mark, 5.0f, IM_COL32_WHITE);
  draw->AddCircle(mark, 5.0f, IM_COL32_BLACK, 0, 2.0f);
  drawAxisLabels(draw, table.grid, corner, line);
  ImGui::Dummy(ImVec2(kPlotSize, line));  // the KS labels
  ImGui::Text("ring: the setting, KS %.4g KD %.4g", double(s.ks), double(s.kd));
  ImGui::TextDisabled("green holds, yellow to red grows; x: differ");
  mapPlot_ = PixelBox{int(corner.x), int(display.y - corner.y - kPlotSize), int(kPlotSize),
                      int(kPlotSize)};
  map_ = windowBox();
  ImGui::End();
}
