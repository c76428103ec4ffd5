#include "lab/tick_sampler.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "sim/soft_sphere.h"
#include "sim/threaded_step.h"
#include "sim/worker_team.h"

namespace {

double squaredLength(const Vector3& v) {
  return double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z;
}

int runStart(int count, int runs, int run) {
  return int(std::int64_t(count) * run / runs);
}

}  // namespace

TickSampler::TickSampler(const SoftSphere& sphere, const LatticeModes& modes, WorkerTeam& team)
    : sphere_(sphere), modes_(modes), team_(team) {
  x_.resize(3 * std::size_t(modes.massCount()));
  terms_.resize(modes.linkCount());
  // A few chunks a thread, so that one the system holds up delays little.
  chunks_ = team.size() == 1 ? 1 : 4 * team.size();
  runs_.resize(std::size_t(chunks_));
}

TickSample TickSampler::sample(bool withModes) {
  sample_ = TickSample();
  withModes_ = withModes;
  auto figures = [this](int index) { part(index); };
  team_.run(figures, 2 + int(runs_.size()));
  if (withModes) {
    // The deformation of every mass, then every link's term, each shared
    // out; then the two sums, each in its own order, side by side.
    const int parts = chunks_;
    const std::size_t masses = std::size_t(modes_.massCount());
    const std::size_t links = modes_.linkCount();
    auto deform = [&](int p) {
      modes_.deformationIn(sphere_, frame_, x_, masses * std::size_t(p) / std::size_t(parts),
                           masses * std::size_t(p + 1) / std::size_t(parts));
    };
    team_.run(deform, parts);
    auto terms = [&](int p) {
      modes_.stretchTerms(x_, links * std::size_t(p) / std::size_t(parts),
                          links * std::size_t(p + 1) / std::size_t(parts), terms_.data());
    };
    team_.run(terms, parts);
    auto sums = [&](int p) {
      if (p == 0) {
        double sum = 0.0;
        for (double t : terms_) {
          sum += t;
        }
        sample_.modeStiffness = sum;
      }
      if (p == 1) {
        sample_.modeInertia = modes_.inertia(x_);
      }
    };
    team_.run(sums, 2);
  }
  takeWobble(sample_, x_);
  joinSprings(sample_);
  return sample_;
}

// Chunk 0 the rigid frame, 1 the masses' sums, the others a run of springs
// each.
void TickSampler::part(int index) {
  if (index == 0) {
    sampleFrame();
  } else if (index == 1) {
    sampleMasses(sample_, finite_);
  } else {
    sampleSprings(index - 2);
  }
}

// measureFigures' kinetic energy in its order, and whether every position
// is finite.
void TickSampler::sampleMasses(TickSample& s, bool& finiteOut) const {
  double kinetic = 0.0;
  bool finite = true;
  for (int i = 0; i < sphere_.massCount; ++i) {
    const Mass& m = sphere_.mass(i);
    kinetic += 0.5 * m.mass * squaredLength(m.velocity);
    const Vector3& p = m.position;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
      finite = false;
    }
  }
  s.kinetic = kinetic;
  finiteOut = finite;
}

// The rigid frame, and without the mode figures the pushed ring's
// deformation in it.
void TickSampler::sampleFrame() {
  frame_ = modes_.rigidFrame(sphere_);
  if (!withModes_) {
    modes_.deformationIn(sphere_, frame_, x_, 0, std::size_t(ringSize()));
    sample_.modeStiffness = sample_.modeInertia = NAN;
  }
}

int TickSampler::ringSize() const {
  return sphere_.nxy < sphere_.massCount ? sphere_.nxy : sphere_.massCount;
}

// sampleSphere's wobble: the pushed ring's mean deformation along the push.
void TickSampler::takeWobble(TickSample& s, const std::vector<double>& x) const {
  const int ring = ringSize();
  double sum = 0.0;
  for (int i = 0; i < ring; ++i) {
    sum += x[3 * std::size_t(i) + 1];
  }
  s.wobble = ring > 0 ? sum / ring : 0.0;
}

// measureFigures' stretch and over-stretched count over one run of springs.
void TickSampler::sampleSprings(int run) {
  const int runs = int(runs_.size());
  SpringRun r;
  bool stretchKnown = true;
  const int last = runStart(sphere_.springCount, runs, run + 1);
  for (int i = runStart(sphere_.springCount, runs, run); i < last; ++i) {
    const Spring& s = sphere_.spring(i);
    r.overStretched += s.overStretched ? 1 : 0;
    if (!stretchKnown || s.restLength <= 0.0f) {
      continue;
    }
    const double length = Vector3::subtract(s.massB->position, s.massA->position).length();
    const double ratio = length / s.restLength;
    if (std::isnan(ratio)) {
      r.maxStretch = ratio;  // once NaN, the stretch is not known
      stretchKnown = false;
    } else if (!r.anyRatio || ratio > r.maxStretch) {
      // A ratio is never below +0, so the larger one is fmax's answer.
      r.maxStretch = ratio;
    }
    r.anyRatio = true;
  }
  runs_[std::size_t(run)] = r;
}

// The runs in slot order: the first NaN wins, as in measureFigures.
void TickSampler::joinSprings(TickSample& s) const {
  bool anyRatio = false;
  double maxStretch = 0.0;
  int overStretched = 0;
  bool known = true;
  for (const SpringRun& r : runs_) {
    overStretched += r.overStretched;
    if (!known || !r.anyRatio) {
      continue;
    }
    if (std::isnan(r.maxStretch)) {
      maxStretch = r.maxStretch;
      known = false;
    } else if (!anyRatio || r.maxStretch > maxStretch) {
      maxStretch = r.maxStretch;
    }
    anyRatio = true;
  }
  s.maxStretch = maxStretch;
  s.overStretched = overStretched;
  // tickFault's answer: non-finite first, then over-stretched.
  s.fault = !finite_            ? TickFault::kNotFinite
            : overStretched > 0 ? TickFault::kOverStretched
                                : TickFault::kNone;
}

TickSampler::~TickSampler() {
  if (step_ != nullptr) {
    step_->setPassenger(nullptr);
    step_->measureStretch(false);
  }
}

void TickSampler::ride(ThreadedStep& step) {
  step_ = &step;
  step.setPassenger(this);
  step.measureStretch(true);
  measuring_.x.resize(x_.size());
  summing_.x.resize(x_.size());
}

// Beside the springs of the step after tick t (measuring_) and t - 1
// (summing_): chunk 0 the stiffness energy of t - 1, the longest; 1 the
// rigid frame of t; 2 the kinetic energy of t, then the inertia of t - 1.
void TickSampler::besideForces(int chunk) {
  const bool sums = summing_.live && ridingModes_;
  if (chunk == 0 && sums) {
    summing_.sample.modeStiffness = modes_.stiffnessEnergy(summing_.x);
  } else if (chunk == 1 && measuring_.live) {
    measuring_.frame = modes_.rigidFrame(sphere_);
  } else if (chunk == 2) {
    if (measuring_.live) {
      sampleMasses(measuring_.sample, measuring_.finite);
    }
    if (sums) {
      summing_.sample.modeInertia = modes_.inertia(summing_.x);
    }
  }
}

// Tick t's deformation, mass by mass, just before the step after it moves
// the masses; only the pushed ring's once the mode figures are dropped.
void TickSampler::beforeIntegrating(int first, int last) {
  if (!measuring_.live) {
    return;
  }
  const int end = ridingModes_ || last < ringSize() ? last : ringSize();
  if (first < end) {
    modes_.deformationIn(sphere_, measuring_.frame, measuring_.x, std::size_t(first),
                         std::size_t(end));
  }
}

void TickSampler::stepped(int tick, bool pushed) {
  if (summing_.live) {
    if (!ridingModes_) {
      summing_.sample.modeStiffness = summing_.sample.modeInertia = NAN;
    }
    formed_.push_back(summing_.sample);
    summing_.live = false;
  }
  if (measuring_.live) {
    TickSample& s = measuring_.sample;
    s.maxStretch = step_->startStretch();  // the positions this step started from
    takeWobble(s, measuring_.x);
    s.fault = !measuring_.finite    ? TickFault::kNotFinite
              : s.overStretched > 0 ? TickFault::kOverStretched
                                    : TickFault::kNone;
    std::swap(summing_, measuring_);
  }
  measuring_.live = true;
  measuring_.sample = TickSample();
  measuring_.sample.tick = tick;
  measuring_.sample.pushed = pushed;
  measuring_.sample.overStretched = step_->overStretched();
}

void TickSampler::formSums(Riding& r) {
  if (!ridingModes_) {
    r.sample.modeStiffness = r.sample.modeInertia = NAN;
    return;
  }
  auto sums = [&](int p) {
    if (p == 0) {
      r.sample.modeStiffness = modes_.stiffnessEnergy(r.x);
    } else {
      r.sample.modeInertia = modes_.inertia(r.x);
    }
  };
  team_.run(sums, 2);
}

void TickSampler::finish() {
  if (summing_.live) {
    formSums(summing_);
    formed_.push_back(summing_.sample);
    summing_.live = false;
  }
  if (measuring_.live) {
    // No step came after it: all of its figures now, alone.
    TickSample s = sample(ridingModes_);
    s.tick = measuring_.sample.tick;
    s.pushed = measuring_.sample.pushed;
    formed_.push_back(s);
    measuring_.live = false;
  }
}
