// FeelMetrics: how a push feels, measured on a PushRun.
//
// The wobble is the pushed ring's deformation along the push (rigid drift and
// turn removed). It swings about zero in lobes, one lobe between two zero
// crossings; a swing is one lobe, so a full period holds two. The first peak
// is the largest excursion of the lobe under way when the last push lands.
#pragma once

#include "lab/mode_roots.h"
#include "lab/push_run.h"

constexpr double kTicksPerSecond = 19.6;  // quivel ticks at most once every 51 ms

struct FeelMetrics {
  // The mode the push excites, as the wobble shows it: over the free ticks,
  // the Rayleigh quotient m sum(x^T K x) / sum(x^T M x) of the deformation x
  // (TickSample::modeStiffness and modeInertia), summed over the counted
  // swings. One mode alone gives exactly its c; several give a mean weighted
  // by their share of the motion. It comes from the lattice's shape at each
  // tick, not from the wobble's timing, so the period its roots predict can
  // be checked against the measured one.
  double excitedModeValue = 0.0;
  ModeRoots excitedRoots;

  bool periodMeasured = false;  // at least two crossings among the counted swings
  double periodTicks = 0.0;     // twice the mean lobe length, from interpolated crossings
  int swings = 0;               // lobes, from the first, above 5 % of the first peak
  double firstPeak = 0.0;       // |wobble| at the first peak

  bool settled = false;  // kinetic energy fell below 1 % of its peak and stayed there
  int settleTick = 0;    // the last tick at or above 1 % of the peak
  double peakKinetic = 0.0;

  double maxStretch = 0.0;  // largest length / restLength over every spring and tick
  int maxStretchTick = 0;
  long overStretchedSpringTicks = 0;
  int firstOverStretchTick = 0;  // the first tick with an over-stretched spring; 0 if none
  bool finite = true;            // every position stayed finite
  int firstNonFiniteTick = 0;    // the first tick with a non-finite position; 0 if none
};

// mass, ks, kd and drag as the stability margin takes them (springs softened).
FeelMetrics measureFeel(const PushRun& run, double mass, double ks, double kd, double drag);

// True when measureFeel, given this run and any samples after it, takes the
// excited mode from none of the later ones: the swings it counts have
// ended, at a lobe the run has seen end or where the wobble turned
// non-finite, and the last counted crossing lies within the run. A run
// measured for its feel alone may then leave the mode figures of later
// ticks unformed.
bool excitedModeWindowClosed(const PushRun& run);
