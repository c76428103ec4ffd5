// quivel in the page: the same start-up as natively, its loop driven by the
// page's animation frames.
#include <SDL.h>

#include <cstdio>

#include "app/shell.h"
#include "app/web/web_loop.h"

int main(int argc, char** argv) {
  // On the heap: the page's loop runs after main's frame has unwound.
  auto* shell = new Shell(stderr);
  echoArguments(stderr, argc, argv);
  if (!shell->start(kCaption)) {
    return 1;
  }
  runWebLoop(*shell, LoopHooks{});
}
