// CyclicModes: the lattice's largest mode value from its turn symmetry, in
// time that grows with the lattice, however long or thin.
//
// The lattice repeats every 1/NXY turn about the vertical axis through its
// centre: mass (s, r, p) sits where (s, r, 0) does, turned by p/NXY of a
// turn, and every spring has its NXY copies. In the turning frame a motion
// x(s, r, p) = R_p X(s, r) e^(i theta p), theta = 2 pi k / NXY, stays
// within its own k, so the unit stiffness K falls apart into NXY blocks
// K(theta) of 6 NZ rows (three for each shell of each ring), and K's
// eigenvalues are the blocks' together. A spring joins a ring to itself or
// to the next, so each block is tridiagonal in 6 x 6 pieces, and the number
// of its eigenvalues above any sigma comes from one block LDL^H of
// K(theta) - sigma (Sylvester's inertia): some 2000 operations a ring.
// The largest eigenvalue is found by bisection on those counts, and a block
// whose count at the best value so far is zero costs one count.
//
// The model is the lattice as its placement rule draws it in exact
// arithmetic; the built lattice stores floats, which move each spring's
// direction by up to about 1e-7 of the sphere's size over the spring's
// length. roundingBound() bounds what that does to any eigenvalue: the
// spectral norm of the difference, by Gershgorin's theorem on 3 x 3 blocks.
#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <vector>

class SoftSphere;

class CyclicModes {
 public:
  // Reads the sphere's rings, points and springs at rest; valid() is false
  // for a lattice that does not repeat so (unequal masses, a spring across
  // more than one ring gap).
  explicit CyclicModes(const SoftSphere& sphere);

  bool valid() const { return valid_; }
  // The largest eigenvalue of the model's unit stiffness K (not yet scaled
  // by a mass), to `tolerance` of itself. `below`, if given, must lie at or
  // below it, and blocks whose eigenvalues all lie below it are passed over
  // with one count; `above` is a guess at a value above it, which one count
  // checks before it is used.
  double largestValue(double tolerance = 1e-9, double below = 0.0, double above = 0.0) const;
  // |lambda_built - lambda_model| is at most this for every eigenvalue.
  double roundingBound() const { return roundingBound_; }

 private:
  using Complex = std::complex<double>;
  using Block = std::array<Complex, 36>;  // 6 x 6, row-major

  struct Link {
    std::size_t ringA, shellA, ringB, shellB;
    int turn;     // q: B sits q points further round than A
    double v[3];  // A to B, at A's point 0
    double w[3];  // v turned back by q points: B's share in B's frame
  };

  void buildBlock(int k, std::vector<Block>& diagonal, std::vector<Block>& upper) const;
  double blockBound(const std::vector<Block>& diagonal, const std::vector<Block>& upper) const;

  bool valid_ = false;
  int nz_ = 0, nxy_ = 0;
  std::vector<Link> links_;  // one per NXY copies
  double roundingBound_ = 0.0;
};
