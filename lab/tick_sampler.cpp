#include "lab/tick_sampler.h"

#include <cmath>
#include <cstdint>

#include "sim/soft_sphere.h"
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
  takeWobble(sample_);
  joinSprings(sample_);
  return sample_;
}

// Chunk 0 the rigid frame, 1 the masses' sums, the others a run of springs
// each.
void TickSampler::part(int index) {
  if (index == 0) {
    sampleFrame();
  } else if (index == 1) {
    sampleMasses(sample_);
  } else {
    sampleSprings(index - 2);
  }
}

// measureFigures' kinetic energy in its order, and whether every position
// is finite.
void TickSampler::sampleMasses(TickSample& s) {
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
  finite_ = finite;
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
void TickSampler::takeWobble(TickSample& s) const {
  const int ring = ringSize();
  double sum = 0.0;
  for (int i = 0; i < ring; ++i) {
    sum += x_[3 * std::size_t(i) + 1];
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
