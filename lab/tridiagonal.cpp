#include "lab/tridiagonal.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

// The LU factors of (T - shift I) with row interchanges, as LAPACK's dgttrf
// keeps them: a second super-diagonal appears where rows were swapped.
struct PivotedLu {
  std::vector<double> lower, diag, upper, upper2;
  std::vector<char> swapped;  // rows i and i + 1 were interchanged
};

PivotedLu factor(const Tridiagonal& t, double shift, double tiny) {
  const std::size_t n = t.diagonal.size();
  PivotedLu f;
  f.diag = t.diagonal;
  for (double& d : f.diag) {
    d -= shift;
  }
  f.lower = t.offDiagonal;
  f.upper = t.offDiagonal;
  f.upper2.assign(n > 2 ? n - 2 : 0, 0.0);
  f.swapped.assign(n > 1 ? n - 1 : 0, 0);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (std::fabs(f.diag[i]) >= std::fabs(f.lower[i])) {
      if (f.diag[i] == 0.0) {
        f.diag[i] = tiny;  // the shift is an eigenvalue: keep the solve finite
      }
      const double fact = f.lower[i] / f.diag[i];
      f.lower[i] = fact;
      f.diag[i + 1] -= fact * f.upper[i];
    } else {
      const double fact = f.diag[i] / f.lower[i];
      f.diag[i] = f.lower[i];
      f.lower[i] = fact;
      const double up = f.upper[i];
      f.upper[i] = f.diag[i + 1];
      f.diag[i + 1] = up - fact * f.diag[i + 1];
      if (i + 2 < n) {
        f.upper2[i] = f.upper[i + 1];
        f.upper[i + 1] = -fact * f.upper[i + 1];
      }
      f.swapped[i] = 1;
    }
  }
  if (n > 0 && f.diag[n - 1] == 0.0) {
    f.diag[n - 1] = tiny;
  }
  return f;
}

void solve(const PivotedLu& f, std::vector<double>& b) {
  const std::size_t n = b.size();
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (f.swapped[i]) {
      std::swap(b[i], b[i + 1]);
    }
    b[i + 1] -= f.lower[i] * b[i];
  }
  for (std::size_t i = n; i-- > 0;) {
    double s = b[i];
    if (i + 1 < n) {
      s -= f.upper[i] * b[i + 1];
    }
    if (i + 2 < n) {
      s -= f.upper2[i] * b[i + 2];
    }
    b[i] = s / f.diag[i];
  }
}

}  // namespace

int Tridiagonal::countBelow(double x) const {
  const std::size_t n = diagonal.size();
  int count = 0;
  double d = 1.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double b = i > 0 ? offDiagonal[i - 1] : 0.0;
    d = diagonal[i] - x - (i > 0 ? b * b / d : 0.0);
    if (d == 0.0) {
      d = -kEpsilon * (std::fabs(x) + std::fabs(b) + 1e-300);  // x sits on a pivot's zero
    }
    count += d < 0.0;
  }
  return count;
}

double Tridiagonal::eigenvalueFromTop(int above) const {
  // Gershgorin's discs hold every eigenvalue.
  const std::size_t n = diagonal.size();
  double low = HUGE_VAL, high = -HUGE_VAL;
  for (std::size_t i = 0; i < n; ++i) {
    const double r = (i > 0 ? std::fabs(offDiagonal[i - 1]) : 0.0) +
                     (i + 1 < n ? std::fabs(offDiagonal[i]) : 0.0);
    low = std::min(low, diagonal[i] - r);
    high = std::max(high, diagonal[i] + r);
  }
  // The wanted eigenvalue is the (n - above)-th from the bottom: n - above - 1
  // lie below it.
  const int below = size() - above - 1;
  for (int it = 0;
       it < 200 && high - low > 2.0 * kEpsilon * std::max(std::fabs(low), std::fabs(high)); ++it) {
    const double mid = 0.5 * (low + high);
    if (countBelow(mid) > below) {
      high = mid;
    } else {
      low = mid;
    }
  }
  return 0.5 * (low + high);
}

double Tridiagonal::lastEigenvectorComponent(double eigenvalue) const {
  const std::size_t n = diagonal.size();
  if (n == 1) {
    return 1.0;
  }
  double scale = 0.0;
  for (double d : diagonal) {
    scale = std::max(scale, std::fabs(d));
  }
  for (double b : offDiagonal) {
    scale = std::max(scale, std::fabs(b));
  }
  const PivotedLu f = factor(*this, eigenvalue, kEpsilon * (scale > 0.0 ? scale : 1.0));
  // Inverse iteration: with the shift on an eigenvalue, each solve multiplies
  // that eigenvector's share by about 1 / epsilon against the others.
  std::vector<double> x(n, 1.0);
  for (int it = 0; it < 3; ++it) {
    solve(f, x);
    double norm = 0.0;
    for (double e : x) {
      norm = std::max(norm, std::fabs(e));
    }
    for (double& e : x) {
      e /= norm;
    }
  }
  double sum = 0.0;
  for (double e : x) {
    sum += e * e;
  }
  return std::fabs(x[n - 1]) / std::sqrt(sum);
}
