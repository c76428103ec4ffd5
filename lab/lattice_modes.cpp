#include "lab/lattice_modes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <thread>

#include "lab/tridiagonal.h"
#include "sim/soft_sphere.h"

LatticeModes::LatticeModes(const SoftSphere& sphere) {
  const int n = sphere.massCount;
  mass_.resize(n);
  rest_.resize(3 * std::size_t(n));
  double total = 0.0;
  for (int i = 0; i < n; ++i) {
    const Mass& m = sphere.masses[i];
    mass_[i] = m.mass;
    rest_[3 * i] = m.position.x;
    rest_[3 * i + 1] = m.position.y;
    rest_[3 * i + 2] = m.position.z;
    total += m.mass;
    for (int k = 0; k < 3; ++k) {
      centre_[k] += m.mass * rest_[3 * i + k];
    }
  }
  if (n > 0) {
    pointMass_ = mass_[0];
    for (double& c : centre_) {
      c /= total;
    }
  }
  uniformMass_ = true;
  for (double m : mass_) {
    uniformMass_ = uniformMass_ && m == mass_[0];
  }
  buildLinks(sphere);
}

void LatticeModes::buildLinks(const SoftSphere& sphere) {
  for (int s = 0; s < sphere.springCount; ++s) {
    const Spring& spring = sphere.springs[s];
    const int a = int(spring.massA - sphere.masses);
    const int b = int(spring.massB - sphere.masses);
    double d[3];
    for (int k = 0; k < 3; ++k) {
      d[k] = rest_[3 * b + k] - rest_[3 * a + k];
    }
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (a == b || length == 0.0) {
      continue;  // no direction, no force
    }
    // The lower index first: turning u round with the ends leaves the
    // stretch and both forces as they were.
    const double sign = a < b ? 1.0 : -1.0;
    links_.push_back({std::min(a, b),
                      std::max(a, b),
                      {sign * d[0] / length, sign * d[1] / length, sign * d[2] / length}});
  }
  // Links within the lower half of the masses, then those that cross into
  // the upper half, then those within it; each group by first mass, so that
  // a product walks the masses in a few streams instead of once per kind of
  // spring, and two threads can each own one half of the product.
  splitMass_ = sphere.massCount / 2;
  auto group = [this](const Link& l) { return l.b < splitMass_ ? 0 : l.a < splitMass_ ? 1 : 2; };
  std::stable_sort(links_.begin(), links_.end(), [&](const Link& x, const Link& y) {
    return group(x) != group(y) ? group(x) < group(y) : x.a < y.a;
  });
  crossBegin_ = std::size_t(
      std::find_if(links_.begin(), links_.end(), [&](const Link& l) { return group(l) >= 1; }) -
      links_.begin());
  upperBegin_ = std::size_t(
      std::find_if(links_.begin(), links_.end(), [&](const Link& l) { return group(l) == 2; }) -
      links_.begin());
}

namespace {

// y[a] -= scale s u and y[b] += scale s u for the links [begin, end), s the
// stretch u.(x[b] - x[a]); the ends each side takes, and the sum of s^2
// when asked for it.
template <bool kLowerEnd, bool kUpperEnd, bool kEnergy, class Link>
double applyLinks(const Link* begin, const Link* end, const double* __restrict x,
                  double* __restrict y, double scale) {
  // x and y never overlap; saying so lets every load stay in a register.
  double energy = 0.0;
  for (const Link* link = begin; link != end; ++link) {
    const double u0 = link->u[0], u1 = link->u[1], u2 = link->u[2];
    const std::size_t a = 3 * std::size_t(link->a), b = 3 * std::size_t(link->b);
    const double stretch =
        u0 * (x[b] - x[a]) + u1 * (x[b + 1] - x[a + 1]) + u2 * (x[b + 2] - x[a + 2]);
    if (kEnergy) {
      energy += stretch * stretch;
    }
    const double f = scale * stretch;
    if (kLowerEnd) {
      y[a] -= f * u0;
      y[a + 1] -= f * u1;
      y[a + 2] -= f * u2;
    }
    if (kUpperEnd) {
      y[b] += f * u0;
      y[b + 1] += f * u1;
      y[b + 2] += f * u2;
    }
  }
  return energy;
}

// Below this many links a second thread costs more than it saves.
constexpr std::size_t kThreadedLinks = 100000;

}  // namespace

double LatticeModes::applyStiffness(const std::vector<double>& xv, std::vector<double>& yv,
                                    double scale) const {
  yv.resize(xv.size());
  const double* x = xv.data();
  double* y = yv.data();
  const Link* links = links_.data();
  const Link* cross = links + crossBegin_;
  const Link* upper = links + upperBegin_;
  const Link* end = links + links_.size();
  const std::size_t split = 3 * std::size_t(splitMass_);
  // Each half of y is written by one side only: the lower side takes the
  // links within it and the lower ends of the crossing ones, the upper side
  // the rest.
  auto lowerHalf = [&] {
    std::fill(y, y + split, 0.0);
    return applyLinks<true, true, true>(links, cross, x, y, scale) +
           applyLinks<true, false, true>(cross, upper, x, y, scale);
  };
  auto upperHalf = [&] {
    std::fill(y + split, y + yv.size(), 0.0);
    return applyLinks<true, true, true>(upper, end, x, y, scale) +
           applyLinks<false, true, false>(cross, upper, x, y, scale);
  };
  if (links_.size() < kThreadedLinks) {
    return lowerHalf() + upperHalf();
  }
  double upperEnergy = 0.0;
  std::thread worker([&] { upperEnergy = upperHalf(); });
  const double lowerEnergy = lowerHalf();
  worker.join();
  return lowerEnergy + upperEnergy;
}

double LatticeModes::stiffnessEnergy(const std::vector<double>& x) const {
  double sum = 0.0;
  for (const Link& link : links_) {
    const double* xa = &x[3 * std::size_t(link.a)];
    const double* xb = &x[3 * std::size_t(link.b)];
    const double stretch =
        link.u[0] * (xb[0] - xa[0]) + link.u[1] * (xb[1] - xa[1]) + link.u[2] * (xb[2] - xa[2]);
    sum += stretch * stretch;
  }
  return sum;
}

double LatticeModes::inertia(const std::vector<double>& x) const {
  double sum = 0.0;
  for (std::size_t i = 0; i < mass_.size(); ++i) {
    sum += mass_[i] *
           (x[3 * i] * x[3 * i] + x[3 * i + 1] * x[3 * i + 1] + x[3 * i + 2] * x[3 * i + 2]);
  }
  return sum;
}

namespace {

// Lanczos on a symmetric positive semi-definite A = M^-1/2 K M^-1/2, given
// as the product y = s A x that also returns s x^T A x for a scale s. T's
// largest eigenvalue reaches A's in a few hundred products where power
// iteration needs many thousands: the top modes of a large lattice lie
// within a millionth of each other. Without reorthogonalisation the basis
// loses orthogonality once a Ritz value has converged, which only repeats
// that value in T: the largest stays right, and three vectors are kept
// however large the lattice.
//
// The next basis vector is kept as w = beta v, unscaled: the product scales
// by 1 / beta itself, and one pass then forms the following w and moves v
// into `previous`, so that a step reads the lattice's vectors twice, not
// four times.
class Lanczos {
 public:
  explicit Lanczos(std::size_t dof) : w_(dof), previous_(dof, 0.0), product_(dof) {
    // A fixed, irregular start vector: it has a share of every mode, and the
    // result is the same on every run.
    std::uint32_t seed = 12345u;
    double norm = 0.0;
    for (double& e : w_) {
      seed = seed * 1664525u + 1013904223u;
      e = double(seed >> 8) / double(1u << 24) - 0.5;
      norm += e * e;
    }
    beta_ = std::sqrt(norm);
  }

  // One step: extends T by a row; false once the Krylov space is exhausted.
  template <class Product>
  bool step(const Product& product) {
    const double inv = 1.0 / beta_;  // v = w / beta
    const double alpha = product(w_, product_, inv) * inv;
    const double oldBeta = t_.offDiagonal.empty() ? 0.0 : t_.offDiagonal.back();
    double norm = 0.0;
    for (std::size_t j = 0; j < w_.size(); ++j) {
      const double v = w_[j] * inv;
      const double next = product_[j] - alpha * v - oldBeta * previous_[j];
      previous_[j] = v;
      w_[j] = next;
      norm += next * next;
    }
    t_.diagonal.push_back(alpha);
    beta_ = std::sqrt(norm);
    if (!(beta_ > 1e-12 * std::fabs(alpha))) {
      return false;  // an invariant subspace: T's eigenvalues are A's
    }
    t_.offDiagonal.push_back(beta_);
    return true;
  }

  // T's largest eigenvalue, and whether it is within `tolerance` of A's. A
  // Ritz value with residual r lies within r of an eigenvalue of A, and
  // within r^2 / gap once the next Ritz value is gap below it.
  double largest(double tolerance, bool& converged) const {
    Tridiagonal t = t_;
    t.offDiagonal.resize(t.diagonal.size() - 1);  // the last beta is the residual's
    const double top = t.eigenvalueFromTop(0);
    const double residual = beta_ * t.lastEigenvectorComponent(top);
    double error = residual;
    if (t.size() > 1) {
      const double gap = top - t.eigenvalueFromTop(1);
      if (gap > 0.0) {
        error = std::min(error, residual * residual / gap);
      }
    }
    converged = error <= tolerance * std::fabs(top);
    return top;
  }

 private:
  std::vector<double> w_, previous_, product_;
  double beta_ = 0.0;
  Tridiagonal t_;
};

}  // namespace

double LatticeModes::largestModeValue() const {
  const std::size_t dof = rest_.size();
  if (links_.empty() || dof == 0) {
    return 0.0;
  }
  // y = s M^-1/2 K M^-1/2 x, returning s x^T M^-1/2 K M^-1/2 x; with equal
  // masses (the lattice builds nothing else) that is K x scaled by s / m,
  // and the scale rides on the stiffness so that no pass is spent on it.
  std::vector<double> scaled(uniformMass_ ? 0 : dof);
  const auto product = [&](const std::vector<double>& x, std::vector<double>& y, double s) {
    if (uniformMass_) {
      return applyStiffness(x, y, s / mass_[0]) * s / mass_[0];
    }
    for (std::size_t j = 0; j < dof; ++j) {
      scaled[j] = x[j] * s / std::sqrt(mass_[j / 3]);
    }
    const double energy = applyStiffness(scaled, y, 1.0);
    for (std::size_t j = 0; j < dof; ++j) {
      y[j] /= std::sqrt(mass_[j / 3]);
    }
    return energy / s;
  };

  // c_max to about a millionth: the bounds' ratios are given to a thousandth.
  Lanczos lanczos(dof);
  const std::size_t maxSteps = std::min<std::size_t>(dof, 5000);
  bool converged = false;
  double top = 0.0;
  for (std::size_t step = 1; step <= maxSteps; ++step) {
    const bool more = lanczos.step(product);
    if (!more || step == maxSteps || step % 4 == 0) {
      top = lanczos.largest(1e-6, converged);
      if (!more || converged) {
        break;
      }
    }
  }
  return top * pointMass_;
}

namespace {

// The rotation R that best carries the rest offsets r onto the current ones
// q (q ~ R r, least squares), from S[a][b] = sum of m r_a q_b: the unit
// quaternion of the largest eigenvalue of Horn's symmetric 4 x 4 matrix.
void bestRotation(const double S[3][3], double R[3][3]) {
  const double N[4][4] = {
      {S[0][0] + S[1][1] + S[2][2], S[1][2] - S[2][1], S[2][0] - S[0][2], S[0][1] - S[1][0]},
      {S[1][2] - S[2][1], S[0][0] - S[1][1] - S[2][2], S[0][1] + S[1][0], S[2][0] + S[0][2]},
      {S[2][0] - S[0][2], S[0][1] + S[1][0], -S[0][0] + S[1][1] - S[2][2], S[1][2] + S[2][1]},
      {S[0][1] - S[1][0], S[2][0] + S[0][2], S[1][2] + S[2][1], -S[0][0] - S[1][1] + S[2][2]}};
  // Power iteration on N + shift I, the shift (a bound on N's spectral radius)
  // making every eigenvalue non-negative; it starts at the identity, which a
  // small turn is close to.
  double shift = 0.0;
  for (const auto& row : N) {
    for (double e : row) {
      shift += e * e;
    }
  }
  shift = std::sqrt(shift);
  double quat[4] = {1, 0, 0, 0};
  if (shift > 0.0) {
    for (int it = 0; it < 200; ++it) {
      double next[4];
      double norm = 0.0;
      for (int a = 0; a < 4; ++a) {
        next[a] = shift * quat[a];
        for (int b = 0; b < 4; ++b) {
          next[a] += N[a][b] * quat[b];
        }
        norm += next[a] * next[a];
      }
      norm = std::sqrt(norm);
      double change = 0.0;
      for (int a = 0; a < 4; ++a) {
        next[a] /= norm;
        change += std::fabs(next[a] - quat[a]);
        quat[a] = next[a];
      }
      if (change < 1e-15) {
        break;
      }
    }
  }
  const double w = quat[0], qx = quat[1], qy = quat[2], qz = quat[3];
  const double rotation[3][3] = {
      {w * w + qx * qx - qy * qy - qz * qz, 2 * (qx * qy - w * qz), 2 * (qx * qz + w * qy)},
      {2 * (qx * qy + w * qz), w * w - qx * qx + qy * qy - qz * qz, 2 * (qy * qz - w * qx)},
      {2 * (qx * qz - w * qy), 2 * (qy * qz + w * qx), w * w - qx * qx - qy * qy + qz * qz}};
  for (int a = 0; a < 3; ++a) {
    for (int b = 0; b < 3; ++b) {
      R[a][b] = rotation[a][b];
    }
  }
}

}  // namespace

void LatticeModes::deformation(const SoftSphere& sphere, std::vector<double>& x) const {
  const std::size_t n = mass_.size();
  x.resize(3 * n);
  double now[3] = {0, 0, 0};  // current centre of mass
  double total = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const Vector3& p = sphere.masses[int(i)].position;
    now[0] += mass_[i] * p.x;
    now[1] += mass_[i] * p.y;
    now[2] += mass_[i] * p.z;
    total += mass_[i];
  }
  for (double& c : now) {
    c /= total;
  }

  // S[a][b] = sum of m r_a q_b, r the rest offset and q the current offset
  // from the centre of mass.
  double S[3][3] = {};
  for (std::size_t i = 0; i < n; ++i) {
    const Vector3& p = sphere.masses[int(i)].position;
    const double q[3] = {p.x - now[0], p.y - now[1], p.z - now[2]};
    for (int a = 0; a < 3; ++a) {
      const double r = rest_[3 * i + a] - centre_[a];
      for (int b = 0; b < 3; ++b) {
        S[a][b] += mass_[i] * r * q[b];
      }
    }
  }
  double R[3][3];
  bestRotation(S, R);

  // x = R^T (p - now) - (rest - centre): the deformation in the rest frame.
  for (std::size_t i = 0; i < n; ++i) {
    const Vector3& p = sphere.masses[int(i)].position;
    const double q[3] = {p.x - now[0], p.y - now[1], p.z - now[2]};
    for (int a = 0; a < 3; ++a) {
      x[3 * i + a] =
          R[0][a] * q[0] + R[1][a] * q[1] + R[2][a] * q[2] - (rest_[3 * i + a] - centre_[a]);
    }
  }
}
