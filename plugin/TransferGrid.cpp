/*
 * Turns a transfer's module file into a raw grid in memory of its caller, or only into the place
 * where that grid lies. Both readers start from the raster header and share one helper for corner,
 * cell size and system. The full reader then works from cheap checks to costly steps: capacity,
 * texts and height plan, first row, free space, and only then the grid and the copy. The
 * description reader also serves the import, so both record the same items and treat heights
 * alike.
 */
#include "plugin/TransferGrid.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <utility>
#include <vector>

#include "base/ProcessTerminatedException.h"
#include "base/ZlCreateFileException.h"
#include "base/ZlIncorrectFileFormatException.h"
#include "base/ZlNotEnoughFreeDiskSpaceException.h"
#include "engine/grid/Georeference.h"
#include "host/CoorSysDisplayName.h"
#include "host/GeoCoorSys.h"
#include "host/MapInfoPrjConvertor.h"
#include "host/PrjCoorSys.h"
#include "host/ZlSystem.h"
#include "plugin/CellCopy.h"
#include "plugin/HeaderRules.h"
#include "plugin/ImportRules.h"
#include "plugin/RasterHeader.h"
#include "sdts/CellStream.h"
#include "sdts/ModuleError.h"
#include "sdts/TransferMetadata.h"

namespace {

// The grid's corner, cell size and system from its header, as the import's file records them.
void place(const RasterHeader& header, double geoTransform[6], std::string& crsWkt) {
    // The box is handed over as cell centres, upper left corner first and lower right second,
    // hence dYmax before dYmin. The cell sizes go along because a single column or row has no
    // extent to derive them from.
    const ATBox box = ExtentOf(header);
    engine::GeoTransformOfExtent(engine::CellCentres{box.dXmin, box.dYmax, box.dXmax, box.dYmin},
                                 static_cast<uint32_t>(header.GridWidth),
                                 static_cast<uint32_t>(header.GridHeight), header.dCellSizeX,
                                 header.dCellSizeY, geoTransform);
    GeoCoorSys geo;
    PrjCoorSys prj;
    // On a clause that cannot be read crsWkt is left untouched; both callers pass the member of a
    // fresh object, so it stays empty and the placement still counts.
    if (MapInfoPrjConvertor::SetPrjFromMapInfo(geo, prj, header.CoordSysStr, "")) {
        crsWkt = CoorSysWkt(&geo, &prj);
    }
}

}  // namespace

TransferPlacement ReadTransferPlacement(const std::string& moduleFile) {
    RasterHeader header;
    if (ReadRasterHeader(moduleFile, header) == 2) throw ZlIncorrectFileFormatException();
    TransferPlacement placement;
    // A negative count becomes 0 before the cast; -1 would otherwise turn into 4294967295.
    placement.width = static_cast<uint32_t>(std::max(header.GridWidth, 0));
    placement.height = static_cast<uint32_t>(std::max(header.GridHeight, 0));
    place(header, placement.geoTransform, placement.crsWkt);
    return placement;
}

TransferGrid ReadTransferGrid(const std::string& moduleFile, const std::string& directory,
                              const engine::ImportOptions& options, const base::StopFlag* stop) {
    RasterHeader header;
    if (ReadRasterHeader(moduleFile, header) == 2) throw ZlIncorrectFileFormatException();
    RequireCellCapacity(header);

    TransferGrid grid;
    place(header, grid.geoTransform, grid.crsWkt);
    // Planned before the raw grid exists, so a height request the transfer cannot meet costs no
    // disk space.
    TransferDescription description =
        ReadTransferDescription(header.szPathAndBase, options.heights);
    grid.metadata = std::move(description.metadata);
    grid.heights = description.heights;
    const int32_t width = header.GridWidth;
    const int32_t height = header.GridHeight;
    // The first row is looked at before anything is sized by the header's width; the room for
    // the cells before they are written.
    if (base::StopRequested(stop)) throw ProcessTerminatedException();
    sdts::CellStream cells(header.szPathAndBase, width, height);
    // At 4 bytes a cell, 1000 by 1000 cells need 4000000 bytes; a volume with exactly that much
    // free passes the test below.
    const uint64_t bytes = ImportRules::ReprojectionCopyBytes(width, height);
    uint64_t freeBytes = 0;
    if (!ZlSystem::GetFreeDiskSpace(ZlSystem::Utf8ToWide(directory), freeBytes)) {
        throw ZlCreateFileException(directory, "the free space of its volume cannot be told",
                                    errno);
    }
    if (bytes > freeBytes) throw ZlNotEnoughFreeDiskSpaceException(freeBytes, bytes);
    grid.cells = std::make_unique<engine::RawGrid>(directory, static_cast<uint32_t>(width),
                                                   static_cast<uint32_t>(height));
    // The height plan and the no-data value are applied on the way, so the blocks arriving here
    // are written as they are. An exception from here on destroys grid, and its raw file with it.
    CopyCells(cells, header, grid.heights, options.encoding.noData, stop,
              [&grid](uint32_t firstRow, uint32_t rows, const float* block) {
                  grid.cells->writeRows(firstRow, rows, block);
              });
    return grid;
}

TransferDescription ReadTransferDescription(const wchar_t* pathAndBase,
                                            const engine::ImportOptions::Heights& request) {
    sdts::TransferMetadata meta;
    try {
        meta = sdts::ReadTransferMetadata(pathAndBase);
    } catch (const sdts::ModuleError& e) {
        // A module the system failed to read fails the import: its texts would be missing.
        if (e.systemFailed()) throw;
        // Starts again from an empty object, so the height plan below sees no stated unit or
        // datum.
        meta = sdts::TransferMetadata();
    } catch (const std::exception&) {
        meta = sdts::TransferMetadata();
    }
    TransferDescription description;
    const engine::StatedHeights stated{meta.unitType(), meta.verticalDatum, meta.verticalShift,
                                       meta.quality.verticalRmse};
    // Outside the try block on purpose: a refused height request must reach the caller, not end as
    // empty texts.
    description.heights = engine::PlanHeights(stated, request);
    engine::GridMetadata& items = description.metadata;
    const sdts::QualityReport& quality = meta.quality;
    // The table holds pointers into meta, which must stay alive and unmoved until the loop has
    // run.
    const std::pair<const char*, const std::string*> texts[] = {
        {"TITLE", &meta.title},
        {"DATASET_ID", &meta.datasetId},
        {"DATA_STRUCTURE", &meta.dataStructure},
        {"MAP_DATE", &meta.mapDate},
        {"DATASET_CREATION_DATE", &meta.creationDate},
        {"VERTICAL_DATUM", &meta.verticalDatum},
        {"SPATIAL_REFERENCE_COMMENT", &meta.verticalComment},
        {"LINEAGE", &quality.lineage},
        {"POSITIONAL_ACCURACY", &quality.positionalAccuracy},
        {"ATTRIBUTE_ACCURACY", &quality.attributeAccuracy},
        {"LOGICAL_CONSISTENCY", &quality.logicalConsistency},
        {"COMPLETENESS", &quality.completeness},
        {"DEM_LEVEL", &quality.demLevel},
        {"EDGE_MATCH", &quality.edgeMatch},
    };
    for (const auto& [name, value] : texts)
        items.set(name, *value);
    items.bandDescription = meta.bandDescription;
    engine::DescribeHeights(description.heights, stated, items);
    return description;
}
