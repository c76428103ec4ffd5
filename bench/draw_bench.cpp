// The sphere's five views, each drawn alone at NZ = NXY = k, in the
// program's own window and OpenGL state (Mesa under Xvfb: run it through
// tests/support/with-xvfb.sh, as scripts/bench.sh does), seen from the
// scene's starting camera. glFinish is inside the timing, so a figure is
// what the renderer takes to finish the view, not only to accept the calls.
//
// Beside each view, BM_SphereDrawFloor sends the same OpenGL calls - the same
// primitives, colours, normals, widths and order - from flat arrays made
// beforehand: what the renderer alone costs. The view should stay close to it.
//
// BM_StarFieldBuild times the star field's construction: 300000 rand()
// positions, six blank textures and the six renders of 100000 points each.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/heap_policy.h"
#include "app/shell.h"
#include "ball_push.h"
#include "math/camera.h"
#include "sim/soft_sphere.h"
#include "sim/sphere_build.h"
#include "sim/sphere_push.h"
#include "world/star_field.h"

// Every allocation through operator new in this process is counted, so the
// draw benchmarks can show that a frame of the sphere allocates nothing. The
// count includes the renderer's own (its shader compiler is C++).
static long allocations = 0;

void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) {
    return p;
  }
  throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
  std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

enum View { kSprings, kForces, kVelocities, kBox, kSurface };
constexpr const char* kViewNames[] = {"springs", "forces", "velocities", "box", "surface"};
constexpr int kSizes[] = {10, 32, 100, 316};

// Built once per size and shared by every view: a ball that has been pushed
// for a while, so forces and velocities have length, with the step
// benchmark's push (ball_push.h), which keeps every spring within MLF at
// every size: a drawing of a torn ball times something else. `damaged` says
// what went wrong with it, empty when nothing did.
SoftSphere& sphereOfSize(int k, std::string& damaged) {
  static std::map<int, std::unique_ptr<SoftSphere>> spheres;
  static std::map<int, std::string> damages;
  std::unique_ptr<SoftSphere>& sphere = spheres[k];
  if (!sphere) {
    sphere = makeSphere(SphereConfig{k, k}).ball;
    for (int tick = 0; tick < 30 && damages[k].empty(); ++tick) {
      sphere->move(0.0f, pushAt(k, tick), pushAt(k, tick));
      sphere->step();
      damages[k] = damage(*sphere);
    }
  }
  damaged = damages[k];
  return *sphere;
}

void showOnly(SoftSphere& sphere, View view) {
  sphere.views.springs = view == kSprings;
  sphere.views.forces = view == kForces;
  sphere.views.velocities = view == kVelocities;
  sphere.views.box = view == kBox;
  sphere.views.surface = view == kSurface;
}

// The frame's switches around the sphere: the surface is seen from both
// sides and lit, the lines show their colours with lighting off.
struct FrameSwitches {
  bool surface;
  explicit FrameSwitches(bool surface_) : surface(surface_) {
    if (surface) {
      glDisable(GL_CULL_FACE);
    } else {
      glDisable(GL_LIGHTING);
    }
  }
  ~FrameSwitches() {
    if (surface) {
      glEnable(GL_CULL_FACE);
    } else {
      glEnable(GL_LIGHTING);
    }
  }
};

// A cleared frame with the scene's starting camera, outside the timing, and
// the line state of start-up: the springs view turns line smoothing on and
// nothing turns it off again, so without this a line view's cost would
// depend on whether a springs benchmark happened to run before it.
void startFrame(benchmark::State& state, const Camera& camera) {
  state.PauseTiming();
  glDisable(GL_LINE_SMOOTH);
  glLineWidth(1.0f);
  glLoadIdentity();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  camera.applyView();
  glFinish();
  state.ResumeTiming();
}

const Camera& sceneCamera() {
  static Camera camera;
  static bool placed = false;
  if (!placed) {
    camera.steer(0, 0, 0, 20.0f, 35.0f, -75.0f);
    camera.steer(336, 0, 0, 0.0f, 0.0f, 0.0f);
    placed = true;
  }
  return camera;
}

void BM_SphereDraw(benchmark::State& state, View view, int k) {
  std::string damaged;
  SoftSphere& sphere = sphereOfSize(k, damaged);
  if (!damaged.empty()) {
    state.SkipWithError(("the drawn ball is damaged: " + damaged).c_str());
    return;
  }
  showOnly(sphere, view);
  const Camera& camera = sceneCamera();
  // One frame first, untimed and uncounted: the renderer builds its shader
  // variants for a state the first time it meets it, and allocates then.
  glLoadIdentity();
  camera.applyView();
  {
    FrameSwitches switches(view == kSurface);
    sphere.draw();
  }
  glFinish();
  long allocated = 0;
  for (auto _ : state) {
    startFrame(state, camera);
    FrameSwitches switches(view == kSurface);
    const long before = allocations;
    sphere.draw();
    allocated += allocations - before;
    glFinish();
  }
  state.counters["k"] = k;
  state.counters["allocations_per_frame"] = double(allocated) / double(state.iterations());
}

// What one view sends, captured into flat arrays before the timing.
struct Recorded {
  std::vector<float> colours;   // r, g, b per spring (springs view)
  std::vector<float> vertices;  // x, y, z per vertex
  std::vector<float> normals;   // x, y, z per triangle (surface view)
};

Recorded record(SoftSphere& sphere, View view) {
  Recorded r;
  auto put = [&r](float x, float y, float z) {
    r.vertices.push_back(x);
    r.vertices.push_back(y);
    r.vertices.push_back(z);
  };
  auto putVector = [&put](const Vector3& v) { put(v.x, v.y, v.z); };
  const int inner = sphere.shellSpringCount / 2;
  for (int i = 0; i < sphere.springCount && view != kBox && view != kSurface; ++i) {
    const Spring& s = sphere.spring(i);
    const Vector3& a = s.massA->position;
    const Vector3& b = s.massB->position;
    if (view == kSprings) {
      static const float kColours[4][3] = {
          {1.0f, 0.3f, 0.3f}, {0.5f, 0.3f, 0.5f}, {0.5f, 0.9f, 0.9f}, {0.5f, 0.6f, 0.9f}};
      const float* c = kColours[s.overStretched                ? 0
                                : i >= sphere.shellSpringCount ? 1
                                : i >= inner                   ? 2
                                                               : 3];
      r.colours.insert(r.colours.end(), c, c + 3);
      putVector(a);
      putVector(b);
    } else if (view == kForces) {
      putVector(a);
      put(float(a.x + 10.0 * s.force.x), float(a.y + 10.0 * s.force.y),
          float(a.z + 10.0 * s.force.z));
      putVector(b);
      put(float(b.x - 10.0 * s.force.x), float(b.y - 10.0 * s.force.y),
          float(b.z - 10.0 * s.force.z));
    } else {
      putVector(a);
      putVector(Vector3::add(a, s.relativeVelocity));
      putVector(b);
      putVector(Vector3::subtract(b, s.relativeVelocity));
    }
  }
  if (view == kSurface) {
    sphere.draw();  // leaves this frame's normals in the triangles
    for (int i = 0; i < sphere.triangleCount; ++i) {
      const SurfaceTriangle& t = sphere.triangle(i);
      r.normals.insert(r.normals.end(), {t.normal.x, t.normal.y, t.normal.z});
      putVector(*t.vertexA);
      putVector(*t.vertexB);
      putVector(*t.vertexC);
    }
  }
  if (view == kBox) {
    const Vector3* c = sphere.boxCorners;
    for (int i = 0; i < 4; ++i) {
      putVector(c[i]);
      putVector(c[i + 4]);
    }
    for (int i = 0; i < 8; ++i) {
      putVector(c[i]);
    }
  }
  return r;
}

void BM_SphereDrawFloor(benchmark::State& state, View view, int k) {
  std::string damaged;
  SoftSphere& sphere = sphereOfSize(k, damaged);
  if (!damaged.empty()) {
    state.SkipWithError(("the drawn ball is damaged: " + damaged).c_str());
    return;
  }
  showOnly(sphere, view);
  const Recorded r = record(sphere, view);
  const float* v = r.vertices.data();
  const float* c = r.colours.data();
  const float* nrm = r.normals.data();
  const int springs = sphere.springCount;
  const int triangles = sphere.triangleCount;
  const Camera& camera = sceneCamera();
  for (auto _ : state) {
    startFrame(state, camera);
    FrameSwitches switches(view == kSurface);
    glPushMatrix();
    glMaterialfv(GL_FRONT, GL_AMBIENT, sphere.ambient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, sphere.diffuse);
    glMaterialfv(GL_FRONT, GL_SPECULAR, sphere.specular);
    glMaterialfv(GL_FRONT, GL_EMISSION, sphere.emission);
    switch (view) {
      case kSprings:
        glLineWidth(0.1f);
        glEnable(GL_LINE_SMOOTH);
        glBegin(GL_LINES);
        for (int i = 0; i < springs; ++i) {
          glColor3f(c[3 * i], c[3 * i + 1], c[3 * i + 2]);
          glVertex3f(v[6 * i], v[6 * i + 1], v[6 * i + 2]);
          glVertex3f(v[6 * i + 3], v[6 * i + 4], v[6 * i + 5]);
        }
        glEnd();
        break;
      case kForces:
      case kVelocities:
        glLineWidth(0.9f);
        if (view == kForces) {
          glColor3f(0.9f, 0.2f, 0.3f);
        } else {
          glColor3f(0.2f, 0.8f, 0.3f);
        }
        glBegin(GL_LINES);
        for (int i = 0; i < 4 * springs; ++i) {
          glVertex3f(v[3 * i], v[3 * i + 1], v[3 * i + 2]);
        }
        glEnd();
        break;
      case kBox:
        glColor3f(0.2f, 0.3f, 0.2f);
        glBegin(GL_LINES);
        for (int i = 0; i < 8; ++i) {
          glVertex3f(v[3 * i], v[3 * i + 1], v[3 * i + 2]);
        }
        glEnd();
        for (int face = 0; face < 2; ++face) {
          glBegin(GL_LINE_LOOP);
          for (int i = 8 + 4 * face; i < 12 + 4 * face; ++i) {
            glVertex3f(v[3 * i], v[3 * i + 1], v[3 * i + 2]);
          }
          glEnd();
        }
        break;
      case kSurface:
        glBegin(GL_TRIANGLES);
        for (int i = 0; i < triangles; ++i) {
          glNormal3f(nrm[3 * i], nrm[3 * i + 1], nrm[3 * i + 2]);
          glVertex3f(v[9 * i], v[9 * i + 1], v[9 * i + 2]);
          glVertex3f(v[9 * i + 3], v[9 * i + 4], v[9 * i + 5]);
          glVertex3f(v[9 * i + 6], v[9 * i + 7], v[9 * i + 8]);
        }
        glEnd();
        break;
    }
    glPopMatrix();
    glFinish();
  }
  state.counters["k"] = k;
}

void BM_StarFieldBuild(benchmark::State& state) {
  for (auto _ : state) {
    std::srand(1);
    glLoadIdentity();
    auto stars = std::make_unique<StarField>(nullptr);  // no log: the table stays clean
    glFinish();
    state.PauseTiming();
    glDeleteTextures(6, stars->skyBox->textures);
    stars.reset();
    state.ResumeTiming();
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  keepFrameHeap();  // as the programs' start-up does: frames time the renderer, not the heap
  if (SDL_Init(SDL_INIT_VIDEO) < 0 || !openWindow(ShellState{})) {
    std::fprintf(stderr, "quivel_draw_bench: no OpenGL window: %s\n", SDL_GetError());
    return 1;
  }
  initGL();
  benchmark::AddCustomContext("gl_renderer",
                              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  benchmark::AddCustomContext("gl_version", reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  // The scene's two lights as the program sets them: positional, with the
  // lights' own colours (the second one warm), so the surface is lit per
  // vertex at the program's cost.
  const float lightAmbient[4] = {0.6f, 0.6f, 0.6f, 1.0f};
  const float lightDiffuse[2][4] = {{0.5f, 0.5f, 0.5f, 1.0f}, {0.6f, 0.5f, 0.2f, 1.0f}};
  const float lightSpecular[4] = {0.3f, 0.3f, 0.3f, 1.0f};
  const float lightPlace[2][4] = {{15.0f, 90.0f, 150.0f, 1.0f}, {20.0f, 15.0f, 50.3f, 1.0f}};
  const GLenum lights[2] = {GL_LIGHT0, GL_LIGHT1};
  for (int l = 0; l < 2; ++l) {
    glLightfv(lights[l], GL_POSITION, lightPlace[l]);
    glLightfv(lights[l], GL_AMBIENT, lightAmbient);
    glLightfv(lights[l], GL_DIFFUSE, lightDiffuse[l]);
    glLightfv(lights[l], GL_SPECULAR, lightSpecular);
    glEnable(lights[l]);
  }
  for (int view = kSprings; view <= kSurface; ++view) {
    for (int k : kSizes) {
      const std::string suffix = std::string(kViewNames[view]) + "/" + std::to_string(k);
      benchmark::RegisterBenchmark(("BM_SphereDraw/" + suffix).c_str(), BM_SphereDraw, View(view),
                                   k)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
      benchmark::RegisterBenchmark(("BM_SphereDrawFloor/" + suffix).c_str(), BM_SphereDrawFloor,
                                   View(view), k)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
  }
  benchmark::RegisterBenchmark("BM_StarFieldBuild", BM_StarFieldBuild)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
