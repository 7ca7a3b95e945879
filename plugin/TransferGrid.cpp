#include "plugin/TransferGrid.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "host/CoorSysDisplayName.h"
#include "host/GeoCoorSys.h"
#include "host/MapInfoPrjConvertor.h"
#include "host/PrjCoorSys.h"
#include "host/ZlGridGeoreference.h"
#include "host/base/ProcessTerminatedException.h"
#include "host/base/ZlIncorrectFileFormatException.h"
#include "plugin/ImportRules.h"
#include "plugin/RasterHeader.h"
#include "sdts/CellStream.h"
#include "sdts/TransferMetadata.h"

TransferGrid ReadTransferGrid(const std::string& moduleFile, const std::string& directory,
                              const ZlStopFlag* stop) {
    RasterHeader header;
    if (ReadRasterHeader(moduleFile, header) == 2) throw ZlIncorrectFileFormatException();
    RequireCellCapacity(header);
    const int32_t width = header.GridWidth;
    const int32_t height = header.GridHeight;

    TransferGrid grid;
    ZlGeoTransformOfExtent(ExtentOf(header), static_cast<uint32_t>(width),
                           static_cast<uint32_t>(height), header.dCellSizeX, header.dCellSizeY,
                           grid.geoTransform);
    GeoCoorSys geo;
    PrjCoorSys prj;
    if (MapInfoPrjConvertor::SetPrjFromMapInfo(geo, prj, header.CoordSysStr, "")) {
        grid.crsWkt = CoorSysWkt(&geo, &prj);
    }
    grid.metadata = ReadTransferDescription(header.szPathAndBase);

    const VoidValues voids(header);
    const float noData = ImportRules::kNoData;
    grid.cells = std::make_unique<ZlRawGrid>(directory, static_cast<uint32_t>(width),
                                             static_cast<uint32_t>(height));
    const int32_t blockRows = std::min(height, ImportRules::kRowsPerBlock);
    std::vector<float> block(static_cast<size_t>(width) * static_cast<size_t>(blockRows), 0.0f);
    sdts::CellStream cells(header.szPathAndBase, width, height);
    for (int32_t r = 0; r < height;) {
        if (ZlStopRequested(stop)) throw ProcessTerminatedException();
        const int32_t n = std::min(height - r, ImportRules::kRowsPerBlock);
        cells.readRows(n, voids.values, noData, block.data(), block.size());
        grid.cells->writeRows(static_cast<uint32_t>(r), static_cast<uint32_t>(n), block.data());
        r += n;
    }
    return grid;
}

ZlGridMetadata ReadTransferDescription(const wchar_t* pathAndBase) {
    ZlGridMetadata description;
    try {
        const sdts::TransferMetadata meta = sdts::ReadTransferMetadata(pathAndBase);
        const std::pair<const char*, const std::string*> items[] = {
            {"TITLE", &meta.title},
            {"DATASET_ID", &meta.datasetId},
            {"DATA_STRUCTURE", &meta.dataStructure},
            {"MAP_DATE", &meta.mapDate},
            {"DATASET_CREATION_DATE", &meta.creationDate},
            {"VERTICAL_DATUM", &meta.verticalDatum},
            {"SPATIAL_REFERENCE_COMMENT", &meta.verticalComment},
        };
        for (const auto& [name, value] : items)
            description.set(name, *value);
        description.bandDescription = meta.bandDescription;
        description.unitType = meta.unitType();
    } catch (const std::exception&) {
        return ZlGridMetadata();
    }
    return description;
}
