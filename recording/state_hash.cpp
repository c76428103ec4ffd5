/*
 * Folds a ball's state into one 64-bit number, word by word through StateHash, whose value() does
 * the final mix. The order of the words is part of the result, so changing it makes existing
 * recordings' hashes mismatch.
 */
#include "recording/state_hash.h"

#include <cstring>

#include "sim/soft_sphere.h"

namespace {

// xxHash64's round and final mix: each word is spread over the whole
// accumulator, so a change of any bit changes the hash.
constexpr std::uint64_t kPrime1 = 11400714785074694791ull;
constexpr std::uint64_t kPrime2 = 14029467366897019727ull;
constexpr std::uint64_t kPrime3 = 1609587929392839161ull;

std::uint64_t rotateLeft(std::uint64_t x, int r) {
  return (x << r) | (x >> (64 - r));
}

class StateHash {
 public:
  void add(std::uint64_t word) {
    value_ += word * kPrime2;
    value_ = rotateLeft(value_, 31) * kPrime1;
  }
  // Two floats as one word.
  void add(float a, float b) {
    std::uint32_t x, y;
    // memcpy takes the float's bits as they are, with no numeric conversion.
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    add(std::uint64_t(x) << 32 | y);
  }
  std::uint64_t value() const {
    // Mixes a copy, so the running value_ is left untouched.
    std::uint64_t h = value_;
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime3;
    h ^= h >> 32;
    return h;
  }

 private:
  std::uint64_t value_ = kPrime3;
};

}  // namespace

std::uint64_t hashSphereState(const SoftSphere& sphere) {
  StateHash h;
  h.add(std::uint64_t(std::uint32_t(sphere.massCount)));
  for (int i = 0; i < sphere.massCount; ++i) {
    const Mass& m = sphere.mass(i);
    h.add(m.position.x, m.position.y);
    h.add(m.position.z, m.velocity.x);
    h.add(m.velocity.y, m.velocity.z);
    h.add(m.nextPosition.x, m.nextPosition.y);
    h.add(m.nextPosition.z, m.force.x);
    h.add(m.force.y, m.force.z);
  }
  // The flags, 64 to a word.
  std::uint64_t flags = 0;
  for (int i = 0; i < sphere.springCount; ++i) {
    flags = flags << 1 | (sphere.spring(i).overStretched ? 1u : 0u);
    if (i % 64 == 63) {
      h.add(flags);
      flags = 0;
    }
  }
  // Adds the flags left after the last full word, with the count in the upper half. For 70
  // springs, 64 flags went in above, and the last 6 sit in bits 0 to 5 here.
  h.add(flags ^ std::uint64_t(std::uint32_t(sphere.springCount)) << 32);
  for (int i = 0; i < 16; i += 2) {
    h.add(sphere.elements[i], sphere.elements[i + 1]);
  }
  return h.value();
}
