// Result<T> carries a value or a reason, and hands a move-only value on
// without copying it, as the ball's builders need.
#include "base/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

Result<std::unique_ptr<int>> made(bool works) {
  if (!works)
    return Result<std::unique_ptr<int>>::failed("no memory for the int");
  return std::make_unique<int>(7);
}

TEST(ResultTest, AValueOrAReasonNeverBoth) {
  Result<std::unique_ptr<int>> good = made(true);
  ASSERT_TRUE(good.ok());
  EXPECT_TRUE(good.reason().empty());
  EXPECT_TRUE(good.outcome().ok());
  std::unique_ptr<int> taken = std::move(good).value();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(*taken, 7);

  Result<std::unique_ptr<int>> bad = made(false);
  EXPECT_FALSE(bad.ok());
  EXPECT_EQ(bad.reason(), "no memory for the int");
  EXPECT_FALSE(bad.outcome().ok());
  EXPECT_EQ(bad.outcome().reason(), "no memory for the int");
}

TEST(ResultTest, AFailureWithNoWordsIsStillAFailure) {
  // The reason's text may be empty; what failed is the missing value.
  const Result<std::string> fromOutcome = Result<std::string>::failed(Outcome::failed(""));
  EXPECT_FALSE(fromOutcome.ok());
  const Result<std::string> emptyValue = std::string();
  EXPECT_TRUE(emptyValue.ok());
}

}  // namespace
