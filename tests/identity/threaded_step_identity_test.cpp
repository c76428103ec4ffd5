// ThreadedStep forms the tick in phases shared out among threads: springs
// into their own slots, the torn springs' neighbourhood again in slot order,
// each mass's sum of its springs, the push, the integration and the box in
// runs. Whatever the number of threads, its results must be the plain
// step's, bit for bit: two spheres, built and shaken alike, are stepped side
// by side - one with stepPlain, one with a ThreadedStep - with the same
// rand() state and steering, and every float is compared after every tick,
// as are the stretch and the over-stretched count its spring pass measures;
// a step that keeps no spring's own motion must match in everything else.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "sim/soft_sphere.h"
#include "sim/sphere_build.h"
#include "sim/sphere_push.h"
#include "sim/threaded_step.h"
#include "sphere_pair.h"

namespace {

using namespace identity;

constexpr int kTicks = 300;

struct ThreadedCase {
  Case sphere;
  int threads;
};

void PrintTo(const ThreadedCase& c, std::ostream* out) {
  PrintTo(c.sphere, out);
  *out << " on " << c.threads << " threads";
}

std::string threadedName(const testing::TestParamInfo<ThreadedCase>& info) {
  return caseName(testing::TestParamInfo<Case>(info.param.sphere, info.index)) + "_threads" +
         std::to_string(info.param.threads);
}

// A held key that changes axis and sign, with a turn now and then.
void steer(SoftSphere& s, int tick) {
  const float step = (tick / 40) % 2 == 0 ? kPushStep : -kPushStep;
  switch ((tick / 80) % 3) {
    case 0:
      s.steer(0, 0, 0, 0.0f, step, 0.0f);
      break;
    case 1:
      s.steer(0, 0, 0, step, 0.0f, 0.0f);
      break;
    default:
      s.steer(tick % 7 == 0 ? 3 : 0, 0, 0, 0.0f, 0.0f, step);
      break;
  }
}

class ThreadedStepIdentityTest : public testing::TestWithParam<ThreadedCase> {};

TEST_P(ThreadedStepIdentityTest, EveryFloatMatchesThePlainStepOnEveryTick) {
  const ThreadedCase& c = GetParam();
  auto ref = shakenSphere(c.sphere);
  auto threaded = shakenSphere(c.sphere);
  ASSERT_NE(ref, nullptr);
  ASSERT_EQ(firstDifference(*ref, *threaded), "") << "the two spheres must start alike";
  WorkerTeam team(c.threads);
  ThreadedStep stepper(*threaded, team);
  ASSERT_EQ(stepper.threads(), c.threads) << "the team could not start its threads";
  stepper.measureStretch(true);
  // A third ball on a step that leaves the springs' own motion stale: all
  // else must still be the plain step's.
  auto lean = shakenSphere(c.sphere);
  ThreadedStep leanStepper(*lean, team);
  leanStepper.keepSpringMotion(false);

  long tornSprings = 0;
  for (int tick = 0; tick < kTicks; ++tick) {
    steer(*ref, tick);
    steer(*threaded, tick);
    steer(*lean, tick);
    const SphereGrabs grabs = grabsAt(*ref, tick);
    const unsigned seed = 1000u + unsigned(tick);
    std::srand(seed);
    ref->stepPlain(&grabs);
    const int refNext = std::rand();
    // The stretch the spring pass measures on the side: one pass in slot
    // order over the positions the tick starts from.
    SpringStretch before;
    for (int i = 0; i < threaded->springCount; ++i) {
      if (!(threaded->spring(i).restLength <= 0.0f)) {
        before.take(i, stretchRatio(threaded->spring(i)));
      }
    }
    const double stretch = before.value(&threaded->spring(0));
    std::srand(seed);
    stepper.step(&grabs);
    const int threadedNext = std::rand();
    std::srand(seed);
    leanStepper.step(&grabs);
    ASSERT_EQ(std::rand(), threadedNext) << "the lean step drew differently at tick " << tick;
    ASSERT_EQ(firstDifference(*ref, *lean, false), "") << "the lean step at tick " << tick;
    std::uint64_t expected, measured;
    const double got = stepper.startStretch();
    std::memcpy(&expected, &stretch, sizeof expected);
    std::memcpy(&measured, &got, sizeof measured);
    ASSERT_EQ(expected, measured) << "the stretch at tick " << tick;
    int overStretched = 0;
    for (int i = 0; i < threaded->springCount; ++i) {
      overStretched += threaded->spring(i).overStretched ? 1 : 0;
    }
    ASSERT_EQ(stepper.overStretched(), overStretched) << "at tick " << tick;

    ASSERT_EQ(refNext, threadedNext) << "rand() drawn a different number of times at tick " << tick;
    const std::string d = firstDifference(*ref, *threaded);
    ASSERT_EQ(d, "") << "at tick " << tick;
    for (int i = 0; i < ref->springCount; ++i) {
      tornSprings += ref->spring(i).overStretched;
    }
  }
  if (c.sphere.lattice.maxLengthFactor < 2.0f) {
    EXPECT_GT(tornSprings, 0) << "no spring was ever over-stretched: the case tests nothing";
  } else {
    EXPECT_EQ(tornSprings, 0) << "the never-torn case tore a spring";
  }
}

std::vector<ThreadedCase> threadedCases() {
  std::vector<ThreadedCase> cases;
  for (const Case& c : allCases()) {
    for (int threads : {1, 2, 3, 4, 8}) {
      cases.push_back({c, threads});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(AllModesAndThreads, ThreadedStepIdentityTest,
                         testing::ValuesIn(threadedCases()), threadedName);

}  // namespace
