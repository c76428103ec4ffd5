// Scene: every object the program shows, built once at start-up in a fixed
// order, and the tick and the frame that the shell's loop runs. The ball,
// the camera's pose, the input state and the tick are SceneState's
// (core/scene_state.h), which needs no window; the scene adds the
// surroundings and draws the frame.
//
// SDL calls the scene makes: SDL_WM_GrabInput, SDL_ShowCursor, SDL_GetTicks
// (the seed) and SDL_SetError (why init failed). The scene owns every object
// it creates.
#pragma once

#include <memory>

#include "core/scene_state.h"

class GroundField;
class Light;
class StarField;

// The start-up banner: three lines and an empty one.
extern const char kBanner[];

class Scene : public SceneState {
 public:
  // With SceneState's camera and sphere, the members in the order init
  // creates them; all null before init.
  std::unique_ptr<StarField> starField;
  std::unique_ptr<GroundField> groundField;  // kept, never drawn
  std::unique_ptr<Light> light1;             // GL_LIGHT1, near the sphere, warm
  std::unique_ptr<Light> light0;             // GL_LIGHT0, high above
  // The configuration file init reads; set before init to read another.
  const char* configPath = "quivel.cfg";

  // `active` is the shell's flag that init raises; not owned.
  explicit Scene(bool* active);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // Call once, with the window's OpenGL context current and its state set.
  // Reads configPath and builds the ball from it, unless a ball was given
  // before (replaceSphere): a program that has read its configuration itself
  // builds its ball from those values, and init then opens no file. False,
  // with the reason in SDL_GetError(), when the sphere's lattice cannot be
  // built (a value the reader refused, counts out of range, or no memory).
  bool init();

  // One frame into the back buffer, ending with glFlush; the shell swaps.
  void draw();

 private:
  // init's steps: the configuration (loadConfig), the surroundings and the
  // camera in their order, the ball. The two that can fail set SDL's error.
  bool readConfiguration(SphereConfig& config);
  void createSurroundings();
  bool buildSphere(const SphereConfig& config);

  bool* active_;
};
