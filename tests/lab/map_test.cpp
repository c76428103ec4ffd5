// The map's library: axes and identity lines read back as written, a cell
// computed on a reused ball equals a fresh quivel-lab run of its setting,
// any number of threads gives the same cells, and files of another map or
// an incomplete set of shards are refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/scene_state.h"
#include "lab/cell_runner.h"
#include "lab/feel.h"
#include "lab/lattice_modes.h"
#include "lab/map_axis.h"
#include "lab/map_cell.h"
#include "lab/map_grid.h"
#include "lab/map_job.h"
#include "lab/map_lattice.h"
#include "lab/map_run.h"
#include "lab/map_table.h"
#include "lab/push_run.h"
#include "lab/shortest_number.h"
#include "lab/stability_verdict.h"
#include "sim/soft_sphere.h"
#include "sim/sphere_build.h"
#include "tests/support/scratch_dir.h"

namespace {

// Parses an axis that the test takes to be valid. The check is EXPECT and not ASSERT because a
// fatal assertion cannot be used in a function that returns a value; after a failure the caller
// works with whatever the parser left.
MapAxis axis(const std::string& text) {
  MapAxis a;
  const Outcome parsed = parseMapAxis(text, a);
  EXPECT_TRUE(parsed) << parsed.reason();
  return a;
}

TEST(MapAxisTest, EndsAreExactAndRoundStepsStayRound) {
  // 46 values from 0.05 to 0.5 give a step of 0.45 / 45 = 0.01, so value 1 is 0.06 and value 13 is
  // 0.18. They must equal the floats nearest to those decimals, which adding up a float step would
  // not ensure.
  const MapAxis a = axis("KD=0.05:0.5:46");
  EXPECT_EQ(a.value(0), 0.05f);
  EXPECT_EQ(a.value(45), 0.5f);
  EXPECT_EQ(a.value(1), 0.06f);
  EXPECT_EQ(a.value(13), 0.18f);  // the shipped KD is a cell of this axis
  EXPECT_EQ(a.text(), "KD=0.05:0.5:46");
  // A falling axis is allowed: ten values from 0.99 to 0.9 step by -0.01.
  const MapAxis down = axis("DRAG=0.99:0.9:10");
  EXPECT_EQ(down.value(9), 0.9f);
  EXPECT_GT(down.value(1), down.value(2));
  SphereConfig c;
  // Equal ends are fine for a single value. The list of refused axes below has the two opposite
  // cases: different ends with one value, and equal ends with three.
  axis("FD=250:250:1").apply(0, c);
  EXPECT_EQ(c.forceDamp, 250.0f);
}

TEST(MapAxisTest, BadAxesAreRefusedWithAReason) {
  // KS=1:1.0000001:50 fails because floats just above 1 lie about 1.2e-7 apart, so 50 different
  // values do not fit between the ends. NZ=1:2:3 would need the lattice size 1.5.
  const char* const bad[] = {
      "KS",           "NZ=1:2:3",     "KS=0.1:0.2",   "KS=a:0.2:3",    "KS=0.1:0.2:0",
      "KS=0.1:0.2:1", "KS=0.1:0.1:3", "KS=0.1:nan:3", "KS=0.1:0.2:3x", "KS=1:1.0000001:50",
      "KS=0:1:100001"};
  for (const char* text : bad) {
    MapAxis a;
    const Outcome parsed = parseMapAxis(text, a);
    EXPECT_FALSE(parsed) << text;
    EXPECT_FALSE(parsed.reason().empty()) << text;
  }
}

// Three by three, nine cells, with the free ticks left to the caller. Most figures of the grid
// stay at their defaults, so tests can change one setting and compare.
MapGrid smallGrid(int freeTicks) {
  MapGrid g;
  g.axes = {axis("KS=0.1:0.2:3"), axis("KD=0.05:0.45:3")};
  g.script.freeTicks = freeTicks;
  return g;
}

TEST(MapAxisTest, LogarithmicAxesStepInEqualRatiosFromTheirWrittenEnds) {
  const MapAxis a = axis("KS=0.01:1:20:log");
  ASSERT_EQ(a.count, 20);
  for (int i = 0; i < a.count; ++i) {
    SCOPED_TRACE(i);
    // Worked out in double from the first end and rounded to float once. Multiplying from value to
    // value would gather rounding errors and miss this equality. The divisor is 19 because 20
    // values have 19 steps.
    EXPECT_EQ(a.value(i), float(0.01 * std::pow(1.0 / 0.01, i / 19.0)));
    EXPECT_EQ(a.valueText(i), shortestFloat(a.value(i)));
    // The printed text must lead back to the same position, or a CSV row could not be assigned to
    // its cell when the file is read.
    EXPECT_EQ(a.positionOf(a.valueText(i)), i);  // as a CSV row is read back
    if (i > 0) {
      // The ratio of neighbours is 100^(1/19), about 1.274. It needs a tolerance because both
      // values are already rounded to float.
      EXPECT_NEAR(a.value(i) / a.value(i - 1), std::pow(100.0, 1.0 / 19.0), 1e-6);
    }
  }
  EXPECT_EQ(a.value(0), 0.01f);
  EXPECT_EQ(a.value(19), 1.0f);
  EXPECT_EQ(a.valueText(10), "0.11288379");  // 0.01 * 10^(20/19)
  EXPECT_EQ(a.text(), "KS=0.01:1:20:log");
  // A number that is not on the axis gives -1, even when it lies between the two ends.
  EXPECT_EQ(a.positionOf("0.5"), -1);
}

TEST(MapAxisTest, ListsKeepTheirValuesAndOrderAndLatticesTakeWholeNumbers) {
  // The list is deliberately out of order: the values keep the order in which they are written and
  // are not sorted, so position 0 is 0.2 and not the smallest value.
  const MapAxis list = axis("KS=0.2,0.1,0.15,0.3");
  const float want[] = {0.2f, 0.1f, 0.15f, 0.3f};
  ASSERT_EQ(list.count, 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(list.value(i), want[i]);
    EXPECT_EQ(list.positionOf(list.valueText(i)), i);
  }
  EXPECT_EQ(list.text(), "KS=0.2,0.1,0.15,0.3");

  // K: NZ = NXY, each the nearest whole number to the even step.
  const MapAxis k = axis("K=10:316:8");
  // The even step is 306 / 7 = 43.71. The raw values 53.71, 97.43, 141.14, 184.86, 228.57 and
  // 272.29 round to the whole numbers between the ends.
  const int steps[] = {10, 54, 97, 141, 185, 229, 272, 316};
  for (int i = 0; i < 8; ++i) {
    SphereConfig c;
    k.apply(i, c);
    EXPECT_EQ(c.nz, steps[i]);
    EXPECT_EQ(c.nxy, steps[i]);
    EXPECT_EQ(k.valueText(i), std::to_string(steps[i]));
    // Applying an axis changes its own keys and leaves the rest of the configuration as it was.
    EXPECT_EQ(c.ks, SphereConfig().ks);
  }
  SphereConfig c;
  axis("NXY=5,7").apply(1, c);
  EXPECT_EQ(c.nxy, 7);
  EXPECT_EQ(c.nz, SphereConfig().nz);
  EXPECT_EQ(axis("NZ=4:64:3:log").text(), "NZ=4:64:3:log");
  // A ratio of 4 between neighbours: 4, 16, 64.
  EXPECT_EQ(axis("NZ=4:64:3:log").value(1), 16.0f);
}

TEST(MapGridTest, LatticeLogAndListAxesReadBackFromTheIdentityLine) {
  MapGrid g;
  g.axes = {axis("K=4,12,6"), axis("KS=0.01:1:5:log")};
  // The line carries the axes as they were written, including the list order and the ":log"
  // suffix, because the grid is built again from this text alone.
  const std::string line = mapIdentityLine(g, MapShard{1, 2});
  EXPECT_NE(line.find("axes K=4,12,6 KS=0.01:1:5:log;"), std::string::npos) << line;
  MapGrid back;
  MapShard shard;
  const Outcome parsed = parseMapIdentityLine(line, back, shard);
  ASSERT_TRUE(parsed) << parsed.reason();
  EXPECT_EQ(mapIdentityLine(back, shard), line);
  EXPECT_EQ(back.cellConfig(3 * 5 + 2).nz, 6);
  EXPECT_EQ(back.cellConfig(3 * 5 + 2).ks, g.axes[1].value(2));
  EXPECT_TRUE(back.latticeVaries());
}

TEST(MapRunTest, ThreadsTakeTheCostliestCellsFirst) {
  MapGrid g;
  // Two KS values per lattice: cells 0 and 1 have K 3, cells 2 and 3 K 6, cells 4 and 5 K 4, and
  // cells 6 and 7 K 5.
  g.axes = {axis("K=3,6,4,5"), axis("KS=0.1,0.12")};
  g.script.freeTicks = 20;
  std::vector<int> all, order;
  for (int i = 0; i < g.cellCount(); ++i) {
    all.push_back(i);
  }
  MapRunSettings s;
  // With a single worker, cells finish in the order in which they are taken, so the callback
  // records that order. With more workers the record would depend on timing.
  s.jobs = 1;
  s.cellDone = [&](const MapCell& c) { order.push_back(c.index); };
  MapLattices lattices;
  const MapRunResult r = runMapCells(g, lattices, all, s);
  ASSERT_TRUE(r.error.empty()) << r.error;
  ASSERT_FALSE(r.cancelled);
  // K 6 first, then 5, 4 and 3; cells of one cost in the order asked.
  EXPECT_EQ(order, (std::vector<int>{2, 3, 6, 7, 4, 5, 0, 1}));
  for (std::size_t k = 0; k < all.size(); ++k) {
    EXPECT_EQ(r.cells[k].index, all[k]);  // the answers stay in the order asked
    // K makes NZ and NXY equal, so the mass count 2 NZ NXY can be written with nz twice. It shows
    // that the cell in this place was computed on its own lattice.
    EXPECT_EQ(r.cells[k].masses, 2 * g.cellConfig(all[k]).nz * g.cellConfig(all[k]).nz);
  }
}

// Eight lattices by twelve KS values, 96 cells. The largest lattice has 2 * 316 * 316 = 199712
// masses against 200 for the smallest, so sharing by cell count would be badly uneven.
MapGrid latticeGrid() {
  MapGrid g;
  g.axes = {axis("K=10:316:8"), axis("KS=0.02:0.4:12")};
  return g;
}

TEST(MapGridTest, ShardsShareTheCostOfUnequalLatticesEvenly) {
  const MapGrid g = latticeGrid();
  const double ticks = g.script.pushTicks + g.script.freeTicks;
  // A cell's cost is its built lattice's springs times its ticks.
  for (const char* lattice : {"K=3:10:8", "NZ=1,2,5", "NXY=1,3"}) {
    const MapAxis a = axis(lattice);
    for (int i = 0; i < a.count; ++i) {
      // A grid with this one axis, so that cell i is exactly the axis value i and the cost can be
      // compared with a ball that is really built.
      MapGrid one;
      one.axes = {a};
      const SphereBuild built = makeSphere(one.cellConfig(i));
      ASSERT_TRUE(built.built()) << built.problem;
      EXPECT_EQ(double(one.cellCost(i)), built.ball->springCount * ticks) << lattice << " " << i;
    }
  }
  for (int count : {2, 3, 7}) {
    SCOPED_TRACE(count);
    const std::vector<int> owner = g.shardOwners(count);
    // Shards are numbered from 1, so the vector has one slot more and slot 0 stays unused.
    std::vector<double> cost(std::size_t(count) + 1, 0.0);
    double total = 0.0;
    for (std::size_t i = 0; i < owner.size(); ++i) {
      ASSERT_GE(owner[i], 1);
      ASSERT_LE(owner[i], count);
      cost[std::size_t(owner[i])] += double(g.cellCost(int(i)));
      total += double(g.cellCost(int(i)));
    }
    for (int s = 1; s <= count; ++s) {
      // The same limit as for the binary's shards: with three shards, none may take more than half
      // of the total cost.
      EXPECT_LE(cost[std::size_t(s)], 1.5 * total / count) << "shard " << s;
      MapTable t;
      t.reset(g, MapShard{s, count});
      // The table reaches its number of cells on its own path, through reset. It has to agree with
      // shardOwners, or a cell could be missing from all shards or be computed twice.
      EXPECT_EQ(t.cellsHeld(), int(std::count(owner.begin(), owner.end(), s)));
    }
  }
  // Cells of one cost: shard I holds every N-th cell from cell I - 1.
  const MapGrid even = smallGrid(10);
  // Nine cells over four shards: 1, 2, 3, 4, 1, 2, 3, 4, 1.
  const std::vector<int> round = even.shardOwners(4);
  for (std::size_t i = 0; i < round.size(); ++i) {
    EXPECT_EQ(round[i], int(i % 4) + 1);
  }
}

TEST(MapGridTest, IdentityLineReadsBackAndOnlyItsOwnTextDoes) {
  MapGrid g = smallGrid(300);
  g.base.ks = 0.17f;
  g.base.stretchedToMaxMode = 3;
  const MapShard shard{2, 5};
  const std::string line = mapIdentityLine(g, shard);
  MapGrid back;
  MapShard backShard;
  const Outcome parsed = parseMapIdentityLine(line, back, backShard);
  ASSERT_TRUE(parsed) << parsed.reason();
  // Writing the parsed grid again must give the same text. That makes it possible to compare two
  // maps by their identity lines alone.
  EXPECT_EQ(mapIdentityLine(back, backShard), line);
  EXPECT_EQ(back.base.ks, 0.17f);
  EXPECT_EQ(back.base.stretchedToMaxMode, 3);
  EXPECT_EQ(back.script.freeTicks, 300);
  EXPECT_EQ(backShard.index, 2);
  EXPECT_EQ(backShard.count, 5);
  // The same map written another way is not taken for it.
  std::string spaced = line;
  // KS 0.170 is the same number, spelled differently. The replacement hits the configuration part,
  // since the KS axis is written with "=" and not with a space.
  spaced.replace(spaced.find("KS 0.17"), 7, "KS 0.170");
  EXPECT_FALSE(parseMapIdentityLine(spaced, back, backShard));
  EXPECT_FALSE(parseMapIdentityLine(line + "; shard 1/1", back, backShard));
}

TEST(MapGridTest, ShardsCoverEveryCellOnce) {
  MapTable t;
  // Nine cells in four shards, so the shards cannot be equal: the first holds three and the others
  // two.
  const MapGrid g = smallGrid(10);
  std::vector<int> seen(std::size_t(g.cellCount()), 0);
  for (int i = 1; i <= 4; ++i) {
    t.reset(g, MapShard{i, 4});
    for (int cell : t.cellsToDo()) {
      ++seen[cell];
    }
    // A table just reset has no cell done, so what is left to do is all that the shard holds.
    EXPECT_EQ(int(t.cellsToDo().size()), t.cellsHeld());
  }
  for (int n : seen) {
    EXPECT_EQ(n, 1);
  }
}

// What quivel-lab's main computes for one setting, on a ball of its own.
MapCell singleRun(const SphereConfig& config, const PushScript& script) {
  std::srand(1);  // a fresh process's random sequence
  SceneState scene;
  scene.replaceSphere(makeSphere(config).ball);
  const LatticeModes modes(*scene.sphere());
  StabilityVerdict verdict = analyseLattice(config, *scene.sphere(), modes);
  const PushRun run = runPush(scene, modes, script);
  // A reference into verdict, so foldRunOutcome below works on the same object. The mass, KS and
  // KD that the feel is measured with are the margin's and not the configuration's.
  const StabilityMargin& m = verdict.margin;
  const FeelMetrics feel = measureFeel(run, m.mass, m.ks, m.kd, config.drag);
  foldRunOutcome(verdict, feel);
  return mapCellOf(0, verdict, feel);
}

// The settings that differ from case to case, and the two answers expected. reason and run are
// separate: at drag 1 the cell is unstable by the rule while its run still holds, and an empty
// reason means stable.
struct CellCase {
  const char* name;
  float ks, kd, drag, fd, mlf;
  int stmm;
  const char* reason;
  RunOutcome run;
};

// Every kind of cell, in an order where each follows one that left its ball
// moving, torn or full of NaNs.
const CellCase kCellCases[] = {
    {"TooStiffTearsApart", 0.19f, 0.18f, 0.95f, 100, 4, 2, "stiffness", RunOutcome::kNotFinite},
    {"ShippedAfterATornBall", 0.15f, 0.18f, 0.95f, 100, 4, 2, "", RunOutcome::kHolds},
    {"OverDamped", 0.15f, 0.5f, 0.95f, 100, 4, 2, "damping", RunOutcome::kNotFinite},
    {"PushPassesMlf", 0.15f, 0.18f, 0.95f, 100, 1.02f, 2, "run_over_stretched",
     RunOutcome::kOverStretched},
    {"HardPushGoesNonFinite", 0.15f, 0.18f, 0.95f, 0.001f, 4, 2, "run_not_finite",
     RunOutcome::kNotFinite},
    {"DragOne", 0.15f, 0.18f, 1.0f, 100, 4, 2, "drag", RunOutcome::kHolds},
    {"RandomChoiceOverStretched", 0.15f, 0.18f, 0.95f, 100, 1.02f, 3, "run_over_stretched",
     RunOutcome::kOverStretched},
    {"SofterAtLowDrag", 0.1f, 0.12f, 0.8f, 100, 4, 2, "", RunOutcome::kHolds},
};

TEST(CellRunnerTest, ReusedBallGivesTheSingleRunsAnswerForEveryKindOfCell) {
  PushScript script;
  script.freeTicks = 600;
  MapGrid grid;
  grid.script = script;
  MapLattice lattice;
  // One lattice serves all the cases, since none of them changes NZ or NXY. They change spring,
  // drag and push settings, which the runner has to set again on its ball.
  const Outcome built = buildMapLattice(grid.base, lattice);
  ASSERT_TRUE(built) << built.reason();
  // Made once, outside the loop. Building a runner per case would hide any state that one cell
  // leaves for the next.
  CellRunner runner(grid.base);
  ASSERT_TRUE(runner.built());
  for (const CellCase& c : kCellCases) {
    SCOPED_TRACE(c.name);
    SphereConfig config;
    config.ks = c.ks;
    config.kd = c.kd;
    config.drag = c.drag;
    config.forceDamp = c.fd;
    config.maxLengthFactor = c.mlf;
    config.stretchedToMaxMode = c.stmm;
    const MapCell expected = singleRun(config, script);
    // singleRun has drawn from the same global random sequence, so it is started again. The case
    // with STMM 3 compares equal just when both runs draw the same numbers.
    std::srand(1);
    MapCell cell;
    ASSERT_TRUE(runner.run(0, config, lattice, script, {}, cell));
    EXPECT_EQ(cell.reason, c.reason);
    EXPECT_EQ(cell.run, c.run);
    // The row carries every figure in its exact text.
    grid.axes = {axis("KS=" + std::to_string(c.ks) + ":" + std::to_string(c.ks) + ":1")};
    EXPECT_EQ(mapCsvRow(grid, cell), mapCsvRow(grid, expected));
  }
}

// A 4 x 5 grid across both bounds, with short runs.
struct SmallMap : ::testing::Test {
  void SetUp() override {
    grid.axes = {axis("KS=0.1:0.22:4"), axis("KD=0.05:0.5:5")};
    grid.script.freeTicks = 300;
    // Asks for the shared lattice before any run. An ASSERT that fails in SetUp makes gtest skip
    // the test body, so no test goes on without a lattice.
    const Result<const MapLattice*> lattice = lattices.of(grid.base);
    ASSERT_TRUE(lattice) << lattice.reason();
    for (int i = 0; i < grid.cellCount(); ++i) {
      all.push_back(i);
    }
  }
  // Runs the whole grid as it stands at the time of the call: a test that changes the script first
  // gets the changed run.
  MapRunResult run(int jobs, const std::atomic<bool>* cancel = nullptr) {
    MapRunSettings s;
    s.jobs = jobs;
    s.cancel = cancel;
    return runMapCells(grid, lattices, all, s);
  }
  MapGrid grid;
  MapLattices lattices;
  std::vector<int> all;
};

TEST_F(SmallMap, AnyNumberOfThreadsGivesTheSameCells) {
  const MapRunResult one = run(1), four = run(4);
  ASSERT_FALSE(one.cancelled);
  ASSERT_FALSE(four.cancelled);
  EXPECT_EQ(one.threads, 1);
  // The result reports the threads that really ran. Without this check a machine that could not
  // start four would compare one thread with one thread.
  EXPECT_EQ(four.threads, 4);
  int stable = 0;
  for (std::size_t k = 0; k < all.size(); ++k) {
    EXPECT_EQ(mapCsvRow(grid, one.cells[k]), mapCsvRow(grid, four.cells[k]));
    EXPECT_EQ(one.cells[k].index, all[k]);
    stable += one.cells[k].stable;
  }
  // Both verdicts must occur, or equal rows would say little. At KS 0.1, for instance, KD 0.1625
  // is stable and KD 0.05 is too low.
  EXPECT_GT(stable, 0);
  EXPECT_LT(stable, int(all.size()));
}

TEST_F(SmallMap, CancelStopsEveryWorkerAndKeepsOnlyFinishedCells) {
  // Atomic because the callback sets it while the workers read it.
  std::atomic<bool> cancel{false};
  MapRunSettings s;
  s.jobs = 3;
  s.cancel = &cancel;
  // A report every 10 ms, so that the first one, which cancels the run, comes early.
  s.progressSeconds = 0.01;
  int reports = 0;
  // Cancelled from the first progress report, as a signal would.
  s.progress = [&](const MapProgress&) {
    ++reports;
    cancel.store(true);
  };
  grid.script.freeTicks = 20000;  // long cells: the cancel lands inside them
  const MapRunResult r = runMapCells(grid, lattices, all, s);
  EXPECT_TRUE(r.cancelled);
  EXPECT_GE(reports, 1);
  EXPECT_LT(r.last.done, int(all.size()));
  int kept = 0;
  // A cancelled result still has an entry for cells that did not finish; done() tells them apart.
  // The count has to match the last progress, so a cell stopped half way may not be counted in
  // either.
  for (const MapCell& c : r.cells) {
    kept += c.done();
  }
  EXPECT_EQ(kept, r.last.done);
}

TEST_F(SmallMap, BackgroundJobFillsInTheSameCellsAndStopsWhenDropped) {
  const MapRunResult direct = run(1);
  // Works in the background on two threads while the test polls it. Its rows are compared below
  // with those of a direct run on one thread.
  MapJob job(grid, 2);
  while (!job.finished()) {
    const MapTable partial = job.cells();  // what a program draws meanwhile
    EXPECT_LE(partial.cellsDone(), grid.cellCount());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(job.error().empty());
  EXPECT_NEAR(job.bounds().cMax, 8.0368, 1e-4);
  // The rule's KD range at the shipped KS: (KS - 0.006) / 0.95 to 0.25 + 0.53 KS.
  const ValueRange kd = job.bounds().stableKd(0.15, 0.95);
  EXPECT_NEAR(kd.low, (0.15 - 0.05 / 8.0368) / 0.95, 1e-4);
  EXPECT_NEAR(kd.high, (1.0 + (1.0 + 8.0368 * 0.15 / 2.0) / 0.95) / 8.0368, 1e-4);
  const MapTable done = job.cells();
  // Fatal, because the rows below would otherwise be taken from cells that have no answer yet.
  ASSERT_TRUE(done.complete());
  for (std::size_t k = 0; k < all.size(); ++k) {
    EXPECT_EQ(mapCsvRow(grid, done.cells[k]), mapCsvRow(grid, direct.cells[k]));
  }
  EXPECT_EQ(job.progress().done, grid.cellCount());

  // A job of long cells, dropped at once: cancelled, not waited out.
  grid.script.freeTicks = 100000;
  { MapJob dropped(grid, 2); }
  // Stopped by cancel() and kept alive, unlike the one above. finished() must still become true,
  // or this loop would not end, and the table must stay readable with some cells missing.
  MapJob cancelled(grid, 1);
  cancelled.cancel();
  while (!cancelled.finished()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_LT(cancelled.cells().cellsDone(), grid.cellCount());
}

// Shards written to files, read back and merged.
class MapFiles : public SmallMap {
 protected:
  // Shard i/n of grid written to a file; its path.
  std::string shardFile(const MapGrid& g, int i, int n, bool complete = true) {
    MapTable t;
    // reset gives the table its identity and its empty cells. Afterwards cellsToDo lists the cells
    // of shard i, the ones that this file has to hold.
    t.reset(g, MapShard{i, n});
    std::vector<int> todo = t.cellsToDo();
    if (!complete) {
      // Leaves out the shard's last cell. The file is well formed in itself but does not cover all
      // that its identity promises.
      todo.pop_back();
    }
    MapRunSettings s;
    s.jobs = 2;
    const MapRunResult r = runMapCells(g, lattices, todo, s);
    for (const MapCell& c : r.cells) {
      t.cells[c.index] = c;
    }
    const std::string path = dir + "/shard-" + std::to_string(i) + "-" + std::to_string(n) +
                             (complete ? "" : "-part") + ".csv";
    const Outcome written = writeMapCsv(path, t);
    EXPECT_TRUE(written) << written.reason();
    return path;
  }

  Outcome merge(const std::vector<std::string>& paths, MapTable& whole) {
    std::vector<MapTable> shards(paths.size());
    for (std::size_t k = 0; k < paths.size(); ++k) {
      // The first file that cannot be read ends the merge with the reader's own reason, and whole
      // is left untouched.
      if (Outcome read = readMapCsv(paths[k], shards[k]); !read) {
        return read;
      }
    }
    return mergeMapTables(shards, paths, whole);
  }

 private:
  // Declared before dir, which is initialised from it: members are built in the order of their
  // declaration, so swapping the two would read a folder that does not exist yet.
  quivel_test::ScratchDir scratch_{"/tmp/quivel-map-test-XXXXXX"};

 protected:
  const std::string dir = scratch_.path().string();
};

TEST_F(MapFiles, MergedShardsAreTheWholeMap) {
  const MapRunResult one = run(2);
  MapTable whole;
  // The shards are given as 2, 3, 1: the order of the files on the command line must not matter.
  const Outcome merged =
      merge({shardFile(grid, 2, 3), shardFile(grid, 3, 3), shardFile(grid, 1, 3)}, whole);
  ASSERT_TRUE(merged) << merged.reason();
  ASSERT_TRUE(whole.complete());
  EXPECT_TRUE(whole.shard.whole());
  for (std::size_t k = 0; k < all.size(); ++k) {
    EXPECT_EQ(mapCsvRow(grid, whole.cells[k]), mapCsvRow(grid, one.cells[k]));
  }
}

TEST_F(MapFiles, ShardsThatAreNotOneWholeMapAreRefused) {
  MapGrid other = grid;
  // One free tick more than grid's 300, with the same axes. Rows of the two maps would look alike,
  // so the identity has to tell them apart.
  other.script.freeTicks = 301;
  const std::string s1 = shardFile(grid, 1, 2), s2 = shardFile(grid, 2, 2);
  // Each set breaks one condition of a whole map: one identity, each shard once, none missing, one
  // shard count, and no cell left out.
  const struct {
    const char* name;
    std::vector<std::string> paths;
    const char* says;
  } cases[] = {
      {"AnotherMap", {s1, shardFile(other, 2, 2)}, "another map"},
      {"SameShardTwice", {s1, s1}, "both shard 1/2"},
      {"MissingShard", {s2}, "shard 1/2 is missing"},
      {"OtherShardCount", {s1, shardFile(grid, 2, 3)}, "of 3"},
      {"IncompleteShard", {s1, shardFile(grid, 2, 2, false)}, "--resume it first"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MapTable whole;
    const Outcome merged = merge(c.paths, whole);
    EXPECT_FALSE(merged);
    EXPECT_NE(merged.reason().find(c.says), std::string::npos) << merged.reason();
  }
}

TEST_F(MapFiles, FilesThatNoMapWroteAreRefused) {
  // Shard 1 of 1 is the whole map, so the cases start from a file that is complete.
  const std::string good = shardFile(grid, 1, 1);
  std::FILE* in = std::fopen(good.c_str(), "r");
  ASSERT_NE(in, nullptr);
  std::string text;
  for (int ch; (ch = std::fgetc(in)) != EOF;) {
    text += char(ch);
  }
  std::fclose(in);
  // The offset of the third newline, the end of the first cell row after identity and header. The
  // case RowTwice uses it to cut out that row and append it once more.
  const std::size_t thirdRow = text.find('\n', text.find('\n', text.find('\n') + 1) + 1);
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"NoIdentity", text.substr(text.find('\n') + 1)},
      {"RowOfAnotherAxisValue", [&] {
         std::string t = text;
         t.replace(t.find("\n0.1,") + 1, 4, "0.11");
         return t;
       }()},
      {"RowTwice", text + text.substr(text.find('\n', text.find('\n') + 1) + 1,
                                      thirdRow - text.find('\n', text.find('\n') + 1))},
      {"FigureChanged", [&] {
         std::string t = text;
         t.replace(t.find(",holds,"), 7, ",non_finite,");
         t.replace(t.find(",stable,"), 8, ",unstable,");
         return t;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/bad.csv";
    std::FILE* out = std::fopen(path.c_str(), "w");
    std::fputs(c.text.c_str(), out);
    std::fclose(out);
    MapTable t;
    const Outcome read = readMapCsv(path, t);
    EXPECT_FALSE(read);
    // The reason has to name the file, since a merge reads several.
    EXPECT_NE(read.reason().find(path), std::string::npos) << read.reason();
  }
}

// The lines of a file.
std::vector<std::string> fileLines(const std::string& path) {
  std::vector<std::string> out;
  std::FILE* in = std::fopen(path.c_str(), "r");
  std::string line;
  // Stops at the end of the file or at once when it could not be opened. A last line without a
  // newline is dropped, and a carriage return would stay in the line.
  for (int ch; in && (ch = std::fgetc(in)) != EOF;) {
    if (ch == '\n') {
      out.push_back(line);
      line.clear();
    } else {
      line += char(ch);
    }
  }
  if (in) {
    std::fclose(in);
  }
  return out;
}

void writeText(const std::string& path, const std::string& text) {
  std::FILE* out = std::fopen(path.c_str(), "w");
  // In a void helper a fatal assertion returns from the helper alone; the caller goes on and fails
  // at its own read.
  ASSERT_NE(out, nullptr);
  std::fwrite(text.data(), 1, text.size(), out);
  std::fclose(out);
}

// The identity, the header and the rows, with the checksum line a map
// writes after them: what someone who knows the format could forge.
std::string withChecksum(const std::vector<std::string>& lines, const char* end = "\n") {
  MapCsvChecksum sum;
  std::string text;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    // The sum is taken over the line without its ending, so the same lines give the same checksum
    // with "\n" and with "\r\n". Identity and header go into the sum, but rows counts from index
    // 2, the cells alone.
    sum.addLine(lines[k]);
    sum.rows += k >= 2;
    text += lines[k] + end;
  }
  return text + sum.line() + end;
}

// The row of the cell with these first figures (verdict,reason,run), made
// to say something else.
void editRow(std::vector<std::string>& lines, const std::string& has, const std::string& from,
             const std::string& to) {
  for (std::size_t k = 2; k < lines.size(); ++k) {
    const std::size_t at = lines[k].find(has);
    if (at != std::string::npos && lines[k].find(from) != std::string::npos) {
      lines[k].replace(lines[k].find(from), from.size(), to);
      return;
    }
  }
  ADD_FAILURE() << "no row with " << has << " and " << from;
}

TEST_F(MapFiles, EditedOrSelfContradictoryRowsAreRefusedWithTheirLine) {
  const std::string good = shardFile(grid, 1, 1);
  std::vector<std::string> lines = fileLines(good);
  ASSERT_EQ(lines.size(), 2u + 20u + 1u);
  lines.pop_back();  // the checksum: each case writes its own
  const char* const stiff = ",unstable,stiffness,";
  const struct {
    const char* name;
    const char* has;  // the row to edit: one holding this
    std::string from, to;
    bool forged;  // the checksum made again to match the edit
    const char* says;
  } cases[] = {
      // A figure changed by hand: only the checksum can tell.
      {"FigureEdited", ",stable,,holds,", ",98,", ",97,", false, ""},
      {"UnstableTurnedStable", stiff, stiff, ",stable,,", true,
       "a row that contradicts itself: stable, yet its run did not hold"},
      {"StableWithABoundAboveOne", ",stiffness,over_stretched,",
       ",unstable,stiffness,over_stretched,", ",stable,,holds,", true,
       "a bound's ratio is above 1"},
      {"NegativeSwings", ",stable,,holds,", ",3,", ",-3,", true, "a count out of its range"},
      {"SettleTickPastTheRun", ",stable,,holds,", ",98,", ",99999,", true,
       "a count out of its range"},
      {"ReasonNoMapWrites", stiff, stiff, ",unstable,<script>,", true,
       "the reason \"<script>\" is none that a map writes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> edited = lines;
    editRow(edited, c.has, c.from, c.to);
    // A forged case gets a checksum over the edited rows, so the reader must find the
    // contradiction in the row itself. Otherwise the checksum is that of the untouched rows.
    std::string text = withChecksum(c.forged ? edited : lines);
    if (!c.forged) {
      // The file's own checksum, over the rows as they were before the edit.
      for (std::size_t k = 2; k < lines.size(); ++k) {
        if (lines[k] != edited[k]) {
          // Puts the edited row into the text behind the checksum's back: the sum was made from
          // the old row, and exactly one row differs.
          text.replace(text.find(lines[k]), lines[k].size(), edited[k]);
        }
      }
    }
    const std::string path = dir + "/edited.csv";
    writeText(path, text);
    MapTable t;
    const Outcome read = readMapCsv(path, t);
    ASSERT_FALSE(read);
    const std::string& error = read.reason();
    // Position 0: the message begins with the path and the line, so that a person can go straight
    // to the row.
    EXPECT_EQ(error.find(path + ", line "), 0u) << error;
    if (c.forged) {
      EXPECT_NE(error.find(c.says), std::string::npos) << error;
    } else {
      EXPECT_NE(error.find("line 23: the rows above do not give this checksum"), std::string::npos)
          << error;
    }
  }
}

TEST_F(MapFiles, ReaderTakesCrlfAndRefusesCutLongAndNonRegularFilesAtOnce) {
  const std::string good = shardFile(grid, 1, 1);
  std::vector<std::string> lines = fileLines(good);
  lines.pop_back();
  const std::string crlf = dir + "/crlf.csv", cut = dir + "/cut.csv", longer = dir + "/long.csv",
                    sparse = dir + "/sparse.csv", fifo = dir + "/fifo.csv";
  writeText(crlf, withChecksum(lines, "\r\n"));
  // Cut after a row: that row and the ones before it since the last
  // checksum are no longer vouched for.
  writeText(cut, withChecksum({lines.begin(), lines.end() - 1}) + lines.back() + "\n");
  // No newline follows, so a reader without a limit would go on collecting characters. The limit
  // is 4096, and the line is ten longer.
  writeText(longer, lines[0] + "\n" + lines[1] + "\n" + std::string(kMaxMapCsvLine + 10, ','));
  // A gigabyte of nothing after a good start: refused at its first byte.
  writeText(sparse, lines[0] + "\n" + lines[1] + "\n");
  // truncate extends the file with zero bytes that take up next to no disk space. A reader that
  // searched them for a newline would go through the whole gigabyte.
  ASSERT_EQ(truncate(sparse.c_str(), 1L << 30), 0);
  // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody does
  // here. A reader that did not guard against that would hang the test.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  MapTable t;
  const Outcome read = readMapCsv(crlf, t);
  ASSERT_TRUE(read) << read.reason();
  EXPECT_EQ(t.cellsDone(), 20);
  const struct {
    std::string path;
    std::string says;
  } cases[] = {
      {cut, cut + ", line 23: rows that no checksum line covers"},
      {longer, longer + ", line 3: a line longer than 4096 characters"},
      {sparse, sparse + ", line 3: a NUL byte"},
      {fifo, "cannot open " + fifo + ": a FIFO, not a regular file"},
      {"/dev/zero", "cannot open /dev/zero: a character device, not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const Outcome refused = readMapCsv(c.path, t);
    EXPECT_FALSE(refused);
    // The message must start with the expected text, so the path and, where there is one, the line
    // number are checked along with the reason.
    EXPECT_EQ(refused.reason().find(c.says), 0u) << refused.reason();
  }
}

}  // namespace
