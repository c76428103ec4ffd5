// ThreadedStep: SoftSphere::step on several threads, for the tools (the
// lab's push run and the studio); quivel steps on its one thread. It gives
// the plain step's bits on any number of threads, torn ticks and every STMM
// included, by forming the tick in phases whose sums run in the plain order:
//
//   1. every spring held within its maximum length forms its force into its
//      own slot (Spring::formHeldForce), the springs shared out in runs;
//   2. on the calling thread, only in a tick with over-stretched springs:
//      every spring that touches an end of one is formed again in slot
//      order (Spring::formForce), so each velocity cut, and each rand()
//      draw of STMM 1, happens where and when the plain step has it (a
//      tick that tears more than one spring in 32 runs the plain
//      spring pass instead, which then adds every force itself);
//   3. on the calling thread, the masses the push reaches add their
//      springs' forces, and the push adds to them;
//   4. every other mass adds its springs' forces in slot order, as the
//      plain step's applyForce calls add them, then every mass integrates,
//      in runs, each of which fits its part of the box; the calling thread
//      joins the parts in index order.
#pragma once

#include <memory>
#include <vector>

#include "math/vector3.h"
#include "sim/sphere_grab.h"
#include "sim/spring_row.h"
#include "sim/spring_stretch.h"
#include "sim/step_passenger.h"
#include "sim/worker_team.h"

class SoftSphere;

class ThreadedStep {
 public:
  // Steps `sphere` on the threads of `team`; both must outlive it, and the
  // sphere keep its lattice. Lists every mass's springs once, here: the step
  // itself allocates only when a tick tears more springs than any before it.
  ThreadedStep(SoftSphere& sphere, WorkerTeam& team);

  int threads() const { return team_.size(); }

  // One tick of the sphere, pulled by `grabs` where given: the bits
  // SoftSphere::stepPlain gives with the same grabs. The passenger, while
  // one is set, rides on every step's phases (step_passenger.h).
  void step(const SphereGrabs* grabs = nullptr);
  void setPassenger(StepPassenger* passenger) { passenger_ = passenger; }

  // Measured by the last step's spring pass, at no extra meeting of the
  // threads: the stretch of the positions the tick started from
  // (SpringStretch::value, every spring with a rest length), and how many
  // springs the step found over-stretched.
  void measureStretch(bool on) { measuring_ = on; }
  double startStretch() const { return startStretch_; }
  int overStretched() const { return overStretched_; }

  // Off: the step reads the springs' constants and ends from rows of its
  // own (SpringRow, taken here), a third of a Spring's bytes, and a spring
  // held within its maximum length may keep its last force and relative
  // velocity rather than this tick's, which its slot holds. No step
  // reads them (each forms them afresh), so the masses, the box and every
  // over-stretch flag keep the plain step's bits; only the springs' own
  // force and relative velocity, which the drawing, snapshots and
  // recordings read, go stale. For a run no one draws or records, whose
  // springs then stay in memory untouched; the ball must not be retuned
  // or restored while it is off.
  void keepSpringMotion(bool on);

 private:
  void formSprings(int part);
  void formForcesPhase();
  void formTornNeighbourhood();
  void formAllInOrder();
  void sumForces(int first, int last);
  void settle(int part);
  template <typename Phase>
  void runPhase(Phase phase);

  SoftSphere& sphere_;
  bool kernels_;
  WorkerTeam& team_;
  int chunks_ = 1;  // each phase is cut into as many, handed out to the team
  // Mass m's springs are links_[linkStart_[m] ... linkStart_[m + 1]), each
  // 2 * slot + 1 where m is the spring's second end (its force subtracted)
  // and 2 * slot where it is the first, in slot order.
  std::vector<int> linkStart_;
  std::vector<int> links_;
  std::vector<std::vector<int>> torn_;  // per chunk: springs phase 1 left over-stretched
  std::vector<unsigned char> refit_;    // per spring: formed again in slot order this tick
  struct alignas(16) Slot {
    float f[4];  // the spring's force: fx, fy, fz, 0
  };
  std::vector<Slot> slots_;  // per spring, where the masses read its force
  int pushed_ = 0;           // masses [0, pushed_) are the push's
  int gathered_ = 0;         // masses [0, gathered_) gather before the push
  bool summed_ = false;      // this tick's springs added their forces to the masses
  StepPassenger* passenger_ = nullptr;
  bool measuring_ = false;
  bool keepSprings_ = true;
  std::vector<SpringRow> rows_;         // while !keepSprings_
  std::vector<int> flagged_;            // while !keepSprings_: springs whose flag may be set
  std::vector<SpringStretch> stretch_;  // per chunk, while measuring_
  double startStretch_ = 0.0;
  int overStretched_ = 0;
  std::vector<Vector3> lo_, hi_;  // per chunk: its masses' box
  Vector3 boxStart_;              // mass 0's new position, where the box starts
};
