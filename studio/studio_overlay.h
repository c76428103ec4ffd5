// StudioOverlay: the corner panel and the chart under it, drawn over the
// finished frame in an orthographic projection of the window's pixels.
// Fixed-function lines and FTGL's textured glyphs; every piece of OpenGL
// state it touches (matrices, matrix mode, enables, colour, blending,
// textures, pixel store) is as it found it when it returns.
#pragma once

#include <string>
#include <vector>

class ChartHistory;
class PanelFont;

// A rectangle in window pixels, y from the bottom as OpenGL counts it.
struct PixelBox {
  int x = 0, y = 0, width = 0, height = 0;
};

class StudioOverlay {
 public:
  // The panel's lines (wrapped to the panel's width), then the chart: the
  // energies on a log scale over one strip, the largest stretch minus one
  // against MLF minus one, also on a log scale, over a second.
  void draw(PanelFont& font, const std::vector<std::string>& lines, const ChartHistory& history,
            double maxLengthFactor, int windowWidth, int windowHeight);

  // Where the last draw put them.
  const PixelBox& panelBox() const { return panel_; }
  const PixelBox& chartBox() const { return chart_; }

  // The colours of the chart's lines, for whoever checks the pixels.
  static constexpr float kKineticColour[3] = {1.0f, 0.85f, 0.2f};
  static constexpr float kElasticColour[3] = {0.3f, 0.8f, 1.0f};
  static constexpr float kStretchColour[3] = {0.4f, 1.0f, 0.4f};
  static constexpr float kLimitColour[3] = {1.0f, 0.25f, 0.25f};

 private:
  PixelBox panel_;
  PixelBox chart_;
};

// Splits a line at spaces so that no piece is wider than `width` pixels
// (a single word wider than that stays whole).
std::vector<std::string> wrapLine(const PanelFont& font, const std::string& line, float width);
