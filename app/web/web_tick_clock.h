// The page's pace: which tick time the browser build's loop records.
//
// A page runs code once per display frame, every 16.7 ms at 60 Hz. The
// native rule, a tick once more than 50 ms have passed since the previous
// one with that tick's time as the new mark, would tick on every 4th frame
// there: every 66.7 ms, 15 ticks a second. In the page the same rule decides
// whether a tick is due (tickDue), but the mark it leaves advances by the
// native interval, 51 ms (the first whole millisecond past 50), instead of
// jumping to the frame's time. What a frame overshoots carries into the next
// interval, so ticks come every 51 ms on average, 19.6 a second, as
// natively, on any display of 20 Hz or more; a frame still runs one tick at
// most. A mark left more than kWebMaxLagMs behind (a hidden page, a stalled
// frame) jumps to the present instead of catching up in a burst.
#pragma once

#include <SDL.h>

#include "app/shell.h"

constexpr Uint32 kWebTickStepMs = kTickIntervalMs + 1;
constexpr Uint32 kWebMaxLagMs = 4 * kWebTickStepMs;

// The mark that a tick at `now` leaves, for a tick that tickDue(now,
// lastTick) allowed. Differences are taken modulo 2^32, as in tickDue.
inline Uint32 webTickMark(Uint32 now, Uint32 lastTick) {
  const Uint32 behind = now - lastTick;
  return behind > kWebMaxLagMs ? now : lastTick + kWebTickStepMs;
}
