/*
 * Checks how a damped spring sets its rest length, pulls on its two masses and reacts when
 * stretched past its limit. The parameter tables carry inputs with hand-worked results, and a
 * small two-mass fixture turns a row into a live spring. Most tests write the rest length and
 * limit directly, place massB, call applyForce once and read back the forces, velocities and flag.
 * The over-stretch tests share the C library's global generator, so they seed it before counting
 * draws.
 */
#include "sim/spring.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The tolerance is absolute for each component. Near 70, about the largest force here,
// neighbouring floats lie some 7.6e-6 apart, so the default leaves room for about one rounding
// step.
void expectVector(const Vector3& v, const Vector3& want, float tolerance = 1e-5f) {
  EXPECT_NEAR(v.x, want.x, tolerance);
  EXPECT_NEAR(v.y, want.y, tolerance);
  EXPECT_NEAR(v.z, want.z, tolerance);
}

// Two masses joined by one spring, massA at the origin.
struct SpringPair {
  Mass a{1.0f};
  Mass b{1.0f};
  Spring spring;

  SpringPair(float ks, float kd, float maxLengthFactor, int mode)
      : spring(ks, kd, maxLengthFactor, mode) {
    // The spring holds the addresses of this object's own members, so use a pair where it was
    // built rather than copying it.
    spring.massA = &a;
    spring.massB = &b;
  }
};

TEST(Spring, BeforeInitRestLengthTheLimitIsTheFactorItself) {
  Spring s(10, 2, 4, 2);
  EXPECT_EQ(s.restLength, 1.0f);
  EXPECT_EQ(s.maxLength, 4.0f);
  EXPECT_FALSE(s.overStretched);
  EXPECT_EQ(s.massA, nullptr);
  EXPECT_EQ(s.massB, nullptr);
}

struct RestCase {
  float massA, massB;
  // Both constants scale by the mean mass, capped at 1: masses 0.25 and 1.25 average 0.75, so 10
  // becomes 7.5 and 2 becomes 1.5, while a mean of 2 changes nothing.
  float ks, kd;  // after initRestLength
};

class SpringInitRestLength : public testing::TestWithParam<RestCase> {};

TEST_P(SpringInitRestLength, RelaxesAtThePlacedLengthAndOnlySoftens) {
  const RestCase& c = GetParam();
  SpringPair pair(10, 2, 4, 0);
  // Masses and positions must be in place before initRestLength, which derives the softening from
  // the first and the rest length from the second; the limit follows as 4 * 2 = 8.
  pair.a.mass = c.massA;
  pair.b.mass = c.massB;
  pair.b.position = Vector3(0, 2, 0);
  pair.spring.initRestLength();
  EXPECT_FLOAT_EQ(pair.spring.restLength, 2.0f);
  EXPECT_FLOAT_EQ(pair.spring.maxLength, 8.0f);
  EXPECT_FLOAT_EQ(pair.spring.ks, c.ks);
  EXPECT_FLOAT_EQ(pair.spring.kd, c.kd);
}

INSTANTIATE_TEST_SUITE_P(Masses, SpringInitRestLength,
                         testing::Values(RestCase{0.5f, 0.5f, 5, 1},          // mean 0.5 halves
                                         RestCase{0.25f, 1.25f, 7.5f, 1.5f},  // mean 0.75
                                         RestCase{1, 1, 10, 2},               // mean 1: unchanged
                                         RestCase{1, 3, 10, 2}));             // never stiffer

struct ForceCase {
  const char* name;
  Vector3 positionB;
  Vector3 velocityA, velocityB;
  int mode;
  Vector3 force;  // added to massA, taken from massB
  bool overStretched;
  Vector3 velocityAAfter, velocityBAfter;
};

// restLength 2, ks 10, kd 0.5, maxLength 8 throughout.
const ForceCase kForceCases[] = {
    {"StretchedPullsTheEndsTogether", {3, 0, 0}, {}, {}, 0, {10, 0, 0}, false, {}, {}},
    {"SeparatingEndsAddDamping", {3, 0, 0}, {}, {1, 0, 0}, 0, {10.5f, 0, 0}, false, {}, {1, 0, 0}},
    {"CompressedPushesTheEndsApart", {0, 1, 0}, {}, {}, 0, {0, -10, 0}, false, {}, {}},
    {"DampingSeesOnlyTheAlongComponent",
     {0, 0, 3},
     {0, 5, 0},
     {},
     0,
     {0, 0, 10},
     false,
     {0, 5, 0},
     {}},
    {"CoincidentEndsHaveNoDirection", {0, 0, 0}, {}, {1, 0, 0}, 0, {}, false, {}, {1, 0, 0}},
    {"ExactlyMaxLengthIsNotOverStretched",
     {8, 0, 0},
     {1, 0, 0},
     {},
     2,
     {59.5f, 0, 0},
     false,
     {1, 0, 0},
     {}},
    {"Mode0CutsBothVelocitiesToATenth",
     {9, 0, 0},
     {1, 0, 0},
     {0, 2, 0},
     0,
     {69.95f, 0, 0},
     true,
     {0.1f, 0, 0},
     {0, 0.2f, 0}},
    {"Mode2SharesTheSumThenCuts",
     {9, 0, 0},
     {1, 0, 0},
     {0, 2, 0},
     2,
     {70, 0, 0},
     true,
     {0.1f, 0.2f, 0},
     {0.1f, 0.2f, 0}},
    {"HigherBitsAreIgnored",
     {9, 0, 0},
     {1, 0, 0},
     {0, 2, 0},
     4 | 2,
     {70, 0, 0},
     true,
     {0.1f, 0.2f, 0},
     {0.1f, 0.2f, 0}},
};

class SpringApplyForce : public testing::TestWithParam<ForceCase> {};

TEST_P(SpringApplyForce, ForceAndVelocities) {
  const ForceCase& c = GetParam();
  SpringPair pair(10, 0.5f, 4, c.mode);
  // Set directly, because initRestLength would take the placed length as relaxed and leave no
  // stretch to test.
  pair.spring.restLength = 2;
  pair.spring.maxLength = 8;
  pair.b.position = c.positionB;
  pair.a.velocity = c.velocityA;
  pair.b.velocity = c.velocityB;
  pair.a.force = Vector3(1, 1, 1);  // forces accumulate onto what is there
  pair.b.force = Vector3(1, 1, 1);

  pair.spring.applyForce();

  EXPECT_EQ(pair.spring.overStretched, c.overStretched);
  expectVector(pair.spring.force, c.force);
  expectVector(pair.a.force, Vector3::add(Vector3(1, 1, 1), c.force));
  expectVector(pair.b.force, Vector3::subtract(Vector3(1, 1, 1), c.force));
  expectVector(pair.a.velocity, c.velocityAAfter);
  expectVector(pair.b.velocity, c.velocityBAfter);
  // The recorded relative velocity is massB's minus massA's after any cut, and it is expected even
  // when coincident ends give no force.
  expectVector(pair.spring.relativeVelocity, Vector3::subtract(c.velocityBAfter, c.velocityAAfter));
}

INSTANTIATE_TEST_SUITE_P(Cases, SpringApplyForce, testing::ValuesIn(kForceCases),
                         [](const testing::TestParamInfo<ForceCase>& info) {
                           // gtest needs these names to be unique and made of letters, digits and
                           // underscores.
                           return std::string(info.param.name);
                         });

TEST(Spring, OverStretchedHoldsOnlyForTheCallThatFoundIt) {
  SpringPair pair(10, 0.5f, 4, 0);
  pair.spring.restLength = 2;
  pair.spring.maxLength = 8;
  pair.b.position = Vector3(9, 0, 0);
  pair.spring.applyForce();
  EXPECT_TRUE(pair.spring.overStretched);
  pair.b.position = Vector3(3, 0, 0);
  pair.spring.applyForce();
  EXPECT_FALSE(pair.spring.overStretched);
}

// Mode 1 and mode 3 draw one rand() % 2 per over-stretched call; mode 0 and 2
// draw nothing, so the generator's sequence is untouched.
class SpringRandomExchange : public testing::TestWithParam<int> {};

TEST_P(SpringRandomExchange, OneEndTakesTheOthersVelocityChosenByRand) {
  const int mode = GetParam();
  bool sawA = false, sawB = false;
  for (unsigned seed = 1; seed <= 16; ++seed) {
    std::srand(seed);
    // A rehearsal with the same seed learns the choice the spring will make and the value that
    // must come next if it draws exactly once.
    const int r = std::rand() % 2;
    const int following = std::rand();

    SpringPair pair(10, 0.5f, 4, mode);
    pair.spring.restLength = 2;
    pair.spring.maxLength = 8;
    pair.b.position = Vector3(9, 0, 0);
    pair.a.velocity = Vector3(1, 0, 0);
    pair.b.velocity = Vector3(0, 2, 0);
    std::srand(seed);
    pair.spring.applyForce();
    EXPECT_EQ(std::rand(), following) << "exactly one rand() call";

    // A draw of 0 gives both ends massB's velocity and 1 gives them massA's, then cut to a tenth:
    // (0, 2, 0) becomes (0, 0.2, 0).
    const Vector3 both = r == 0 ? Vector3(0, 0.2f, 0) : Vector3(0.1f, 0, 0);
    expectVector(pair.a.velocity, both);
    expectVector(pair.b.velocity, both);
    (r == 0 ? sawA : sawB) = true;
  }
  EXPECT_TRUE(sawA && sawB) << "both choices occur over the seeds";
}

INSTANTIATE_TEST_SUITE_P(Modes, SpringRandomExchange, testing::Values(1, 3));

TEST(Spring, ModesWithoutBitOneNeverCallRand) {
  for (int mode : {0, 2}) {
    std::srand(7);
    const int first = std::rand();
    std::srand(7);
    // Built after seeding, so a draw during construction would also show.
    SpringPair pair(10, 0.5f, 4, mode);
    pair.spring.restLength = 2;
    pair.spring.maxLength = 8;
    pair.b.position = Vector3(9, 0, 0);
    pair.spring.applyForce();
    // Without a real over-stretch the mode would not matter and the check below would prove
    // nothing.
    ASSERT_TRUE(pair.spring.overStretched);
    EXPECT_EQ(std::rand(), first) << "mode " << mode;
  }
}

}  // namespace
