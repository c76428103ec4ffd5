// The map's two printed forms: plain lines for people and one JSON object
// for scripts. Both depend on the cells alone, so one run, a resumed run and
// merged shards print the same.
#pragma once

#include <cstdio>
#include <string>

#include "lab/map_lattice.h"
#include "lab/map_table.h"

// The map (with a shard's share of the cost and the costliest shard's),
// CONFIG's values, each lattice, the verdicts and the disagreements. Every
// lattice of the grid must be built.
void writeMapSummary(std::FILE* out, const MapTable& table, const MapLattices& lattices);

// One JSON object without a trailing newline: the identity, the axes, the
// configuration, the lattice (or, where NZ or NXY vary, the lattices), the
// counts and one object per row, with the
// CSV's columns as keys; non-finite numbers and an unsettled settle_tick are
// null.
std::string mapJson(const MapTable& table, const MapLattices& lattices);
