// LabReport: everything quivel-lab found about one configuration, and its two
// written forms: plain lines for people, one JSON object for scripts.
#pragma once

#include <cstdio>
#include <string>

#include "lab/feel.h"
#include "lab/grab_bound.h"
#include "lab/push_run.h"
#include "lab/stability_verdict.h"

struct LabReport {
  std::string configPath;
  StabilityVerdict verdict;  // the configuration, the margin and the run's outcome folded in
  PushScript script;
  std::string recording;  // the quivel-studio recording whose push ran; empty: the script
  FeelMetrics feel;
  GrabBound grab;  // a grab held with the configuration's GRABK and GRABD
};

void writePlainReport(std::FILE* out, const LabReport& report);

// One JSON object, without a trailing newline. Figures that were not measured
// (no period, never settled) are null.
std::string reportJson(const LabReport& report);
