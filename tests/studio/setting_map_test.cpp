// The studio's map of KS and KD around the setting: which changes move only
// its mark and which start a new map, the window it spans, and the settings
// it will not map.
#include "studio/setting_map.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

PushScript shortPush() {
  PushScript script;
  script.freeTicks = 100;
  return script;
}

// Polls every 5 ms and gives up after 120 seconds without failing the test, so the caller must
// check for itself that the table is complete.
void waitFor(const MapJob& job) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!job.finished() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

TEST(SettingMap, SpansTheSettingWithItInTheMiddleCell) {
  SphereConfig c;  // the shipped KS 0.15, KD 0.18
  const MapGrid g = SettingMap::gridAround(c);
  ASSERT_EQ(g.axes.size(), 2u);
  EXPECT_EQ(g.axes[0].key, MapKey::kKs);
  EXPECT_EQ(g.axes[1].key, MapKey::kKd);
  EXPECT_EQ(g.cellCount(), SettingMap::kCells * SettingMap::kCells);
  // The window runs from 0.25 to 1.75 times the setting, so its midpoint is the setting itself:
  // for KS 0.15 that is 0.0375 to 0.2625. Halving the cell count by integer division lands on that
  // midpoint only when the count is odd.
  const int middle = SettingMap::kCells / 2;
  EXPECT_FLOAT_EQ(g.axes[0].value(middle), c.ks);
  EXPECT_FLOAT_EQ(g.axes[1].value(middle), c.kd);
  EXPECT_FLOAT_EQ(g.axes[0].from, 0.25f * c.ks);
  EXPECT_FLOAT_EQ(g.axes[1].to, 1.75f * c.kd);
}

TEST(SettingMap, FollowsTheSettingAndMapsAgainOnlyWhenItLeavesTheMap) {
  SettingMap map(2, shortPush());
  SphereConfig c;
  map.follow(c);
  EXPECT_EQ(map.job(), nullptr);  // hidden: nothing computed
  map.setShown(true);
  map.follow(c);
  ASSERT_NE(map.job(), nullptr);
  EXPECT_EQ(map.mapsStarted(), 1);
  waitFor(*map.job());
  const MapTable first = map.job()->cells();
  ASSERT_TRUE(first.complete());
  // The middle cell is the setting itself: stable, as quivel-lab says.
  const int middle = SettingMap::kCells / 2;
  // Row and column are the same index here, so the lookup holds whichever axis the table stores
  // first.
  EXPECT_TRUE(first.cells[middle * SettingMap::kCells + middle].stable);
  EXPECT_GT(first.stableCount(), 0);
  EXPECT_LT(first.stableCount(), first.grid.cellCount());

  // Around the default setting the window spans KS 0.0375 to 0.2625 and KD 0.045 to 0.315. So KS
  // 0.2 and KD 0.1 stay inside, while KS 0.3 and KD 0.04 fall outside. The other values are not
  // axes of the map, so changing one calls for a new map.
  const struct {
    const char* name;
    void (*change)(SphereConfig&);
    bool newMap;
  } cases[] = {
      {"KsInside", [](SphereConfig& s) { s.ks = 0.2f; }, false},
      {"KdInside", [](SphereConfig& s) { s.kd = 0.1f; }, false},
      {"KsOutside", [](SphereConfig& s) { s.ks = 0.3f; }, true},
      {"KdOutside", [](SphereConfig& s) { s.kd = 0.04f; }, true},
      {"Drag", [](SphereConfig& s) { s.drag = 0.9f; }, true},
      {"ForceDamp", [](SphereConfig& s) { s.forceDamp = 50.0f; }, true},
      {"MaxLength", [](SphereConfig& s) { s.maxLengthFactor = 3.0f; }, true},
      {"Lattice", [](SphereConfig& s) { s.nz = 8; }, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // A new object for each case starts the count at zero, so the first follow makes it 1 and only
    // a new map makes it 2. Nothing waits for the first job, so the change may arrive while it
    // still runs.
    SettingMap fresh(1, shortPush());
    fresh.setShown(true);
    fresh.follow(SphereConfig());
    SphereConfig changed;
    k.change(changed);
    fresh.follow(changed);
    EXPECT_EQ(fresh.mapsStarted(), k.newMap ? 2 : 1);
    EXPECT_EQ(fresh.setting().ks, changed.ks);  // the mark follows either way
    EXPECT_EQ(fresh.setting().kd, changed.kd);
  }
  map.setShown(false);
  EXPECT_EQ(map.job(), nullptr);
}

TEST(SettingMap, RefusesWhatItCannotMapBesideTheBall) {
  SettingMap map(1, shortPush());
  map.setShown(true);
  SphereConfig random;
  random.stretchedToMaxMode = 3;
  map.follow(random);
  EXPECT_EQ(map.job(), nullptr);
  EXPECT_FALSE(map.mapped());
  EXPECT_NE(map.mapped().reason().find("STMM 3"), std::string::npos);
  SphereConfig flat;
  // With KS 0 both ends of the window, 0.25 and 1.75 times KS, would be 0, leaving that axis no
  // width.
  flat.ks = 0.0f;
  map.follow(flat);
  EXPECT_EQ(map.job(), nullptr);
  EXPECT_FALSE(map.mapped());
  // A refusal does not stick: the next setting that can be mapped starts a job on the same object.
  map.follow(SphereConfig());
  EXPECT_NE(map.job(), nullptr);
  EXPECT_TRUE(map.mapped());
}

}  // namespace
