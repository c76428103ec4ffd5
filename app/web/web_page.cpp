// What the page's own controls read from the program. The controls push and
// turn through the same key and mouse events as a keyboard and a mouse
// (quivel_web.js), so the program's state changes only through its key
// table; here the page only looks.
#include <emscripten.h>

#include "app/scene.h"
#include "app/shell.h"

extern "C" {

// What the keypad and the mouse steer: 0 the sphere, 1 the camera.
EMSCRIPTEN_KEEPALIVE int quivel_web_steered() {
  return shellScene.input.steeredIndex;
}

}  // extern "C"
