// SceneState: the part of the scene that runs without a window. It owns the
// ball and the camera's pose, holds the input state whose steerable objects
// they are, and runs the tick. Scene (app/scene.h) builds on it with the
// surroundings and the drawing; the studio's replay and quivel-lab run it
// as it is.
#pragma once

#include <memory>

#include "core/grab_set.h"
#include "core/input.h"
#include "math/camera.h"
#include "sim/soft_sphere.h"
#include "sim/threaded_step.h"

// The camera's start: at (20, 35, 75), facing -Z, 28 degrees nose down, so
// that the sphere is in view.
void placeCamera(Camera& camera);

class SceneState {
 public:
  std::unique_ptr<Camera> camera;  // steerable 1; null until createCamera
  InputState input;  // the key table's state; its steerables point at the camera and the ball
  GrabSet grabs;     // the tools' grabs on the ball; quivel holds none

  // The ball, steerable 0; null until the first replaceSphere. The scene
  // owns it: a ball comes in only through replaceSphere, which keeps
  // steerable 0 and the view flags right.
  SoftSphere* sphere() { return sphere_.get(); }
  const SoftSphere* sphere() const { return sphere_.get(); }

  // A camera at its start (placeCamera), registered as steerable 1.
  void createCamera();

  // Makes `ball` the scene's ball and steerable 0. A ball it replaces hands
  // the new one its five view flags and is freed; the input state (velocity,
  // roll, the controlled object) stays as it is. `ball` must not be null.
  void replaceSphere(std::unique_ptr<SoftSphere> ball);

  // Gives the ball up, to go on in another scene: this one then holds none,
  // and must be given one (replaceSphere) before it ticks again.
  std::unique_ptr<SoftSphere> takeSphere();

  // One tick: the sphere's step with the grabs held, then the steering of the controlled object
  // with the tick's mouse motion (dx right, dy down, pixels), so that this
  // tick's steering becomes the next step's push.
  void update(int mouseDx, int mouseDy);
  // The same tick with the sphere's step on the threads of `step`, which
  // must step this scene's sphere: a tool's tick, with the same bits.
  void update(int mouseDx, int mouseDy, ThreadedStep& step);

 private:
  std::unique_ptr<SoftSphere> sphere_;
};
