// ListView: a look at one of a ball's lists (its masses, springs or
// triangles) without owning it: where it starts and how many it holds, to
// index, to walk with a range-for, or to hand to a kernel as a pointer and a
// count. A ListView<const T> changes nothing; the ball lends one of those to
// every reader, and the writable kind only to what changes the ball on
// purpose. Valid while the ball lives: its lists never move.
#pragma once

template <typename T>
class ListView {
 public:
  ListView(T* first, int count) : first_(first), count_(count) {}

  int size() const { return count_; }
  T* data() const { return first_; }
  T* begin() const { return first_; }
  T* end() const { return first_ + count_; }
  T& operator[](int i) const { return first_[i]; }

  // Where element sits in the list: its slot, for an element of this list.
  int indexOf(const T* element) const { return int(element - first_); }

 private:
  T* first_;
  int count_;
};
