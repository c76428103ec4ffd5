// The one test of a broken ball, on balls broken in each way: the ball's
// answer, and the figures that quivel-lab's push run and the studio's alarm
// read carry it unchanged.
#include "lab/tick_fault.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "lab/sphere_figures.h"
#include "sim/soft_sphere.h"
#include "sim/sphere_build.h"
#include "tests/support/sphere_access.h"

namespace {

struct BrokenBall {
  const char* name;
  std::function<void(SoftSphere&)> breakIt;
  TickFault fault;
};

void pullOneMassFar(SoftSphere& sphere) {
  Mass& pulled = SphereAccess(sphere).mass(7);
  pulled.position.x += 500.0f;
  pulled.nextPosition = pulled.position;
  sphere.step();  // its springs find themselves past MLF
}

class TickFaults : public ::testing::TestWithParam<BrokenBall> {};

TEST_P(TickFaults, FiguresAndBallAgree) {
  const auto sphere = makeSphere(SphereConfig{4, 5}).ball;
  GetParam().breakIt(*sphere);
  EXPECT_EQ(measureFigures(*sphere).fault, GetParam().fault);
  EXPECT_EQ(tickFault(*sphere), GetParam().fault);
}

INSTANTIATE_TEST_SUITE_P(
    Balls, TickFaults,
    ::testing::Values(BrokenBall{"Stepped", [](SoftSphere& s) { s.step(); }, TickFault::kNone},
                      BrokenBall{"NaN",
                                 [](SoftSphere& s) { SphereAccess(s).mass(3).position.y = NAN; },
                                 TickFault::kNotFinite},
                      BrokenBall{"LastMassInfinite",
                                 [](SoftSphere& s) {
                                   SphereAccess(s).mass(s.massCount - 1).position.z = -INFINITY;
                                 },
                                 TickFault::kNotFinite},
                      // The largest finite floats: their sum in double is still finite.
                      BrokenBall{"Huge",
                                 [](SoftSphere& s) {
                                   for (int i = 0; i < s.massCount; ++i) {
                                     SphereAccess(s).mass(i).position =
                                         Vector3(3.4e38f, 3.4e38f, 3.4e38f);
                                   }
                                 },
                                 TickFault::kNone},
                      BrokenBall{"OverStretched", pullOneMassFar, TickFault::kOverStretched},
                      // Both at once: non-finite, the reason quivel-lab's verdict names first.
                      BrokenBall{"Both",
                                 [](SoftSphere& s) {
                                   pullOneMassFar(s);
                                   SphereAccess(s).mass(0).position.x = NAN;
                                 },
                                 TickFault::kNotFinite}),
    [](const ::testing::TestParamInfo<BrokenBall>& info) { return std::string(info.param.name); });

TEST(TickFaultWords, AreQuivelLabs) {
  EXPECT_EQ(tickFaultWords(TickFault::kNotFinite, 4.0f), "positions non-finite");
  EXPECT_EQ(tickFaultWords(TickFault::kOverStretched, 1.01f), "springs past MLF 1.01");
  EXPECT_EQ(tickFaultWords(TickFault::kNone, 4.0f), "");
}

}  // namespace
