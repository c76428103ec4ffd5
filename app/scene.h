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

#include <cstdio>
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
  // The configuration file init reads.
  const char* configPath = "quivel.cfg";

  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // Call once, with the window's OpenGL context current and its state set.
  // Reads configPath and builds the ball from it. Every start-up line (the
  // banner, the seed, the reader's block, the surroundings', the ball's)
  // goes to `log`. False, with the reason in SDL_GetError(), when the
  // sphere's lattice cannot be built (a value the reader refused, counts out
  // of range, or no memory).
  bool init(std::FILE* log);

  // init for a program that has read its configuration itself and built its
  // ball from those values: `ball` (not null) becomes the scene's ball, and
  // no file is read and no other ball built. Cannot fail.
  bool initWithBall(std::FILE* log, std::unique_ptr<SoftSphere> ball);

  // One frame into the back buffer, ending with glFlush; the shell swaps.
  void draw();

 private:
  // init's steps: the banner, the input grab and the seed; the
  // configuration (loadConfig); the surroundings and the camera in their
  // order; the ball. The two that can fail set SDL's error.
  void begin(std::FILE* log);
  bool readConfiguration(std::FILE* log, SphereConfig& config);
  void createSurroundings(std::FILE* log);
  bool buildSphere(std::FILE* log, const SphereConfig& config);
};
