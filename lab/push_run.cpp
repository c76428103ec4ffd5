#include "lab/push_run.h"

#include <cmath>

#include "app/scene_state.h"
#include "lab/lattice_modes.h"
#include "sim/soft_sphere.h"

TickSample sampleSphere(const SoftSphere& sphere, const LatticeModes& modes) {
  TickSample s;
  for (int i = 0; i < sphere.massCount; ++i) {
    const Mass& m = sphere.masses[i];
    const Vector3& v = m.velocity;
    s.kinetic += 0.5 * m.mass * (double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
    const Vector3& p = m.position;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
      s.finite = false;
    }
  }
  for (int i = 0; i < sphere.springCount; ++i) {
    const Spring& spring = sphere.springs[i];
    const double length =
        Vector3::subtract(spring.massB->position, spring.massA->position).length();
    const double extension = length - spring.restLength;
    s.elastic += 0.5 * spring.ks * extension * extension;
    // Springs of zero rest length (a mass joined to itself) have no ratio. A
    // NaN length makes the whole sample's stretch NaN: it is not known.
    if (spring.restLength > 0.0f && !std::isnan(s.maxStretch)) {
      const double ratio = length / spring.restLength;
      if (std::isnan(ratio) || ratio > s.maxStretch) {
        s.maxStretch = ratio;
      }
    }
    if (spring.overStretched) {
      ++s.overStretched;
    }
  }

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

PushRun runPush(SceneState& scene, const LatticeModes& modes, const PushScript& script) {
  PushRun run;
  const int total = script.pushTicks + script.freeTicks;
  run.ticks.reserve(std::size_t(total > 0 ? total : 0));
  // Keypad 8 held, as the key table leaves the velocity; released after the
  // steering of the last push tick.
  InputState& input = scene.input;
  input.moveVelocity = Vector3(0.0f, script.pushTicks > 0 ? script.push : 0.0f, 0.0f);
  const SoftSphere& sphere = *scene.sphere;
  for (int tick = 1; tick <= total; ++tick) {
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
