// Inside the products: a planned mosaic, as ZlMosaic forwards to it. Made by the GDAL half
// (zl_gdal::planMosaic); each member is ZlMosaic's of that name.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class ZlStopFlag;
class ZlTaskText;
struct ZlCoordinateOperation;
struct ZlGridMetadata;

struct ZlMosaicImp {
    virtual ~ZlMosaicImp() = default;
    virtual const std::string& planCrsName() const = 0;
    virtual const double* planGeoTransform() const = 0;
    virtual size_t planSystemCount() const = 0;
    virtual size_t planResampledCount() const = 0;
    // The mosaic's size in cells, and the cells of the members' windows that are resampled.
    virtual uint32_t planWidth() const = 0;
    virtual uint32_t planHeight() const = 0;
    virtual uint64_t planResampledCells() const = 0;
    virtual bool planCellSizesDiffer() const = 0;
    virtual std::vector<std::pair<ZlCoordinateOperation, size_t>> planDatumShifts() const = 0;
    virtual double writtenValidPercent() const = 0;
    virtual bool write(const std::string& path, const ZlGridMetadata& metadata,
                       ZlTaskText* description, std::atomic<double>* progress,
                       ZlStopFlag* stop) = 0;
};
