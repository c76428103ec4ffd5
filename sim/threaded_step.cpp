#include "sim/threaded_step.h"

// The phases must match the plain step bit for bit: no product may be fused
// into a following sum where the plain forms round in between.
#ifdef __clang__
#pragma STDC FP_CONTRACT OFF
#endif

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "sim/box_fit.h"
#include "sim/soft_sphere.h"
#include "sim/soft_sphere_avx2.h"
#include "sim/sphere_push.h"

namespace {

// Run `part` of `parts` of [0, count): equal runs, the last ones one shorter.
int runStart(int count, int parts, int part) {
  return int(std::int64_t(count) * part / parts);
}

// lo and hi take a run's box as widenBox would have taken its masses one by
// one: a run's box starts from +inf and -inf, which no coordinate widens
// (an infinite one leaves the same bits), and a NaN in the box is kept.
void joinBox(Vector3& lo, Vector3& hi, const Vector3& runLo, const Vector3& runHi) {
  if (lo.x > runLo.x)
    lo.x = runLo.x;
  if (lo.y > runLo.y)
    lo.y = runLo.y;
  if (lo.z > runLo.z)
    lo.z = runLo.z;
  if (hi.x < runHi.x)
    hi.x = runHi.x;
  if (hi.y < runHi.y)
    hi.y = runHi.y;
  if (hi.z < runHi.z)
    hi.z = runHi.z;
}

}  // namespace

ThreadedStep::ThreadedStep(SoftSphere& sphere, WorkerTeam& team)
    : sphere_(sphere), kernels_(stepKernelsAvailable()), team_(team) {
  const int masses = sphere.massCount;
  linkStart_.assign(std::size_t(masses) + 1, 0);
  for (int i = 0; i < sphere.springCount; ++i) {
    ++linkStart_[std::size_t(sphere.massIndex(sphere.spring(i).massA)) + 1];
    ++linkStart_[std::size_t(sphere.massIndex(sphere.spring(i).massB)) + 1];
  }
  for (int m = 0; m < masses; ++m) {
    linkStart_[std::size_t(m) + 1] += linkStart_[std::size_t(m)];
  }
  links_.resize(std::size_t(linkStart_[std::size_t(masses)]));
  std::vector<int> filled(linkStart_.begin(), linkStart_.end() - 1);
  for (int i = 0; i < sphere.springCount; ++i) {
    const Spring& s = sphere.spring(i);
    links_[std::size_t(filled[std::size_t(sphere.massIndex(s.massA))]++)] = 2 * i;
    links_[std::size_t(filled[std::size_t(sphere.massIndex(s.massB))]++)] = 2 * i + 1;
  }
  // A few chunks a thread, so that a thread the system holds up delays one
  // small chunk of a phase, not a quarter of it.
  chunks_ = team.size() == 1 ? 1 : 4 * team.size();
  const std::size_t parts = std::size_t(chunks_);
  torn_.resize(parts);
  stretch_.resize(parts);
  lo_.resize(parts);
  hi_.resize(parts);
  refit_.assign(std::size_t(sphere.springCount), 0);
  slots_.resize(std::size_t(sphere.springCount));
  pushed_ = pushedMassCount(masses, sphere.nxy, sphere.nz);
}

void ThreadedStep::keepSpringMotion(bool on) {
  keepSprings_ = on;
  rows_.clear();
  flagged_.clear();
  if (on) {
    return;
  }
  const SoftSphere& s = sphere_;
  rows_.reserve(std::size_t(s.springCount));
  for (int i = 0; i < s.springCount; ++i) {
    const Spring& spring = s.spring(i);
    rows_.push_back({spring.restLength, spring.maxLength, spring.ks, spring.kd,
                     s.massIndex(spring.massA), s.massIndex(spring.massB)});
    if (spring.overStretched) {
      flagged_.push_back(i);
    }
  }
}

template <typename Phase>
void ThreadedStep::runPhase(Phase phase) {
  auto job = [this, phase](int part) { (this->*phase)(part); };
  team_.run(job, chunks_);
}

void ThreadedStep::step(const SphereGrabs* grabs) {
  SoftSphere& s = sphere_;
  if (s.massCount > 0) {
    summed_ = false;
    // The rows leave the flags alone: every flag the last step set falls
    // first, and the springs still over-stretched set theirs again.
    for (int i : flagged_) {
      s.springs_[i].overStretched = false;
    }
    flagged_.clear();
    formForcesPhase();
    formTornNeighbourhood();
    if (!keepSprings_) {
      for (const std::vector<int>& torn : torn_) {
        flagged_.insert(flagged_.end(), torn.begin(), torn.end());
      }
    }
    // The pushed masses gather their forces first, so the push adds to
    // them as it does in the plain step; the others gather as they settle.
    // A grab may hold any mass: while one is held every mass gathers first,
    // so that the pull adds to a whole force, after the push, as in the
    // plain step.
    const bool pulling = grabs != nullptr && grabs->any();
    gathered_ = pulling ? s.massCount : pushed_;
    sumForces(0, gathered_);
    pushFirstRing(s.masses_.data(), s.massCount, s.nxy, s.nz, s.forceDamp, s.position());
    if (pulling) {
      pullGrabbedMasses(s.masses_.data(), s.massCount, *grabs);
    }
    boxStart_ = s.masses_[0].nextPosition;  // read before any part integrates mass 0
    runPhase(&ThreadedStep::settle);
    Vector3 lo = lo_[0];
    Vector3 hi = hi_[0];
    for (std::size_t part = 1; part < lo_.size(); ++part) {
      joinBox(lo, hi, lo_[part], hi_[part]);
    }
    setBoxCorners(s.boxCorners, lo, hi);
  }
  s.setIdentity();
}

// The springs' chunks, after the passenger's own.
void ThreadedStep::formForcesPhase() {
  const int riding = passenger_ != nullptr ? passenger_->chunksBesideForces() : 0;
  auto job = [this, riding](int part) {
    if (part < riding) {
      passenger_->besideForces(part);
    } else {
      formSprings(part - riding);
    }
  };
  team_.run(job, riding + chunks_);
  SpringStretch stretch;
  int torn = 0;
  for (std::size_t part = 0; part < torn_.size(); ++part) {
    torn += int(torn_[part].size());
    if (measuring_) {
      stretch.join(stretch_[part]);
    }
  }
  overStretched_ = torn;
  // Before anything moves: a NaN's ratio is formed again from its ends.
  startStretch_ = measuring_ ? stretch.value(sphere_.springs_.data()) : 0.0;
}

void ThreadedStep::formSprings(int part) {
  const int first = runStart(sphere_.springCount, chunks_, part);
  const int last = runStart(sphere_.springCount, chunks_, part + 1);
  std::vector<int>& torn = torn_[std::size_t(part)];
  torn.clear();
  SpringStretch* stretch = measuring_ ? &stretch_[std::size_t(part)] : nullptr;
  if (stretch != nullptr) {
    *stretch = SpringStretch();
  }
  if (kernels_) {
    formHeldForcesInBatches(sphere_.springs_.data(), first, last, slots_.data()->f, torn, stretch,
                            keepSprings_ ? nullptr : rows_.data(), sphere_.masses_.data());
    return;
  }
  for (int i = first; i < last; ++i) {
    if (stretch != nullptr && !(sphere_.springs_[i].restLength <= 0.0f)) {
      stretch->take(i, stretchRatio(sphere_.springs_[i]));
    }
    if (sphere_.springs_[i].formHeldForce()) {
      keepForce(sphere_.springs_[i], slots_[std::size_t(i)].f);
    } else {
      torn.push_back(i);
    }
  }
}

void ThreadedStep::formTornNeighbourhood() {
  Spring* springs = sphere_.springs_.data();
  const Mass* masses = sphere_.masses_.data();
  // Only a torn spring changes a velocity, and only its ends': every spring
  // at such an end, and no other, may read a velocity the plain step had
  // changed by the time it came to it. They are marked, then formed again
  // in slot order.
  std::size_t tornCount = 0;
  for (const std::vector<int>& torn : torn_) {
    tornCount += torn.size();
  }
  if (tornCount * 32 > std::size_t(sphere_.springCount)) {
    // So many that their neighbourhoods cover most of the lattice: the
    // plain step's spring pass itself, its forces added to the masses.
    formAllInOrder();
    return;
  }
  int marked = 0;
  int lowest = sphere_.springCount;
  int highest = -1;
  for (const std::vector<int>& torn : torn_) {
    for (int i : torn) {
      for (const Mass* end : {springs[i].massA, springs[i].massB}) {
        const std::size_t m = std::size_t(end - masses);
        for (int k = linkStart_[m]; k < linkStart_[m + 1]; ++k) {
          const int slot = links_[std::size_t(k)] / 2;
          marked += refit_[std::size_t(slot)] == 0 ? 1 : 0;
          refit_[std::size_t(slot)] = 1;
          lowest = std::min(lowest, slot);
          highest = std::max(highest, slot);
        }
      }
    }
  }
  for (int i = lowest; marked > 0 && i <= highest; ++i) {
    if (refit_[std::size_t(i)] != 0) {
      refit_[std::size_t(i)] = 0;
      springs[i].formForce();
      keepForce(springs[i], slots_[std::size_t(i)].f);
      --marked;
    }
  }
}

void ThreadedStep::formAllInOrder() {
  if (kernels_) {
    applySpringsInBatches(sphere_.springs_.data(), sphere_.springCount);
  } else {
    for (int i = 0; i < sphere_.springCount; ++i) {
      sphere_.springs_[i].applyForce();
    }
  }
  summed_ = true;
}

void ThreadedStep::sumForces(int first, int last) {
  if (summed_) {
    return;  // the springs added their forces as they acted
  }
  for (int m = first; m < last; ++m) {
    Mass& mass = sphere_.masses_[m];
    float x = mass.force.x, y = mass.force.y, z = mass.force.z;
    for (int k = linkStart_[std::size_t(m)]; k < linkStart_[std::size_t(m) + 1]; ++k) {
      const int link = links_[std::size_t(k)];
      const float* f = slots_[std::size_t(link / 2)].f;
      // As applyForce adds: the first end gains the force, the second loses it.
      if ((link & 1) != 0) {
        x -= f[0], y -= f[1], z -= f[2];
      } else {
        x += f[0], y += f[1], z += f[2];
      }
    }
    mass.force = Vector3(x, y, z);
  }
}

void ThreadedStep::settle(int part) {
  const int first = runStart(sphere_.massCount, chunks_, part);
  const int last = runStart(sphere_.massCount, chunks_, part + 1);
  constexpr float inf = std::numeric_limits<float>::infinity();
  Vector3 lo(inf, inf, inf);
  Vector3 hi(-inf, -inf, -inf);
  if (part == 0) {
    lo = hi = boxStart_;  // the plain fit starts from the first mass
  }
  // In blocks that stay in the cache between their sums and integration.
  constexpr int kBlock = 64;
  for (int begin = first; begin < last; begin += kBlock) {
    const int end = std::min(begin + kBlock, last);
    if (passenger_ != nullptr) {
      passenger_->beforeIntegrating(begin, end);
    }
    sumForces(std::max(begin, gathered_), end);
    if (kernels_) {
      integrateAndWidenBox(sphere_.masses_.data() + begin, end - begin, lo, hi);
      continue;
    }
    for (int m = begin; m < end; ++m) {
      Mass& mass = sphere_.masses_[m];
      mass.integrate();
      widenBox(lo, hi, mass.position);
    }
  }
  lo_[std::size_t(part)] = lo;
  hi_[std::size_t(part)] = hi;
}
