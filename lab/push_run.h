// PushRun: the scripted push that quivel-lab measures, driven through the
// program's own tick (SceneState::update).
//
// A held keypad 8 reaches the sphere through steering: after every step the
// scene's steering moves the sphere's pose kPushStep along its up axis, and
// the next step turns that displacement into a push on the outer shell's
// first ring.
// The run holds that key for pushTicks ticks, then lets the ball ring for
// freeTicks more ticks with it released. Since the steering of tick t is
// consumed by the step of tick t + 1, the pushes land in ticks 2 ... pushTicks
// + 1.
#pragma once

#include <functional>
#include <vector>

#include "lab/tick_fault.h"
#include "sim/sphere_push.h"  // kPushStep

class LatticeModes;
class SceneState;
class SoftSphere;
class WorkerTeam;

struct PushScript {
  int pushTicks = 20;      // ticks with keypad 8 held
  int freeTicks = 2000;    // ticks after it is released
  float push = kPushStep;  // what keypad 8 adds along up per tick
};

// The sphere's state after the step of one tick, as the following frame
// would draw it: its figures (sphere_figures.h) and the deformation's.
struct TickSample {
  int tick = 0;                        // 1 for the first step
  bool pushed = false;                 // this tick's step found a steering displacement
  double kinetic = 0.0;                // sum of m |velocity|^2 / 2
  double elastic = 0.0;                // sum of ks (length - restLength)^2 / 2, at position
  double maxStretch = 0.0;             // largest length / restLength over the springs
  int overStretched = 0;               // springs this tick's step found over-stretched
  double wobble = 0.0;                 // mean deformation of the pushed ring along the push
  double modeStiffness = 0.0;          // x^T K x of the deformation x (unit stiffness)
  double modeInertia = 0.0;            // x^T M x of the deformation
  TickFault fault = TickFault::kNone;  // what the tick did to the ball (tick_fault.h)
};

struct PushRun {
  std::vector<TickSample> ticks;
  int lastPushTick = 0;  // the last tick whose step pushed; 0 if none did
};

// How a run may spend its time. The default forms every figure of every
// tick on the calling thread, as the series and the plot show them.
struct PushEffort {
  // The step's threads, and the figures' with feelOnly; null: the caller's.
  WorkerTeam* team = nullptr;
  // Only what measureFeel reads, with the same bits: the elastic energy is
  // left 0, the mode figures NaN for ticks it cannot take
  // (excitedModeWindowClosed), and the run ends after the first tick from
  // which no figure can change: every mass's position, velocity and next
  // position NaN, which every later step keeps so and no spring tears.
  bool feelOnly = false;
  // Only what the verdict reads (foldRunOutcome): each tick's fault and
  // over-stretched count, the other figures left 0, and the run ends at the
  // first tick with a position non-finite, which decides it.
  bool verdictOnly = false;
  // With either of the two, on a team of several threads, the run's ball
  // may end with its springs' own force and relative velocity those of an
  // earlier tick (ThreadedStep::keepSpringMotion): a ball that is drawn or
  // recorded after such a run is put back from a snapshot first.
};

// Runs the script on the scene's freshly built sphere, controlled, with the
// input state at rest. modes must describe that sphere. keepGoing, when
// given, is asked before every tick; false ends the run there, with the
// ticks so far (a map's cancel).
PushRun runPush(SceneState& scene, const LatticeModes& modes, const PushScript& script,
                const std::function<bool()>& keepGoing = {}, const PushEffort& effort = {});

// Every coordinate of every mass's position, velocity and next position is
// NaN: no later step changes that, or finds a spring over-stretched.
bool sphereAllNaN(const SoftSphere& sphere);

// The state quantities of a sample, from a sphere as it stands; runPush fills
// tick and pushed.
TickSample sampleSphere(const SoftSphere& sphere, const LatticeModes& modes);
