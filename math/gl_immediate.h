// How this build's OpenGL wants its immediate-mode calls.
//
// Native OpenGL keeps a current normal and colour: a primitive sends one
// only when it changes, and a glBegin/glEnd pair costs little. The browser
// build's fixed-function emulation stores attributes interleaved in the
// order they are called, so each vertex must carry every attribute of its
// primitive, and each glBegin/glEnd is a draw call of its own, so many
// points go out as one primitive. Drawing code asks these flags and sends
// the same vertices in the same order either way; natively both are false
// and the calls are exactly the ones it always made.
#pragma once

#ifdef __EMSCRIPTEN__
// Repeat a primitive's normal or colour at each of its vertices.
constexpr bool kGlAttributesPerVertex = true;
// Send a whole set of points in one glBegin(GL_POINTS).
constexpr bool kGlPointsInOnePrimitive = true;
#else
constexpr bool kGlAttributesPerVertex = false;
constexpr bool kGlPointsInOnePrimitive = false;
#endif
