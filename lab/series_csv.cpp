/*
 * Writes the header and then one row a tick; once a write fails, ok stays false and no later row
 * is tried.
 */
#include "lab/series_csv.h"

bool writeSeriesCsv(std::FILE* out, const PushRun& run) {
  bool ok = std::fputs("tick,pushed,kinetic,elastic,max_stretch,over_stretched,wobble\n", out) >= 0;
  for (const TickSample& s : run.ticks) {
    ok = ok && std::fprintf(out, "%d,%d,%.9g,%.9g,%.9g,%d,%.9g\n", s.tick, s.pushed ? 1 : 0,
                            s.kinetic, s.elastic, s.maxStretch, s.overStretched, s.wobble) > 0;
  }
  return ok;
}
