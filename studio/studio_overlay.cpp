#include "studio/studio_overlay.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>

#include "studio/chart_history.h"
#include "studio/panel_font.h"

namespace {

constexpr int kMargin = 6;        // from the window's corner
constexpr int kPadding = 6;       // inside the panel
constexpr int kPanelWidth = 200;  // the ball at its start fills the middle from x = 215 on
constexpr int kStripHeight = 70;  // each of the chart's two strips
constexpr int kStripGap = 16;     // room for a strip's caption

void outline(float x, float y, float w, float h) {
  glBegin(GL_LINE_LOOP);
  glVertex2f(x + 0.5f, y + 0.5f);
  glVertex2f(x + w - 0.5f, y + 0.5f);
  glVertex2f(x + w - 0.5f, y + h - 0.5f);
  glVertex2f(x + 0.5f, y + h - 0.5f);
  glEnd();
}

// One series as a line strip over the strip [x, x + w] x [y, y + h], its
// values mapped from [low, high], the newest tick at the right edge. The
// ticks that share a pixel column give one vertex, their largest value, so
// a peak is never lost and the renderer sets up half as many segments.
// Values that map to nothing (zero energy, NaN) break the line.
template <typename Value>
void series(const ChartHistory& history, Value value, double low, double high, float x, float y,
            float w, float h) {
  const int n = history.size();
  const float dx = w / float(ChartHistory::kCapacity - 1);
  const float left = x + w - dx * float(n - 1);
  bool open = false;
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
      if (open) {
        glEnd();
        open = false;
      }
      continue;
    }
    double t = (v - low) / (high - low);
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    if (!open) {
      glBegin(GL_LINE_STRIP);
      open = true;
    }
    glVertex2f(float(column) + 0.5f, y + float(t) * h);
  }
  if (open) {
    glEnd();
  }
}

struct CaptionPiece {
  std::string text;
  const float* colour;
};

void caption(PanelFont& font, const std::vector<CaptionPiece>& pieces, float x, float y) {
  for (const CaptionPiece& piece : pieces) {
    glColor3fv(piece.colour);
    font.draw(piece.text, x, y);
    x += font.advance(piece.text.c_str());
  }
}

double logOf(double v) {
  return v > 0.0 ? std::log10(v) : NAN;
}

}  // namespace

std::vector<std::string> wrapLine(const PanelFont& font, const std::string& line, float width) {
  std::vector<std::string> pieces;
  std::string current;
  std::size_t at = 0;
  while (at <= line.size()) {
    std::size_t end = line.find(' ', at);
    if (end == std::string::npos) {
      end = line.size();
    }
    const std::string word = line.substr(at, end - at);
    const std::string joined = current.empty() ? word : current + " " + word;
    if (!current.empty() && font.advance(joined.c_str()) > width) {
      pieces.push_back(current);
      current = word;
    } else {
      current = joined;
    }
    at = end + 1;
  }
  if (!current.empty() || pieces.empty()) {
    pieces.push_back(current);
  }
  return pieces;
}

namespace {

// The overlay's own OpenGL state over the window's pixels, the rest pushed
// aside; gives back the 2D texture binding that leaveOverlayState restores.
GLint enterOverlayState(int windowWidth, int windowHeight) {
  // Mesa's glPopAttrib does not bring back a 2D texture binding changed by
  // a display list's glBindTexture (the glyphs'), so that one is kept by hand.
  GLint boundTexture = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
  // Only the groups the overlay changes: a wider push makes the renderer
  // check every light and texture unit again at the next frame.
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT | GL_TRANSFORM_BIT | GL_VIEWPORT_BIT |
               GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0.0, windowWidth, 0.0, windowHeight, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glViewport(0, 0, windowWidth, windowHeight);

  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_FOG);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glLineWidth(1.0f);
  return boundTexture;
}

void leaveOverlayState(GLint boundTexture) {
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glBindTexture(GL_TEXTURE_2D, GLuint(boundTexture));
  glPopClientAttrib();
  glPopAttrib();  // the matrix mode, the viewport and every enable come back here
}

// The panel's lines, each wrapped to the panel's width.
std::vector<std::string> wrappedLines(const PanelFont& font,
                                      const std::vector<std::string>& lines) {
  const float textWidth = float(kPanelWidth - 2 * kPadding);
  std::vector<std::string> shown;
  for (const std::string& line : lines) {
    for (std::string& piece : wrapLine(font, line, textWidth)) {
      shown.push_back(std::move(piece));
    }
  }
  return shown;
}

void drawText(PanelFont& font, const std::vector<std::string>& shown, const PixelBox& panel,
              float lineHeight) {
  glColor4f(0.92f, 0.92f, 0.92f, 1.0f);
  float baseline = float(panel.y + panel.height - kPadding) - lineHeight + 3.0f;
  for (const std::string& line : shown) {
    font.draw(line, float(kMargin + kPadding), std::floor(baseline));
    baseline -= lineHeight;
  }
}

// The chart's two strips inside its box, and the ranges they span.
struct ChartFrame {
  float x, w, h;                  // both strips
  float energyY;                  // the energies above
  float stretchY;                 // the stretch below
  double low, high;               // log10 energy
  double stretchLow, stretchTop;  // log10 (stretch - 1)
  double limit;                   // MLF - 1
};

ChartFrame chartFrame(const ChartHistory& history, double maxLengthFactor, const PixelBox& chart) {
  ChartFrame f;
  f.x = float(kMargin + kPadding);
  f.w = float(kPanelWidth - 2 * kPadding);
  f.h = float(kStripHeight);
  f.energyY = float(chart.y + kStripHeight + kStripGap);
  f.stretchY = float(chart.y);
  history.energyDecades(f.low, f.high);
  f.limit = maxLengthFactor - 1.0;
  f.stretchLow = -4.0;
  const double stretchHigh =
      std::ceil(std::fmax(logOf(history.largestStretch(1.0) - 1.0), logOf(f.limit)) + 0.01);
  f.stretchTop = std::isfinite(stretchHigh) ? stretchHigh : 1.0;
  return f;
}

// The energies above, the stretch below with the MLF line, the newest tick
// at the right.
void drawChartLines(const ChartHistory& history, const ChartFrame& f) {
  glColor3f(0.45f, 0.45f, 0.45f);
  outline(f.x, f.energyY, f.w, f.h);
  outline(f.x, f.stretchY, f.w, f.h);
  glColor3fv(StudioOverlay::kKineticColour);
  series(
      history, [](const ChartHistory::Sample& s) { return logOf(s.kinetic); }, f.low, f.high, f.x,
      f.energyY, f.w, f.h);
  glColor3fv(StudioOverlay::kElasticColour);
  series(
      history, [](const ChartHistory::Sample& s) { return logOf(s.elastic); }, f.low, f.high, f.x,
      f.energyY, f.w, f.h);
  if (std::isfinite(logOf(f.limit))) {
    const float t = float((logOf(f.limit) - f.stretchLow) / (f.stretchTop - f.stretchLow));
    glColor3fv(StudioOverlay::kLimitColour);
    glBegin(GL_LINES);
    glVertex2f(f.x, f.stretchY + t * f.h);
    glVertex2f(f.x + f.w, f.stretchY + t * f.h);
    glEnd();
  }
  glColor3fv(StudioOverlay::kStretchColour);
  series(
      history, [](const ChartHistory::Sample& s) { return logOf(s.maxStretch - 1.0); },
      f.stretchLow, f.stretchTop, f.x, f.stretchY, f.w, f.h);
}

// Each caption names its lines in their own colours, then the scale.
void drawChartCaptions(PanelFont& font, const ChartFrame& f) {
  const float grey[3] = {0.75f, 0.75f, 0.75f};
  char scale[48];
  std::snprintf(scale, sizeof scale, "1e%.0f..1e%.0f", f.low, f.high);
  caption(font,
          {{"kinetic ", StudioOverlay::kKineticColour},
           {"elastic ", StudioOverlay::kElasticColour},
           {scale, grey}},
          f.x, f.energyY + f.h + 4.0f);
  std::snprintf(scale, sizeof scale, "1e%.0f..1e%.0f", f.stretchLow, f.stretchTop);
  caption(font,
          {{"stretch-1 ", StudioOverlay::kStretchColour},
           {"MLF-1 ", StudioOverlay::kLimitColour},
           {scale, grey}},
          f.x, f.stretchY + f.h + 4.0f);
}

}  // namespace

void StudioOverlay::draw(PanelFont& font, const std::vector<std::string>& lines,
                         const ChartHistory& history, double maxLengthFactor, int windowWidth,
                         int windowHeight) {
  const GLint boundTexture = enterOverlayState(windowWidth, windowHeight);

  // The panel's text at the top left, the chart under it.
  const std::vector<std::string> shown = wrappedLines(font, lines);
  const float lineHeight = font.loaded() ? std::ceil(font.lineHeight()) : 0.0f;
  const int textHeight = int(lineHeight * float(shown.size()));
  const int chartHeight = 2 * (kStripHeight + kStripGap);
  panel_ = PixelBox{kMargin, 0, kPanelWidth, 0};
  panel_.height = textHeight + 2 * kPadding;
  panel_.y = windowHeight - kMargin - panel_.height;
  chart_ =
      PixelBox{kMargin, panel_.y - chartHeight - kPadding, kPanelWidth, chartHeight + kPadding};
  drawText(font, shown, panel_, lineHeight);

  const ChartFrame frame = chartFrame(history, maxLengthFactor, chart_);
  drawChartLines(history, frame);
  if (font.loaded()) {
    drawChartCaptions(font, frame);
  }
  font.forgetUnused();

  leaveOverlayState(boundTexture);
}
