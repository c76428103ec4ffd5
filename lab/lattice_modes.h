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

#include <memory>
#include <vector>

class CyclicModes;
class SoftSphere;

// c_max as found: exactly (to about a millionth), or an interval that holds
// it when no iteration within the time bound could pin it down.
struct ModeValue {
  double value = 0.0;  // c_max; when not converged, the interval's top
  double low = 0.0;    // c_max lies in [low, high]
  double high = 0.0;
  bool converged = false;  // value is c_max to about a millionth
};

class LatticeModes {
 public:
  // Reads the rest geometry; call on a sphere that has not stepped yet.
  explicit LatticeModes(const SoftSphere& sphere);
  ~LatticeModes();

  int massCount() const { return int(mass_.size()); }
  double pointMass() const { return pointMass_; }  // m of c = m * mu: mass 0's mass

  // y = scale K x for unit stiffness, returning x^T K x (unscaled); x and y
  // hold (x, y, z) per mass, mass by mass, and must be distinct vectors. A
  // large lattice's product runs on two threads, each writing half of y.
  double applyStiffness(const std::vector<double>& x, std::vector<double>& y,
                        double scale = 1.0) const;

  // c_max: m times the largest eigenvalue of M^-1 K, in time that grows with
  // the lattice's size alone, long and thin lattices included (some 2 s of
  // one core for a million masses, the build aside). First a Lanczos
  // iteration on the symmetric M^-1/2 K M^-1/2 (same eigenvalues), for at
  // most kLanczosWork spring visits, to about a millionth of itself: it
  // converges from below, a Ritz value never exceeding the true one, and
  // pins c_max down on every lattice up to about NZ = NXY = 100. Where it
  // does not, the lattice's turn symmetry (cyclic_modes.h) gives c_max of
  // the lattice as placed, and the built lattice's float rounding bounds
  // how far its own c_max can lie from that: the interval returned.
  ModeValue largestMode() const;
  double largestModeValue() const { return largestMode().value; }

  // What one call of largestMode may spend on the Lanczos iteration: steps
  // times springs.
  static constexpr double kLanczosWork = 6e7;

  // x^T K x (unit stiffness) and x^T M x of a displacement field.
  double stiffnessEnergy(const std::vector<double>& x) const;
  // stiffnessEnergy's terms, so that they can be formed on several threads
  // and summed in order: the squared stretch of links [first, last) into
  // terms[first ...]; the sum of all linkCount() terms, first to last, is
  // stiffnessEnergy(x) to the bit.
  std::size_t linkCount() const { return links_.size(); }
  void stretchTerms(const std::vector<double>& x, std::size_t first, std::size_t last,
                    double* terms) const;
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

  // deformation in its two parts, for a caller that wants some masses' only:
  // the rigid motion (the centre of mass now and the best rotation), and the
  // deformation of masses [first, last) in x, which holds 3 per mass.
  struct RigidFrame {
    double now[3];
    double turn[3][3];
  };
  RigidFrame rigidFrame(const SoftSphere& sphere) const;
  void deformationIn(const SoftSphere& sphere, const RigidFrame& frame, std::vector<double>& x,
                     std::size_t first, std::size_t last) const;

 private:
  // The springs with a direction, from the rest positions; call once.
  void buildLinks(const SoftSphere& sphere);

  // One half of applyStiffness, added into y: half 0 the forces on the
  // lower half of the masses, half 1 on the upper half (buildLinks); returns
  // that half's share of x^T K x.
  double applyHalf(int half, const double* x, double* y, double scale) const;
  // The Lanczos iteration within its work; `converged` says whether it
  // pinned the value down.
  double lanczosValue(bool& converged) const;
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
  std::unique_ptr<CyclicModes> cyclic_;  // the turn symmetry, for what Lanczos cannot pin down
  bool uniformMass_ = true;              // every point mass equal: K / m needs no scaling
};
