// quivel-lab's map commands on top of the map's library: --map (with
// --shard and --resume) and --merge. They print the summary or the JSON on
// stdout, progress on stderr, and write the CSV and the plot.
#pragma once

#include "lab/lab_options.h"
#include "sim/sphere_config.h"

// --map over config, the configuration read from options.configPath.
// Returns the exit status: 0 done, 1 the lattice or a file unusable, 128 +
// the signal when SIGINT or SIGTERM stopped it (the finished cells are in
// the CSV).
int runMapCommand(const LabOptions& options, const SphereConfig& config);

// --merge: 0 done, 1 a file unusable or the shards not one whole map.
int runMergeCommand(const LabOptions& options);
