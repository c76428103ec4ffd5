// LatticeModes: the sphere's small motions about its rest shape, as linear
// algebra over the built lattice.
//
// Every spring starts relaxed (initRestLength), so to first order a spring
// joining A and B with unit direction u at rest pulls its ends with
// ks * u.(xB - xA) along u plus kd * u.(vB - vA) along u, where x and v are
// the ends' displacements from rest and velocities. Summed over the lattice
// this is F = -ks K x - kd K v with one unit-stiffness matrix K: 3 entries per
// mass, each spring adding u u^T in the pattern [[1, -1], [-1, 1]] over its
// two masses. The tension term (tension / length)(I - u u^T) vanishes because
// the tension at rest is zero. A spring whose ends are the same mass exerts no
// force at all and adds nothing.
//
// The modes are the eigenvectors of M^-1 K (M the diagonal of the point
// masses); a mode's eigenvalue mu has units of 1 / mass. Every quantity the
// stability bounds use is written with c = m * mu, m being the mass of one
// point: with the equal masses the lattice builds, c is just the eigenvalue of
// K itself, independent of the resolution's mass per point.
#pragma once

#include <vector>

class SoftSphere;

class LatticeModes {
 public:
  // Reads the rest geometry; call on a sphere that has not stepped yet.
  explicit LatticeModes(const SoftSphere& sphere);

  int massCount() const { return int(mass_.size()); }
  double pointMass() const { return pointMass_; }  // m of c = m * mu: mass 0's mass

  // y = scale K x for unit stiffness, returning x^T K x (unscaled); x and y
  // hold (x, y, z) per mass, mass by mass, and must be distinct vectors. A
  // large lattice's product runs on two threads, each writing half of y.
  double applyStiffness(const std::vector<double>& x, std::vector<double>& y,
                        double scale = 1.0) const;

  // c_max: m times the largest eigenvalue of M^-1 K, by a Lanczos iteration
  // on the symmetric M^-1/2 K M^-1/2 (same eigenvalues), to about a
  // millionth of itself: exact on small lattices, under 0.2 s at
  // NZ = NXY = 100. Converges from below: a Ritz value never exceeds the
  // true one. Keeps three vectors of the lattice's size.
  double largestModeValue() const;

  // x^T K x (unit stiffness) and x^T M x of a displacement field.
  double stiffnessEnergy(const std::vector<double>& x) const;
  double inertia(const std::vector<double>& x) const;

  // Displacement of every mass from rest with the rigid motion taken out:
  // the positions are moved back by the drift of the centre of mass and
  // turned back by the best-fitting rotation (least squares, weighted by
  // mass), so what is left is deformation, in the rest frame. Rigid motion
  // has no stiffness energy but would add to the inertia and to every single
  // mass's displacement. The rotation is fitted exactly, not to first order:
  // a push turns the ball by a few hundredths of a radian, and the square of
  // that, times the radius, is as large as the late wobble.
  void deformation(const SoftSphere& sphere, std::vector<double>& x) const;

 private:
  // The springs with a direction, from the rest positions; call once.
  void buildLinks(const SoftSphere& sphere);

  // One half of applyStiffness, added into y: half 0 the forces on the
  // lower half of the masses, half 1 on the upper half (buildLinks); returns
  // that half's share of x^T K x.
  double applyHalf(int half, const double* x, double* y, double scale) const;
  bool threaded() const;  // large enough for the product to take two threads

  struct Link {
    int a, b;    // mass indices
    float u[3];  // unit direction from a to b at rest, formed in double: the
                 // positions it comes from are floats, and a product reads
                 // 20 bytes a spring instead of 32
  };
  std::vector<Link>
      links_;  // within the lower half, joining the halves (a lower), within the upper
  std::size_t crossBegin_ = 0, upperBegin_ = 0;
  std::vector<double> mass_;
  std::vector<double> rest_;      // rest positions, 3 per mass
  double centre_[3] = {0, 0, 0};  // rest centre of mass
  double pointMass_ = 1.0;
  bool uniformMass_ = true;  // every point mass equal: K / m needs no scaling
};
