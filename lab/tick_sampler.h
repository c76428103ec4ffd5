// TickSampler: the figures of one tick that measureFeel reads, formed on a
// worker team while the sums keep sampleSphere's order, so every figure has
// sampleSphere's bits.
//
// Alone (sample), a tick's figures are formed after its step: the kinetic
// energy and the rigid frame, each one ordered sum, side by side with the
// springs' stretch and count, which no order changes and are shared out in
// runs; then the deformation and the stiffness energy's terms, shared out,
// and their sums in order, side by side.
//
// Riding on a ThreadedStep (ride), they are formed while the next two ticks
// step, on the same meetings of the threads: beside the springs of tick
// t + 1 the kinetic energy and the rigid frame of tick t, whose positions
// and velocities the springs leave as they are, and the spring pass itself
// measures their stretch; each mass's deformation just before it integrates
// in tick t + 1; and beside the springs of tick t + 2 the two ordered sums
// of the deformation. A tick's sample is whole two steps after its own, or
// at finish().
#pragma once

#include <vector>

#include "lab/lattice_modes.h"
#include "lab/push_run.h"
#include "sim/step_passenger.h"

class SoftSphere;
class ThreadedStep;
class WorkerTeam;

class TickSampler : public StepPassenger {
 public:
  // The sphere, modes and team must outlive the sampler.
  TickSampler(const SoftSphere& sphere, const LatticeModes& modes, WorkerTeam& team);
  ~TickSampler() override;
  TickSampler(const TickSampler&) = delete;
  TickSampler& operator=(const TickSampler&) = delete;

  // sampleSphere(sphere, modes) but the elastic energy, which is left 0, and
  // the mode figures when !withModes, which are left NaN.
  TickSample sample(bool withModes);

  // Rides on `step` from its next step on, until the sampler ends; the step
  // must step this sampler's sphere on its team. After each of its steps,
  // stepped() names the tick; the samples whole by then are in formed(),
  // in tick order, for the caller to take.
  void ride(ThreadedStep& step);
  void stepped(int tick, bool pushed);
  std::vector<TickSample>& formed() { return formed_; }
  // No tick not yet in formed() needs its mode figures: they are left NaN.
  void dropModes() { ridingModes_ = false; }
  // After the last step: the ticks still being formed are formed now.
  void finish();

  int chunksBesideForces() const override { return 3; }
  void besideForces(int chunk) override;
  void beforeIntegrating(int first, int last) override;

 private:
  struct SpringRun {
    int overStretched = 0;
    bool anyRatio = false;
    double maxStretch = 0.0;  // NaN once a ratio was NaN
  };
  // A tick being formed while later ones step.
  struct Riding {
    bool live = false;
    TickSample sample;
    bool finite = true;
    LatticeModes::RigidFrame frame{};
    std::vector<double> x;  // the deformation, 3 per mass
  };
  void part(int index);
  void sampleMasses(TickSample& s, bool& finite) const;
  void sampleFrame();
  int ringSize() const;
  void takeWobble(TickSample& s, const std::vector<double>& x) const;
  void sampleSprings(int run);
  void joinSprings(TickSample& s) const;
  void formSums(Riding& r);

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

  ThreadedStep* step_ = nullptr;  // while riding
  bool ridingModes_ = true;       // the riding ticks' mode figures are wanted
  Riding measuring_;              // the tick just stepped: its figures beside the next step
  Riding summing_;                // the tick before: its sums beside the next step
  std::vector<TickSample> formed_;
};
