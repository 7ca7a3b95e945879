#include "plugin/TransferGrid.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <utility>
#include <vector>

#include "host/CoorSysDisplayName.h"
#include "host/GeoCoorSys.h"
#include "host/MapInfoPrjConvertor.h"
#include "host/PrjCoorSys.h"
#include "host/ZlGridGeoreference.h"
#include "host/ZlSystem.h"
#include "host/base/ProcessTerminatedException.h"
#include "host/base/ZlCreateFileException.h"
#include "host/base/ZlIncorrectFileFormatException.h"
#include "host/base/ZlNotEnoughFreeDiskSpaceException.h"
#include "plugin/ImportRules.h"
#include "plugin/RasterHeader.h"
#include "sdts/CellStream.h"
#include "sdts/ModuleError.h"
#include "sdts/TransferMetadata.h"

namespace {

// The grid's corner, cell size and system from its header, as the import's file records them.
void place(const RasterHeader& header, double geoTransform[6], std::string& crsWkt) {
    ZlGeoTransformOfExtent(ExtentOf(header), static_cast<uint32_t>(header.GridWidth),
                           static_cast<uint32_t>(header.GridHeight), header.dCellSizeX,
                           header.dCellSizeY, geoTransform);
    GeoCoorSys geo;
    PrjCoorSys prj;
    if (MapInfoPrjConvertor::SetPrjFromMapInfo(geo, prj, header.CoordSysStr, "")) {
        crsWkt = CoorSysWkt(&geo, &prj);
    }
}

}  // namespace

TransferPlacement ReadTransferPlacement(const std::string& moduleFile) {
    RasterHeader header;
    if (ReadRasterHeader(moduleFile, header) == 2) throw ZlIncorrectFileFormatException();
    TransferPlacement placement;
    placement.width = static_cast<uint32_t>(std::max(header.GridWidth, 0));
    placement.height = static_cast<uint32_t>(std::max(header.GridHeight, 0));
    place(header, placement.geoTransform, placement.crsWkt);
    return placement;
}

TransferGrid ReadTransferGrid(const std::string& moduleFile, const std::string& directory,
                              const HeightRequest& request, const ZlStopFlag* stop) {
    RasterHeader header;
    if (ReadRasterHeader(moduleFile, header) == 2) throw ZlIncorrectFileFormatException();
    RequireCellCapacity(header);
    const int32_t width = header.GridWidth;
    const int32_t height = header.GridHeight;

    TransferGrid grid;
    place(header, grid.geoTransform, grid.crsWkt);
    TransferDescription description = ReadTransferDescription(header.szPathAndBase, request);
    grid.metadata = std::move(description.metadata);
    grid.heights = description.heights;

    const VoidValues voids(header);
    const float noData = ImportRules::kNoData;
    // The first row is looked at before anything is sized by the header's width; the room for
    // the cells before they are written.
    sdts::CellStream cells(header.szPathAndBase, width, height);
    const uint64_t bytes = ImportRules::ReprojectionCopyBytes(width, height);
    uint64_t freeBytes = 0;
    if (!ZlSystem::GetFreeDiskSpace(ZlSystem::Utf8ToWide(directory), freeBytes)) {
        throw ZlCreateFileException(directory, "the free space of its volume cannot be told",
                                    errno);
    }
    if (bytes > freeBytes) throw ZlNotEnoughFreeDiskSpaceException(freeBytes, bytes);
    grid.cells = std::make_unique<ZlRawGrid>(directory, static_cast<uint32_t>(width),
                                             static_cast<uint32_t>(height));
    const int32_t rowsPerBlock = ImportRules::RowsPerBlock(width);
    const int32_t blockRows = std::min(height, rowsPerBlock);
    std::vector<float> block(static_cast<size_t>(width) * static_cast<size_t>(blockRows), 0.0f);
    for (int32_t r = 0; r < height;) {
        if (ZlStopRequested(stop)) throw ProcessTerminatedException();
        const int32_t n = std::min(height - r, rowsPerBlock);
        cells.readRows(n, voids.values, noData, block.data(), block.size(), grid.heights.transform);
        grid.cells->writeRows(static_cast<uint32_t>(r), static_cast<uint32_t>(n), block.data());
        r += n;
    }
    return grid;
}

TransferDescription ReadTransferDescription(const wchar_t* pathAndBase,
                                            const HeightRequest& request) {
    sdts::TransferMetadata meta;
    try {
        meta = sdts::ReadTransferMetadata(pathAndBase);
    } catch (const sdts::ModuleError& e) {
        // A module the system failed to read fails the import: its texts would be missing.
        if (e.systemFailed()) throw;
        meta = sdts::TransferMetadata();
    } catch (const std::exception&) {
        meta = sdts::TransferMetadata();
    }
    TransferDescription description;
    description.heights = PlanHeights(meta, request);
    ZlGridMetadata& items = description.metadata;
    const sdts::QualityReport& quality = meta.quality;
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
    DescribeHeights(description.heights, meta, items);
    return description;
}

namespace {

// What SOURCES says of one member after its title.
std::string sourceFacts(const TransferGrid& m) {
    std::vector<std::string> facts;
    const std::string level = m.metadata.get("DEM_LEVEL");
    if (!level.empty()) facts.push_back("DEM level " + level);
    const std::string rmse = m.metadata.get("VERTICAL_RMSE");
    if (!rmse.empty()) facts.push_back("vertical RMSE " + rmse + " " + m.heights.unitType);
    const std::string edges = m.metadata.get("EDGE_MATCH");
    if (!edges.empty()) facts.push_back("edge match " + edges);
    facts.push_back(
        std::string("heights on ") + ZlVerticalDatumName(m.heights.sourceDatum) + " in " +
        (m.heights.sourceUnitType.empty() ? "no stated unit" : m.heights.sourceUnitType));
    if (m.heights.converted()) {
        facts.push_back("converted to " + m.heights.unitType);
    }
    if (m.heights.shifted()) {
        facts.push_back("raised " + HeightNumberText(m.heights.shiftMetres) + " m to " +
                        ZlVerticalDatumName(m.heights.datum));
    }
    std::string text;
    for (const std::string& f : facts)
        text += (text.empty() ? "" : ", ") + f;
    return text;
}

}  // namespace

void DescribeMosaicMembers(ZlGridMetadata& merged, const std::vector<const TransferGrid*>& members,
                           const std::vector<std::string>& titles) {
    int lowestLevel = 0;
    double worstRmse = -1.0;
    size_t converted = 0;
    std::vector<std::string> fromUnits;  // of the members converted, each once
    bool feet = false;
    size_t shifted = 0;
    double leastShift = 0.0;
    double mostShift = 0.0;
    std::string sources;
    for (size_t i = 0; i < members.size(); ++i) {
        const TransferGrid& m = *members[i];
        const int level = std::atoi(m.metadata.get("DEM_LEVEL").c_str());
        if (level > 0 && (lowestLevel == 0 || level < lowestLevel)) lowestLevel = level;
        const std::string rmse = m.metadata.get("VERTICAL_RMSE");
        if (!rmse.empty()) worstRmse = std::max(worstRmse, std::atof(rmse.c_str()));
        if (m.heights.converted()) {
            ++converted;
            const std::string& from = m.heights.sourceUnitType;
            if (std::find(fromUnits.begin(), fromUnits.end(), from) == fromUnits.end()) {
                fromUnits.push_back(from);
            }
            feet = feet || from == "ft" || m.heights.unitType == "ft";
        }
        if (m.heights.shifted()) {
            const double shift = m.heights.shiftMetres;
            leastShift = shifted == 0 ? shift : std::min(leastShift, shift);
            mostShift = shifted == 0 ? shift : std::max(mostShift, shift);
            ++shifted;
        }
        const std::string title = i < titles.size() ? titles[i] : std::string();
        sources += (sources.empty() ? "" : "\n") + title + ": " + sourceFacts(m);
    }
    merged.set("DEM_LEVEL", lowestLevel > 0 ? std::to_string(lowestLevel) : std::string());
    merged.set("VERTICAL_RMSE", worstRmse >= 0.0 ? HeightNumberText(worstRmse) : std::string());
    const std::string of = " of " + std::to_string(members.size()) + " members";
    if (converted > 0) {
        std::string units;
        for (const std::string& unit : fromUnits)
            units += (units.empty() ? "" : ", ") + unit;
        merged.set("UNIT_CONVERSION", std::to_string(converted) + of + " converted from " + units +
                                          " to " + merged.unitType +
                                          (feet ? std::string(" (") + kSurveyFootNote + ")" : "") +
                                          "; see SOURCES");
    }
    if (shifted > 0) {
        merged.set("VERTICAL_DATUM_SHIFT",
                   std::to_string(shifted) + of +
                       " raised from NGVD 1929 to NAVD 1988 by the shift each states (" +
                       (leastShift == mostShift ? HeightNumberText(leastShift, true)
                                                : HeightNumberText(leastShift, true) + " to " +
                                                      HeightNumberText(mostShift, true)) +
                       " m); see SOURCES");
    }
    merged.set("SOURCES", sources);
}
