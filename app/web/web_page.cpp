// What the page's own controls read from the program. The controls push and
// turn through the same key and mouse events as a keyboard and a mouse
// (quivel_web.js), so the program's state changes only through its key
// table; here the page only looks.
#include <emscripten.h>

#include "app/shell.h"

extern "C" {

// What the keypad and the mouse steer: 0 the sphere, 1 the camera. `shell`
// is Module.quivelShell (runWebLoop); 0 before the loop runs.
EMSCRIPTEN_KEEPALIVE int quivel_web_steered(const Shell* shell) {
  return shell != nullptr ? shell->scene.input.steeredIndex : 0;
}

}  // extern "C"
