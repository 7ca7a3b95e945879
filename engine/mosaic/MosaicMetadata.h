// What a mosaic's file says about itself, from what each member's own import would record and
// what was done to its heights. Pure; nothing can fail.
#pragma once

#include <string>
#include <vector>

#include "engine/grid/GridMetadata.h"
#include "engine/grid/HeightPlan.h"

namespace engine {

// One member as the mosaic describes it.
struct MosaicMemberFacts {
    std::string title;                       // its TITLE, else its name
    const GridMetadata* metadata = nullptr;  // what its import would record
    const HeightPlan* heights = nullptr;     // what was done to its heights
};

// The mosaic's metadata: TITLE "Mosaic of N quads", MOSAIC_MEMBERS the members' titles joined by
// "; "; the items (TITLE excepted), band description, unit type and vertical system on which
// all members agree; DEM_LEVEL the lowest and VERTICAL_RMSE the largest the members state;
// UNIT_CONVERSION and VERTICAL_DATUM_SHIFT saying how many members were converted or shifted,
// when any was; and SOURCES, one line per member, its title and what its quality report and its
// heights' plan say.
GridMetadata MosaicMetadata(const std::vector<MosaicMemberFacts>& members);

}  // namespace engine
