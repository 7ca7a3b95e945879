// Inside the products: writing a planned mosaic from its bands of rows into one ZlCogWriter, the
// same for the bands the host composes and those its GDAL half reads from a virtual dataset.
// Failures: what the bands' reading throws, ZlWriteFileException from the writer,
// ZlReprojectionImpossibleException for a mosaic without a valid cell (before anything is
// written). After a failure or a stop the destination holds nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class ZlCogEncoding;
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

// Writes the mosaic laid out by layout to path in the system crsWkt (named crsName), with
// metadata and COORDINATE_OPERATION set to datumShifts; the bands come from openBands, called
// once the writer is made. description becomes kTaskWritingFile when the bands are placed
// (progress rising from 0 to 100 while they are, and again while the file is written); stop is
// polled throughout; all three may be null. validPercent receives the share of valid cells.
// True when the file is complete, false when stopped.
bool ZlWriteMosaic(const std::string& path, const ZlMosaicLayout& layout, const std::string& crsWkt,
                   const std::string& crsName, const ZlGridMetadata& metadata,
                   const std::string& datumShifts, const ZlCogEncoding& encoding,
                   const std::function<std::unique_ptr<ZlMosaicBands>()>& openBands,
                   ZlTaskText* description, std::atomic<double>* progress, std::atomic<bool>* stop,
                   double& validPercent);
