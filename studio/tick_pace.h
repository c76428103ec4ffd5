// TickPace: which ticks of the loop step the ball. The loop ticks at its
// own rate, one tick when more than kTickIntervalMs have passed (about 19.6
// a second); TickPace decides, tick by tick, whether the ball steps in it.
//
//  - Running at full pace, every tick of the loop steps; in slow motion,
//    every 2nd, 4th or 8th, so the ball moves at 1/2, 1/4 or 1/8 of the tick
//    rate through exactly the ticks it would run at full pace. The first
//    tick after a resume steps.
//  - Paused, O steps: every press counts, however fast the presses come.
//    Each press queues one step, and the queue is taken one step per tick
//    of the loop, so each stepped tick is drawn and they come at the tick
//    rate. O held past kRepeatDelayTicks ticks steps at every tick of the
//    loop, at the tick rate, until it is let go.
//
// A decision on counts alone, with no clock: the loop's pace is the shell's.
#pragma once

class TickPace {
 public:
  // The slow-motion divisors, full pace first.
  static constexpr int kDivisorCount = 4;
  static constexpr int kDivisors[kDivisorCount] = {1, 2, 4, 8};
  // Ticks of the loop that O must be held for before it repeats: about half
  // a second, as a keyboard waits before it repeats a key.
  static constexpr int kRepeatDelayTicks = 10;

  enum class Step {
    None,    // the ball stands this tick
    Paced,   // running: full pace, or the slow-motion tick that comes due
    Queued,  // paused: one O press
    Held,    // paused: O held past the delay
  };

  int divisor() const { return divisor_; }
  // One of kDivisors; another value is ignored.
  void setDivisor(int divisor);

  void stepPressed();                 // O down while paused: one step queued, and O held
  void stepReleased();                // O up
  void dropQueued() { queued_ = 0; }  // pause, resume, reset: presses not yet taken

  int queued() const { return queued_; }
  // Whether, paused, the next tick of the loop steps: O queued, or held long
  // enough to repeat.
  bool stepsWhilePaused() const {
    return queued_ > 0 || (held_ && heldTicks_ >= kRepeatDelayTicks);
  }

  // One tick of the loop: whether, and why, the ball steps in it.
  Step next(bool paused);

 private:
  int divisor_ = 1;
  int sinceStep_ = 0;  // ticks of the loop, running, since the last paced step
  int queued_ = 0;
  bool held_ = false;
  int heldTicks_ = 0;  // ticks of the loop that O has been held for
};
