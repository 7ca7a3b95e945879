// For the command-line program's mosaic: many grids into one cloud-optimised GeoTIFF in the
// store's profile. Members on one registry system (or none) and one lattice, without a target,
// are composed by the host itself; any other mosaic is planned, warped and read by GDAL's own
// machinery in the host's GDAL half (loaded then; ZlHostLibraryException when it cannot be).
//
// Planning (the constructor): the mosaic's system is the target's when one is given, else the
// system of the members holding the most cells (the first such in member order on a tie). Its
// lattice: the target's resolution when given, else the finest cell size among the members in
// that system (the smallest cell area, the first such member anchoring the lattice), else the
// finest that GDAL's warper suggests for the members, anchored at multiples of the cell size.
// The extent is the union of the members' footprints, grown outwards to whole cells. Members in
// the mosaic's system on its lattice (same cell size, origins a whole number of cells apart)
// are placed cell for cell; every other member is warped onto the lattice (its own footprint
// only) with the given resampling, by the coordinate operation PROJ chooses for its grid
// (refused when that is a ballpark, unless allowed), from its full-resolution cells with the
// resampling's scale of one warp of its whole footprint (as gdalwarp warps it).
//
// Writing: each warped member is first warped once onto its window, by GDAL's warper on a
// thread of its own (as many at once as the worker pool has threads), into an uncompressed grid
// beside the destination. Then, band by band, the members, in reverse order, paint their valid
// cells over a void band from their uncompressed rows, so that a valid cell always beats a void
// and among valid cells the first member wins, and the bands are fed in order into one
// ZlCogWriter: the bytes written depend on the members alone, never on threads or timing.
// Memory stays bounded whatever the mosaic's width: one band takes a fixed number of bytes
// (fewer rows for a wider mosaic), and so do the rows the writer keeps.
//
// Failures: ZlMosaicMemberError (a member that cannot be brought into the mosaic's system),
// ZlReprojectionImpossibleException (a grid without any usable system, a mosaic too large, a
// mosaic without a valid cell), ZlWriteFileException from writing; a stop during the planning
// throws ProcessTerminatedException. After a failure or a stop the destination holds nothing
// (the caller deletes it); the virtual files and warped grids made for the writing are gone.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/base/ZlReprojectionImpossibleException.h"

class ZlRawGrid;
class ZlStopFlag;
class ZlTaskText;
struct ZlCoordinateOperation;
struct ZlGridMetadata;
struct ZlMosaicImp;

// A member that cannot be brought into the mosaic's system; member() is its index, ballpark()
// whether only a ballpark datum shift, not allowed, would bring it.
class ZlMosaicMemberError : public ZlReprojectionImpossibleException {
public:
    ZlMosaicMemberError(size_t member, const std::string& message, bool ballpark = false)
        : ZlReprojectionImpossibleException(message), member_(member), ballpark_(ballpark) {}
    size_t member() const { return member_; }
    bool ballpark() const { return ballpark_; }
    const char* typeName() const noexcept override { return "ZlMosaicMemberError"; }

private:
    size_t member_;
    bool ballpark_;
};

class ZlMosaic {
public:
    struct Member {
        const ZlRawGrid* cells = nullptr;  // kept alive by the caller until write() returns
        double geoTransform[6] = {0.0, 1.0, 0.0, 0.0, 0.0, -1.0};
        std::string crsWkt;  // its definition ("EPSG:n" or WKT2); "" for none: then no member
                             // may have one
    };
    struct Options {
        std::string targetWkt;   // a definition ("EPSG:n" or WKT2); "" takes the members' system
        int resampling = 1;      // ReprojectionNet's method (kBilinear)
        double resolutionX = 0;  // the target's cell size when above 0 (needs targetWkt)
        double resolutionY = 0;
        // A member on another datum may be shifted by an operation of unknown accuracy (PROJ's
        // ballpark); otherwise such a member is a ZlMosaicMemberError.
        bool allowBallpark = false;
    };

    // Plans the mosaic; stop, when set, is polled member by member (planning a member that is
    // resampled asks GDAL's warper, which takes a while for each of many members).
    ZlMosaic(std::vector<Member> members, const Options& options,
             const std::atomic<bool>* stop = nullptr);
    ~ZlMosaic();
    ZlMosaic(const ZlMosaic&) = delete;
    ZlMosaic& operator=(const ZlMosaic&) = delete;

    // The plan.
    const std::string& crsName() const;  // CoorSysDisplayName of the mosaic's system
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
    // exactly by the operation PROJ chooses for its grid, ZlCoordinateOperationFor), each with
    // the number of members it carries, in member order.
    std::vector<std::pair<ZlCoordinateOperation, size_t>> datumShifts() const;

    // Writes the mosaic to path with metadata and COORDINATE_OPERATION naming the datum shifts
    // (their texts joined by "; "): description becomes kTaskMosaicking while the bands are
    // placed and kTaskWritingFile while the file is written, progress rising from 0 to 100 in
    // each; stop is polled throughout. All three may be null. True when the file is complete,
    // false when stopped (the file then holds nothing). A mosaic without a valid cell is
    // ZlReprojectionImpossibleException, before anything is written. Once only.
    bool write(const std::string& path, const ZlGridMetadata& metadata, ZlTaskText* description,
               std::atomic<double>* progress, ZlStopFlag* stop);
    // After write(): the share of the mosaic's cells that hold an elevation, in percent.
    double validPercent() const;

    // The metadata of a mosaic of these members: the items, band description, unit type and
    // vertical system on which all members agree, TITLE excepted; TITLE "Mosaic of N quads" and
    // MOSAIC_MEMBERS, the members' titles (titles[i], from the caller) joined by "; ".
    static ZlGridMetadata mergedMetadata(const std::vector<const ZlGridMetadata*>& members,
                                         const std::vector<std::string>& titles);

private:
    std::unique_ptr<ZlMosaicImp> imp_;
};
