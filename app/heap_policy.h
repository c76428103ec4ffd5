// How the process's heap treats the memory that the renderer frees every frame.
//
// Mesa's software renderer bins each frame's triangles into 64 KiB blocks that
// it allocates while the sphere is drawn and frees once the frame is
// rasterised: about 16 MB a frame at NZ = NXY = 290. With glibc's defaults
// that freed memory sits at the top of the heap, is more than the 128 KiB trim
// threshold, and goes back to the kernel at once, so the next frame maps it
// again and faults in and zeroes every page: a quarter of a tick at the edge
// of the real-time range. keepFrameHeap() keeps it.
#pragma once

// Call once at start-up, before the first frame. Keeps up to
// kKeptHeapBytes of freed memory at the top of the heap instead of giving it
// back, and serves blocks below kHeapBlockLimitBytes from the heap. Does
// nothing where the C library is not glibc (the browser build's heap never
// shrinks anyway).
void keepFrameHeap();

constexpr long kKeptHeapBytes = 1L << 30;         // 1 GiB
constexpr long kHeapBlockLimitBytes = 32L << 20;  // 32 MiB, glibc's largest
