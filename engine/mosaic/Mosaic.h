// Many grids into one cloud-optimised GeoTIFF in the file profile (FileProfile). Members on one
// registry system (or none) and one lattice, without a target, are planned and composed by the
// engine alone; any other mosaic asks the GDAL half (loaded then; ZlHostLibraryException when it
// cannot be) to compare the systems, measure the footprints and warp the members.
//
// Planning (the constructor): the mosaic's system is the target's when one is given, else the
// system of the members holding the most cells (the first such in member order on a tie). Its
// lattice: the target's resolution when given, else the finest cell size among the members in
// that system (the smallest cell area, the first such member anchoring the lattice), else the
// finest that GDAL's warper suggests for the members, anchored at multiples of the cell size.
// The extent is the union of the members' footprints, grown outwards to whole cells. Members in
// the mosaic's system on its lattice (same cell size, origins a whole number of cells apart)
// are placed cell for cell; every other member is warped onto the lattice (its own footprint
// only) with the options' resampling, by the coordinate operation PROJ chooses for its grid
// (refused when that is a ballpark, unless allowed), from its full-resolution cells with the
// resampling's scale of one warp of its whole footprint (as gdalwarp warps it).
//
// Writing: each warped member is first warped once onto its window, by GDAL's warper on a
// thread of its own (as many at once as the worker pool has threads), into an uncompressed grid
// beside the destination. Then, band by band, the members, in reverse order, paint their valid
// cells over a void band from their uncompressed rows, so that a valid cell always beats a void
// and among valid cells the first member wins, and the bands are fed in order into one
// CogWriter: the bytes written depend on the members alone, never on threads or timing.
// Memory stays bounded whatever the mosaic's width: one band takes a fixed number of bytes
// (fewer rows for a wider mosaic), and so do the rows the writer keeps.
//
// Failures: MosaicMemberError (a member that cannot be brought into the mosaic's system),
// ZlReprojectionImpossibleException (a grid without any usable system, a mosaic too large, a
// mosaic without a valid cell), ZlWriteFileException from writing; a stop during the planning
// throws ProcessTerminatedException. After a failure or a stop the destination holds nothing
// (the caller deletes it); the warped grids made for the writing are gone.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/ImportOptions.h"
#include "engine/mosaic/MosaicMember.h"

namespace base {
class StopFlag;
class TaskText;
}  // namespace base

namespace engine {

struct CoordinateOperation;
struct GridMetadata;
struct MosaicPlan;

class Mosaic {
public:
    using Member = MosaicMember;
    // How a mosaic is planned: the quickest way that serves it, or for the tests always as a
    // mosaic of several systems is, through the GDAL half.
    enum class Planner { Quickest, General };

    // Plans the mosaic on the options' target grid (its system, cell size), warp (resampling,
    // ballparks) and encoding; stop, when set, is polled member by member (planning a member
    // that is resampled asks GDAL's warper, which takes a while for each of many members).
    Mosaic(std::vector<Member> members, const ImportOptions& options,
           const std::atomic<bool>* stop = nullptr, Planner planner = Planner::Quickest);
    ~Mosaic();
    Mosaic(const Mosaic&) = delete;
    Mosaic& operator=(const Mosaic&) = delete;

    // The plan.
    const std::string& crsName() const;  // the display name of the mosaic's system
    const double* geoTransform() const;  // six values, GDAL's order
    size_t systemCount() const;          // distinct systems among the members
    size_t resampledCount() const;       // members warped onto the lattice
    uint32_t width() const;              // the mosaic's size in cells
    uint32_t height() const;
    // The cells of the resampled members' windows: each is warped into an uncompressed grid of
    // its own (4 bytes a cell) beside the output before the mosaic is written.
    uint64_t resampledCells() const;
    // Members in the mosaic's system whose cell sizes differ (the finest was taken).
    bool cellSizesDiffer() const;
    // The distinct datum shifts the members outside the mosaic's system are carried by (each
    // exactly by the operation PROJ chooses for its grid, CoordinateOperationFor), each with
    // the number of members it carries, in member order.
    std::vector<std::pair<CoordinateOperation, size_t>> datumShifts() const;

    // Writes the mosaic to path with metadata and COORDINATE_OPERATION naming the datum shifts
    // (their texts joined by "; "): description becomes kTaskMosaicking while the bands are
    // placed and kTaskWritingFile while the file is written, progress rising from 0 to 100 in
    // each; stop is polled throughout. All three may be null. True when the file is complete,
    // false when stopped (the file then holds nothing). A mosaic without a valid cell is
    // ZlReprojectionImpossibleException, before anything is written. Once only.
    bool write(const std::string& path, const GridMetadata& metadata, base::TaskText* description,
               std::atomic<double>* progress, base::StopFlag* stop);
    // After write(): the share of the mosaic's cells that hold an elevation, in percent.
    double validPercent() const;

private:
    std::unique_ptr<MosaicPlan> plan_;
};

}  // namespace engine
