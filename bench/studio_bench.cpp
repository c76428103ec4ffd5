// quivel-studio's instruments, per frame, in the program's own window and
// OpenGL state (Mesa under Xvfb: run it through tests/support/with-xvfb.sh,
// as scripts/bench.sh does): the figures read from the ball, the panel's
// lines, and the panel and chart drawn over the frame, with glFinish inside
// the timing so a figure is what the renderer takes to finish them.
//
// BM_StudioFrame/k/0 draws a frame of the ball's lit surface at NZ = NXY = k
// (clear, camera, surface, glFinish); BM_StudioFrame/k/1 the same frame with
// the instruments over it. Their difference is what the instruments add to
// a frame; on Mesa's software renderer a glFinish of any drawing costs
// several hundred microseconds on its own, which BM_StudioInstruments (the
// instruments alone, with their own glFinish) counts in full. The ball has
// been pushed for 400 ticks, the chart full, as while the user plays, with
// the step benchmark's push, which tears no spring.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/heap_policy.h"
#include "app/shell.h"
#include "ball_push.h"
#include "lab/sphere_figures.h"
#include "math/camera.h"
#include "sim/soft_sphere.h"
#include "sim/sphere_build.h"
#include "sim/sphere_push.h"
#include "studio/chart_history.h"
#include "studio/panel_gui.h"
#include "studio/panel_text.h"
#include "studio/studio_panel.h"

namespace {

PanelGui* gui = nullptr;

// The scene's camera pose, as the scene places it.
void sceneView() {
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  Camera camera;
  camera.steer(0, 0, 0, 20.0f, 35.0f, -75.0f);
  camera.steer(336, 0, 0, 0.0f, 0.0f, 0.0f);
  camera.applyView();
}

void BM_StudioInstruments(benchmark::State& state) {
  SphereConfig config;
  config.nz = config.nxy = int(state.range(0));
  std::unique_ptr<SoftSphere> sphere = makeSphere(config).ball;
  ChartHistory history;
  // The step benchmark's push (ball_push.h): every spring stays within MLF
  // at every size, so the panel shows and the frame draws a whole ball.
  const int k = config.nz;
  for (int t = 0; t < ChartHistory::kCapacity; ++t) {
    sphere->move(0.0f, pushAt(k, t), 0.0f);
    sphere->step();
    history.add(measureFigures(*sphere));
    const std::string damaged = damage(*sphere);
    if (!damaged.empty()) {
      state.SkipWithError(
          ("the ball is damaged at tick " + std::to_string(t) + ": " + damaged).c_str());
      return;
    }
  }
  StudioPanel overlay;
  PanelState panel;
  panel.verdict = "stable (stiffness ratio 0.846, damping ratio 0.538)";
  panel.configName = "quivel.cfg";
  panel.config = config;
  const bool scene = state.range(1) >= 0;
  const bool instruments = state.range(1) != 0;
  for (auto _ : state) {
    if (scene) {
      glPushMatrix();
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      sceneView();
      glDisable(GL_CULL_FACE);
      sphere->draw();
      glEnable(GL_CULL_FACE);
      glPopMatrix();
    }
    if (instruments) {
      panel.figures = measureFigures(*sphere);
      setViews(panel, *sphere);
      gui->beginFrame();
      overlay.draw(panel, history, true, false);
      gui->endFrame();
    }
    glFinish();
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  keepFrameHeap();  // as the programs' start-up does: frames time the renderer, not the heap
  if (SDL_Init(SDL_INIT_VIDEO) < 0 || !openWindow(ShellState{})) {
    std::fprintf(stderr, "quivel_studio_bench: no OpenGL window: %s\n", SDL_GetError());
    return 1;
  }
  initGL();
  PanelGui panelGui;
  gui = &panelGui;
  benchmark::AddCustomContext("gl_renderer",
                              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  // Second argument: -1 the instruments alone, 0 the frame alone, 1 both.
  for (int k : {10, 100}) {
    for (int mode : {-1, 0, 1}) {
      const char* name = mode < 0 ? "BM_StudioInstruments" : "BM_StudioFrame";
      benchmark::RegisterBenchmark(name, BM_StudioInstruments)
          ->Args({k, mode})
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
