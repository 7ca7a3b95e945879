// An extent: the centres of the west, north, east and south edge cells of a grid, in that
// member order, in the grid's ground units.
#pragma once

struct ATBox {
    double dXmin = 0.0;  // west x
    double dYmax = 0.0;  // north y
    double dXmax = 0.0;  // east x
    double dYmin = 0.0;  // south y
};
