// LabReport: everything quivel-lab found about one configuration, and its two
// written forms: plain lines for people, one JSON object for scripts.
#pragma once

#include <cstdio>
#include <string>

#include "app/config.h"
#include "lab/feel.h"
#include "lab/push_run.h"
#include "lab/stability.h"

struct LabReport {
  std::string configPath;
  SphereConfig config;
  int massCount = 0;
  int springCount = 0;
  StabilityMargin margin;  // carries the point mass and the softened ks, kd
  ValueRange ksRange;      // KS that holds at the configured KD and DRAG
  ValueRange kdRange;      // KD that holds at the configured KS and DRAG
  PushScript script;
  FeelMetrics feel;
};

// "stable", or "unstable: ..." naming the bound that breaks.
std::string verdictLine(const LabReport& report);

void writePlainReport(std::FILE* out, const LabReport& report);

// One JSON object, without a trailing newline. Figures that were not measured
// (no period, never settled) are null.
std::string reportJson(const LabReport& report);
