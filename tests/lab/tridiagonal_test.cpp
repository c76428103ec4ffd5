// The tridiagonal eigen-solve the Lanczos iteration relies on, against the
// path graph's Laplacian, whose eigenpairs are known in closed form.
#include "lab/tridiagonal.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// diag 2, off-diagonal -1, n x n: eigenvalues 2 - 2 cos(k pi / (n + 1)),
// eigenvector k has components sin(j k pi / (n + 1)), j = 1 ... n.
Tridiagonal pathLaplacian(int n) {
  Tridiagonal t;
  t.diagonal.assign(std::size_t(n), 2.0);
  t.offDiagonal.assign(std::size_t(n - 1), -1.0);
  return t;
}

TEST(LabTridiagonalTest, EigenvaluesAndLastComponentsOfThePathLaplacian) {
  for (int n : {1, 2, 7, 40}) {
    const Tridiagonal t = pathLaplacian(n);
    for (int above = 0; above < n && above < 3; ++above) {
      const int k = n - above;
      const double angle = k * M_PI / (n + 1);
      const double lambda = t.eigenvalueFromTop(above);
      EXPECT_NEAR(lambda, 2.0 - 2.0 * std::cos(angle), 1e-13) << "n " << n << " above " << above;
      // |sin(n angle)| / sqrt(sum sin^2) with sum sin^2(j angle) = (n + 1) / 2.
      const double last = n == 1 ? 1.0 : std::fabs(std::sin(n * angle)) / std::sqrt((n + 1) / 2.0);
      EXPECT_NEAR(t.lastEigenvectorComponent(lambda), last, 1e-9) << "n " << n;
    }
    EXPECT_EQ(t.countBelow(4.0), n);
    EXPECT_EQ(t.countBelow(0.0), 0);
  }
}

TEST(LabTridiagonalTest, RepeatedEigenvalueOfASplitMatrix) {
  // Two decoupled blocks [[1, 1], [1, 1]]: eigenvalues 2, 2, 0, 0; the last
  // component of an eigenvector of 2 is 1/sqrt(2) within the lower block.
  Tridiagonal t;
  t.diagonal = {1.0, 1.0, 1.0, 1.0};
  t.offDiagonal = {1.0, 0.0, 1.0};
  EXPECT_NEAR(t.eigenvalueFromTop(0), 2.0, 1e-14);
  EXPECT_NEAR(t.eigenvalueFromTop(1), 2.0, 1e-14);
  EXPECT_NEAR(t.eigenvalueFromTop(2), 0.0, 1e-14);
  const double last = t.lastEigenvectorComponent(2.0);
  EXPECT_GE(last, 0.0);
  EXPECT_LE(last, 1.0 / std::sqrt(2.0) + 1e-12);
}

}  // namespace
