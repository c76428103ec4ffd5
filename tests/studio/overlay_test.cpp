// The panel and chart in a real OpenGL context (Mesa under Xvfb): they
// leave the scene's state as they found it, draw only in their corner, and
// show text and chart lines there. The PNG writer against glReadPixels.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "studio/chart_history.h"
#include "studio/panel_font.h"
#include "studio/png_picture.h"
#include "studio/studio_overlay.h"
#include "tests/support/gl_context.h"

namespace {

using quivel_test::kWindowHeight;
using quivel_test::kWindowWidth;

// Every piece of state a scene frame relies on, read back from OpenGL.
struct GlSnapshot {
  // The array lengths are those glGet writes: sixteen floats for a matrix, four for a colour or a
  // viewport. A shorter array would be overrun, since OpenGL is told no length.
  GLfloat projection[16], modelview[16], texture[16], colour[4], clear[4], lineWidth;
  GLint matrixMode, projectionDepth, modelviewDepth, viewport[4], boundTexture, shadeModel,
      blendSrc, blendDst, unpackAlignment, packAlignment, depthFunc, attribDepth;
  // In the order of caps in take(), so a failure reported as "capability 3" is GL_TEXTURE_2D.
  GLboolean enabled[8];

  // Only queries, so taking a snapshot changes nothing it measures. The struct starts
  // uninitialised: a new field needs its query here and its comparison in expectSame.
  static GlSnapshot take() {
    GlSnapshot s;
    glGetFloatv(GL_PROJECTION_MATRIX, s.projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview);
    glGetFloatv(GL_TEXTURE_MATRIX, s.texture);
    glGetFloatv(GL_CURRENT_COLOR, s.colour);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, s.clear);
    glGetFloatv(GL_LINE_WIDTH, &s.lineWidth);
    glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
    // A push without its pop can leave the top matrix equal to the old one; only the stack's depth
    // gives it away. The attribute stack's depth below serves the same end.
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &s.projectionDepth);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &s.modelviewDepth);
    glGetIntegerv(GL_VIEWPORT, s.viewport);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.boundTexture);
    glGetIntegerv(GL_SHADE_MODEL, &s.shadeModel);
    glGetIntegerv(GL_BLEND_SRC, &s.blendSrc);
    glGetIntegerv(GL_BLEND_DST, &s.blendDst);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &s.unpackAlignment);
    glGetIntegerv(GL_PACK_ALIGNMENT, &s.packAlignment);
    glGetIntegerv(GL_DEPTH_FUNC, &s.depthFunc);
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &s.attribDepth);
    const GLenum caps[8] = {GL_LIGHTING, GL_DEPTH_TEST, GL_CULL_FACE, GL_TEXTURE_2D,
                            GL_BLEND,    GL_FOG,        GL_LIGHT0,    GL_COLOR_MATERIAL};
    for (int i = 0; i < 8; ++i) {
      s.enabled[i] = glIsEnabled(caps[i]);
    }
    return s;
  }
};

// Floats are compared exactly, because state that was left alone or saved and restored comes back
// bit for bit. The checks are EXPECTs, so one run names each difference instead of stopping at the
// first.
void expectSame(const GlSnapshot& a, const GlSnapshot& b) {
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(a.projection[i], b.projection[i]) << "projection " << i;
    EXPECT_EQ(a.modelview[i], b.modelview[i]) << "modelview " << i;
    EXPECT_EQ(a.texture[i], b.texture[i]) << "texture matrix " << i;
  }
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(a.colour[i], b.colour[i]) << "colour " << i;
    EXPECT_EQ(a.viewport[i], b.viewport[i]) << "viewport " << i;
  }
  EXPECT_EQ(a.lineWidth, b.lineWidth);
  EXPECT_EQ(a.matrixMode, b.matrixMode);
  EXPECT_EQ(a.projectionDepth, b.projectionDepth);
  EXPECT_EQ(a.modelviewDepth, b.modelviewDepth);
  EXPECT_EQ(a.boundTexture, b.boundTexture);
  EXPECT_EQ(a.shadeModel, b.shadeModel);
  EXPECT_EQ(a.blendSrc, b.blendSrc);
  EXPECT_EQ(a.blendDst, b.blendDst);
  EXPECT_EQ(a.unpackAlignment, b.unpackAlignment);
  EXPECT_EQ(a.packAlignment, b.packAlignment);
  EXPECT_EQ(a.depthFunc, b.depthFunc);
  EXPECT_EQ(a.attribDepth, b.attribDepth);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(a.enabled[i], b.enabled[i]) << "capability " << i;
  }
}

// A history that swings over several decades, with the stretch crossing
// the MLF line.
ChartHistory swingingHistory() {
  // The kinetic energy runs between about 1e-6 and 2e-3, the last term keeping it above zero where
  // the sine nears -1. The elastic energy decays from 1e-2 to about 7e-5. The stretch swings
  // between 1 and 9, so it passes the 4.0 the tests hand to draw whenever its sine passes -0.25,
  // over some four periods in 500 ticks.
  ChartHistory h;
  for (int t = 0; t < 500; ++t) {
    SphereFigures f;
    f.kinetic = 1e-3 * (1.0 + std::sin(t * 0.1)) + 1e-6;
    f.elastic = 1e-2 * std::exp(-t / 100.0);
    f.maxStretch = 1.0 + 4.0 * (1.0 + std::sin(t * 0.05));
    h.add(f);
  }
  return h;
}

const std::vector<std::string> kLines = {"running at tick 1234",
                                         "19.6 ticks/s  step 0.12 ms  frame 3.40 ms",
                                         "NZ 10 x NXY 10: 200 masses, 760 springs"};

// Compares a pixel's bytes with a colour given in 0 to 1, channel by channel, the tolerance
// included. For 0.92 the byte is 235, so a tolerance of 30 takes 205 and above.
bool near(const unsigned char* p, const float rgb[3], int tolerance = 40) {
  for (int k = 0; k < 3; ++k) {
    if (std::abs(int(p[k]) - int(std::lround(rgb[k] * 255.0f))) > tolerance) {
      return false;
    }
  }
  return true;
}

// The font and overlay are members, so each test has fresh ones, built before SetUp runs and
// destroyed after TearDown. A font that fails to load is a fatal failure in SetUp, and GoogleTest
// then skips the test's body.
class OverlayTest : public quivel_test::GlContextTest {
 protected:
  void SetUp() override {
    GlContextTest::SetUp();
    std::string error;
    ASSERT_TRUE(font.load(12, error)) << error;
  }
  PanelFont font;
  StudioOverlay overlay;
};

TEST_F(OverlayTest, FindsDejaVuSansMonoThroughFontconfig) {
  EXPECT_NE(font.file().find("DejaVuSansMono"), std::string::npos) << font.file();
  EXPECT_GT(font.lineHeight(), 10.0f);
  // Monospaced: every glyph advances alike.
  EXPECT_FLOAT_EQ(font.advance("iiii"), font.advance("WWWW"));
}

// The scene's state as its frame leaves it, with some of it changed from
// the defaults so that a restore to defaults would not pass.
TEST_F(OverlayTest, LeavesTheScenesStateAsItWas) {
  // The texture needs no image: only its name is compared, as the binding to be found again.
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glEnable(GL_LIGHT0);
  glColor4f(0.3f, 0.2f, 0.1f, 0.9f);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
  glLineWidth(2.0f);
  glMatrixMode(GL_MODELVIEW);
  // The push takes the modelview stack off its resting depth, and the camera makes its top differ
  // from the identity. The matching pop waits until both snapshots are compared.
  glPushMatrix();
  gluLookAt(20, 35, 75, 20, 15, 40, 0, 1, 0);
  const GlSnapshot before = GlSnapshot::take();
  overlay.draw(font, kLines, swingingHistory(), 4.0, kWindowWidth, kWindowHeight);
  const GlSnapshot after = GlSnapshot::take();
  expectSame(before, after);
  // OpenGL keeps an error until it is asked for, so this also covers the setup and the snapshots'
  // own queries.
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  glPopMatrix();
  // Deleting a bound texture sets the binding back to 0, so this must come after the second
  // snapshot.
  glDeleteTextures(1, &texture);
}

TEST_F(OverlayTest, DrawsTextAndChartInItsCornerOnly) {
  glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const std::vector<unsigned char> scene =
      quivel_test::readPixelsRgb(0, 0, kWindowWidth, kWindowHeight);
  overlay.draw(font, kLines, swingingHistory(), 4.0, kWindowWidth, kWindowHeight);
  const std::vector<unsigned char> shown =
      quivel_test::readPixelsRgb(0, 0, kWindowWidth, kWindowHeight);

  const PixelBox panel = overlay.panelBox();
  const PixelBox chart = overlay.chartBox();
  // The ball stands in the middle of the window: the overlay keeps clear of it.
  EXPECT_LT(panel.x + panel.width, kWindowWidth / 2 - 60);
  // Boxes count y from the bottom, as glReadPixels does: the chart's top edge is the panel's
  // bottom edge, with no gap or overlap.
  EXPECT_EQ(chart.y + chart.height, panel.y);

  const float white[3] = {0.92f, 0.92f, 0.92f};
  int outsideChanged = 0, text = 0, kinetic = 0, elastic = 0, stretch = 0, limit = 0;
  for (int y = 0; y < kWindowHeight; ++y) {
    for (int x = 0; x < kWindowWidth; ++x) {
      // Three bytes a pixel, rows packed from the bottom up: pixel x = 2, y = 1 starts at 3 *
      // (kWindowWidth + 2).
      const std::size_t i = 3 * (std::size_t(y) * kWindowWidth + x);
      const unsigned char* p = &shown[i];
      const bool inPanel =
          x >= panel.x && x < panel.x + panel.width && y >= panel.y && y < panel.y + panel.height;
      const bool inChart =
          x >= chart.x && x < chart.x + chart.width && y >= chart.y && y < chart.y + chart.height;
      if (!inPanel && !inChart) {
        // A changed pixel counts once, however many of its channels differ.
        outsideChanged += (p[0] != scene[i] || p[1] != scene[i + 1] || p[2] != scene[i + 2]);
        continue;
      }
      text += inPanel && near(p, white, 30);
      kinetic += inChart && near(p, StudioOverlay::kKineticColour);
      elastic += inChart && near(p, StudioOverlay::kElasticColour);
      stretch += inChart && near(p, StudioOverlay::kStretchColour);
      limit += inChart && near(p, StudioOverlay::kLimitColour);
    }
  }
  EXPECT_EQ(outsideChanged, 0);
  EXPECT_GT(text, 200);     // three lines of glyphs
  EXPECT_GT(kinetic, 150);  // each series spans the chart's width
  EXPECT_GT(elastic, 150);
  EXPECT_GT(stretch, 150);
  EXPECT_GT(limit, 150);
}

TEST_F(OverlayTest, LongLinesWrapToThePanel) {
  const std::string line =
      "reload refused: cannot open /a/rather/long/folder/name/quivel.cfg: No such file or "
      "directory";
  // Rejoining the pieces with single spaces must give the line back, so nothing is lost and no
  // word is split. The longest word, the path with its colon, has 38 characters and fits only
  // while a glyph advances at most 300 / 38, about 7.9.
  const std::vector<std::string> pieces = wrapLine(font, line, 300.0f);
  EXPECT_GT(pieces.size(), 1u);
  std::string joined;
  for (const std::string& p : pieces) {
    EXPECT_LE(font.advance(p.c_str()), 300.0f) << p;
    joined += joined.empty() ? p : " " + p;
  }
  EXPECT_EQ(joined, line);
}

// Returns an empty vector, with width and height untouched, when the file cannot be opened as a
// PNG; the caller's zeros then fail its size checks.
std::vector<unsigned char> readPngRgb(const std::string& path, int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    return {};
  }
  // Must be set before PNG_IMAGE_SIZE, which works out the buffer from the format: three bytes a
  // pixel here.
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows packed without padding, top row first.
  png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
  width = int(image.width);
  height = int(image.height);
  return pixels;
}

TEST_F(OverlayTest, PngHoldsWhatGlReadPixelsReads) {
  glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Text and chart make the picture uneven; a plain clear colour would compare equal even upside
  // down.
  overlay.draw(font, kLines, swingingHistory(), 4.0, kWindowWidth, kWindowHeight);
  const PngPicture picture = readWindowPicture(kWindowWidth, kWindowHeight);
  const std::vector<unsigned char> bottomUp =
      quivel_test::readPixelsRgb(0, 0, kWindowWidth, kWindowHeight);

  // mkstemp writes the real name over the X's, so this has to be a writable array.
  char name[] = "/tmp/quivel-studio-png-XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  std::FILE* out = fdopen(fd, "wb");
  std::string error;
  ASSERT_TRUE(writePng(out, picture, error)) << error;
  // Flushes the stream, so that the reader below finds the whole file, and closes fd with it.
  std::fclose(out);
  int width = 0, height = 0;
  const std::vector<unsigned char> read = readPngRgb(name, width, height);
  std::remove(name);
  // These sizes are asserted before the loop, because std::equal checks no bounds on the rows it
  // is given.
  ASSERT_EQ(width, kWindowWidth);
  ASSERT_EQ(height, kWindowHeight);
  ASSERT_EQ(read.size(), bottomUp.size());
  const std::size_t row = std::size_t(kWindowWidth) * 3;
  int rowsDiffering = 0;
  for (int y = 0; y < kWindowHeight; ++y) {
    // The file's first row is the window's top one.
    rowsDiffering += std::equal(read.begin() + y * row, read.begin() + (y + 1) * row,
                                bottomUp.begin() + (kWindowHeight - 1 - y) * row)
                         ? 0
                         : 1;
  }
  EXPECT_EQ(rowsDiffering, 0);
}

}  // namespace
