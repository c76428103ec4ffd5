// SoftSphere::step runs the plain step's two heavy phases with AVX2 kernels:
// eight springs at a time, forces formed before they are added, the box
// fitted while the masses integrate. Its results must not change by a single
// bit. Two spheres, built and shaken alike, are stepped side by side - one
// with stepPlain, one with step - with the same rand() state and the same
// steering, and every float of the two is compared as bits after every tick.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "sim/soft_sphere.h"
#include "sim/soft_sphere_avx2.h"
#include "sim/sphere_push.h"
#include "sphere_pair.h"

namespace {

constexpr int kTicks = 500;

using namespace identity;

class StepIdentityTest : public testing::TestWithParam<Case> {};

TEST_P(StepIdentityTest, EveryFloatMatchesTheStraightforwardStepFor500Ticks) {
  if (!stepKernelsAvailable()) {
    // step() would then run the plain path itself and compare it with itself.
    GTEST_SKIP() << "this processor has no AVX2: step() is the plain step here";
  }
  const Case& c = GetParam();
  auto ref = shakenSphere(c);
  auto fast = shakenSphere(c);
  ASSERT_NE(ref, nullptr);
  ASSERT_NE(fast, nullptr);
  ASSERT_EQ(firstDifference(*ref, *fast), "") << "the two spheres must start alike";

  long tornSprings = 0;
  for (int tick = 0; tick < kTicks; ++tick) {
    // A keypad key held for 40 ticks at a time, cycling through the axes and
    // both signs, with a turn now and then so the pose is not only a move.
    const float step = (tick / 40) % 2 == 0 ? kPushStep : -kPushStep;
    for (SoftSphere* s : {ref.get(), fast.get()}) {
      switch ((tick / 80) % 3) {
        case 0:
          s->steer(0, 0, 0, 0.0f, step, 0.0f);
          break;
        case 1:
          s->steer(0, 0, 0, step, 0.0f, 0.0f);
          break;
        default:
          s->steer(tick % 7 == 0 ? 3 : 0, 0, 0, 0.0f, 0.0f, step);
          break;
      }
    }

    const SphereGrabs grabs = grabsAt(*ref, tick);

    // The same rand() state for both; the next value after the step tells
    // whether both drew as many values.
    const unsigned seed = 1000u + unsigned(tick);
    std::srand(seed);
    ref->stepPlain(&grabs);
    const int refNext = std::rand();
    std::srand(seed);
    fast->step(&grabs);
    const int fastNext = std::rand();

    ASSERT_EQ(refNext, fastNext) << "rand() drawn a different number of times at tick " << tick;
    const std::string d = firstDifference(*ref, *fast);
    ASSERT_EQ(d, "") << "at tick " << tick;
    for (int i = 0; i < ref->springCount; ++i) {
      tornSprings += ref->spring(i).overStretched;
    }
  }

  // The over-stretched cases must really take the in-order path.
  if (c.lattice.maxLengthFactor < 2.0f) {
    EXPECT_GT(tornSprings, 0) << "no spring was ever over-stretched: the case tests nothing";
  } else {
    EXPECT_EQ(tornSprings, 0) << "the never-torn case tore a spring";
  }
}

INSTANTIATE_TEST_SUITE_P(AllModes, StepIdentityTest, testing::ValuesIn(allCases()), caseName);

}  // namespace
