// TickSampler: the figures of one tick that measureFeel reads, formed on a
// worker team while the sums keep sampleSphere's order, so every figure has
// sampleSphere's bits. The kinetic energy and the rigid frame are each one
// ordered sum, and run side by side with the springs' stretch and count,
// which no order changes and are shared out in runs; then the deformation
// and the stiffness energy's terms are shared out, and their sums run in
// order, side by side.
#pragma once

#include <vector>

#include "lab/lattice_modes.h"
#include "lab/push_run.h"

class SoftSphere;
class WorkerTeam;

class TickSampler {
 public:
  // The sphere, modes and team must outlive the sampler.
  TickSampler(const SoftSphere& sphere, const LatticeModes& modes, WorkerTeam& team);

  // sampleSphere(sphere, modes) but the elastic energy, which is left 0, and
  // the mode figures when !withModes, which are left NaN.
  TickSample sample(bool withModes);

 private:
  struct SpringRun {
    int overStretched = 0;
    bool anyRatio = false;
    double maxStretch = 0.0;  // NaN once a ratio was NaN
  };
  void part(int index);
  void sampleMasses(TickSample& s);
  void sampleFrame();
  int ringSize() const;
  void takeWobble(TickSample& s) const;
  void sampleSprings(int run);
  void joinSprings(TickSample& s) const;

  const SoftSphere& sphere_;
  const LatticeModes& modes_;
  WorkerTeam& team_;
  std::vector<double> x_;      // the deformation, 3 per mass
  std::vector<double> terms_;  // the stiffness energy's terms, per link
  LatticeModes::RigidFrame frame_{};
  std::vector<SpringRun> runs_;
  TickSample sample_;
  bool withModes_ = true;
  bool finite_ = true;  // every position of the tick's ball
  int chunks_ = 1;      // of each shared pass
};
