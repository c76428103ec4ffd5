/*
 * Measures one ball at a time on a worker thread that sleeps until ball_ is set. That pointer is
 * the handshake: begin() sets it, the worker stores figures_ and nulls it, and take() waits for
 * that null. With no worker, take() measures on the caller's thread.
 */
#include "studio/figures_sampler.h"

#include <system_error>

FiguresSampler::FiguresSampler(bool threaded) {
  if (!threaded) {
    return;
  }
  try {
    worker_ = std::thread([this] { work(); });
  } catch (const std::system_error&) {
    // no thread to be had: begin() measures on the caller's thread
  }
}

FiguresSampler::~FiguresSampler() {
  if (!worker_.joinable()) {
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

void FiguresSampler::begin(const SoftSphere& ball) {
  if (pending_) {
    take();
  }
  pending_ = true;
  if (!worker_.joinable()) {
    ball_ = &ball;  // measured at take()
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ball_ = &ball;
  }
  changed_.notify_all();
}

SphereFigures FiguresSampler::take() {
  pending_ = false;
  if (!worker_.joinable()) {
    figures_ = measureFigures(*ball_);
    ball_ = nullptr;
    return figures_;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return ball_ == nullptr; });
  return figures_;
}

void FiguresSampler::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // A set ball_ wins over stopping_, so a measurement begun before destruction is finished
    // first.
    changed_.wait(lock, [this] { return stopping_ || ball_ != nullptr; });
    if (ball_ == nullptr) {
      return;  // stopping, with nothing left to measure
    }
    const SoftSphere* ball = ball_;
    // ball_ stays set while the lock is off, so take() keeps waiting.
    lock.unlock();
    const SphereFigures figures = measureFigures(*ball);
    lock.lock();
    figures_ = figures;
    ball_ = nullptr;
    changed_.notify_all();
  }
}
