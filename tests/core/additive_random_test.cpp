// The page's rand() against this machine's C library: the same seeds must
// give the same values, far past the 310 sums the seeding throws away.
#include "core/additive_random.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class AdditiveRandomSeeds : public testing::TestWithParam<unsigned int> {};

TEST_P(AdditiveRandomSeeds, DrawsTheNativeSequence) {
  const unsigned int seed = GetParam();
  AdditiveRandom page;
  page.seed(seed);
  std::srand(seed);
  for (int i = 0; i < 100000; ++i) {
    const int native = std::rand();
    const int drawn = page.next();
    ASSERT_EQ(drawn, native) << "value " << i << " after seed " << seed;
  }
}

// 0 (seeded as 1), small start-up times like quivel's seeds, the largest
// int and the seeds that start the state negative.
INSTANTIATE_TEST_SUITE_P(Seeds, AdditiveRandomSeeds,
                         testing::Values(0u, 1u, 2u, 42u, 187u, 4321u, 127773u, 2147483646u,
                                         2147483647u, 2147483648u, 4294967295u));

TEST(AdditiveRandom, UnseededDrawsAsSeedOne) {
  AdditiveRandom unseeded;
  AdditiveRandom one;
  one.seed(1);
  AdditiveRandom other;
  other.seed(2);
  bool differsFromTwo = false;
  for (int i = 0; i < 1000; ++i) {
    const int value = unseeded.next();
    ASSERT_EQ(value, one.next()) << "value " << i;
    differsFromTwo = differsFromTwo || value != other.next();
  }
  EXPECT_TRUE(differsFromTwo);
}

TEST(AdditiveRandom, SeedingAgainRestartsTheSequence) {
  AdditiveRandom page;
  page.seed(99);
  const int first = page.next();
  page.next();
  page.seed(99);
  EXPECT_EQ(page.next(), first);
}

}  // namespace
