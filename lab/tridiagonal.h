// Tridiagonal: the symmetric tridiagonal matrix that a Lanczos iteration
// builds, and the two things that iteration needs of it: its eigenvalues
// counted from the top, and the last component of an eigenvector, which
// bounds how far the matching Ritz value is from the true one.
#pragma once

#include <vector>

struct Tridiagonal {
  std::vector<double> diagonal;     // n entries
  std::vector<double> offDiagonal;  // n - 1 entries, below and above the diagonal

  int size() const { return int(diagonal.size()); }

  // The number of eigenvalues below x (Sturm count of the LDL^T pivots).
  int countBelow(double x) const;

  // The eigenvalue with `above` eigenvalues above it (0: the largest), by
  // bisection to the last bits. Needs 0 <= above < size().
  double eigenvalueFromTop(int above) const;

  // |last component| of the unit eigenvector of `eigenvalue`, by inverse
  // iteration with partial pivoting; `eigenvalue` must be one of this
  // matrix's, as eigenvalueFromTop gives it.
  double lastEigenvectorComponent(double eigenvalue) const;
};
