// The setting's link: written, read back to the same bits, and refusing a
// bad value with one line while the rest of the link is taken.
#include "core/setting_link.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(SettingLinkTest, TheDefaultsWriteOneKeyPerValueInTheirShortestForm) {
  EXPECT_EQ(settingLink(LinkSetting()),
            "#NZ=10&NXY=10&FD=100&KS=0.15&KD=0.18&MLF=4&STMM=2&DRAG=0.95&GRABK=0.05&GRABD=0.05");
}

TEST(SettingLinkTest, EveryValueComesBackBitForBit) {
  LinkSetting s;
  s.config.nz = 17;
  s.config.nxy = 3;
  s.config.forceDamp = 1e-7f;
  s.config.ks = 0.1f + 0.2f;  // not the float nearest 0.3
  s.config.kd = std::nextafter(0.18f, 1.0f);
  s.config.maxLengthFactor = 123456.79f;
  s.config.stretchedToMaxMode = -5;
  s.config.drag = 1.0f / 3.0f;
  s.grab.stiffness = 0.7f;
  s.grab.damping = 3.4028235e38f;
  LinkSetting read;
  EXPECT_TRUE(readSettingLink("http://host:8000/index.html?x=1" + settingLink(s), read).empty());
  EXPECT_EQ(settingLink(read), settingLink(s));
  EXPECT_EQ(read.config.ks, s.config.ks);
  EXPECT_EQ(read.config.kd, s.config.kd);
  EXPECT_EQ(read.config.drag, s.config.drag);
  EXPECT_EQ(read.grab.damping, s.grab.damping);
  EXPECT_EQ(read.config.stretchedToMaxMode, -5);
}

struct BadLink {
  const char* name;
  const char* link;
  const char* refusal;
};

class BadLinkTest : public ::testing::TestWithParam<BadLink> {};

// Each bad pair is refused by its own line, its key keeps the default, and
// the good pair beside it (KD=0.3) is still taken.
TEST_P(BadLinkTest, IsRefusedByOneLineAndKeepsTheDefault) {
  LinkSetting s;
  const std::vector<std::string> refusals = readSettingLink(GetParam().link, s);
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_EQ(refusals[0], GetParam().refusal);
  EXPECT_EQ(s.config.kd, 0.3f);
  EXPECT_EQ(settingLink(s),
            "#NZ=10&NXY=10&FD=100&KS=0.15&KD=0.3&MLF=4&STMM=2&DRAG=0.95&GRABK=0.05&GRABD=0.05");
}

INSTANTIATE_TEST_SUITE_P(
    Links, BadLinkTest,
    ::testing::Values(
        BadLink{"NoNumber", "#KS=abc&KD=0.3", "KS=abc is no number: KS stays 0.15"},
        BadLink{"Trailing", "#KD=0.3&KS=0.2x", "KS=0.2x is no number: KS stays 0.15"},
        BadLink{"Empty", "#KS=&KD=0.3", "KS= is no number: KS stays 0.15"},
        BadLink{"Infinite", "#KD=0.3&GRABK=inf", "GRABK=inf is no number: GRABK stays 0.05"},
        BadLink{"FractionalCount", "#NZ=7.5&KD=0.3", "NZ=7.5 is no integer: NZ stays 10"},
        BadLink{"PastTheIntRange", "#KD=0.3&NXY=4294967306",
                "NXY=4294967306 is no integer: NXY stays 10"},
        BadLink{"UnknownKey", "#ks=0.2&KD=0.3", "ks=0.2: no such key"}),
    [](const ::testing::TestParamInfo<BadLink>& info) { return info.param.name; });

}  // namespace
