// StepPassenger: work that rides on a ThreadedStep's two shared phases, so
// that a tool's own passes over the ball take no meeting of the threads of
// their own. Each is told what of the ball it may read there:
//
//   - beside the springs' forces, every position and velocity is still the
//     one the tick starts from (the springs read them and change neither);
//   - just before a run of masses integrates, those masses' positions are
//     still the tick's start, for the last time.
#pragma once

class StepPassenger {
 public:
  virtual ~StepPassenger() = default;

  // How many chunks of its own the forces' phase hands out, before any of
  // the springs'; put the longest first.
  virtual int chunksBesideForces() const = 0;
  // Chunk `chunk` of them, on any thread of the team.
  virtual void besideForces(int chunk) = 0;
  // Masses [first, last) integrate next, on this thread; runs of masses
  // come on several threads at once, each mass once.
  virtual void beforeIntegrating(int first, int last) = 0;
};
