// quivel-lab --map and --merge, the built binary: its cells against the
// stability rule and against single quivel-lab runs, the same files for any
// -j and for merged shards, a SIGINT and --resume, and the refusals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "lab/lab_options.h"
#include "lab_binary.h"

namespace {

using lab_test::kLab;
using lab_test::kShippedConfig;
using lab_test::Outcome;
using lab_test::readFile;
using MapBinaryTest = lab_test::LabBinaryTest;

// Splits on newlines. A text that ends in a newline gives no extra empty element at the end, so
// the tests can compare the size with an exact sum such as identity, header, rows and checksum.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    out.push_back(line);
  }
  return out;
}

// The cells a map's CSV holds: its lines but the comments and the header.
std::size_t cellRows(const std::string& text) {
  std::size_t n = 0;
  for (const std::string& line : lines(text)) {
    // Adds 0 or 1 per line. The identity and checksum lines start with '#', so what is left is the
    // column header plus the cell rows.
    n += !line.empty() && line[0] != '#';
  }
  // Takes the header off the count. The test for n > 0 keeps the unsigned value from wrapping to a
  // huge number when a run has not yet written its header and the text is still empty.
  return n > 0 ? n - 1 : 0;
}

std::vector<std::string> fields(const std::string& row) {
  std::vector<std::string> out;
  // The added comma keeps a trailing empty field: getline returns nothing after a final separator,
  // so "a," alone would give one field, while "a,," gives "a" and "". A row without a trailing
  // empty field splits as it would anyway.
  std::istringstream in(row + ",");
  for (std::string f; std::getline(in, f, ',');) {
    out.push_back(f);
  }
  return out;
}

// The rule's bounds for KD at DRAG 0.95 on the shipped lattice, in the
// configuration's units (c_max 8.0368 is the same after softening).
constexpr double kCMax = 8.0368;
// KD at or below this value breaks the stiffness bound. For KS 0.15: 0.05 / 8.0368 = 0.0062, and
// (0.15 - 0.0062) / 0.95 = 0.1513, so KD 0.15 is just too low there while KD 0.18 passes.
double lowestKd(double ks) {
  return (ks - (1.0 - 0.95) / kCMax) / 0.95;
}
// KD at or above this value breaks the damping bound. For KS 0.15: 8.0368 * 0.15 / 2 = 0.6028,
// 1.6028 / 0.95 = 1.6871, and 2.6871 / 8.0368 = 0.3344. The bound rises with KS, as the lower one
// does.
double highestKd(double ks) {
  return (1.0 + (1.0 + kCMax * ks / 2.0) / 0.95) / kCMax;
}

// Ties the rows of a map to the JSON of single runs: cellsOf splits the CSV into fields, and
// expectSingleRun repeats one cell as a run of its own and compares it figure by figure.
class MapCellTest : public lab_test::LabBinaryTest {
 protected:
  // A CSV row's figures (fig[0] the verdict, after the axis columns) against
  // one quivel-lab run of the configuration `text` with --ticks `ticks`.
  void expectSingleRun(const std::string* fig, const std::string& text, int ticks) {
    const std::string cfg = writeConfig("cell.cfg", text);
    const Outcome single = run("--json --ticks " + std::to_string(ticks) + " '" + cfg + "'");
    // A fatal failure returns from this helper alone. The caller's loop goes on with its next
    // cell, and its SCOPED_TRACE names the cell that failed.
    ASSERT_EQ(single.status, 0) << single.err;
    const nlohmann::json j = nlohmann::json::parse(single.out);
    const nlohmann::json& s = j["stability"];
    const nlohmann::json& feel = j["feel"];
    EXPECT_EQ(fig[0] == "stable", s["stable"].get<bool>());
    // A null in the JSON and an empty CSV field are the same answer: no bound is broken. The
    // settle tick below is matched in the same way.
    EXPECT_EQ(fig[1], s["broken"].is_null() ? "" : s["broken"].get<std::string>());
    const bool finite = feel["finite"].get<bool>();
    const bool torn = feel["over_stretched_spring_ticks"].get<long>() > 0;
    // The order of the two tests matters: a run that went non-finite counts as that even when
    // springs were over-stretched on the way.
    EXPECT_EQ(fig[2], !finite ? "non_finite" : torn ? "over_stretched" : "holds");
    // Compared for equality, with no tolerance: the CSV text has to carry enough digits to give
    // back the very double that the JSON holds.
    EXPECT_EQ(std::stod(fig[3]), s["largest_mode"]["size_per_tick"].get<double>());
    EXPECT_EQ(fig[4], feel["settle_tick"].is_null() ? "" : feel["settle_tick"].dump());
    EXPECT_EQ(fig[5], feel["swings"].dump());
    // Without a finite stretch the JSON has null, and std::stod would throw on an empty field, so
    // the column is compared just when there is a number.
    if (!feel["max_stretch"].is_null()) {
      EXPECT_EQ(std::stod(fig[6]), feel["max_stretch"].get<double>());
    }
    EXPECT_EQ(std::stod(fig[7]), s["stiffness"]["ratio"].get<double>());
    EXPECT_EQ(std::stod(fig[8]), s["damping"]["ratio"].get<double>());
    EXPECT_EQ(fig[9], j["lattice"]["masses"].dump());
    EXPECT_EQ(fig[10], j["lattice"]["springs"].dump());
    EXPECT_EQ(std::stod(fig[11]), s["c_max"].get<double>());
  }
  // The map's CSV rows, without its identity, header and checksum lines.
  std::vector<std::vector<std::string>> cellsOf(const std::string& csv) {
    std::vector<std::vector<std::string>> rows;
    const std::vector<std::string> all = lines(readFile(csv));
    // Starts past the identity and header lines, then drops whatever else begins with '#'. A file
    // with fewer than two lines gives no rows, which the size checks of the callers can report.
    for (std::size_t r = 2; r < all.size(); ++r) {
      if (all[r].compare(0, 1, "#") != 0) {
        rows.push_back(fields(all[r]));
      }
    }
    return rows;
  }
};

TEST_F(MapCellTest, CellsFollowTheRuleAndEqualSingleRuns) {
  // Three KS by five KD values make 15 cells on both sides of both bounds. At KS 0.1 the rule
  // allows KD from 0.0987 to 0.3080, so 0.05 fails by stiffness, 0.15 and 0.25 are stable, and
  // 0.35 and 0.45 fail by damping.
  const Outcome map = run("--map KS=0.1:0.2:3 KD=0.05:0.45:5 --ticks 300 -j 2 --csv '" +
                          path("map.csv") + "' '" + kShippedConfig + "'");
  ASSERT_EQ(map.status, 0) << map.err;
  std::vector<std::string> rows = lines(readFile(path("map.csv")));
  ASSERT_EQ(rows.size(), 2u + 15u + 1u);
  EXPECT_EQ(rows.back().compare(0, 11, "# checksum "), 0) << rows.back();
  EXPECT_EQ(rows[1],
            "ks,kd,verdict,reason,run,largest_mode_per_tick,settle_tick,swings,max_stretch,"
            "stiffness_ratio,damping_ratio,masses,springs,c_max");
  for (const std::vector<std::string>& f : cellsOf(path("map.csv"))) {
    SCOPED_TRACE(f[0] + " " + f[1]);
    ASSERT_EQ(f.size(), 14u);
    const double ks = std::stod(f[0]), kd = std::stod(f[1]);
    // Both bounds are exclusive for a stable cell, so a KD exactly on one is unstable. The result
    // doubles as the expected reason column, where the empty string stands for a stable cell.
    const char* ruled = kd <= lowestKd(ks) ? "stiffness" : kd >= highestKd(ks) ? "damping" : "";
    EXPECT_EQ(f[3], ruled);
    EXPECT_EQ(f[2], *ruled ? "unstable" : "stable");
    // The single run must use the map's 300 ticks, since the settle tick, the swings and the
    // stretch depend on how long the ball is followed. Keys left out of this text must default to
    // the shipped values, or the figures would differ.
    expectSingleRun(&f[2], "KS " + f[0] + "\nKD " + f[1] + "\nDRAG 0.95\n", 300);
  }
}

TEST_F(MapCellTest, LatticeCellsEqualSingleRunsOfTheirOwnLattice) {
  const Outcome map = run("--map K=6,10 KS=0.05:0.25:3 --ticks 200 -j 3 --csv '" + path("map.csv") +
                          "' '" + kShippedConfig + "'");
  ASSERT_EQ(map.status, 0) << map.err;
  const std::vector<std::vector<std::string>> cells = cellsOf(path("map.csv"));
  ASSERT_EQ(cells.size(), 6u);
  // With K as the first axis and three KS values, the cell index is 3 times the K position plus
  // the KS position: cell 3 is the first with K 10, and cell 4 is K 10 with KS 0.15.
  EXPECT_EQ(cells[0][0], "6");  // the list's order, the first axis slowest
  EXPECT_EQ(cells[3][0], "10");
  EXPECT_EQ(cells[4][1], "0.15");
  for (const std::vector<std::string>& f : cells) {
    SCOPED_TRACE(f[0] + " " + f[1]);
    ASSERT_EQ(f.size(), 14u);
    EXPECT_EQ(f[11], std::to_string(2 * std::stoi(f[0]) * std::stoi(f[0])));  // 2 NZ NXY masses
    // K sets both NZ and NXY, so the single run's text has to give the two keys separately. KD is
    // written out at the shipped 0.18 because no axis sets it here.
    expectSingleRun(
        &f[2], "NZ " + f[0] + "\nNXY " + f[0] + "\nKS " + f[1] + "\nKD 0.18\nDRAG 0.95\n", 200);
  }
  // Each lattice's own line in the summary.
  EXPECT_NE(map.out.find("lattice: NZ 6 NXY 6, 72 masses"), std::string::npos) << map.out;
  EXPECT_NE(map.out.find("lattice: NZ 10 NXY 10, 200 masses"), std::string::npos) << map.out;
}

TEST_F(MapBinaryTest, SameFilesForAnyThreadCountAndForMergedShards) {
  const std::string map = "--map KS=0.1:0.22:4 KD=0.05:0.5:4 --ticks 200 '" + kShippedConfig + "'";
  // The same three outputs under another name, so that runs can be compared pair by pair without
  // overwriting one another.
  const auto files = [&](const std::string& name) {
    return " --csv '" + path(name + ".csv") + "' --plot '" + path(name + ".png") + "' --json";
  };
  const Outcome one = run(map + " -j 1" + files("one"));
  ASSERT_EQ(one.status, 0) << one.err;
  const Outcome four = run(map + " -j 4" + files("four"));
  ASSERT_EQ(four.status, 0) << four.err;
  std::string shards;
  // The shards get a CSV and no plot or JSON: the option parser refuses --plot together with
  // --shard, and the picture of the whole map comes from --merge.
  for (int i = 1; i <= 3; ++i) {
    const std::string csv = path("shard" + std::to_string(i) + ".csv");
    ASSERT_EQ(run(map + " --shard " + std::to_string(i) + "/3 --csv '" + csv + "'").status, 0);
    shards += " '" + csv + "'";
  }
  // The merge gets no axes, configuration or tick count. What it needs to draw and print the whole
  // map has to come from the shard files themselves.
  const Outcome merged = run("--merge" + shards + files("merged"));
  ASSERT_EQ(merged.status, 0) << merged.err;

  const std::string csv = readFile(path("one.csv")), png = readFile(path("one.png"));
  EXPECT_EQ(lines(csv).size(), 2u + 16u + 1u);
  // The eight bytes every PNG file begins with. Without this check, equal but broken pictures
  // would pass the comparisons below.
  EXPECT_EQ(png.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
  EXPECT_EQ(nlohmann::json::parse(one.out)["rows"].size(), 16u);
  for (const char* name : {"four", "merged"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(readFile(path(std::string(name) + ".csv")), csv);
    EXPECT_EQ(readFile(path(std::string(name) + ".png")), png);
  }
  // The JSON on stdout must match too, although the runs had different -j values and file names.
  // Neither may therefore show up in it, and a timing would break the test as well.
  EXPECT_EQ(four.out, one.out);
  EXPECT_EQ(merged.out, one.out);
}

TEST_F(MapBinaryTest, LatticeMapIsTheSameForAnyThreadsAndBalancedShards) {
  // Eight lattices, from 48 springs to 760: the costliest cells are 16 times
  // the cheapest.
  const std::string map = "--map K=3:10:8 KS=0.1,0.15 --ticks 50 '" + kShippedConfig + "'";
  const auto files = [&](const std::string& name) {
    return " --csv '" + path(name + ".csv") + "' --plot '" + path(name + ".png") + "' --json";
  };
  const Outcome one = run(map + " -j 1" + files("one"));
  ASSERT_EQ(one.status, 0) << one.err;
  const Outcome four = run(map + " -j 4" + files("four"));
  ASSERT_EQ(four.status, 0) << four.err;
  std::string shards;
  for (int i = 1; i <= 3; ++i) {
    const std::string csv = path("shard" + std::to_string(i) + ".csv");
    const Outcome shard = run(map + " --shard " + std::to_string(i) + "/3 --csv '" + csv + "'");
    ASSERT_EQ(shard.status, 0) << shard.err;
    shards += " '" + csv + "'";
    // No shard holds more than 1.5 times its even share of the cost.
    const std::size_t at = shard.out.find("the costliest shard ");
    ASSERT_NE(at, std::string::npos) << shard.out;
    // In percent: an even share of three shards is 33.3, so the limit is 50.
    EXPECT_LE(std::stod(shard.out.substr(at + 20)), 1.5 * 100.0 / 3.0) << shard.out;
  }
  const Outcome merged = run("--merge" + shards + files("merged"));
  ASSERT_EQ(merged.status, 0) << merged.err;
  EXPECT_EQ(cellRows(readFile(path("one.csv"))), 16u);
  EXPECT_EQ(nlohmann::json::parse(one.out)["lattices"].size(), 8u);
  for (const char* name : {"four", "merged"}) {
    SCOPED_TRACE(name);
    for (const char* kind : {".csv", ".png"}) {
      EXPECT_EQ(readFile(path(std::string(name) + kind)),
                readFile(path(std::string("one") + kind)));
    }
  }
  EXPECT_EQ(four.out, one.out);
  EXPECT_EQ(merged.out, one.out);
}

TEST_F(MapBinaryTest, WithoutThreadsTheCallingThreadComputesTheSameMap) {
#ifdef QUIVEL_LAB_SANITIZED
  // Skipping returns from the test body, so nothing below runs in a sanitized build.
  GTEST_SKIP() << "the sanitizers' shadow memory needs more address space than the limit";
#endif
  const std::string map = "--map KS=0.1:0.2:6 --ticks 100 '" + kShippedConfig + "'";
  // The reference map is computed without the limits. Having no workers may cost time but must not
  // change a byte of the CSV, nor turn the exit status into a failure.
  ASSERT_EQ(run(map + " -j 1 --csv '" + path("one.csv") + "'").status, 0);
  // A thread's stack is as large as the stack limit: with 1 GB stacks in
  // 900 MB of address space no worker can be started.
  const Outcome o =
      run(map + " -j 4 --csv '" + path("none.csv") + "'", "ulimit -s 1048576; ulimit -v 900000; ");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.err.find("0 of 4 threads could be started: the calling thread computed every cell"),
            std::string::npos)
      << o.err;
  EXPECT_EQ(readFile(path("none.csv")), readFile(path("one.csv")));
}

TEST_F(MapBinaryTest, ShardsOfAnotherMapAreNotMerged) {
  const std::string map = "--map KS=0.1:0.2:3 --ticks 100 '" + kShippedConfig + "'";
  ASSERT_EQ(run(map + " --shard 1/2 --csv '" + path("a.csv") + "'").status, 0);
  // Differs from the first shard in the push ticks alone, 10 against the default 20. Axes,
  // configuration and shard count all agree, so the refusal has to come from comparing the whole
  // identity.
  ASSERT_EQ(run(map + " --push-ticks 10 --shard 2/2 --csv '" + path("b.csv") + "'").status, 0);
  const Outcome o =
      run("--merge '" + path("a.csv") + "' '" + path("b.csv") + "' --csv '" + path("m.csv") + "'");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("b.csv is a shard of another map"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("push-ticks 10"), std::string::npos) << o.err;
  // A refused merge must not leave an output behind that could pass for a map.
  EXPECT_FALSE(std::ifstream(path("m.csv")).good());
}

// Starts the command in the background; its process id.
pid_t spawn(const std::string& cmd) {
  const pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    // Reached when the shell could not be started. _exit skips the exit handlers and stream
    // buffers copied from the test process, which would otherwise run or be printed twice; 127 is
    // the shell's own status for a command not found.
    _exit(127);
  }
  return pid;
}

TEST_F(MapBinaryTest, SigintOrSigtermLeavesTheFinishedCellsAndResumeFinishesTheMap) {
  // 1000 short cells on one thread, some 2 s of work, stopped 0.3 s after
  // the cells start: by a closed terminal, by Ctrl-C, or by a batch
  // system's SIGTERM at its time limit.
  const std::string map = "--map KS=0.05:0.4:40 KD=0.05:0.5:25 --ticks 50 '" + kShippedConfig + "'";
  const Outcome whole = run(map + " -j 2 --csv '" + path("whole.csv") + "' --json");
  ASSERT_EQ(whole.status, 0);
  // The expected status is 128 plus the signal number, as a shell reports it: 128 + 1, 128 + 2 and
  // 128 + 15.
  const struct { int signal, status; } stops[] = {{SIGHUP, 129}, {SIGINT, 130}, {SIGTERM, 143}};
  for (const auto& stop : stops) {
    SCOPED_TRACE(stop.signal);
    // Both files of the previous pass must go. A stale err would already hold the phrase waited
    // for below, and the wait would end before the new run has started its cells.
    std::remove(path("part.csv").c_str());
    std::remove(path("err").c_str());
    // "exec " makes the shell replace itself with quivel-lab, so pid is the lab's own process.
    // Without it the signal could hit a waiting shell and leave the map running.
    const pid_t pid = spawn(command(map + " -j 1 --csv '" + path("part.csv") + "'", "exec "));
    ASSERT_GT(pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Waiting for the announcement on stderr ties the 0.3 s to the start of the cells and not to
    // the start of the process, which may be slow on a loaded machine. The deadline keeps a run
    // that says nothing from hanging the test.
    while (readFile(path("err")).find("cells to compute") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(pid, stop.signal);
    int raw = 0;
    ASSERT_EQ(waitpid(pid, &raw, 0), pid);
    // The lab has to handle the signal and exit by itself. A process killed by the signal would
    // give WIFSIGNALED, and no one would have printed the --resume hint.
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), stop.status);
    EXPECT_NE(readFile(path("err")).find("--resume"), std::string::npos);
    const std::size_t kept = cellRows(readFile(path("part.csv")));
    EXPECT_GT(kept, 0u);
    // Strictly between 0 and 1000: a run that finished before the signal, or kept nothing, would
    // not test the resume.
    EXPECT_LT(kept, 1000u);

    const Outcome resumed = run(map + " -j 2 --resume '" + path("part.csv") + "' --json");
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    // The kept cells are not computed again. With 150 rows kept, the line must say "850 of 1000
    // cells to compute".
    EXPECT_NE(resumed.err.find(std::to_string(1000 - kept) + " of 1000 cells to compute"),
              std::string::npos)
        << resumed.err;
    // --resume completes the given file in place, and the result equals an uninterrupted run byte
    // for byte, so neither the row order nor the checksum may show where the stop was.
    EXPECT_EQ(readFile(path("part.csv")), readFile(path("whole.csv")));
    EXPECT_EQ(resumed.out, whole.out);
  }

  // Resuming with a file of another map is refused, and the file stays.
  const Outcome other = run("--map KS=0.05:0.4:40 KD=0.05:0.5:25 --ticks 51 '" + kShippedConfig +
                            "' --resume '" + path("part.csv") + "'");
  EXPECT_EQ(other.status, 1);
  EXPECT_NE(other.err.find("holds another map"), std::string::npos) << other.err;
  EXPECT_EQ(readFile(path("part.csv")), readFile(path("whole.csv")));
}

TEST_F(MapBinaryTest, SigintMidLatticeMapKeepsItsCellsAndResumeFinishesIt) {
  // 1750 cells over seven lattices, some 1.4 s of work on one thread.
  const std::string map = "--map K=6:12:7 KS=0.05:0.4:250 --ticks 50 '" + kShippedConfig + "'";
  const Outcome whole = run(map + " -j 2 --csv '" + path("whole.csv") + "' --json");
  ASSERT_EQ(whole.status, 0) << whole.err;
  const pid_t pid = spawn(command(map + " -j 1 --csv '" + path("part.csv") + "'", "exec "));
  ASSERT_GT(pid, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (readFile(path("err")).find("cells to compute") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(pid, SIGINT);
  int raw = 0;
  ASSERT_EQ(waitpid(pid, &raw, 0), pid);
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 130);
  const std::size_t kept = cellRows(readFile(path("part.csv")));
  EXPECT_GT(kept, 0u);
  EXPECT_LT(kept, 1750u);
  // Resumed on three threads although the stopped run had one: the thread count is not part of
  // what makes a map the same.
  const Outcome resumed = run(map + " -j 3 --resume '" + path("part.csv") + "' --json");
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_NE(resumed.err.find(std::to_string(1750 - kept) + " of 1750 cells to compute"),
            std::string::npos)
      << resumed.err;
  EXPECT_EQ(readFile(path("part.csv")), readFile(path("whole.csv")));
  EXPECT_EQ(resumed.out, whole.out);
}

// Waits until the file holds at least `rows` cells, or 60 s.
void waitForRows(const std::string& file, std::size_t rows) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (cellRows(readFile(file)) < rows && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

TEST_F(MapBinaryTest, SigkillMidMapKeepsTheFlushedCellsForResume) {
  const std::string map = "--map KS=0.05:0.4:40 KD=0.05:0.5:25 --ticks 50 '" + kShippedConfig + "'";
  ASSERT_EQ(run(map + " -j 2 --csv '" + path("whole.csv") + "' --json").status, 0);
  const pid_t pid = spawn(command(map + " -j 1 --csv '" + path("part.csv") + "'", "exec "));
  ASSERT_GT(pid, 0);
  // The out-of-memory killer, or a preempted node: nothing runs at the end.
  waitForRows(path("part.csv"), 100);
  kill(pid, SIGKILL);
  int raw = 0;
  ASSERT_EQ(waitpid(pid, &raw, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(raw));
  // Counted after waitpid, when the process is gone and nothing can add to the file.
  const std::size_t kept = cellRows(readFile(path("part.csv")));
  EXPECT_GE(kept, 100u);
  EXPECT_LT(kept, 1000u);

  const Outcome resumed = run(map + " -j 2 --resume '" + path("part.csv") + "'");
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_NE(resumed.err.find(std::to_string(1000 - kept) + " of 1000 cells to compute"),
            std::string::npos)
      << resumed.err;
  EXPECT_EQ(readFile(path("part.csv")), readFile(path("whole.csv")));
}

TEST_F(MapBinaryTest, ASecondRunOnTheSameCsvIsRefusedWhileTheFirstWrites) {
  const std::string map = "--map KS=0.05:0.4:40 KD=0.05:0.5:25 --ticks 50 '" + kShippedConfig + "'";
  const std::string csv = " --csv '" + path("map.csv") + "'";
  const pid_t pid =
      spawn("exec '" + kLab + "' " + map + " -j 1" + csv + " >/dev/null 2>'" + path("first") + "'");
  ASSERT_GT(pid, 0);
  // One row in the file proves that the first run holds it. The two runs below then have to be
  // refused while it is still busy with its 1000 cells on one thread.
  waitForRows(path("map.csv"), 1);
  const Outcome second = run(map + " -j 1" + csv);
  const Outcome resumed = run(map + " --resume '" + path("map.csv") + "'");
  int raw = 0;
  ASSERT_EQ(waitpid(pid, &raw, 0), pid);
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0) << readFile(path("first"));
  // A fresh --csv and a --resume of the same file are both refused, with status 1 and the path in
  // the message.
  for (const Outcome& o : {second, resumed}) {
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("another quivel-lab run is writing " + path("map.csv")), std::string::npos)
        << o.err;
  }
  // The first run's file is whole, and reads back.
  EXPECT_EQ(cellRows(readFile(path("map.csv"))), 1000u);
  EXPECT_EQ(run("--merge '" + path("map.csv") + "'").status, 0);
  // The lock file beside the CSV is gone once the first run has ended, so a later run is not
  // refused because of it.
  EXPECT_FALSE(std::ifstream(path("map.csv.lock")).good());
}

TEST_F(MapBinaryTest, OutputsAreCheckedBeforeAnyCellAndNeverWrittenThroughALink) {
  const std::string map = "--map KS=0.1:0.2:3 --ticks 100 '" + kShippedConfig + "'";
  writeConfig("victim", "kept\n");
  // Links lie both at the final name and at the .part name beside it. Writing through either one
  // would change the victim file.
  ASSERT_EQ(symlink(path("victim").c_str(), path("map.csv").c_str()), 0);
  ASSERT_EQ(symlink(path("victim").c_str(), path("map.csv.part").c_str()), 0);
  // A regular file where the second case below needs a folder.
  writeConfig("file", "");
  const struct {
    const char* name;
    std::string args, says;
  } cases[] = {
      {"MissingFolder", " --csv '" + path("none/m.csv") + "'",
       "--csv " + path("none/m.csv") + ": its folder " + path("none") + ": No such file"},
      {"FolderIsAFile", " --plot '" + path("file/m.png") + "'", "is not a folder"},
      {"CsvIsThePlot", " --csv '" + path("x") + "' --plot '" + dir + "/./x'",
       "the CSV and the plot would both be"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = run(map + c.args);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    // The refusal has to come before the cells are announced: a long map must not be lost at its
    // end for want of a place to write it.
    EXPECT_EQ(o.err.find("cells to compute"), std::string::npos) << o.err;
  }
  const Outcome o = run(map + " --csv '" + path("map.csv") + "'");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(readFile(path("victim")), "kept\n");
  struct stat status;
  // lstat looks at the name itself and does not follow a link, so a regular file here means the
  // link was replaced and not written through.
  ASSERT_EQ(lstat(path("map.csv").c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(cellRows(readFile(path("map.csv"))), 3u);
}

TEST_F(MapBinaryTest, CheckPrintsTheIdentityAndComputesNothing) {
  const std::string map = "--map KS=0.1:0.2:3 --ticks 100 '" + kShippedConfig + "'";
  // Three cells of one cost in three shards leave one cell for shard 2, hence "1 of 1" below.
  const Outcome checked = run(map + " --shard 2/3 --csv '" + path("s.csv") + "' --check");
  ASSERT_EQ(checked.status, 0) << checked.err;
  // The identity spells out the configuration key by key, including those that the axis overrides,
  // so the text changes with any of these settings.
  EXPECT_EQ(checked.out,
            "quivel-lab map: axes KS=0.1:0.2:3; config NZ 10 NXY 10 FD 100 KS 0.15 KD 0.18 MLF 4 "
            "STMM 2 DRAG 0.95; push-ticks 20; ticks 100; shard 2/3\n");
  EXPECT_NE(checked.err.find("1 of 1 cells to compute"), std::string::npos) << checked.err;
  EXPECT_FALSE(std::ifstream(path("s.csv")).good());
  // Status 2 is for a command line that cannot be read, status 1 for one that is well formed but
  // cannot be carried out. --check looks at the output folder as a real run does.
  EXPECT_EQ(run("--map KS=a:b:c '" + kShippedConfig + "' --check").status, 2);
  EXPECT_EQ(run(map + " --csv '" + path("none/s.csv") + "' --check").status, 1);
}

// One command line, program name included, and a piece of the text its refusal must contain. The
// vector has no closing null pointer, so the parser may go by the count alone.
struct BadLine {
  std::vector<const char*> argv;
  const char* reason;
};

TEST(MapOptionsTest, BadMapCommandLinesAreRefusedWithAReason) {
  // Some limits in numbers: NZ=1:2:3 would need the value 1.5, K=0,4 would build a lattice of no
  // size, and two axes of 1001 values make 1002001 cells, just over the million.
  const BadLine cases[] = {
      {{"quivel-lab", "--map"}, "--map needs a value"},
      {{"quivel-lab", "--map", "KS=0.1:0.2:3", "KS=0.1:0.3:3"}, "both KS"},
      {{"quivel-lab", "--map", "KS=0.1:0.2:3", "KD=0:1:3", "FD=1:2:3"}, "at most two axes"},
      {{"quivel-lab", "--map", "NZ=1:2:3"}, "closer than a whole number"},
      {{"quivel-lab", "--map", "Q=1:2:3"}, "KEY one of KS, KD, DRAG, FD, MLF, NZ, NXY, K"},
      {{"quivel-lab", "--map", "K=4:8:3", "NXY=4:8:3"}, "K sets NZ and NXY both"},
      {{"quivel-lab", "--map", "K=0,4"}, "NZ is 0"},
      {{"quivel-lab", "--map", "K=4.5:8:3"}, "whole numbers"},
      {{"quivel-lab", "--map", "KS=0:1:5:log"}, "above 0"},
      {{"quivel-lab", "--map", "KS=0.1:1:5:lin"}, "KEY=FROM:TO:N:log"},
      {{"quivel-lab", "--map", "KS=0.1,0.2,0.1"}, "each value once"},
      {{"quivel-lab", "--map", "KS=0.1,,0.2"}, "finite numbers"},
      {{"quivel-lab", "--map", "KS=0:1:1001", "KD=0:1:1001"}, "at most 1000000 cells"},
      {{"quivel-lab", "--map", "KS=0.1:0.2:3", "--shard", "3/2", "--csv", "a"}, "1 <= I <= N"},
      {{"quivel-lab", "--map", "KS=0.1:0.2:3", "--shard", "1/2"}, "with --csv"},
      {{"quivel-lab", "--map", "KS=0.1:0.2:3", "--shard=1/2", "--csv=a", "--plot=p"}, "--merge"},
      {{"quivel-lab", "--map", "KS=0.1:0.2:3", "--strict"}, "not with --strict"},
      {{"quivel-lab", "--map", "KS=0.1:0.2:3", "-j", "0"}, "-j wants a number"},
      {{"quivel-lab", "KS=0.1:0.2:3"}, "belong to --map"},
      {{"quivel-lab", "--merge"}, "needs the shards' CSV files"},
      {{"quivel-lab", "--merge", "a.csv", "--ticks", "5"}, "nothing else"},
  };
  for (const BadLine& c : cases) {
    // Fresh options for each line, so nothing that an earlier refused line set can affect the next
    // one.
    LabOptions options;
    // The leading :: picks the library's Outcome. Plain Outcome in this namespace is lab_test's,
    // the result of running the binary.
    const ::Outcome parsed = parseLabOptions(int(c.argv.size()), c.argv.data(), options);
    EXPECT_FALSE(parsed) << c.reason;
    EXPECT_NE(parsed.reason().find(c.reason), std::string::npos) << parsed.reason();
  }
  LabOptions options;
  // Mixes "--name=value" with "--name value" and puts the configuration between the two axes:
  // DRAG=... is still taken as the second axis and my.cfg as the path.
  const char* good[] = {
      "quivel-lab", "--map=KS=0.1:0.2:3", "my.cfg", "DRAG=0.9:0.99:4", "-j", "3", "--shard",
      "2/4",        "--csv=s.csv"};
  const ::Outcome parsed = parseLabOptions(9, good, options);
  ASSERT_TRUE(parsed) << parsed.reason();
  EXPECT_EQ(options.configPath, "my.cfg");
  ASSERT_EQ(options.map.axes.size(), 2u);
  EXPECT_EQ(options.map.axes[1].key, MapKey::kDrag);
  EXPECT_EQ(options.map.jobs, 3);
  EXPECT_EQ(options.map.shard.index, 2);
}

}  // namespace
