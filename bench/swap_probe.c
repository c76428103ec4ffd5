/* swap_probe: a preload library that times the program's frames from
 * outside. It wraps SDL_GL_SwapBuffers, passes every call on to SDL, and
 * appends the time of each swap (CLOCK_REALTIME, nanoseconds, one decimal
 * number a line) to the file named by QUIVEL_SWAP_PROBE_LOG. Only this
 * library reads that variable; quivel itself never sees it and is never
 * linked with this file.
 *
 *   QUIVEL_SWAP_PROBE_LOG=/tmp/swaps LD_PRELOAD=.../libquivel_swap_probe.so quivel
 *
 * With QUIVEL_TICK_PROBE_LOG set it also times each tick's work: the loop's
 * tick starts with SDL_GetRelativeMouseState (quivel's and the studio's
 * alike) and a tick that draws ends when SDL_GL_SwapBuffers returns; each
 * such tick appends "start end" (CLOCK_MONOTONIC, nanoseconds) to that file.
 * The wait between ticks, polling or asleep, is no part of it.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static FILE* probeLog;
static int probeOpened;

static void recordSwap(void) {
  if (!probeOpened) {
    const char* path = getenv("QUIVEL_SWAP_PROBE_LOG");
    probeOpened = 1;
    if (path != NULL && path[0] != '\0') {
      probeLog = fopen(path, "w");
    }
  }
  if (probeLog != NULL) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    fprintf(probeLog, "%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
    /* The program ends through exit() or a signal: every line must already
     * be in the file. */
    fflush(probeLog);
  }
}

static FILE* tickLog;
static int tickOpened;
static long long tickStart = -1;

static long long monotonicNs(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

static void recordTickEnd(void) {
  if (!tickOpened) {
    const char* path = getenv("QUIVEL_TICK_PROBE_LOG");
    tickOpened = 1;
    if (path != NULL && path[0] != '\0') {
      tickLog = fopen(path, "w");
    }
  }
  if (tickLog != NULL && tickStart >= 0) {
    fprintf(tickLog, "%lld %lld\n", tickStart, monotonicNs());
    fflush(tickLog);
  }
  tickStart = -1;
}

unsigned char SDL_GetRelativeMouseState(int* x, int* y) {
  static unsigned char (*realState)(int*, int*);
  if (realState == NULL) {
    void *symbol = dlsym(RTLD_NEXT, "SDL_GetRelativeMouseState");
    memcpy(&realState, &symbol, sizeof realState);
  }
  tickStart = monotonicNs();
  return realState != NULL ? realState(x, y) : 0;
}

void SDL_GL_SwapBuffers(void) {
  static void (*realSwap)(void);
  if (realSwap == NULL) {
    /* dlsym gives an object pointer; POSIX lets it hold a function's
     * address, which ISO C will not convert directly. */
    void *symbol = dlsym(RTLD_NEXT, "SDL_GL_SwapBuffers");
    memcpy(&realSwap, &symbol, sizeof realSwap);
  }
  if (realSwap != NULL) {
    realSwap();
  }
  recordSwap();
  recordTickEnd();
}
