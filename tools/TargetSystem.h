// The --t-srs option: the map's coordinate system as the user typed it.
#pragma once

#include <memory>
#include <string>

#include "host/MapSystem.h"

// Null for the empty text (keep the transfer's system). Throws ToolError naming the option
// and the host's reason for text it cannot read.
std::unique_ptr<MapSystem> ReadTargetSystem(const std::string& userText);
