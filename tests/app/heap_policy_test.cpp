// The heap after Shell::start: the memory that Mesa's software renderer frees
// after each frame of a large lit ball stays in the process, so the next
// frame does not fault it in again.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <memory>

#include "app/shell.h"
#include "sim/soft_sphere.h"
#include "sim/sphere_build.h"
#include "tests/support/data_dir.h"

namespace {

long minorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

void drawFrame(SoftSphere& sphere) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_CULL_FACE);
  glPushMatrix();
  glLoadIdentity();
  // The ball 40 units in front of the eye, filling most of the window.
  glTranslatef(-kSceneCentre.x, -kSceneCentre.y, -kSceneCentre.z - 40.0f);
  sphere.draw();
  glPopMatrix();
  glFinish();  // the renderer has binned, rasterised and freed the frame
  SDL_GL_SwapBuffers();
}

bool underAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return false;
}

TEST(FrameHeap, ALargeBallsFramesGiveNoMemoryBackAndFaultNoPagesIn) {
  if (underAddressSanitizer()) {
    GTEST_SKIP() << "AddressSanitizer's allocator has heap thresholds of its own";
  }
  static quivel_test::DataDir data(QUIVEL_DATA_DIR);
  Shell shell(stderr);
  ASSERT_TRUE(shell.start("heap policy test")) << SDL_GetError();
  SphereConfig config;
  config.nz = 160;
  config.nxy = 160;  // 50880 triangles: some megabytes of the renderer's bins a frame
  const std::unique_ptr<SoftSphere> sphere = makeSphere(config).ball;
  ASSERT_NE(sphere, nullptr);
  for (int i = 0; i < 3; ++i) {
    drawFrame(*sphere);  // shaders built, the heap grown to what a frame needs
  }
  constexpr int kFrames = 6;
  const long faultsBefore = minorFaults();
  for (int i = 0; i < kFrames; ++i) {
    drawFrame(*sphere);
  }
  // Given back and taken again, a frame's bins fault in one page per 4 KiB:
  // about 2500 pages a frame at this size; kept, a few.
  EXPECT_LT((minorFaults() - faultsBefore) / kFrames, 64) << "pages faulted in per frame";
}

}  // namespace
