// Inside the products: writing a planned mosaic from its bands of rows into one ZlCogWriter, the
// same for a mosaic the host planned and one its GDAL half planned (and warped members for).
// Failures: what the bands' reading throws, ZlWriteFileException from the writer,
// ZlReprojectionImpossibleException for a mosaic without a valid cell (before anything is
// written). After a failure or a stop the destination holds nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/products/ZlMosaic.h"

class ZlCogEncoding;
class ZlStopFlag;
class ZlTaskText;
struct ZlGridMetadata;
struct ZlMosaicLayout;

// The mosaic's rows, band by band from the top.
class ZlMosaicBands {
public:
    virtual ~ZlMosaicBands() = default;
    virtual uint32_t bands() const = 0;
    virtual uint32_t rows() const = 0;  // rows of each band but the last
    // The cells of band b (taken in order from 0), rows() rows of the mosaic's width but the
    // last, valid until the next call; null once the stop flag ended the reading.
    virtual const float* take(uint32_t b) = 0;
};

// The mosaic's bands composed from the members' uncompressed rows, each member's cells being
// those of its window on the lattice (cells->width() x cells->height() = its window's size):
// each band starts void, and the members, last first, paint their valid cells over it, so that
// a valid cell always beats a void and among valid cells the first member wins. One band's
// buffer, reused. ZlWriteFileException when a member's rows cannot be read.
class ZlComposedBands : public ZlMosaicBands {
public:
    // members and layout must outlive the object.
    ZlComposedBands(const std::vector<ZlMosaic::Member>& members, const ZlMosaicLayout& layout,
                    ZlStopFlag* stop);

    uint32_t bands() const override { return bands_; }
    uint32_t rows() const override { return rows_; }
    const float* take(uint32_t b) override;

private:
    const std::vector<ZlMosaic::Member>& members_;
    const ZlMosaicLayout& layout_;
    ZlStopFlag* stop_;
    uint32_t rows_ = 1;
    uint32_t bands_ = 0;
    std::vector<float> band_;
    std::vector<float> member_;  // the rows of one member that fall in a band
};

// Writes the mosaic laid out by layout to path in the system crsWkt (named crsName), with
// metadata and COORDINATE_OPERATION set to datumShifts; the bands come from openBands, called
// once the writer is made. description becomes kTaskWritingFile when the bands are placed
// (progress rising from progressFrom to 100 while they are, and from 0 while the file is
// written); stop is polled throughout; all three may be null. validPercent receives the share of
// valid cells. True when the file is complete, false when stopped.
bool ZlWriteMosaic(const std::string& path, const ZlMosaicLayout& layout, const std::string& crsWkt,
                   const std::string& crsName, const ZlGridMetadata& metadata,
                   const std::string& datumShifts, const ZlCogEncoding& encoding,
                   const std::function<std::unique_ptr<ZlMosaicBands>()>& openBands,
                   ZlTaskText* description, std::atomic<double>* progress, ZlStopFlag* stop,
                   double& validPercent, double progressFrom = 0.0);
