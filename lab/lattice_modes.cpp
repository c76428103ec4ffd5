#include "lab/lattice_modes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <system_error>
#include <thread>

#include "lab/cyclic_modes.h"
#include "lab/tridiagonal.h"
#include "sim/soft_sphere.h"

LatticeModes::LatticeModes(const SoftSphere& sphere) {
  const std::size_t n = std::size_t(sphere.massCount);  // a built ball's count is never negative
  mass_.resize(n);
  rest_.resize(3 * n);
  double total = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const Mass& m = sphere.mass(int(i));
    mass_[i] = m.mass;
    rest_[3 * i] = m.position.x;
    rest_[3 * i + 1] = m.position.y;
    rest_[3 * i + 2] = m.position.z;
    total += m.mass;
    for (std::size_t k = 0; k < 3; ++k) {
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
  cyclic_ = std::make_unique<CyclicModes>(sphere);
}

LatticeModes::~LatticeModes() = default;

void LatticeModes::buildLinks(const SoftSphere& sphere) {
  // Two threads share a product, each writing the forces on its own half of
  // the masses; only the springs joining the halves are read by both. The
  // halves are the masses below and above the centre along z: the lattice's
  // rings run pole to pole along z, so only the springs about the equator
  // join them. A lattice that does not split so evenly splits by index.
  const std::size_t n = mass_.size();
  std::vector<char> upper(n, 0);
  std::size_t upperCount = 0;
  for (std::size_t i = 0; i < n; ++i) {
    upper[i] = rest_[3 * i + 2] > centre_[2];
    upperCount += std::size_t(upper[i]);
  }
  if (upperCount < n / 4 || upperCount > n - n / 4) {
    for (std::size_t i = 0; i < n; ++i) {
      upper[i] = i >= n / 2;
    }
  }
  for (int s = 0; s < sphere.springCount; ++s) {
    const Spring& spring = sphere.spring(s);
    int a = sphere.massIndex(spring.massA);
    int b = sphere.massIndex(spring.massB);
    const double* restA = &rest_[3 * std::size_t(a)];  // a spring's ends are masses of this ball
    const double* restB = &rest_[3 * std::size_t(b)];
    double d[3];
    for (int k = 0; k < 3; ++k) {
      d[k] = restB[k] - restA[k];
    }
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (a == b || length == 0.0) {
      continue;  // no direction, no force
    }
    // The lower half's end first, else the lower index: turning u round
    // with the ends leaves the stretch and both forces as they were.
    const char upperA = upper[std::size_t(a)], upperB = upper[std::size_t(b)];
    const bool swap = upperA != upperB ? bool(upperA) : a > b;
    const double sign = swap ? -1.0 : 1.0;
    if (swap) {
      std::swap(a, b);
    }
    links_.push_back(
        {a,
         b,
         {float(sign * d[0] / length), float(sign * d[1] / length), float(sign * d[2] / length)}});
  }
  // Links within the lower half, then those joining the halves, then those
  // within the upper half; each group by first mass, so that a product walks
  // the masses in a few streams instead of once per kind of spring.
  auto group = [&](const Link& l) { return upper[std::size_t(l.a)] + upper[std::size_t(l.b)]; };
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

// A page has no second thread, and asking for one there ends the run
// instead of failing as a full process table does: the calling thread
// does both halves.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kSecondThread = false;
#else
constexpr bool kSecondThread = true;
#endif

// work(0) here and work(1) on a second thread when `parallel`, otherwise
// one after the other; also one after the other when no thread can be had
// (a process or thread limit reached), which costs time and nothing else.
template <class Work>
void onBothHalves(bool parallel, const Work& work) {
  std::thread worker;
  if (parallel) {
    try {
      worker = std::thread([&] { work(1); });
    } catch (const std::system_error&) {
      parallel = false;
    }
  }
  work(0);
  if (parallel) {
    worker.join();
  } else {
    work(1);
  }
}

}  // namespace

bool LatticeModes::threaded() const {
  return kSecondThread && links_.size() >= kThreadedLinks;
}

double LatticeModes::applyHalf(int half, const double* x, double* y, double scale) const {
  // Each half of the masses' forces is written by one side only: the lower
  // side takes the links within it and the lower ends of the joining ones,
  // the upper side the rest; the joining links' energy is counted once.
  const Link* links = links_.data();
  const Link* cross = links + crossBegin_;
  const Link* upper = links + upperBegin_;
  if (half == 0) {
    return applyLinks<true, true, true>(links, cross, x, y, scale) +
           applyLinks<true, false, true>(cross, upper, x, y, scale);
  }
  return applyLinks<true, true, true>(upper, links + links_.size(), x, y, scale) +
         applyLinks<false, true, false>(cross, upper, x, y, scale);
}

double LatticeModes::applyStiffness(const std::vector<double>& xv, std::vector<double>& yv,
                                    double scale) const {
  yv.assign(xv.size(), 0.0);
  double energy[2] = {0.0, 0.0};
  onBothHalves(threaded(),
               [&](int half) { energy[half] = applyHalf(half, xv.data(), yv.data(), scale); });
  return energy[0] + energy[1];
}

namespace {

template <class Link>
double squaredStretch(const Link& link, const std::vector<double>& x) {
  const double* xa = &x[3 * std::size_t(link.a)];
  const double* xb = &x[3 * std::size_t(link.b)];
  const double stretch =
      link.u[0] * (xb[0] - xa[0]) + link.u[1] * (xb[1] - xa[1]) + link.u[2] * (xb[2] - xa[2]);
  return stretch * stretch;
}

}  // namespace

double LatticeModes::stiffnessEnergy(const std::vector<double>& x) const {
  double sum = 0.0;
  for (const Link& link : links_) {
    sum += squaredStretch(link, x);
  }
  return sum;
}

void LatticeModes::stretchTerms(const std::vector<double>& x, std::size_t first, std::size_t last,
                                double* terms) const {
  for (std::size_t i = first; i < last; ++i) {
    terms[i] = squaredStretch(links_[i], x);
  }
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
// by halves: product(half, x, y, s) adds its half of y = s A x into a y
// that starts at zero and returns its share of s x^T A x. T's largest eigenvalue reaches A's in a
// few hundred products where power iteration needs many thousands: the top modes of a large lattice
// lie within a millionth of each other. Without reorthogonalisation the basis loses orthogonality
// once a Ritz value has converged, which only repeats that value in T: the largest stays right, and
// three vectors are kept however large the lattice.
//
// The basis vectors are kept unscaled, w_j = beta_(j-1) v_j, and scaled in
// passing, so that a step is the product and one pass that reads three
// vectors and writes two (the next w and the product, cleared for the next
// step); both run on two threads on a large lattice.
class Lanczos {
 public:
  Lanczos(std::size_t dof, std::size_t split)
      : w_(dof), previous_(dof, 0.0), product_(dof), split_(split) {
    // A fixed, irregular start vector: it has a share of every mode, and the
    // result is the same on every run.
    std::uint32_t seed = 12345u;
    double norm = 0.0;
    for (double& e : w_) {
      seed = seed * 1664525u + 1013904223u;
      e = double(seed >> 8) / double(1u << 24) - 0.5;
      norm += e * e;
    }
    norm_ = std::sqrt(norm);
  }

  // One step: extends T by a row; false once the Krylov space is exhausted.
  template <class Product>
  bool step(bool parallel, const Product& product) {
    const double inv = 1.0 / norm_;  // v_j = w_ / norm_
    double share[2] = {0.0, 0.0};
    onBothHalves(parallel,
                 [&](int half) { share[half] = product(half, w_.data(), product_.data(), inv); });
    const double alpha = (share[0] + share[1]) * inv;
    // w_(j+1) = A v_j - alpha v_j - beta_(j-1) v_(j-1), into previous_.
    const double onW = alpha * inv, onPrevious = previousScale_;
    double squares[2] = {0.0, 0.0};
    onBothHalves(parallel, [&](int half) {
      const std::size_t begin = half == 0 ? 0 : split_, end = half == 0 ? split_ : w_.size();
      double sum = 0.0;
      for (std::size_t j = begin; j < end; ++j) {
        const double next = product_[j] - onW * w_[j] - onPrevious * previous_[j];
        product_[j] = 0.0;  // the next product adds into it
        previous_[j] = next;
        sum += next * next;
      }
      squares[half] = sum;
    });
    previous_.swap(w_);
    const double beta = std::sqrt(squares[0] + squares[1]);
    t_.diagonal.push_back(alpha);
    previousScale_ = beta / norm_;  // beta_j v_j, from w_j as it now lies in previous_
    norm_ = beta;
    if (!(beta > 1e-12 * std::fabs(alpha))) {
      return false;  // an invariant subspace: T's eigenvalues are A's
    }
    t_.offDiagonal.push_back(beta);
    return true;
  }

  // T's largest eigenvalue, and whether it is within `tolerance` of A's. A
  // Ritz value with residual r lies within r of an eigenvalue of A, and
  // within r^2 / gap once the next Ritz value is gap below it.
  double largest(double tolerance, bool& converged) const {
    Tridiagonal t = t_;
    t.offDiagonal.resize(t.diagonal.size() - 1);  // the last beta is the residual's
    const double top = t.eigenvalueFromTop(0);
    const double residual = norm_ * t.lastEigenvectorComponent(top);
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
  std::size_t split_;           // the two threads' halves of every vector
  double norm_ = 0.0;           // |w_|: the last beta, or the start vector's length
  double previousScale_ = 0.0;  // beta_(j-1) / |previous_|; 0 before the first step
  Tridiagonal t_;
};

}  // namespace

double LatticeModes::lanczosValue(bool& converged) const {
  const std::size_t dof = rest_.size();
  converged = true;
  if (links_.empty() || dof == 0) {
    return 0.0;
  }
  // Half of y = s M^-1/2 K M^-1/2 x, returning its share of s x^T y / s^2;
  // with equal masses (the lattice builds nothing else) that is K x scaled
  // by s / m, and the scale rides on the stiffness so that no pass is spent
  // on it. Unequal masses are scaled on the way in and out, in one piece.
  std::vector<double> scaled(uniformMass_ ? 0 : dof);
  const auto product = [&](int half, const double* x, double* y, double s) {
    if (uniformMass_) {
      return applyHalf(half, x, y, s / mass_[0]) * s / mass_[0];
    }
    if (half == 1) {
      return 0.0;  // half 0 did the whole product
    }
    for (std::size_t j = 0; j < dof; ++j) {
      scaled[j] = x[j] * s / std::sqrt(mass_[j / 3]);
      y[j] = 0.0;
    }
    const double energy = applyHalf(0, scaled.data(), y, 1.0) + applyHalf(1, scaled.data(), y, 1.0);
    for (std::size_t j = 0; j < dof; ++j) {
      y[j] /= std::sqrt(mass_[j / 3]);
    }
    return energy / s;
  };
  const bool parallel = uniformMass_ && threaded();

  // c_max to about a millionth: the bounds' ratios are given to a thousandth.
  Lanczos lanczos(dof, 3 * (dof / 6));
  const std::size_t budget = std::size_t(kLanczosWork / double(links_.size()));
  const std::size_t maxSteps = std::min<std::size_t>({dof, 5000, std::max<std::size_t>(budget, 8)});
  converged = false;
  double top = 0.0;
  for (std::size_t step = 1; step <= maxSteps; ++step) {
    const bool more = lanczos.step(parallel, product);
    if (!more || step == maxSteps || step % 4 == 0) {
      top = lanczos.largest(1e-6, converged);
      converged = converged || !more;
      if (converged) {
        break;
      }
    }
  }
  return top * pointMass_;
}

ModeValue LatticeModes::largestMode() const {
  ModeValue mode;
  mode.value = mode.low = mode.high = lanczosValue(mode.converged);
  if (mode.converged) {
    return mode;
  }
  // A Ritz value is a lower bound; the top of the interval comes from the
  // turn symmetry, or else from Gershgorin's theorem on 3 x 3 blocks: no
  // block row of K holds more than twice its springs.
  if (cyclic_->valid()) {
    // The Ritz value, moved by the rounding, lies below the placed
    // lattice's c_max; a little above it is a guess at its top.
    const double lanczos = mode.low;  // c: with equal masses, K's own eigenvalue
    const double rounding0 = cyclic_->roundingBound();
    const double placed = cyclic_->largestValue(1e-9, lanczos - rounding0 - 1e-9 * lanczos,
                                                (lanczos + rounding0) * (1.0 + 1e-3));
    const double rounding = rounding0 + 1e-9 * placed;
    mode.low = std::max(mode.low, placed - rounding);
    mode.high = placed + rounding;
  } else {
    std::vector<int> springs(mass_.size(), 0);
    for (const Link& link : links_) {
      ++springs[std::size_t(link.a)];
      ++springs[std::size_t(link.b)];
    }
    // M^-1/2 scales K's eigenvalues by at most 1 / the lightest mass.
    mode.high = 2.0 * *std::max_element(springs.begin(), springs.end()) * pointMass_ /
                *std::min_element(mass_.begin(), mass_.end());
  }
  mode.converged = mode.high - mode.low <= 1e-6 * mode.high;
  mode.value = mode.high;
  return mode;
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

LatticeModes::RigidFrame LatticeModes::rigidFrame(const SoftSphere& sphere) const {
  const std::size_t n = mass_.size();
  RigidFrame frame;
  double* now = frame.now;  // current centre of mass
  now[0] = now[1] = now[2] = 0.0;
  double total = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const Vector3& p = sphere.mass(int(i)).position;
    now[0] += mass_[i] * p.x;
    now[1] += mass_[i] * p.y;
    now[2] += mass_[i] * p.z;
    total += mass_[i];
  }
  for (int c = 0; c < 3; ++c) {
    now[c] /= total;
  }

  // S[a][b] = sum of m r_a q_b, r the rest offset and q the current offset
  // from the centre of mass.
  double S[3][3] = {};
  for (std::size_t i = 0; i < n; ++i) {
    const Vector3& p = sphere.mass(int(i)).position;
    const double q[3] = {p.x - now[0], p.y - now[1], p.z - now[2]};
    for (std::size_t a = 0; a < 3; ++a) {
      const double r = rest_[3 * i + a] - centre_[a];
      for (std::size_t b = 0; b < 3; ++b) {
        S[a][b] += mass_[i] * r * q[b];
      }
    }
  }
  bestRotation(S, frame.turn);
  return frame;
}

void LatticeModes::deformationIn(const SoftSphere& sphere, const RigidFrame& frame,
                                 std::vector<double>& x, std::size_t first,
                                 std::size_t last) const {
  // x = R^T (p - now) - (rest - centre): the deformation in the rest frame.
  const double* now = frame.now;
  const double(*R)[3] = frame.turn;
  for (std::size_t i = first; i < last; ++i) {
    const Vector3& p = sphere.mass(int(i)).position;
    const double q[3] = {p.x - now[0], p.y - now[1], p.z - now[2]};
    for (std::size_t a = 0; a < 3; ++a) {
      x[3 * i + a] =
          R[0][a] * q[0] + R[1][a] * q[1] + R[2][a] * q[2] - (rest_[3 * i + a] - centre_[a]);
    }
  }
}

void LatticeModes::deformation(const SoftSphere& sphere, std::vector<double>& x) const {
  x.resize(3 * mass_.size());
  deformationIn(sphere, rigidFrame(sphere), x, 0, mass_.size());
}
