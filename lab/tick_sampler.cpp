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
  // Part 0 forms the frame and the modes; the springs go to the others,
  // or to part 0 as well on a team of one.
  runs_.resize(std::size_t(team.size() > 1 ? team.size() - 1 : 1));
}

TickSample TickSampler::sample(bool withModes) {
  sample_ = TickSample();
  withModes_ = withModes;
  auto job = [this](int index) { part(index); };
  team_.run(job);
  joinSprings(sample_);
  return sample_;
}

void TickSampler::part(int index) {
  const int runs = int(runs_.size());
  if (team_.size() == 1) {
    sampleFrame(sample_);
    sampleMasses(sample_);
    sampleSprings(0);
    return;
  }
  if (index == 0) {
    sampleFrame(sample_);
    return;
  }
  if (index == 1) {
    sampleMasses(sample_);
  }
  if (index - 1 < runs) {
    sampleSprings(index - 1);
  }
}

// measureFigures' kinetic energy and finiteness, in its order.
void TickSampler::sampleMasses(TickSample& s) const {
  double kinetic = 0.0;
  bool finite = true;
  for (int i = 0; i < sphere_.massCount; ++i) {
    const Mass& m = sphere_.masses[i];
    kinetic += 0.5 * m.mass * squaredLength(m.velocity);
    const Vector3& p = m.position;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
      finite = false;
    }
  }
  s.kinetic = kinetic;
  s.finite = finite;
}

// sampleSphere's wobble and, when asked, its mode figures.
void TickSampler::sampleFrame(TickSample& s) {
  const LatticeModes::RigidFrame frame = modes_.rigidFrame(sphere_);
  const int ring = sphere_.nxy < sphere_.massCount ? sphere_.nxy : sphere_.massCount;
  if (withModes_) {
    modes_.deformationIn(sphere_, frame, x_, 0, std::size_t(modes_.massCount()));
    s.modeStiffness = modes_.stiffnessEnergy(x_);
    s.modeInertia = modes_.inertia(x_);
  } else {
    modes_.deformationIn(sphere_, frame, x_, 0, std::size_t(ring));
    s.modeStiffness = s.modeInertia = NAN;
  }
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
    const Spring& s = sphere_.springs[i];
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
}
