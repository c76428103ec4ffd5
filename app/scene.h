// Scene: every object the program shows, built once at start-up in a fixed
// order, and the tick and the frame that the shell's loop runs.
//
// SDL calls the scene makes: SDL_WM_GrabInput, SDL_ShowCursor, SDL_GetTicks
// (the seed) and SDL_SetError (why init failed). Every object is created once
// and kept for the life of the process.
#pragma once

struct InputState;
class Camera;
class GroundField;
class Light;
class SoftSphere;
class StarField;

// The start-up banner: three lines and an empty one.
extern const char kBanner[];

class Scene {
 public:
  // The members in the order init creates them; all null before init.
  StarField* starField = nullptr;
  Camera* camera = nullptr;
  GroundField* groundField = nullptr;  // kept, never drawn
  Light* light1 = nullptr;             // GL_LIGHT1, near the sphere, warm
  Light* light0 = nullptr;             // GL_LIGHT0, high above
  SoftSphere* sphere = nullptr;
  // The configuration file init reads; set before init to read another.
  const char* configPath = "quivel.cfg";

  // `active` is the shell's flag that init raises; `input` is where init
  // registers the steerable objects. Neither is owned.
  Scene(bool* active, InputState* input) : active_(active), input_(input) {}

  // Call once, with the window's OpenGL context current and its state set.
  // False, with the reason in SDL_GetError(), when the sphere's lattice
  // cannot be built (configured counts out of range, or no memory).
  bool init();

  // One tick: the sphere's step, then the steering of the controlled object
  // with the tick's mouse motion (dx right, dy down, pixels), so this tick's
  // steering becomes the next step's push.
  void update(int mouseDx, int mouseDy);

  // One frame into the back buffer, ending with glFlush; the shell swaps.
  void draw();

 private:
  bool* active_;
  InputState* input_;
};
