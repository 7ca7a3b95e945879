// The map's coordinate system as the user asked for it: --t-srs, and how the grid is brought
// into it (--resampling, --resolution).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/MapSystem.h"

struct TargetOptions {
    std::string srs;                 // --t-srs; "" keeps the transfer's system
    std::string resampling;          // --resampling; "" the default, bilinear
    std::vector<double> resolution;  // --resolution X [Y]; empty: the warper's own choice
    bool allowBallpark = false;      // --allow-ballpark: a datum shift of unknown accuracy
};

// The names --resampling takes, in the order of ReprojectionNet's methods (kNearest first).
const std::vector<std::string>& ResamplingNames();

// ReprojectionNet's code of a name of ResamplingNames(); -1 for "" and any other text.
int ResamplingCode(const std::string& name);

// Null when options.srs is empty (keep the transfer's system). Otherwise the system, its
// CoorSys carrying the resampling method, the resolution (Y taken as X when only X is given)
// and whether a ballpark datum shift is allowed. Throws UsageError naming the option and the host's
// reason (PROJ's) for text it cannot read.
std::unique_ptr<MapSystem> ReadTargetSystem(const TargetOptions& options);
