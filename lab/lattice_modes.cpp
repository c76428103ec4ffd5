#include "lab/lattice_modes.h"

#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "sim/soft_sphere.h"

LatticeModes::LatticeModes(const SoftSphere& sphere) {
  const int n = sphere.massCount;
  mass_.resize(n);
  rest_.resize(3 * std::size_t(n));
  std::unordered_map<const Mass*, int> indexOf;
  indexOf.reserve(std::size_t(n));
  double total = 0.0;
  for (int i = 0; i < n; ++i) {
    const Mass& m = sphere.masses[i];
    indexOf[&m] = i;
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

  for (int s = 0; s < sphere.springCount; ++s) {
    const Spring& spring = sphere.springs[s];
    const int a = indexOf.at(spring.massA);
    const int b = indexOf.at(spring.massB);
    double d[3];
    for (int k = 0; k < 3; ++k) {
      d[k] = rest_[3 * b + k] - rest_[3 * a + k];
    }
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (a == b || length == 0.0) {
      continue;  // no direction, no force
    }
    links_.push_back({a, b, {d[0] / length, d[1] / length, d[2] / length}});
  }
}

void LatticeModes::applyStiffness(const std::vector<double>& x, std::vector<double>& y) const {
  y.assign(x.size(), 0.0);
  for (const Link& link : links_) {
    const double* xa = &x[3 * std::size_t(link.a)];
    const double* xb = &x[3 * std::size_t(link.b)];
    const double stretch =
        link.u[0] * (xb[0] - xa[0]) + link.u[1] * (xb[1] - xa[1]) + link.u[2] * (xb[2] - xa[2]);
    for (int k = 0; k < 3; ++k) {
      y[3 * std::size_t(link.a) + k] -= stretch * link.u[k];
      y[3 * std::size_t(link.b) + k] += stretch * link.u[k];
    }
  }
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

double LatticeModes::largestModeValue() const {
  const std::size_t dof = rest_.size();
  if (links_.empty() || dof == 0) {
    return 0.0;
  }
  std::vector<double> invSqrtMass(mass_.size());
  for (std::size_t i = 0; i < mass_.size(); ++i) {
    invSqrtMass[i] = 1.0 / std::sqrt(mass_[i]);
  }
  // A fixed, irregular start vector: it has a share of every mode, and the
  // result is the same on every run.
  std::vector<double> v(dof), scaled(dof), w(dof);
  std::uint32_t seed = 12345u;
  for (double& e : v) {
    seed = seed * 1664525u + 1013904223u;
    e = double(seed >> 8) / double(1u << 24) - 0.5;
  }
  auto normalise = [](std::vector<double>& a) {
    double s = 0.0;
    for (double e : a) {
      s += e * e;
    }
    s = std::sqrt(s);
    for (double& e : a) {
      e /= s;
    }
  };
  normalise(v);

  // The Rayleigh quotient errs by the square of the eigenvector's error, so a
  // residual of 1e-5 of c_max leaves c_max good to about 1e-8 of itself when
  // the next distinct mode is a percent away, far better than the bounds
  // need. Near-equal top modes (the rings' symmetry makes pairs) do not slow
  // the value, only the vector.
  double lambda = 0.0;
  const int maxIterations = 50000;
  for (int it = 0; it < maxIterations; ++it) {
    for (std::size_t j = 0; j < dof; ++j) {
      scaled[j] = v[j] * invSqrtMass[j / 3];
    }
    applyStiffness(scaled, w);
    double rayleigh = 0.0;
    for (std::size_t j = 0; j < dof; ++j) {
      w[j] *= invSqrtMass[j / 3];
      rayleigh += v[j] * w[j];
    }
    lambda = rayleigh;
    double residual = 0.0;
    for (std::size_t j = 0; j < dof; ++j) {
      const double r = w[j] - lambda * v[j];
      residual += r * r;
    }
    v.swap(w);
    normalise(v);
    if (std::sqrt(residual) <= 1e-5 * lambda) {
      break;
    }
  }
  return lambda * pointMass_;
}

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
  // from the centre of mass; the best rotation R (q ~ R r) is the unit
  // quaternion of the largest eigenvalue of Horn's symmetric 4 x 4 matrix.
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
  const double R[3][3] = {
      {w * w + qx * qx - qy * qy - qz * qz, 2 * (qx * qy - w * qz), 2 * (qx * qz + w * qy)},
      {2 * (qx * qy + w * qz), w * w - qx * qx + qy * qy - qz * qz, 2 * (qy * qz - w * qx)},
      {2 * (qx * qz - w * qy), 2 * (qy * qz + w * qx), w * w - qx * qx - qy * qy + qz * qz}};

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
