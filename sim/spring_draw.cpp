/*
 * Sends a draw to the calling thread's own generator, or to std::rand() while that pointer is
 * null, as it is at first.
 */
#include "sim/spring_draw.h"

#include <cstdlib>

namespace {

thread_local SpringDraw threadDraw = nullptr;
thread_local void* threadState = nullptr;

}  // namespace

void setThreadSpringDraw(SpringDraw draw, void* state) {
  threadDraw = draw;
  threadState = state;
}

int springDraw() {
  return threadDraw != nullptr ? threadDraw(threadState) : std::rand();
}
