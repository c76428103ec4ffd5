#include "lab/cyclic_modes.h"

#include <algorithm>
#include <cmath>

#include "sim/soft_sphere.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

struct Point {
  std::size_t shell, ring;  // places in the blocks
  int point;                // turns: a signed count of points
};

// Mass index = (shell * nz + ring) * nxy + point, as the build lays them.
// The index is a spring's end, a mass of the ball: never negative.
Point pointOf(int index, int nz, int nxy) {
  return {std::size_t(index / (nz * nxy)), std::size_t(index / nxy % nz), index % nxy};
}

// (x, y, z) turned by `angle` about z.
void turn(const double in[3], double angle, double out[3]) {
  const double c = std::cos(angle), s = std::sin(angle);
  out[0] = c * in[0] - s * in[1];
  out[1] = s * in[0] + c * in[1];
  out[2] = in[2];
}

bool unit(double d[3]) {
  const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (length == 0.0) {
    return false;
  }
  for (int i = 0; i < 3; ++i) {
    d[i] /= length;
  }
  return true;
}

}  // namespace

CyclicModes::CyclicModes(const SoftSphere& sphere) : nz_(sphere.nz), nxy_(sphere.nxy) {
  const int n = nxy_;
  if (sphere.massCount != 2 * nz_ * n || sphere.massCount == 0) {
    return;
  }
  for (int i = 0; i < sphere.massCount; ++i) {
    if (sphere.mass(i).mass != sphere.mass(0).mass) {
      return;  // K / m would need scaling mass by mass
    }
  }
  // The model: point 0 of every ring as built, relative to the centre, and
  // the others turned from it by exact fractions of a turn.
  auto model = [&](const Point& p, double out[3]) {
    const Vector3& at =
        sphere.mass(int((p.shell * std::size_t(nz_) + p.ring) * std::size_t(n))).position;
    const double zero[3] = {double(at.x) - sphere.centre.x, double(at.y) - sphere.centre.y,
                            double(at.z) - sphere.centre.z};
    turn(zero, kTwoPi * p.point / n, out);
  };
  std::vector<double> share(std::size_t(sphere.massCount), 0.0);
  for (int s = 0; s < sphere.springCount; ++s) {
    const Spring& spring = sphere.spring(s);
    const int a = sphere.massIndex(spring.massA), b = sphere.massIndex(spring.massB);
    const Point pa = pointOf(a, nz_, n), pb = pointOf(b, nz_, n);
    double built[3], from[3], to[3], v[3];
    for (int i = 0; i < 3; ++i) {
      built[i] = double((&spring.massB->position.x)[i]) - (&spring.massA->position.x)[i];
    }
    model(pa, from);
    model(pb, to);
    for (int i = 0; i < 3; ++i) {
      v[i] = to[i] - from[i];
    }
    const bool builtHasLength = a != b && unit(built);
    if (builtHasLength != (a != b && unit(v))) {
      return;
    }
    if (!builtHasLength) {
      continue;  // no direction, no force, in both
    }
    if (pa.ring > pb.ring + 1 || pb.ring > pa.ring + 1) {
      return;
    }
    // |u u^T - v v^T| is the sine of the angle between them.
    const double cross[3] = {built[1] * v[2] - built[2] * v[1], built[2] * v[0] - built[0] * v[2],
                             built[0] * v[1] - built[1] * v[0]};
    const double sine = std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]);
    share[std::size_t(a)] += sine;
    share[std::size_t(b)] += sine;
    if (pa.point == 0) {  // one spring of every NXY copies
      Link link{pa.ring, pa.shell, pb.ring, pb.shell, pb.point, {v[0], v[1], v[2]}, {}};
      turn(link.v, -kTwoPi * pb.point / n, link.w);
      links_.push_back(link);
    }
  }
  // A block row of the difference holds each spring at the mass twice.
  roundingBound_ = 2.0 * *std::max_element(share.begin(), share.end());
  valid_ = true;
}

void CyclicModes::buildBlock(int k, std::vector<Block>& diagonal, std::vector<Block>& upper) const {
  diagonal.assign(std::size_t(nz_), Block{});
  upper.assign(nz_ > 1 ? std::size_t(nz_ - 1) : 0, Block{});
  const double theta = kTwoPi * k / nxy_;
  for (const Link& l : links_) {
    const Complex phase = std::polar(1.0, theta * l.turn);
    const std::size_t a0 = 3 * l.shellA, b0 = 3 * l.shellB;
    for (std::size_t i = 0; i < 3; ++i) {
      for (std::size_t j = 0; j < 3; ++j) {
        // The spring's energy |w.X_B e^(i theta q) - v.X_A|^2, entry by entry.
        diagonal[l.ringA][(a0 + i) * 6 + a0 + j] += l.v[i] * l.v[j];
        diagonal[l.ringB][(b0 + i) * 6 + b0 + j] += l.w[i] * l.w[j];
        const Complex cross = -phase * (l.v[i] * l.w[j]);  // row A_i, column B_j
        if (l.ringA == l.ringB) {
          diagonal[l.ringA][(a0 + i) * 6 + b0 + j] += cross;
          diagonal[l.ringA][(b0 + j) * 6 + a0 + i] += std::conj(cross);
        } else if (l.ringB == l.ringA + 1) {
          upper[l.ringA][(a0 + i) * 6 + b0 + j] += cross;
        } else {
          upper[l.ringB][(b0 + j) * 6 + a0 + i] += std::conj(cross);
        }
      }
    }
  }
}

namespace {

using Complex = std::complex<double>;

double conjOf(double x) {
  return x;
}
Complex conjOf(const Complex& z) {
  return std::conj(z);
}
double realOf(double x) {
  return x;
}
double realOf(const Complex& z) {
  return z.real();
}

// s -= c^H y, for the Schur complement of the ring before.
template <class T>
void subtractCoupling(const std::array<T, 36>& c, const std::array<T, 36>& y,
                      std::array<T, 36>& s) {
  for (std::size_t i = 0; i < 6; ++i) {
    for (std::size_t j = 0; j < 6; ++j) {
      T sum = 0.0;
      for (std::size_t m = 0; m < 6; ++m) {
        sum += conjOf(c[m * 6 + i]) * y[m * 6 + j];
      }
      s[i * 6 + j] -= sum;
    }
  }
}

// s = L D L^H in place (L below the diagonal, D in d), without pivoting;
// returns how many of D are positive.
template <class T>
int factor(std::array<T, 36>& s, double d[6]) {
  const double tiny = 1e-300;  // an exact zero pivot counts as not above
  int positive = 0;
  for (std::size_t j = 0; j < 6; ++j) {
    double dj = realOf(s[j * 6 + j]);
    for (std::size_t m = 0; m < j; ++m) {
      dj -= realOf(s[j * 6 + m] * conjOf(s[j * 6 + m])) * d[m];
    }
    d[j] = std::fabs(dj) < tiny ? -tiny : dj;
    positive += d[j] > 0.0;
    for (std::size_t i = j + 1; i < 6; ++i) {
      T sum = s[i * 6 + j];
      for (std::size_t m = 0; m < j; ++m) {
        sum -= s[i * 6 + m] * conjOf(s[j * 6 + m]) * d[m];
      }
      s[i * 6 + j] = sum / d[j];
    }
  }
  return positive;
}

// y = (L D L^H)^-1 y, column by column: L z = y, z / D, L^H y = z.
template <class T>
void solve(const std::array<T, 36>& s, const double d[6], std::array<T, 36>& y) {
  for (std::size_t col = 0; col < 6; ++col) {
    for (std::size_t i = 0; i < 6; ++i) {
      for (std::size_t m = 0; m < i; ++m) {
        y[i * 6 + col] -= s[i * 6 + m] * y[m * 6 + col];
      }
    }
    for (std::size_t i = 0; i < 6; ++i) {
      y[i * 6 + col] /= d[i];
    }
    for (std::size_t i = 6; i-- > 0;) {
      for (std::size_t m = i + 1; m < 6; ++m) {
        y[i * 6 + col] -= conjOf(s[m * 6 + i]) * y[m * 6 + col];
      }
    }
  }
}

// How many eigenvalues of the block above sigma. Block elimination ring by
// ring: S_r = A_r - sigma - C_(r-1)^H S_(r-1)^-1 C_(r-1), each factored as
// L D L^H; the positive pivots of all of them count the eigenvalues above
// sigma. Near the top of the spectrum every S is close to negative definite,
// where LDL^H needs no pivoting. T is double for the blocks of k = 0 and
// k = NXY / 2, whose phases are all +-1, and complex otherwise.
template <class T>
int countAbove(const std::vector<std::array<T, 36>>& diagonal,
               const std::vector<std::array<T, 36>>& upper, double sigma) {
  int above = 0;
  std::array<T, 36> s, y;  // S_r, then S_r^-1 C_r
  double d[6];
  for (std::size_t r = 0; r < diagonal.size(); ++r) {
    s = diagonal[r];
    for (std::size_t i = 0; i < 6; ++i) {
      s[i * 6 + i] -= sigma;
    }
    if (r > 0) {
      subtractCoupling(upper[r - 1], y, s);
    }
    above += factor(s, d);
    if (r + 1 < diagonal.size()) {
      y = upper[r];
      solve(s, d, y);
    }
  }
  return above;
}

using RealBlock = std::array<double, 36>;

std::vector<RealBlock> realParts(const std::vector<std::array<Complex, 36>>& blocks) {
  std::vector<RealBlock> real(blocks.size());
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    for (std::size_t i = 0; i < 36; ++i) {
      real[b][i] = blocks[b][i].real();
    }
  }
  return real;
}

}  // namespace

double CyclicModes::blockBound(const std::vector<Block>& diagonal,
                               const std::vector<Block>& upper) const {
  double bound = 0.0;
  for (std::size_t r = 0; r < diagonal.size(); ++r) {
    for (std::size_t i = 0; i < 6; ++i) {
      double row = 0.0;
      for (std::size_t j = 0; j < 6; ++j) {
        row += std::abs(diagonal[r][i * 6 + j]);
        if (r + 1 < diagonal.size()) {
          row += std::abs(upper[r][i * 6 + j]);
        }
        if (r > 0) {
          row += std::abs(upper[r - 1][j * 6 + i]);
        }
      }
      bound = std::max(bound, row);
    }
  }
  return bound;
}

double CyclicModes::largestValue(double tolerance, double below, double above) const {
  if (!valid_ || links_.empty()) {
    return 0.0;
  }
  // theta and -theta have the same eigenvalues, so k up to NXY / 2. The
  // buzz of neighbours against each other (k = NXY / 2) and a few spread
  // values go first, so that most blocks are passed over with one count.
  const int last = nxy_ / 2;
  std::vector<int> order = {last, 0};
  for (int step = 1; step <= 8; ++step) {
    order.push_back(last * step / 9);
  }
  for (int k = 0; k <= last; ++k) {
    order.push_back(k);
  }
  std::vector<char> seen(std::size_t(last) + 1, 0);
  std::vector<Block> diagonal, upper;
  std::vector<RealBlock> realDiagonal, realUpper;
  double best = std::max(below, 0.0);
  for (int k : order) {
    if (seen[std::size_t(k)]) {
      continue;
    }
    seen[std::size_t(k)] = 1;
    buildBlock(k, diagonal, upper);
    const bool real = 2 * k % nxy_ == 0;
    if (real) {
      realDiagonal = realParts(diagonal);
      realUpper = realParts(upper);
    }
    const auto count = [&](double sigma) {
      return real ? countAbove(realDiagonal, realUpper, sigma) : countAbove(diagonal, upper, sigma);
    };
    double low = best * (1.0 + tolerance);
    if (count(low) == 0) {
      continue;
    }
    // A guess at the top that one count confirms saves the bisection most
    // of its way down from Gershgorin's bound.
    double high = blockBound(diagonal, upper);
    if (above > low && above < high && count(above) == 0) {
      high = above;
    }
    while (high - low > tolerance * high) {
      const double mid = 0.5 * (low + high);
      (count(mid) > 0 ? low : high) = mid;
    }
    best = low;
  }
  return best;
}
