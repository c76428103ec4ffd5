// OwnedList: one of a ball's lists (its masses, springs or triangles),
// owned: allocated once at its size and freed with its owner, never
// resized or moved, since springs point into the masses and triangles into
// their positions. Indexed with the lattice's int counts.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

template <typename T>
class OwnedList {
 public:
  OwnedList() = default;
  OwnedList(const OwnedList&) = delete;
  OwnedList& operator=(const OwnedList&) = delete;

  // Makes count default-built elements, once. False, leaving the list
  // empty, when memory cannot hold them: a lattice too large for memory is
  // refused in a line instead of throwing.
  bool allocate(int count) {
    items_.reset(new (std::nothrow) T[std::size_t(count)]);
    return items_ != nullptr;
  }

  T* data() const { return items_.get(); }
  T& operator[](int i) const { return items_.get()[i]; }

 private:
  std::unique_ptr<T[]> items_;
};
