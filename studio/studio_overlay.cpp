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

void StudioOverlay::draw(PanelFont& font, const std::vector<std::string>& lines,
                         const ChartHistory& history, double maxLengthFactor, int windowWidth,
                         int windowHeight) {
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

  // The text, wrapped to the panel's width.
  const float textWidth = float(kPanelWidth - 2 * kPadding);
  std::vector<std::string> shown;
  for (const std::string& line : lines) {
    for (std::string& piece : wrapLine(font, line, textWidth)) {
      shown.push_back(std::move(piece));
    }
  }
  const float lineHeight = font.loaded() ? std::ceil(font.lineHeight()) : 0.0f;
  const int textHeight = int(lineHeight * float(shown.size()));
  const int chartHeight = 2 * (kStripHeight + kStripGap);
  panel_ = PixelBox{kMargin, 0, kPanelWidth, 0};
  panel_.height = textHeight + 2 * kPadding;
  panel_.y = windowHeight - kMargin - panel_.height;
  chart_ =
      PixelBox{kMargin, panel_.y - chartHeight - kPadding, kPanelWidth, chartHeight + kPadding};

  glColor4f(0.92f, 0.92f, 0.92f, 1.0f);
  float baseline = float(panel_.y + panel_.height - kPadding) - lineHeight + 3.0f;
  for (const std::string& line : shown) {
    font.draw(line, float(kMargin + kPadding), std::floor(baseline));
    baseline -= lineHeight;
  }

  // The chart: energies above, stretch below, the newest tick at the right.
  const float x = float(kMargin + kPadding);
  const float w = float(kPanelWidth - 2 * kPadding);
  const float h = float(kStripHeight);
  const float energyY = float(chart_.y + kStripHeight + kStripGap);
  const float stretchY = float(chart_.y);
  double low = 0.0, high = 0.0;
  history.energyDecades(low, high);
  const double limit = maxLengthFactor - 1.0;
  const double stretchLow = -4.0;
  const double stretchHigh =
      std::ceil(std::fmax(logOf(history.largestStretch(1.0) - 1.0), logOf(limit)) + 0.01);
  const double stretchTop = std::isfinite(stretchHigh) ? stretchHigh : 1.0;

  glColor3f(0.45f, 0.45f, 0.45f);
  outline(x, energyY, w, h);
  outline(x, stretchY, w, h);
  glColor3fv(kKineticColour);
  series(
      history, [](const ChartHistory::Sample& s) { return logOf(s.kinetic); }, low, high, x,
      energyY, w, h);
  glColor3fv(kElasticColour);
  series(
      history, [](const ChartHistory::Sample& s) { return logOf(s.elastic); }, low, high, x,
      energyY, w, h);
  if (std::isfinite(logOf(limit))) {
    const float t = float((logOf(limit) - stretchLow) / (stretchTop - stretchLow));
    glColor3fv(kLimitColour);
    glBegin(GL_LINES);
    glVertex2f(x, stretchY + t * h);
    glVertex2f(x + w, stretchY + t * h);
    glEnd();
  }
  glColor3fv(kStretchColour);
  series(
      history, [](const ChartHistory::Sample& s) { return logOf(s.maxStretch - 1.0); }, stretchLow,
      stretchTop, x, stretchY, w, h);

  if (font.loaded()) {
    // Each caption names its lines in their own colours, then the scale.
    const float grey[3] = {0.75f, 0.75f, 0.75f};
    char scale[48];
    std::snprintf(scale, sizeof scale, "1e%.0f..1e%.0f", low, high);
    caption(font, {{"kinetic ", kKineticColour}, {"elastic ", kElasticColour}, {scale, grey}}, x,
            energyY + h + 4.0f);
    std::snprintf(scale, sizeof scale, "1e%.0f..1e%.0f", stretchLow, stretchTop);
    caption(font, {{"stretch-1 ", kStretchColour}, {"MLF-1 ", kLimitColour}, {scale, grey}}, x,
            stretchY + h + 4.0f);
  }
  font.forgetUnused();

  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glBindTexture(GL_TEXTURE_2D, GLuint(boundTexture));
  glPopClientAttrib();
  glPopAttrib();  // the matrix mode, the viewport and every enable come back here
}
