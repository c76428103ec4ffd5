// The C library's rand() as the native build has it, for the page: an
// additive feedback generator over 31 words of state, o[k] = o[k-31] +
// o[k-3] modulo 2^32, each result the sum's top 31 bits. The state is filled
// from the seed with the minimal standard generator (16807 * x mod 2^31 - 1)
// and the first 310 sums are thrown away. Same seed, same sequence, bit for
// bit: the stars, the ground's noise and the over-stretch response of STMM 1
// then draw in the page exactly what they draw natively. The browser's own
// C library has a different rand().
#pragma once

#include <cstdint>

class AdditiveRandom {
 public:
  static constexpr int kDegree = 31;     // words of state
  static constexpr int kSeparation = 3;  // the second tap, words behind the first
  static constexpr int kWarmUp = 10 * kDegree;

  AdditiveRandom() { seed(1); }  // an unseeded rand() draws as after srand(1)

  // srand(value): 0 seeds as 1, as the native library does.
  void seed(unsigned int value) {
    if (value == 0) {
      value = 1;
    }
    state_[0] = static_cast<int32_t>(value);
    int32_t word = state_[0];
    for (int i = 1; i < kDegree; ++i) {
      // 16807 * word mod (2^31 - 1) without leaving 31 bits (Schrage's way);
      // a seed past 2^31 - 1 starts negative, and the division truncates.
      const int64_t hi = word / 127773;
      const int64_t lo = word % 127773;
      word = static_cast<int32_t>(16807 * lo - 2836 * hi);
      if (word < 0) {
        word += 2147483647;
      }
      state_[i] = word;
    }
    front_ = kSeparation;
    rear_ = 0;
    for (int i = 0; i < kWarmUp; ++i) {
      next();
    }
  }

  // rand(): 0 .. 2^31 - 1.
  int next() {
    const uint32_t sum =
        static_cast<uint32_t>(state_[front_]) + static_cast<uint32_t>(state_[rear_]);
    state_[front_] = static_cast<int32_t>(sum);
    front_ = (front_ + 1) % kDegree;
    rear_ = (rear_ + 1) % kDegree;
    return static_cast<int>(sum >> 1);
  }

 private:
  int32_t state_[kDegree] = {};
  int front_ = kSeparation;  // the tap that takes the sum
  int rear_ = 0;             // kDegree - kSeparation words behind front_, modulo kDegree
};
