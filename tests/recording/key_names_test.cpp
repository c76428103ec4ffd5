// Every key a recording can name reads back as itself.
#include "recording/key_names.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyNames, EveryKeyRoundTrips) {
  // The loop covers the enumerators from Other to Escape by value, so a key placed outside that
  // range would go untested.
  for (int k = int(Key::Other); k <= int(Key::Escape); ++k) {
    Key back = Key::Other;
    ASSERT_TRUE(keyFromName(keyName(Key(k)), back)) << keyName(Key(k));
    EXPECT_EQ(int(back), k) << keyName(Key(k));
  }
  // Fixed spellings are needed as well: the round trip alone would still pass if both directions
  // changed a name together.
  EXPECT_EQ(keyName(Key::Keypad8), "KP8");
  EXPECT_EQ(keyName(Key::Digit3), "3");
  EXPECT_EQ(keyName(Key::F12), "F12");
  EXPECT_EQ(keyName(Key::P), "P");
  Key unused;
  EXPECT_FALSE(keyFromName("KP10", unused));
  EXPECT_FALSE(keyFromName("", unused));
  MouseButton button = MouseButton::Other;
  ASSERT_TRUE(buttonFromName(buttonName(MouseButton::Right), button));
  EXPECT_EQ(button, MouseButton::Right);
}

}  // namespace
