#include "lab/push_run.h"

#include <cmath>

#include "core/scene_state.h"
#include "lab/lattice_modes.h"
#include "lab/sphere_figures.h"
#include "sim/soft_sphere.h"

TickSample sampleSphere(const SoftSphere& sphere, const LatticeModes& modes) {
  TickSample s;
  const SphereFigures figures = measureFigures(sphere);
  s.kinetic = figures.kinetic;
  s.elastic = figures.elastic;
  s.maxStretch = figures.maxStretch;
  s.overStretched = figures.overStretched;
  s.fault = figures.fault;

  std::vector<double> x;
  modes.deformation(sphere, x);
  s.modeStiffness = modes.stiffnessEnergy(x);
  s.modeInertia = modes.inertia(x);
  // The push reaches the outer shell's first ring, masses 0 ... nxy - 1, along
  // world +Y (the identity pose's up).
  const int ring = sphere.nxy < sphere.massCount ? sphere.nxy : sphere.massCount;
  double sum = 0.0;
  for (int i = 0; i < ring; ++i) {
    sum += x[3 * std::size_t(i) + 1];
  }
  s.wobble = ring > 0 ? sum / ring : 0.0;
  return s;
}

PushRun runPush(SceneState& scene, const LatticeModes& modes, const PushScript& script,
                const std::function<bool()>& keepGoing) {
  PushRun run;
  const int total = script.pushTicks + script.freeTicks;
  run.ticks.reserve(std::size_t(total > 0 ? total : 0));
  // Keypad 8 held, as the key table leaves the velocity; released after the
  // steering of the last push tick.
  InputState& input = scene.input;
  input.moveVelocity = Vector3(0.0f, script.pushTicks > 0 ? script.push : 0.0f, 0.0f);
  const SoftSphere& sphere = *scene.sphere();
  for (int tick = 1; tick <= total; ++tick) {
    if (keepGoing && !keepGoing()) {
      break;
    }
    const Vector3 p = sphere.position();
    const bool pushed = p.x != 0.0f || p.y != 0.0f || p.z != 0.0f;
    scene.update(0, 0);  // no mouse motion
    if (tick == script.pushTicks) {
      input.moveVelocity = Vector3();
    }
    TickSample s = sampleSphere(sphere, modes);
    s.tick = tick;
    s.pushed = pushed;
    if (pushed) {
      run.lastPushTick = tick;
    }
    run.ticks.push_back(s);
  }
  return run;
}
