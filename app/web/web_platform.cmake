# The browser build's toolchain gaps, filled before any folder looks for SDL
# or OpenGL. Emscripten's own FindOpenGL makes no OpenGL::GL or OpenGL::GLU
# target, and FindSDL finds no library file: SDL 1.2 and the fixed-function
# GL emulation are JavaScript libraries that the link step adds by flag.
add_library(OpenGL::GL INTERFACE IMPORTED)
add_library(OpenGL::GLU INTERFACE IMPORTED)
set(SDL_INCLUDE_DIR "${EMSCRIPTEN_SYSROOT}/include/SDL" CACHE PATH "SDL headers of the web build")
set(SDL_LIBRARY "-lSDL" CACHE STRING "SDL of the web build")

# Only the program goes into the page: its tests, benchmarks and the lab run natively.
set(QUIVEL_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(QUIVEL_BUILD_BENCH OFF CACHE BOOL "" FORCE)
set(QUIVEL_BUILD_LAB OFF CACHE BOOL "" FORCE)
