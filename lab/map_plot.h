// The map as a picture (PLplot's cairo PNG device): every cell a rectangle
// coloured by its outcome, stable cells by how soon they settle and cells
// past a bound by how fast their stiffest mode grows; the two bounds of
// stability.h as lines, from the lattice's c_max (over an NZ, NXY or K
// axis, from each cell's lattice, joined straight between them); the settings no KS or KD
// can mend (KS 0, KD 0, DRAG 0 and 1, MLF 1, FD 0) as dashed lines where
// they are in view; CONFIG's own setting as a ring; every cell where the
// push run and the analysis disagree crossed; axes and a legend.
//
// One axis draws a strip: the cells as columns, with the largest mode's
// factor per tick over them.
#pragma once

#include <string>

#include "base/outcome.h"
#include "lab/map_lattice.h"
#include "lab/map_table.h"

// False with a one-line reason when FILE cannot be written. The picture
// depends on the table and its lattices alone; every lattice of the grid
// must be built. A logarithmic axis is drawn so, a lattice's in whole numbers.
Outcome plotMap(const std::string& path, const MapTable& table, MapLattices& lattices);
