// The panel in a real OpenGL context (Mesa under Xvfb), drawn by Dear ImGui
// through Debian's OpenGL 2 renderer and driven through the SDL 1.2 glue
// with SDL's own event structures: it leaves the scene's state as it found
// it, draws only in its windows, colours its lines by state, and a click,
// a drag or typed digits on its controls come out as one change. The PNG
// writer against glReadPixels.
#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "lab/map_shade.h"
#include "studio/chart_history.h"
#include "studio/imgui_sdl12.h"
#include "studio/key_list.h"
#include "studio/panel_gui.h"
#include "studio/png_picture.h"
#include "studio/setting_map.h"
#include "studio/studio_panel.h"
#include "tests/support/gl_context.h"

namespace {

using quivel_test::kWindowHeight;
using quivel_test::kWindowWidth;

// Every piece of state a scene frame relies on, read back from OpenGL.
struct GlSnapshot {
  GLfloat projection[16], modelview[16], texture[16], colour[4], clear[4], lineWidth;
  GLint matrixMode, projectionDepth, modelviewDepth, viewport[4], boundTexture, shadeModel,
      blendSrc, blendDst, unpackAlignment, packAlignment, depthFunc, attribDepth;
  GLboolean enabled[12];
  GLint polygonMode[2], scissorBox[4], texEnvMode;

  static GlSnapshot take() {
    GlSnapshot s;
    glGetFloatv(GL_PROJECTION_MATRIX, s.projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview);
    glGetFloatv(GL_TEXTURE_MATRIX, s.texture);
    glGetFloatv(GL_CURRENT_COLOR, s.colour);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, s.clear);
    glGetFloatv(GL_LINE_WIDTH, &s.lineWidth);
    glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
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
    glGetIntegerv(GL_POLYGON_MODE, s.polygonMode);
    glGetIntegerv(GL_SCISSOR_BOX, s.scissorBox);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &s.texEnvMode);
    const GLenum caps[12] = {GL_LIGHTING,     GL_DEPTH_TEST,     GL_CULL_FACE,
                             GL_TEXTURE_2D,   GL_BLEND,          GL_FOG,
                             GL_LIGHT0,       GL_COLOR_MATERIAL, GL_SCISSOR_TEST,
                             GL_VERTEX_ARRAY, GL_COLOR_ARRAY,    GL_TEXTURE_COORD_ARRAY};
    for (int i = 0; i < 12; ++i) {
      s.enabled[i] = glIsEnabled(caps[i]);
    }
    return s;
  }
};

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
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(a.enabled[i], b.enabled[i]) << "capability " << i;
  }
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(a.scissorBox[i], b.scissorBox[i]) << "scissor box " << i;
  }
  EXPECT_EQ(a.polygonMode[0], b.polygonMode[0]);
  EXPECT_EQ(a.polygonMode[1], b.polygonMode[1]);
  EXPECT_EQ(a.texEnvMode, b.texEnvMode);
}

// A history that swings over several decades, with the stretch crossing
// the MLF line.
ChartHistory swingingHistory() {
  ChartHistory h;
  for (int t = 0; t < 500; ++t) {
    SphereFigures f;
    f.kinetic = 1e-3 * (1.0 + std::sin(t * 0.1)) + 1e-6;
    f.elastic = 1e-2 * std::exp(-t / 100.0);
    f.maxStretch = 1.0 + 4.0 * (1.0 + std::sin(t * 0.05));
    f.minStretch = 1.0 - 0.3 * (1.0 + std::cos(t * 0.05));
    h.add(f, t);
  }
  return h;
}

bool near(const unsigned char* p, const float rgb[3], int tolerance = 40) {
  for (int k = 0; k < 3; ++k) {
    if (std::abs(int(p[k]) - int(std::lround(rgb[k] * 255.0f))) > tolerance) {
      return false;
    }
  }
  return true;
}

PanelState someState() {
  PanelState s;
  s.ticksPerSecond = 19.6;
  s.figures.nz = s.figures.nxy = 10;
  s.figures.massCount = 200;
  s.figures.springCount = 760;
  s.tick = 1234;
  s.verdict = "stable (stiffness ratio 0.846, damping ratio 0.538)";
  s.configName = "quivel.cfg";
  s.config.maxLengthFactor = 4.0f;
  return s;
}

SDL_Event motion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = Uint16(x);
  e.motion.y = Uint16(y);
  return e;
}

SDL_Event button(bool down, int x, int y) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = Uint16(x);
  e.button.y = Uint16(y);
  return e;
}

SDL_Event key(bool down, SDLKey sym, Uint16 unicode = 0) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.sym = sym;
  e.key.keysym.unicode = down ? unicode : 0;
  return e;
}

class PanelTest : public quivel_test::GlContextTest {
 protected:
  void SetUp() override {
    GlContextTest::SetUp();
    gui = std::make_unique<PanelGui>();
    state = someState();
    history = swingingHistory();
  }
  void TearDown() override {
    gui.reset();  // its font texture goes while the context stands
    GlContextTest::TearDown();
  }
  PanelActions frame(bool keyList = false) {
    gui->beginFrame();
    const PanelActions actions = panel.draw(state, history, true, keyList);
    gui->endFrame();
    return actions;
  }
  // Two frames: a window that fits itself to its content shows from the
  // second on.
  void settle(bool keyList = false) {
    frame(keyList);
    frame(keyList);
  }
  // Feeds the event as SDL's filter would; true when ImGui took it.
  bool feed(const SDL_Event& e) { return gui->input().processEvent(e); }
  // The centre of the n-th row of the tuning window (0: KS), in SDL's
  // window coordinates, y from the top.
  void rowCentre(int row, int& x, int& y) {
    const PixelBox box = panel.tuningBox();
    const float rowHeight = ImGui::GetFrameHeightWithSpacing();
    x = box.x + 6 + 70;  // inside the slider, short of its middle
    y = kWindowHeight - (box.y + box.height) + 6 + int(rowHeight * (float(row) + 0.5f));
  }

  std::unique_ptr<PanelGui> gui;
  StudioPanel panel;
  PanelState state;
  ChartHistory history;
};

// The scene's state as its frame leaves it, with some of it changed from
// the defaults so that a restore to defaults would not pass.
TEST_F(PanelTest, LeavesTheScenesStateAsItWas) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glEnable(GL_LIGHT0);
  glColor4f(0.3f, 0.2f, 0.1f, 0.9f);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
  glLineWidth(2.0f);
  glPolygonMode(GL_BACK, GL_LINE);
  glScissor(10, 20, 30, 40);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  gluLookAt(20, 35, 75, 20, 15, 40, 0, 1, 0);
  const GlSnapshot before = GlSnapshot::take();
  frame(true);  // the first frame makes the font texture
  frame(true);
  const GlSnapshot after = GlSnapshot::take();
  expectSame(before, after);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  glPopMatrix();
  glDeleteTextures(1, &texture);
}

bool inside(const PixelBox& b, int x, int y) {
  return x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height;
}

// Counts, over the window, the pixels of each colour of interest, and the
// pixels changed outside every box.
struct Census {
  int outsideChanged = 0, good = 0, bad = 0, recording = 0, kinetic = 0, elastic = 0, stretch = 0,
      compression = 0, limit = 0;
};

Census census(const std::vector<unsigned char>& scene, const std::vector<PixelBox>& boxes) {
  const std::vector<unsigned char> shown =
      quivel_test::readPixelsRgb(0, 0, kWindowWidth, kWindowHeight);
  Census c;
  for (int y = 0; y < kWindowHeight; ++y) {
    for (int x = 0; x < kWindowWidth; ++x) {
      const std::size_t i = 3 * (std::size_t(y) * kWindowWidth + x);
      const unsigned char* p = &shown[i];
      bool in = false;
      for (const PixelBox& b : boxes) {
        in = in || inside(b, x, y);
      }
      if (!in) {
        c.outsideChanged += (p[0] != scene[i] || p[1] != scene[i + 1] || p[2] != scene[i + 2]);
        continue;
      }
      if (inside(boxes[0], x, y)) {  // the lines' tones, apart from the chart's colours
        c.good += near(p, StudioPanel::toneColour(PanelTone::Good), 30);
        c.bad += near(p, StudioPanel::toneColour(PanelTone::Bad), 30);
        c.recording += near(p, StudioPanel::toneColour(PanelTone::Recording), 30);
      }
      c.kinetic += near(p, StudioPanel::kKineticColour);
      c.elastic += near(p, StudioPanel::kElasticColour);
      c.stretch += near(p, StudioPanel::kStretchColour);
      c.compression += near(p, StudioPanel::kCompressionColour);
      c.limit += near(p, StudioPanel::kLimitColour);
    }
  }
  return c;
}

TEST_F(PanelTest, DrawsInItsWindowsOnlyWithColoursByState) {
  glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const std::vector<unsigned char> scene =
      quivel_test::readPixelsRgb(0, 0, kWindowWidth, kWindowHeight);
  settle();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  frame();
  std::vector<PixelBox> boxes = {panel.figuresBox(), panel.chartBox(), panel.tuningBox()};
  // The ball stands in the middle of the window: the panel keeps to its sides.
  EXPECT_LE(panel.figuresBox().x + panel.figuresBox().width, 210);
  EXPECT_LE(panel.chartBox().x + panel.chartBox().width, 210);
  EXPECT_GE(panel.tuningBox().x, kWindowWidth - 210);
  EXPECT_GE(panel.chartBox().y + panel.chartBox().height, 0);
  EXPECT_LE(panel.chartBox().y + panel.chartBox().height, panel.figuresBox().y);
  const Census stable = census(scene, boxes);
  EXPECT_EQ(stable.outsideChanged, 0);
  EXPECT_GT(stable.good, 100);  // the verdict's green text
  EXPECT_EQ(stable.bad, 0);
  EXPECT_EQ(stable.recording, 0);
  EXPECT_GT(stable.kinetic, 150);  // each series spans the chart's width
  EXPECT_GT(stable.elastic, 150);
  EXPECT_GT(stable.stretch, 150);
  EXPECT_GT(stable.compression, 150);
  EXPECT_GT(stable.limit, 150);

  state.verdict = "unstable: the stiffness bound breaks (stiffness ratio 5.057)";
  state.recording = "quivel-studio-0000.rec";
  settle();  // the window grows to its new line
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  frame();
  const Census unstable = census(scene, {panel.figuresBox(), panel.chartBox(), panel.tuningBox()});
  EXPECT_EQ(unstable.good, 0);
  EXPECT_GT(unstable.bad, 100);
  EXPECT_GT(unstable.recording, 50);
}

// A refusal of many lines grows the figures' window past where the chart
// stands, none of it cut off; the chart gives way, under the figures or
// not at all, and never lies over them.
TEST_F(PanelTest, TheFiguresGrowWithTheirLinesAndTheChartGivesWay) {
  settle();
  const PixelBox chartAtFirst = panel.chartBox();
  ASSERT_GT(chartAtFirst.height, 0);
  std::string refusal = "quivel.cfg: line 20:";
  for (int i = 0; i < 30; ++i) {
    refusal += " word" + std::to_string(i);
  }
  state.refusal = refusal;
  settle();
  const PixelBox figures = panel.figuresBox();
  EXPECT_LT(figures.y, chartAtFirst.y + chartAtFirst.height) << "the figures stop at the chart";
  EXPECT_GE(figures.y, 0) << "the figures run off the window";
  const PixelBox chart = panel.chartBox();
  EXPECT_TRUE(chart.height == 0 || chart.y + chart.height <= figures.y)
      << "the chart lies over the figures";
  state.refusal.clear();
  settle();
  EXPECT_EQ(panel.chartBox().y, chartAtFirst.y) << "the chart comes back to its place";
}

// The figures' lines break at their spaces, never inside a figure such as
// "0.846" (ImGui's own wrapping breaks after a full stop), each line as
// wide as fits and no wider.
TEST_F(PanelTest, LinesBreakAtSpacesOnly) {
  gui->beginFrame();
  const std::string verdict = "stable (stiffness ratio 0.846, damping ratio 0.538)";
  const float word = ImGui::CalcTextSize("stiffness").x;
  for (const float width : {1.0f, word * 1.5f, word * 3.0f, 180.0f, 1000.0f}) {
    SCOPED_TRACE(width);
    const std::string broken = brokenAtSpaces(verdict, width);
    std::string joined = broken;
    for (char& c : joined) {
      c = c == '\n' ? ' ' : c;
    }
    EXPECT_EQ(joined, verdict);  // only spaces became line ends
    std::size_t at = 0;
    while (at <= broken.size()) {
      std::size_t end = broken.find('\n', at);
      end = end == std::string::npos ? broken.size() : end;
      const std::string line = broken.substr(at, end - at);
      if (line.find(' ') != std::string::npos) {  // more than one word: it fits
        EXPECT_LE(ImGui::CalcTextSize(line.c_str()).x, width) << line;
      }
      if (end < broken.size()) {  // and the next word would not have fitted
        const std::size_t next = broken.find_first_of(" \n", end + 1);
        const std::string longer = line + " " + broken.substr(end + 1, next - end - 1);
        EXPECT_GT(ImGui::CalcTextSize(longer.c_str()).x, width) << longer;
      }
      at = end + 1;
    }
  }
  EXPECT_EQ(brokenAtSpaces(verdict, 1000.0f), verdict);
  gui->endFrame();
}

// A ball that blows up moves no window: its figures keep their widths. The
// alarm's tick stands in the chart as one vertical line in the alarm's
// colour, through both strips, in the column of that tick.
TEST_F(PanelTest, ABlownUpBallMovesNothingAndTheAlarmMarksItsTick) {
  // The verdict's words take the lines they need; the figures' take the same
  // before and after.
  state.verdict = "unstable: seen at tick 450 (positions non-finite)";
  settle();
  const PixelBox figures = panel.figuresBox(), chart = panel.chartBox();
  SphereFigures& f = state.figures;
  f.kinetic = f.dragTook = NAN;
  f.elastic = INFINITY;
  f.maxStretch = -INFINITY;
  f.minStretch = 8.955e52;
  f.nonFiniteStretch = 760;
  f.fault = TickFault::kNotFinite;
  state.alarmTick = 450;  // 50 ticks before the newest of the 400 kept
  state.alarmReason = "positions non-finite";
  state.verdict = "unstable: seen at tick 450 (positions non-finite)";
  settle();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  frame();
  const PixelBox blown = panel.figuresBox();
  EXPECT_EQ(blown.y, figures.y);
  EXPECT_EQ(blown.height, figures.height);
  EXPECT_EQ(blown.width, figures.width);
  const std::vector<unsigned char> shown =
      quivel_test::readPixelsRgb(chart.x, chart.y, chart.width, chart.height);
  std::vector<int> columns(std::size_t(chart.width), 0);
  for (int y = 0; y < chart.height; ++y) {
    for (int x = 0; x < chart.width; ++x) {
      const std::size_t i = 3 * (std::size_t(y) * std::size_t(chart.width) + std::size_t(x));
      columns[std::size_t(x)] += near(&shown[i], StudioPanel::kAlarmColour, 30);
    }
  }
  int marked = -1, elsewhere = 0;
  for (int x = 0; x < chart.width; ++x) {
    if (columns[std::size_t(x)] > 2 * 60) {  // the two strips are 70 pixels high
      EXPECT_EQ(marked, -1) << "a second marked column at " << x;
      marked = x;
    } else {
      elsewhere += columns[std::size_t(x)];
    }
  }
  ASSERT_GE(marked, 0);
  EXPECT_LT(elsewhere, 10);
  // The newest tick stands at the strips' right edge, 400 ticks to their
  // width: 50 ticks back is an eighth of it from the right.
  const float strip = float(chart.width) - 16.0f;  // the window's padding
  EXPECT_NEAR(float(marked), float(chart.width) - 8.0f - strip * 50.0f / 399.0f, 3.0f);
  state.alarmTick = 50;  // no longer among the ticks kept: no line
  frame();
  const std::vector<unsigned char> after =
      quivel_test::readPixelsRgb(chart.x, chart.y, chart.width, chart.height);
  int alarmPixels = 0;
  for (std::size_t i = 0; i < after.size(); i += 3) {
    alarmPixels += near(&after[i], StudioPanel::kAlarmColour, 30);
  }
  EXPECT_LT(alarmPixels, 10);
}

// The map of KS and KD, once its cells are in: between the panel's columns,
// its cells in their outcomes' colours on both sides of the bounds, and the
// setting ringed in white in the middle cell.
TEST_F(PanelTest, MapShowsTheCellsAroundTheSettingBetweenTheColumns) {
  PushScript script;
  script.freeTicks = 100;
  SettingMap map(2, script);
  map.setShown(true);
  state.config = SphereConfig();
  map.follow(state.config);
  ASSERT_NE(map.job(), nullptr);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!map.job()->finished() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(map.job()->cells().complete());
  for (int i = 0; i < 2; ++i) {
    gui->beginFrame();
    panel.draw(state, history, true, false);
    panel.drawMap(map);
    gui->endFrame();
  }
  const PixelBox box = panel.mapBox(), plot = panel.mapPlotBox();
  EXPECT_GE(box.x, 210);
  EXPECT_LE(box.x + box.width, kWindowWidth - 210);
  EXPECT_LT(box.y, 20);  // at the bottom
  ASSERT_EQ(plot.width, plot.height);
  EXPECT_GE(plot.x, box.x);
  EXPECT_LE(plot.x + plot.width, box.x + box.width);
  const std::vector<unsigned char> shown =
      quivel_test::readPixelsRgb(plot.x, plot.y, plot.width, plot.height);
  int stable = 0, grows = 0;
  const float fast[3] = {199 / 255.0f, 233 / 255.0f, 180 / 255.0f};
  const float slow[3] = {35 / 255.0f, 132 / 255.0f, 67 / 255.0f};
  const float red[3] = {165 / 255.0f, 15 / 255.0f, 21 / 255.0f};
  const float yellow[3] = {254 / 255.0f, 217 / 255.0f, 118 / 255.0f};
  for (std::size_t i = 0; i < shown.size(); i += 3) {
    stable += near(&shown[i], fast, 60) || near(&shown[i], slow, 60);
    grows += near(&shown[i], red, 60) || near(&shown[i], yellow, 60);
  }
  const int area = plot.width * plot.height;
  EXPECT_GT(stable, area / 5);
  EXPECT_GT(grows, area / 5);
  const std::size_t middle = 3 * (std::size_t(plot.height / 2) * plot.width + plot.width / 2);
  EXPECT_GT(int(shown[middle]) + shown[middle + 1] + shown[middle + 2], 3 * 240);

  map.setShown(false);  // hidden: one line, no cells
  gui->beginFrame();
  panel.draw(state, history, true, false);
  panel.drawMap(map);
  gui->endFrame();
  EXPECT_EQ(panel.mapPlotBox().width, 0);
}

TEST_F(PanelTest, KeyListStandsInTheMiddleOverTheScene) {
  settle(true);
  const PixelBox list = panel.keyListBox();
  EXPECT_GT(list.height, 300);
  // Wide enough for the widest key beside the widest description, so that
  // no entry is cut off.
  gui->beginFrame();
  float name = 0.0f, does = 0.0f;
  for (const auto* part : {&studioKeyList().quivel, &studioKeyList().studio}) {
    for (const KeyHelp& k : *part) {
      name = std::max(name, ImGui::CalcTextSize(k.name.c_str()).x);
      does = std::max(does, ImGui::CalcTextSize(k.does).x);
    }
  }
  const float padding = 2.0f * ImGui::GetStyle().WindowPadding.x;
  gui->endFrame();
  EXPECT_GE(float(list.width), name + does + padding);
  EXPECT_NEAR(list.x + list.width / 2, kWindowWidth / 2, 2);
  EXPECT_NEAR(list.y + list.height / 2, kWindowHeight / 2, 2);
  frame(false);
  EXPECT_EQ(panel.keyListBox().width, 0);
}

// While the mouse steers, the panel takes no button and changes nothing.
TEST_F(PanelTest, AGrabbedMouseWorksNothing) {
  settle();
  int x = 0, y = 0;
  rowCentre(0, x, y);
  feed(motion(x, y));
  EXPECT_FALSE(feed(button(true, x, y)));
  frame();
  feed(motion(x + 60, y));
  frame();
  EXPECT_FALSE(feed(button(false, x + 60, y)));
  EXPECT_FALSE(frame().offered);
}

// A drag on the KS slider offers one change when it is let go, and none
// while it is held.
TEST_F(PanelTest, DraggingASliderOffersOneChange) {
  gui->input().setCursorFree(true);
  settle();
  int x = 0, y = 0;
  rowCentre(0, x, y);
  feed(motion(x, y));
  frame();
  EXPECT_TRUE(feed(button(true, x, y)));
  EXPECT_FALSE(frame().offered);
  feed(motion(x + 50, y));
  EXPECT_FALSE(frame().offered);
  EXPECT_TRUE(feed(button(false, x + 50, y)));
  const PanelActions actions = frame();
  ASSERT_TRUE(actions.offered);
  EXPECT_GT(actions.config.ks, state.config.ks);
  EXPECT_EQ(actions.change.rfind("KS ", 0), 0u) << actions.change;
  EXPECT_EQ(actions.config.kd, state.config.kd);  // nothing else moved
  EXPECT_EQ(actions.config.nz, state.config.nz);
  EXPECT_FALSE(frame().offered);
  gui->input().setCursorFree(false);
}

// With the mouse free, a left press where no window of the panel lies goes
// on to the studio (a grab on the ball), and so does its release, even over
// the panel; one on a slider stays the panel's, and so does its release
// beside it. The right button stays the panel's anywhere.
TEST_F(PanelTest, ALeftPressBesideThePanelGoesToTheStudioWithItsRelease) {
  gui->input().setCursorFree(true);
  settle();
  int x = 0, y = 0;
  rowCentre(0, x, y);
  feed(motion(400, 330));
  frame();
  EXPECT_FALSE(feed(button(true, 400, 330)));
  feed(motion(x, y));
  frame();
  EXPECT_FALSE(feed(button(false, x, y))) << "the release of a press that went past";
  EXPECT_FALSE(frame().offered);
  EXPECT_TRUE(feed(button(true, x, y)));
  feed(motion(400, 330));
  frame();
  EXPECT_TRUE(feed(button(false, 400, 330)));
  frame();
  SDL_Event right = button(true, 400, 330);
  right.button.button = SDL_BUTTON_RIGHT;
  EXPECT_TRUE(feed(right));
  gui->input().setCursorFree(false);
}

// The checkbox under Save says whether the alarm pauses the ball: it shows
// the setting, and a click offers the other.
TEST_F(PanelTest, TheAlarmsPauseIsACheckbox) {
  gui->input().setCursorFree(true);
  for (const bool pauses : {true, false}) {
    state.alarmPauses = pauses;
    settle();
    EXPECT_EQ(frame().alarmPauses, pauses);
    int x = 0, y = 0;
    rowCentre(10, x, y);  // KS ... MLF, STMM, NZ, NXY, Apply, Save, then the box
    feed(motion(x, y));
    frame();
    EXPECT_TRUE(feed(button(true, x, y)));
    frame();
    EXPECT_TRUE(feed(button(false, x, y)));
    EXPECT_EQ(frame().alarmPauses, !pauses);
  }
  gui->input().setCursorFree(false);
}

// Tab is quivel's hand-over: it must not walk the panel's fields and leave
// one of them holding the keys.
TEST_F(PanelTest, TabLeavesTheKeysToQuivel) {
  for (const bool free : {false, true}) {
    gui->input().setCursorFree(free);
    settle();
    for (int i = 0; i < 3; ++i) {
      EXPECT_FALSE(feed(key(true, SDLK_TAB, '\t')));
      frame();
      EXPECT_FALSE(feed(key(false, SDLK_TAB)));
      frame();
    }
    EXPECT_FALSE(ImGui::GetIO().WantTextInput);
    EXPECT_FALSE(feed(key(true, SDLK_1, '1')));
    EXPECT_FALSE(feed(key(false, SDLK_1)));
  }
  gui->input().setCursorFree(false);
}

// Ctrl+click makes the slider a field: the typed keys are ImGui's alone
// (a 1 must not switch a view), and Enter offers the typed value. A key
// held from before keeps its release for quivel's table.
TEST_F(PanelTest, TypedValueAfterCtrlClick) {
  gui->input().setCursorFree(true);
  frame();
  frame();  // the panel's windows take their size at their second frame
  int x = 0, y = 0;
  rowCentre(1, x, y);                       // KD
  EXPECT_FALSE(feed(key(true, SDLK_KP8)));  // held for a push
  feed(motion(x, y));
  frame();  // the pointer rests on the slider before the click, as a hand's does
  feed(key(true, SDLK_LCTRL));
  feed(button(true, x, y));
  feed(button(false, x, y));  // a click shorter than a frame
  frame();
  feed(key(false, SDLK_LCTRL));
  frame();
  ASSERT_TRUE(ImGui::GetIO().WantTextInput);
  EXPECT_FALSE(feed(key(false, SDLK_KP8)));  // its release is still quivel's
  EXPECT_TRUE(feed(key(true, SDLK_a, 'a')));
  frame();
  feed(key(true, SDLK_LCTRL));
  feed(key(true, SDLK_a, 1));  // Ctrl+A: select all
  frame();
  feed(key(false, SDLK_a));
  feed(key(false, SDLK_LCTRL));
  for (const char c : std::string("0.25")) {
    EXPECT_TRUE(feed(key(true, SDLKey(c), Uint16(c))));
    EXPECT_TRUE(feed(key(false, SDLKey(c))));
    frame();
  }
  EXPECT_TRUE(feed(key(true, SDLK_RETURN, '\r')));
  const PanelActions actions = frame();
  EXPECT_TRUE(feed(key(false, SDLK_RETURN)));
  ASSERT_TRUE(actions.offered);
  EXPECT_EQ(actions.config.kd, 0.25f);
  EXPECT_EQ(actions.change, "KD 0.25");
  settle();  // the field's last frame has passed
  EXPECT_FALSE(ImGui::GetIO().WantTextInput);
  EXPECT_FALSE(feed(key(true, SDLK_1, '1')));  // quivel's again
  gui->input().setCursorFree(false);
}

std::vector<unsigned char> readPngRgb(const std::string& path, int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    return {};
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
  width = int(image.width);
  height = int(image.height);
  return pixels;
}

TEST_F(PanelTest, PngHoldsWhatGlReadPixelsReads) {
  glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  frame();
  const PngPicture picture = readWindowPicture(kWindowWidth, kWindowHeight);
  const std::vector<unsigned char> bottomUp =
      quivel_test::readPixelsRgb(0, 0, kWindowWidth, kWindowHeight);

  char name[] = "/tmp/quivel-studio-png-XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  std::FILE* out = fdopen(fd, "wb");
  const Outcome written = writePng(out, picture);
  ASSERT_TRUE(written) << written.reason();
  std::fclose(out);
  int width = 0, height = 0;
  const std::vector<unsigned char> read = readPngRgb(name, width, height);
  std::remove(name);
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
