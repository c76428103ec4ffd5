#include "app/heap_policy.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void keepFrameHeap() {
#if defined(__GLIBC__)
  // Fixing either threshold also stops glibc from moving them itself after a
  // large free, so both are set: blocks below the mmap limit come from the
  // heap, and the heap keeps what a frame gives back for the next frame.
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kHeapBlockLimitBytes));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeptHeapBytes));
#endif
}
