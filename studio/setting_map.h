// SettingMap: the map the studio shows of the ball in force: KS and KD
// around its setting, 15 x 15 cells, each the lab's whole verdict, computed
// in the background (MapJob) while the studio goes on ticking and drawing.
//
// The map spans KS and KD from a quarter to 1.75 times the setting's (KD at
// least 0.01 for that), with everything else the setting's. Moving KS or KD
// inside that window only moves the setting's mark; a KS or KD outside it,
// or another value of anything else (NZ, NXY, FD, MLF, STMM, DRAG), starts a
// new map around the new setting, and the old one is dropped within a tick
// of its workers.
//
// Not drawn for STMM 1 or 3: their cells would draw on the C library's one
// random sequence, which the ball in the window uses too.
#pragma once

#include <memory>
#include <string>

#include "core/outcome.h"
#include "lab/map_grid.h"
#include "lab/map_job.h"
#include "sim/sphere_config.h"

class SettingMap {
 public:
  static constexpr int kCells = 15;  // along each axis: the setting is the middle cell

  // threads for the cells (at least 1); script: the push every cell runs,
  // quivel-lab's own by default.
  explicit SettingMap(int threads, const PushScript& script = PushScript());
  ~SettingMap();

  // Shown or not; hiding drops the map being computed.
  void setShown(bool shown);
  bool shown() const { return shown_; }

  // Call every frame with the configuration the next tick has in force.
  void follow(const SphereConfig& config);

  const MapJob* job() const { return job_.get(); }          // null while hidden or refused
  const SphereConfig& setting() const { return setting_; }  // the one to mark
  // Failed, with why, when the setting gets no map; ok while one is on or
  // the map is hidden.
  const Outcome& mapped() const { return mapped_; }
  int mapsStarted() const { return started_; }

  // The map around config: the window above.
  static MapGrid gridAround(const SphereConfig& config);

 private:
  bool covers(const SphereConfig& config) const;

  int threads_;
  PushScript script_;
  bool shown_ = false;
  SphereConfig setting_;
  MapGrid grid_;
  std::unique_ptr<MapJob> job_;
  Outcome mapped_;
  int started_ = 0;
};
