#include "recording/state_hash.h"

#include <cstring>

#include "sim/soft_sphere.h"

namespace {

constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

class Fnv1a {
 public:
  void add(const void* data, std::size_t size) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
      value_ = (value_ ^ bytes[i]) * kFnvPrime;
    }
  }
  void add(const Vector3& v) {
    add(&v.x, sizeof v.x);
    add(&v.y, sizeof v.y);
    add(&v.z, sizeof v.z);
  }
  std::uint64_t value() const { return value_; }

 private:
  std::uint64_t value_ = kFnvOffset;
};

}  // namespace

std::uint64_t hashSphereState(const SoftSphere& sphere) {
  Fnv1a h;
  h.add(&sphere.massCount, sizeof sphere.massCount);
  for (int i = 0; i < sphere.massCount; ++i) {
    const Mass& m = sphere.masses[i];
    h.add(m.position);
    h.add(m.velocity);
    h.add(m.nextPosition);
    h.add(m.force);
  }
  for (int i = 0; i < sphere.springCount; ++i) {
    const unsigned char stretched = sphere.springs[i].overStretched ? 1 : 0;
    h.add(&stretched, 1);
  }
  h.add(sphere.elements, sizeof sphere.elements);
  return h.value();
}
