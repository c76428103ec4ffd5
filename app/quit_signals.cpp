// The start-up's own handling of SIGTERM and SIGINT.
#include "app/quit_signals.h"

#include <signal.h>

namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT};
constexpr int kCount = sizeof(kQuitSignals) / sizeof(kQuitSignals[0]);

struct sigaction sdlActions[kCount];  // what SDL_Init installed (or found)
bool replaced[kCount] = {false, false};

// Async-signal-safe: the default action, then the same signal again, which
// ends the process the way the signal alone would have.
extern "C" void endNow(int signal) {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  raise(signal);
}

sigset_t quitSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kQuitSignals) {
    sigaddset(&set, s);
  }
  return set;
}

}  // namespace

void holdQuitSignals() {
  const sigset_t set = quitSet();
  sigprocmask(SIG_BLOCK, &set, nullptr);
}

void quitAtOnceDuringStartup() {
  for (int i = 0; i < kCount; ++i) {
    sigaction(kQuitSignals[i], nullptr, &sdlActions[i]);
    replaced[i] = sdlActions[i].sa_handler != SIG_IGN;  // ignored at entry: left so
    if (replaced[i]) {
      struct sigaction now {};
      now.sa_handler = endNow;
      sigemptyset(&now.sa_mask);
      sigaction(kQuitSignals[i], &now, nullptr);
    }
  }
  const sigset_t set = quitSet();
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void handQuitSignalsToSdl() {
  for (int i = 0; i < kCount; ++i) {
    if (replaced[i]) {
      sigaction(kQuitSignals[i], &sdlActions[i], nullptr);
      replaced[i] = false;
    }
  }
}
