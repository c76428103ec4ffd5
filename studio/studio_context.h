// StudioContext: what the studio's control acts on and writes to: the scene
// (its ball, camera, input and grabs) and the log its lines go to. One owner
// holds it (the live studio, Studio; or a replay) and hands it to the parts
// that step the scene or write a line (the session and its time control),
// so the scene and the log are named in one place, and a part that needs
// neither (the recorder, the figures sampler) is handed nothing of them.
#pragma once

#include <cstdio>

class SceneState;

struct StudioContext {
  SceneState& scene;
  std::FILE* log;  // one line per action, as it takes effect
};
