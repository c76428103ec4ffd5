// FiguresSampler: the ball's figures for the panel, the chart and the alarm,
// measured on one thread that lives as long as the sampler, while the frame
// draws. A thread started for every tick costs its start and lands where
// the scheduler puts it, often on the frame's own core; this one waits,
// asleep, for the next tick's ball.
//
// Where no thread can be had (or the face has none, as the page), take()
// measures the ball begin() was given, on the calling thread: a caller that
// takes the figures once the frame is drawn (the panel does) has its
// picture handed on before the ball is measured.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "lab/sphere_figures.h"

class SoftSphere;

class FiguresSampler {
 public:
  explicit FiguresSampler(bool threaded = true);
  ~FiguresSampler();  // waits for a measurement under way
  FiguresSampler(const FiguresSampler&) = delete;
  FiguresSampler& operator=(const FiguresSampler&) = delete;

  // Whether the figures are measured off the calling thread.
  bool threaded() const { return worker_.joinable(); }

  // Starts measuring `ball`, which must stay as it is until take(); a
  // measurement not yet taken is waited for and dropped first.
  void begin(const SoftSphere& ball);
  // True between begin() and take().
  bool pending() const { return pending_; }
  // The figures of the ball begin() was given, once they are measured.
  // Call only while pending().
  SphereFigures take();

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable changed_;
  const SoftSphere* ball_ = nullptr;  // to measure; null once measured
  SphereFigures figures_;
  bool pending_ = false;  // the caller's: begin() given, take() not yet
  bool stopping_ = false;
  std::thread worker_;
};
