// The host's own task descriptions: what its store writes into the description it is given
// while it works for the import, and what the mosaic writes into its caller's while it places
// its members, so that whoever shows the progress can tell the phases apart (the plug-in's
// texts name the reading and the reprojection); and the one the program shows while it reads
// a mosaic's members, so that the phases' texts live together.
#pragma once

namespace engine {

// While MakePyramide completes the overview levels.
inline constexpr const char* kTaskBuildingOverviews = "Building overviews...";
// While the store writes its file's final layout (SpatialAPI::Close).
inline constexpr const char* kTaskWritingFile = "Writing the GeoTIFF...";
// While a mosaic's members are placed onto its grid.
inline constexpr const char* kTaskMosaicking = "Mosaicking...";
// While the program reads a mosaic's members, before the host places them.
inline constexpr const char* kTaskReading = "Reading the transfers...";

}  // namespace engine
