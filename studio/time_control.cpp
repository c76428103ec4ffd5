/*
 * Counts the scene updates the present ball has had and lets that count tie pause, pace, reloads
 * and alarm together. A new reading waits in offer until bringInOffer passes it to takeIn, which
 * ends in a rebuild or a retune; reset goes straight to rebuild. Rebuild sets the count to zero,
 * runTick and runRecordedTick raise it by one per update, and checkTick compares against it to
 * tell whether a fault belongs to the ball as it stands. Neither tick method looks at the offer,
 * so bringInOffer has to run first for a reading to act in that tick.
 */
#include "studio/time_control.h"

#include <memory>
#include <utility>

#include "core/scene_state.h"
#include "sim/soft_sphere.h"
#include "sim/sphere_build.h"

TimeControl::TimeControl(const StudioContext& context, const ConfigReading& reading)
    : context_(context), config_(reading.config), verdict_(reading.verdict) {}

// Defined here, where SoftSphere is complete: the header only forward-declares it, and destroying
// offeredBall_ needs the full type.
TimeControl::~TimeControl() = default;

void TimeControl::togglePause() {
  paused_ = !paused_;
  pace_.dropQueued();
  std::fprintf(context_.log, paused_ ? "paused at tick %ld\n" : "resumed at tick %ld\n", tick_);
}

void TimeControl::requestStep() {
  if (!paused_) {
    std::fprintf(context_.log, "O steps only while paused: P pauses (tick %ld)\n", tick_);
    return;
  }
  pace_.stepPressed();
}

void TimeControl::releaseStep() {
  pace_.stepReleased();
  // heldFrom_ is set only once the repeat has stepped, so a short press ends without this line.
  if (heldFrom_ >= 0) {
    std::fprintf(context_.log, "O let go: stepped ticks %ld to %ld\n", heldFrom_, tick_);
    heldFrom_ = -1;
  }
}

void TimeControl::setPace(int divisor) {
  pace_.setDivisor(divisor);
  // Reads the divisor back because setDivisor ignores values outside its table: asking for 3 while
  // at 4 logs 1/4.
  if (pace_.divisor() == 1) {
    std::fprintf(context_.log, "full pace at tick %ld\n", tick_);
  } else {
    std::fprintf(context_.log, "slow motion 1/%d at tick %ld\n", pace_.divisor(), tick_);
  }
}

Outcome TimeControl::rebuild(const SphereConfig& config, std::unique_ptr<SoftSphere> fresh) {
  if (!fresh) {
    // Without the build line, which belongs to start-up: this log says "reset".
    SphereBuild build = makeSphere(config);
    // Returning before the scene is touched leaves the old ball, its tick count and any alarm as
    // they were.
    if (!build.built()) {
      lastReload_ = Outcome::failed(build.problem);
      return lastReload_;
    }
    fresh = std::move(build.ball);
  }
  context_.scene.replaceSphere(std::move(fresh));
  tick_ = 0;
  clearAlarm();
  return Outcome();
}

void TimeControl::clearAlarm() {
  alarmTick_ = -1;
  alarmReason_.clear();
  alarmVerdict_.clear();
}

// The pause, the divisor and a pending offer survive a reset.
Outcome TimeControl::reset(bool quietly) {
  pace_.dropQueued();
  if (Outcome rebuilt = rebuild(config_); !rebuilt) {
    std::fprintf(context_.log, "reset refused: %s\n", rebuilt.reason().c_str());
    return rebuilt;
  }
  if (!quietly) {
    std::fprintf(context_.log, "reset: a fresh ball of NZ %d x NXY %d\n", config_.nz, config_.nxy);
  }
  return Outcome();
}

void TimeControl::offer(Result<ConfigReading> reading, std::unique_ptr<SoftSphere> ball,
                        std::string origin) {
  // A second offer before the next tick replaces the first. All three parts are replaced together,
  // so a ball is never paired with another reading's verdict.
  offered_ = std::move(reading);
  offeredBall_ = std::move(ball);
  offeredOrigin_ = std::move(origin);
}

bool TimeControl::takeVerdict(const ConfigReading& reading) {
  if (!verdict_.empty()) {
    return false;
  }
  verdict_ = reading.verdict;
  return true;
}

bool TimeControl::bringInOffer() {
  if (!offered_) {
    return false;
  }
  const Result<ConfigReading> offered = std::move(*offered_);
  // Emptied before the outcome is known, so a refused reading is reported once and not tried again
  // at the next tick.
  offered_.reset();
  // The reading's own ball goes to a new lattice or nowhere: a retuned ball
  // keeps its motion.
  std::unique_ptr<SoftSphere> built = std::move(offeredBall_);
  const std::string origin = std::move(offeredOrigin_);
  const Outcome taken =
      offered ? takeIn(offered.value(), std::move(built), origin) : offered.outcome();
  if (!taken) {
    // A file's reading is a reload; a value changed by hand says what it set.
    lastReload_ = taken;
    std::fprintf(context_.log, "%s refused: %s\n", origin.empty() ? "reload" : origin.c_str(),
                 taken.reason().c_str());
    return false;
  }
  lastReload_ = Outcome();
  // Needed for the retune path; a rebuild has already cleared the alarm.
  clearAlarm();
  return true;
}

Outcome TimeControl::takeIn(const ConfigReading& reading, std::unique_ptr<SoftSphere> built,
                            const std::string& origin) {
  const char* taken = origin.empty() ? "reloaded" : origin.c_str();
  const SphereConfig& next = reading.config;
  // A retune from the panel comes before its verdict (Studio).
  const char* verdict = reading.verdict.empty() ? "checking" : reading.verdict.c_str();
  if (next.nz != config_.nz || next.nxy != config_.nxy) {
    if (Outcome rebuilt = rebuild(next, std::move(built)); !rebuilt) {
      return rebuilt;
    }
    std::fprintf(context_.log, "%s, a new ball of NZ %d x NXY %d: %s\n", taken, next.nz, next.nxy,
                 verdict);
  } else {
    // Same lattice: the ball keeps its motion and takes the new constants.
    context_.scene.sphere()->retune(next);
    std::fprintf(context_.log, "%s, the ball keeps its motion: %s\n", taken, verdict);
  }
  // Set only after a rebuild can no longer fail, so a refusal leaves config_ describing the ball
  // in the scene, and a later reset builds from it. An empty verdict stored here leaves room for
  // takeVerdict.
  config_ = next;
  verdict_ = reading.verdict;
  return Outcome();
}

bool TimeControl::runTick(int dx, int dy) {
  // Called once per loop tick, since it advances the pace's counters: at divisor 4, three ticks
  // after a step give None and the fourth gives Paced.
  const TickPace::Step step = pace_.next(paused_);
  if (step == TickPace::Step::None) {
    // The ball stands and takes no push; a controlled camera flies on.
    InputState& input = context_.scene.input;
    if (input.steerables[input.steeredIndex] != context_.scene.sphere()) {
      applySteering(input, dx, dy);
    }
    return false;
  }
  context_.scene.update(dx, dy);
  ++tick_;
  if (step == TickPace::Step::Queued) {
    std::fprintf(context_.log, "stepped tick %ld\n", tick_);
  } else if (step == TickPace::Step::Held && heldFrom_ < 0) {
    heldFrom_ = tick_;
    std::fprintf(context_.log, "O held: stepping every tick from tick %ld\n", tick_);
  }
  return true;
}

void TimeControl::runRecordedTick(int dx, int dy) {
  context_.scene.update(dx, dy);
  ++tick_;
}

bool TimeControl::checkTick(long tick, TickFault fault) {
  // A check may name a tick that has passed: one for tick 120 arriving after a reset finds tick_
  // at 0 and is dropped. Tick 0 is a ball that has not stepped.
  if (fault == TickFault::kNone || alarmTick_ >= 0 || tick != tick_ || tick <= 0) {
    return false;
  }
  alarmTick_ = tick;
  alarmReason_ = tickFaultWords(fault, config_.maxLengthFactor);
  alarmVerdict_ = "unstable: seen at tick " + std::to_string(tick) + " (" + alarmReason_ + ")";
  if (!alarmPauses_) {
    std::fprintf(context_.log, "alarm: %s at tick %ld, running on (the alarm's pause is off)\n",
                 alarmReason_.c_str(), tick);
    return true;
  }
  // The ball stands as it broke: O presses not yet taken are dropped, and
  // P goes on from here.
  paused_ = true;
  pace_.dropQueued();
  std::fprintf(context_.log, "alarm: %s at tick %ld, paused there (P resumes)\n",
               alarmReason_.c_str(), tick);
  return true;
}
