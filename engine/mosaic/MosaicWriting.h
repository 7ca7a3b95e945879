// Inside the mosaic: composing its bands of rows from the members' uncompressed rows and writing
// them into one CogWriter, the same for every plan. Failures: ZlWriteFileException when a
// member's rows cannot be read or the file cannot be written, ZlReprojectionImpossibleException
// for a mosaic without a valid cell (before anything is written). After a failure or a stop the
// destination holds nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ImportOptions.h"
#include "engine/mosaic/MosaicMember.h"

namespace base {
class StopFlag;
class TaskText;
}  // namespace base

namespace engine {

struct GridMetadata;
struct MosaicLayout;

// The mosaic's bands composed from the members' uncompressed rows, band by band from the top,
// each member's cells being those of its window on the lattice (cells->width() x
// cells->height() = its window's size): each band starts void, and the members, last first,
// paint their valid cells over it, so that a valid cell always beats a void and among valid
// cells the first member wins. One band's buffer, reused. ZlWriteFileException when a
// member's rows cannot be read.
class ComposedBands {
public:
    // members and layout must outlive the object; noData marks the void cells.
    ComposedBands(const std::vector<MosaicMember>& members, const MosaicLayout& layout,
                  float noData, base::StopFlag* stop);

    uint32_t bands() const { return bands_; }
    uint32_t rows() const { return rows_; }  // rows of each band but the last
    // The cells of band b (taken in order from 0), rows() rows of the mosaic's width but the
    // last, valid until the next call; null once the stop flag ended the reading.
    const float* take(uint32_t b);

private:
    const std::vector<MosaicMember>& members_;
    const MosaicLayout& layout_;
    float noData_;
    base::StopFlag* stop_;
    uint32_t rows_ = 1;
    uint32_t bands_ = 0;
    std::vector<float> band_;
    std::vector<float> member_;  // the rows of one member that fall in a band
};

// Writes the mosaic of members placed by layout to path in the system crsWkt (named crsName),
// in the file profile of encoding, with metadata and COORDINATE_OPERATION set to datumShifts.
// description becomes kTaskWritingFile when the bands are placed (progress rising from
// progressFrom to 100 while they are, and from 0 while the file is written); stop is polled
// throughout; all three may be null. validPercent receives the share of valid cells. True when
// the file is complete, false when stopped.
bool WriteMosaic(const std::string& path, const MosaicLayout& layout,
                 const std::vector<MosaicMember>& members, const std::string& crsWkt,
                 const std::string& crsName, const GridMetadata& metadata,
                 const std::string& datumShifts, const ImportOptions::Encoding& encoding,
                 base::TaskText* description, std::atomic<double>* progress, base::StopFlag* stop,
                 double& validPercent, double progressFrom = 0.0);

}  // namespace engine
