#include "lab/push_run.h"

#include <cmath>
#include <memory>

#include "core/scene_state.h"
#include "lab/feel.h"
#include "lab/lattice_modes.h"
#include "lab/sphere_figures.h"
#include "lab/tick_sampler.h"
#include "sim/soft_sphere.h"
#include "sim/threaded_step.h"

TickSample sampleSphere(const SoftSphere& sphere, const LatticeModes& modes) {
  TickSample s;
  const SphereFigures figures = measureFigures(sphere);
  s.kinetic = figures.kinetic;
  s.elastic = figures.elastic;
  s.maxStretch = figures.maxStretch;
  s.overStretched = figures.overStretched;
  s.fault = figures.fault;

  std::vector<double> x;
  modes.deformation(sphere, x);
  s.modeStiffness = modes.stiffnessEnergy(x);
  s.modeInertia = modes.inertia(x);
  // The push reaches the outer shell's first ring, masses 0 ... nxy - 1, along
  // world +Y (the identity pose's up).
  const int ring = sphere.nxy < sphere.massCount ? sphere.nxy : sphere.massCount;
  double sum = 0.0;
  for (int i = 0; i < ring; ++i) {
    sum += x[3 * std::size_t(i) + 1];
  }
  s.wobble = ring > 0 ? sum / ring : 0.0;
  return s;
}

bool sphereAllNaN(const SoftSphere& sphere) {
  for (int i = 0; i < sphere.massCount; ++i) {
    const Mass& m = sphere.mass(i);
    for (const Vector3* v : {&m.position, &m.velocity, &m.nextPosition}) {
      if (!std::isnan(v->x) || !std::isnan(v->y) || !std::isnan(v->z)) {
        return false;
      }
    }
  }
  return sphere.massCount > 0;
}

namespace {

int countOverStretched(const SoftSphere& sphere) {
  int count = 0;
  for (int i = 0; i < sphere.springCount; ++i) {
    count += sphere.spring(i).overStretched ? 1 : 0;
  }
  return count;
}

// A page has no second thread, so its team is always one thread and the
// threaded step would be code its program carries and never runs.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kThreadedStep = false;
#else
constexpr bool kThreadedStep = true;
#endif

// One run's tick: the step, on the team's threads where there is one, and
// the figures measureFeel reads or all of them.
class PushTicker {
 public:
  PushTicker(SceneState& scene, const LatticeModes& modes, const PushEffort& effort)
      : scene_(scene), modes_(modes), feelOnly_(effort.feelOnly), verdictOnly_(effort.verdictOnly) {
    if (effort.team != nullptr) {
      if constexpr (kThreadedStep) {
        if (effort.team->size() > 1) {  // on one thread the plain step is quicker
          step_ = std::make_unique<ThreadedStep>(*scene.sphere(), *effort.team);
          // Neither figure set reads a spring's own force: spared the write.
          step_->keepSpringMotion(!feelOnly_ && !verdictOnly_);
        }
      }
      if (feelOnly_ && !verdictOnly_) {
        sampler_ = std::make_unique<TickSampler>(*scene.sphere(), modes, *effort.team);
        if (step_) {
          sampler_->ride(*step_);
        }
      }
    }
  }

  // The figures are formed on the step's own phases (TickSampler::ride).
  TickSampler* riding() { return step_ && sampler_ ? sampler_.get() : nullptr; }

  void step() {
    if (step_) {
      scene_.update(0, 0, *step_);
    } else {
      scene_.update(0, 0);  // no mouse motion
    }
  }

  // The figures of the tick just stepped; withModes only matters to feelOnly.
  TickSample sample(bool withModes) {
    if (verdictOnly_) {
      TickSample s;
      s.fault = tickFault(*scene_.sphere());
      s.overStretched = countOverStretched(*scene_.sphere());
      return s;
    }
    if (sampler_) {
      return sampler_->sample(withModes);
    }
    TickSample s = sampleSphere(*scene_.sphere(), modes_);
    if (feelOnly_ && !withModes) {
      s.modeStiffness = s.modeInertia = NAN;
    }
    return s;
  }

 private:
  SceneState& scene_;
  const LatticeModes& modes_;
  bool feelOnly_;
  bool verdictOnly_;
  std::unique_ptr<ThreadedStep> step_;
  std::unique_ptr<TickSampler> sampler_;  // declared after the step it rides on
};

// The run's ticks as the sampler forms them, in tick order, each taken as
// runPush's loop takes a sample: a run measured for its feel alone drops
// the mode figures of every tick after the one that closes the excited
// mode's window.
class FeelTaker {
 public:
  FeelTaker(PushRun& run, TickSampler& sampler, int lastPushing)
      : run_(run), sampler_(sampler), lastPushing_(lastPushing) {}

  void takeFormed() {
    for (TickSample& s : sampler_.formed()) {
      if (!withModes_) {
        s.modeStiffness = s.modeInertia = NAN;
      }
      run_.ticks.push_back(s);
      if (withModes_ && s.tick > lastPushing_ && excitedModeWindowClosed(run_)) {
        withModes_ = false;
        sampler_.dropModes();
      }
    }
    sampler_.formed().clear();
  }

 private:
  PushRun& run_;
  TickSampler& sampler_;
  int lastPushing_;
  bool withModes_ = true;
};

// One tick of the script: the step, then keypad 8 released after the
// steering of the last push tick. True when the tick's steering pushed the
// ball (the Transform the step turns into the push had moved).
bool stepScripted(SceneState& scene, PushTicker& ticker, const PushScript& script, int tick) {
  const Vector3 p = scene.sphere()->position();
  const bool pushed = p.x != 0.0f || p.y != 0.0f || p.z != 0.0f;
  ticker.step();
  if (tick == script.pushTicks) {
    scene.input.moveVelocity = Vector3();
  }
  return pushed;
}

// runPush's loop for a run measured for its feel alone on a threaded step:
// each tick's figures are formed during the next two steps, so the samples
// come two ticks late. Every mass NaN, which the step's tick leaves
// readable at once, ends the run where runPush ends it.
void runRiding(SceneState& scene, TickSampler& sampler, PushTicker& ticker,
               const PushScript& script, const std::function<bool()>& keepGoing, PushRun& run) {
  const int total = script.pushTicks + script.freeTicks;
  const int lastPushing = script.pushTicks + 1;
  const SoftSphere& sphere = *scene.sphere();
  FeelTaker taker(run, sampler, lastPushing);
  for (int tick = 1; tick <= total; ++tick) {
    if (keepGoing && !keepGoing()) {
      break;
    }
    const bool pushed = stepScripted(scene, ticker, script, tick);
    if (pushed) {
      run.lastPushTick = tick;
    }
    sampler.stepped(tick, pushed);
    taker.takeFormed();
    if (tick > lastPushing && sphereAllNaN(sphere)) {
      break;  // decided: every later tick is this one over again
    }
  }
  sampler.finish();
  taker.takeFormed();
}

}  // namespace

PushRun runPush(SceneState& scene, const LatticeModes& modes, const PushScript& script,
                const std::function<bool()>& keepGoing, const PushEffort& effort) {
  PushRun run;
  const int total = script.pushTicks + script.freeTicks;
  run.ticks.reserve(std::size_t(total > 0 ? total : 0));
  // Keypad 8 held, as the key table leaves the velocity; released after the
  // steering of the last push tick.
  InputState& input = scene.input;
  input.moveVelocity = Vector3(0.0f, script.pushTicks > 0 ? script.push : 0.0f, 0.0f);
  const SoftSphere& sphere = *scene.sphere();
  PushTicker ticker(scene, modes, effort);
  if (TickSampler* sampler = ticker.riding()) {
    runRiding(scene, *sampler, ticker, script, keepGoing, run);
    return run;
  }
  // The steering of tick pushTicks is the last push's, which tick
  // pushTicks + 1 steps; no tick after it is pushed.
  const int lastPushing = script.pushTicks + 1;
  bool withModes = true;
  for (int tick = 1; tick <= total; ++tick) {
    if (keepGoing && !keepGoing()) {
      break;
    }
    const bool pushed = stepScripted(scene, ticker, script, tick);
    TickSample s = ticker.sample(withModes);
    s.tick = tick;
    s.pushed = pushed;
    if (pushed) {
      run.lastPushTick = tick;
    }
    run.ticks.push_back(s);
    if (effort.verdictOnly && s.fault == TickFault::kNotFinite) {
      break;  // the verdict names this tick, whatever follows
    }
    if (effort.feelOnly && tick > lastPushing) {
      if (s.fault == TickFault::kNotFinite && sphereAllNaN(sphere)) {
        break;  // decided: every later tick is this one over again
      }
      withModes = withModes && !excitedModeWindowClosed(run);
    }
  }
  return run;
}
