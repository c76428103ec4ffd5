// Scene assembly, the tick and the frame.
#include "app/scene.h"

#include <GL/gl.h>
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "core/config.h"
#include "sim/sphere_build.h"
#include "world/ground_field.h"
#include "world/light.h"
#include "world/star_field.h"

const char kBanner[] =
    "quivel 0.15 - a spring-mass-damper soft sphere\n"
    "Keypad 8 2 4 6 5 0 push the sphere; Tab hands keypad and mouse to the camera; "
    "mouse turns, right button rolls\n"
    "Views: 1 forces, 2 velocities, 3 springs, 4 surface/box swap, 5 box; F1 full screen; "
    "Esc quits\n"
    "\n";

Scene::Scene() = default;

Scene::~Scene() = default;

bool Scene::init(std::FILE* log) {
  begin(log);
  SphereConfig config;
  if (!readConfiguration(log, config)) {
    return false;
  }
  createSurroundings(log);
  return buildSphere(log, config);
}

bool Scene::initWithBall(std::FILE* log, std::unique_ptr<SoftSphere> ball) {
  begin(log);
  createSurroundings(log);
  replaceSphere(std::move(ball));
  return true;
}

void Scene::begin(std::FILE* log) {
  std::fputs(kBanner, log);
  // The window keeps the mouse, so its motion never stops at the screen's edge.
  SDL_WM_GrabInput(SDL_GRAB_ON);
  SDL_ShowCursor(SDL_DISABLE);

  // One seed for the whole run: the stars, the ground's noise and the
  // springs' random choices draw from it in that order.
  const Uint32 seed = SDL_GetTicks();
  std::srand(seed);
  std::fprintf(log, "seed = %d\n", static_cast<int>(seed));
}

bool Scene::readConfiguration(std::FILE* log, SphereConfig& config) {
  // A value the reader could not take, or counts that cannot make a lattice,
  // fail here, before the costly star rendering, so the reason is the last
  // thing the log shows.
  const Result<SphereConfig> loaded = loadConfig(log, configPath);
  std::string problem = loaded.reason();
  if (loaded) {
    config = loaded.value();
    problem = latticeProblem(config.nz, config.nxy);
  }
  if (!problem.empty()) {
    SDL_SetError("%s", problem.c_str());
    return false;
  }
  return true;
}

void Scene::createSurroundings(std::FILE* log) {
  starField = std::make_unique<StarField>(log);
  createCamera();
  starField->skyBox->camera = camera.get();

  groundField = std::make_unique<GroundField>();
  groundField->rotateX(180);

  light1 = std::make_unique<Light>(GL_LIGHT1, log);
  light0 = std::make_unique<Light>(GL_LIGHT0, log);
  light0->steer(0, 0, 0, 15.0f, 90.0f, -150.0f);  // high above, behind the camera
  light1->steer(0, 0, 0, 20.0f, 15.0f, -50.3f);   // in front of the sphere as the camera sees it
  light1->diffuse[0] = 0.6f;                      // warm; reaches OpenGL at the first refresh
  light1->diffuse[1] = 0.5f;
  light1->diffuse[2] = 0.2f;
}

bool Scene::buildSphere(std::FILE* log, const SphereConfig& config) {
  SphereBuild build = makeSphere(config, kSceneCentre, log);
  if (!build.built()) {
    SDL_SetError("%s", build.problem.c_str());
    return false;
  }
  replaceSphere(std::move(build.ball));
  return true;
}

void Scene::draw() {
  glPushMatrix();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  camera->applyView();

  glEnable(GL_TEXTURE_2D);
  starField->draw();
  glDisable(GL_TEXTURE_2D);
  glClear(GL_DEPTH_BUFFER_BIT);  // the sky box lies behind everything drawn later

  // The lit surface is seen from both sides; the line views show their own
  // colours only with lighting off.
  if (sphere()->views.surface) {
    glDisable(GL_CULL_FACE);
    sphere()->draw();
    glEnable(GL_CULL_FACE);
  } else {
    glDisable(GL_LIGHTING);
    sphere()->draw();
    glEnable(GL_LIGHTING);
  }

  // With the camera's view current, so the positions land in eye space; they
  // light the sphere from the next frame on.
  light1->refresh();
  light0->refresh();

  glPopMatrix();
  glFlush();
}
