// quivel: a spring-mass-damper soft sphere in real time.
#include <SDL.h>  // on platforms that need it, SDL renames main to its own entry

#include <cstdio>

#include "app/shell.h"

int main(int argc, char** argv) {
  return runShell(stderr, argc, argv);
}
