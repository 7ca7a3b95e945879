/*
 * Takes a grid's rows in order and hands them either to a CogWriter, which produces the GeoTIFF,
 * or to a RawGrid kept for a reprojection. The calls run Create, AddMapBlank,
 * PrepareForReprojection if wanted, UpdateRect until all rows are in, MakePyramide if wanted, then
 * Close. Between them layout_ tells that a map exists, rowsTaken_ which row is next, prepared_
 * where rows go, and ended_ that no more may be written. The encoding is read by AddMapBlank but
 * the metadata only when the file is finished, so items may still be added after the rows.
 */
#include "host/SpatialAPI.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>

#include "base/StopFlag.h"
#include "base/TaskText.h"
#include "base/ZlCreateFileException.h"
#include "base/ZlWriteFileException.h"
#include "engine/TaskTexts.h"
#include "engine/cog/CogWriter.h"
#include "engine/cog/FileIo.h"
#include "engine/cog/Tiling.h"
#include "engine/grid/Georeference.h"
#include "engine/grid/GridMetadata.h"
#include "engine/grid/RawGrid.h"
#include "engine/services/FileProfile.h"
#include "engine/services/WrittenFiles.h"
#include "host/RasterInfo.h"
#include "host/ZlSystem.h"

SpatialAPI::SpatialAPI() : metadata_(std::make_unique<engine::GridMetadata>()) {}

// With path_ set and ended_ true from the start, Create, AddMapBlank and UpdateRect all refuse;
// layout_ stays null, so Close has nothing to do and returns true.
SpatialAPI::SpatialAPI(const std::string& writtenFile) : SpatialAPI() {
    path_ = writtenFile;
    ended_ = true;
}

// Passes false to finish_ because the progress, stop and description objects belong to the caller
// and may be gone by now. The catch is needed because an exception leaving a destructor ends the
// process.
SpatialAPI::~SpatialAPI() {
    if (writer_ && !ended_ && complete()) {
        try {
            finish_(false);
        } catch (...) {
            // Nothing can be reported from here; the writer has emptied the file.
        }
    }
}

bool SpatialAPI::Create(const std::wstring& path, SpatialDataEnum kind, const wchar_t* text1,
                        const wchar_t* /*text2*/, bool /*flag1*/, bool /*flag2*/) {
    if (!path_.empty() || path.empty() || kind != kSpatialDataGrid) return false;
    const std::string file = ZlSystem::WideToUtf8(path);
    // The file exists from here on; Close writes the GeoTIFF into it.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    // path_ is still empty here, so Create can be tried again after a failure.
    if (fd < 0) return false;
    ::close(fd);
    path_ = file;
    if (text1 && *text1) metadata_->set("TIFFTAG_IMAGEDESCRIPTION", ZlSystem::WideToUtf8(text1));
    return true;
}

int32_t SpatialAPI::AddMapBlank(const RasterInfo& info) {
    if (path_.empty() || layout_ || ended_) return -1;
    if (info.getKind() != kObjectsFloatGrid) {
        throw ZlCreateFileException(path_, "the store holds only Float32 grids");
    }
    const uint32_t width = info.getMapWidth();
    const uint32_t height = info.getMapHeight();
    if (width == 0 || height == 0) {
        throw ZlCreateFileException(path_, "a grid needs at least one column and one row");
    }
    if (width > uint32_t{INT_MAX} || height > uint32_t{INT_MAX}) {
        throw ZlCreateFileException(path_, "a grid has at most 2147483647 columns and rows");
    }
    double geoTransform[6];
    const ATBox& box = info.getExtent();
    // The extent runs between cell centres: 10 columns with centres from 0 to 90 are 10 wide each,
    // which puts the file's left edge at -5.
    engine::GeoTransformOfExtent(engine::CellCentres{box.dXmin, box.dYmax, box.dXmax, box.dYmin},
                                 width, height, info.getCellSizeX(), info.getCellSizeY(),
                                 geoTransform);
    auto layout = std::make_unique<engine::CogProfile>(
        engine::FileProfile(width, height, geoTransform, encoding_));
    // The description's own tiles and no-data value.
    layout->tileWidth = engine::Tiling::tileSize(info.getTileWidth(), width);
    layout->tileHeight = engine::Tiling::tileSize(info.getTileHeight(), height);
    layout->hasNoData = info.hasNoValue();
    layout->noData = info.getNoValue();
    // The levels are averaged while the rows stream in; MakePyramide decides whether the file
    // keeps them.
    layout->computeOverviews = true;
    // Set last, so a description that was refused with an exception leaves the store without a map
    // and AddMapBlank can be called again.
    layout_ = std::move(layout);
    return 0;
}

bool SpatialAPI::UpdateRect(int32_t map, uint32_t firstRow, uint32_t lastRow, uint32_t firstCol,
                            uint32_t lastCol, const float* cells) {
    if (path_.empty()) return false;
    if (!layout_ || ended_) {
        throw ZlWriteFileException(path_, ended_ ? "writing cells: the store is closed"
                                                 : "writing cells: the grid was not laid out");
    }
    if (map != 0 || !cells || firstRow > lastRow || firstCol > lastCol ||
        lastRow >= layout_->height || lastCol >= layout_->width) {
        return false;
    }
    // After rows 0 to 7 rowsTaken_ is 8: a block of rows 8 to 15 is taken, one starting at 7 or 9
    // throws. This happens before anything is written and without fail_, so the caller can still
    // go on with the right row.
    if (firstCol != 0 || lastCol != layout_->width - 1 || firstRow != rowsTaken_) {
        throw ZlWriteFileException(path_, "writing rows " + std::to_string(firstRow) + " to " +
                                              std::to_string(lastRow) +
                                              ": the store takes whole rows in order, and row " +
                                              std::to_string(rowsTaken_) + " is next");
    }
    const uint32_t rows = lastRow - firstRow + 1;
    try {
        // The destination is created with the first block, which is why PrepareForReprojection
        // refuses once rows have been taken.
        if (prepared_) {
            if (!raw_)
                raw_ = std::make_unique<engine::RawGrid>(engine::DirectoryOf(path_), layout_->width,
                                                         layout_->height);
            raw_->writeRows(firstRow, rows, cells);
        } else {
            if (!writer_)
                writer_ =
                    std::make_unique<engine::CogWriter>(path_, *layout_, engine::FileEncoding());
            writer_->writeRows(firstRow, rows, cells);
        }
    } catch (...) {
        // A block may have been written in part, so the store is ended rather than left open for a
        // retry.
        fail_();
        throw;
    }
    // Advanced only after the write succeeded, so complete() never counts a failed block.
    rowsTaken_ += rows;
    return true;
}

bool SpatialAPI::FreeCache() {
    return layout_ != nullptr && !ended_;
}

bool SpatialAPI::SaveAndFreeCache(bool /*save*/) {
    return FreeCache();
}

bool SpatialAPI::MakePyramide(int scale, std::atomic<double>* progress, base::StopFlag* stop,
                              base::TaskText* description) {
    // A store kept for reprojection has no writer_ and therefore gets false here.
    if (!writer_ || ended_ || !complete()) return false;
    progress_ = progress;
    stop_ = stop;
    description_ = description;
    pyramidScale_ = scale > 0 ? scale : 100;
    // Cleared first, so a stop during this call also drops a pyramid kept by an earlier one.
    pyramid_ = false;
    if (description) description->set(engine::kTaskBuildingOverviews);
    // The levels were averaged as the rows came in; each is reported done in turn, with a look
    // at the stop flag after each.
    const uint32_t levels = writer_->overviewCount();
    // With 4 levels and a scale of 50 the progress goes 0, 12.5, 25, 37.5, 50. Without levels the
    // single pass reports the full scale, and the call returns true although pyramid_ stays false.
    for (uint32_t level = 0; level <= levels; ++level) {
        const double fraction = levels ? static_cast<double>(level) / levels : 1.0;
        if (progress) progress->store(fraction * pyramidScale_);
        if (base::StopRequested(stop)) return false;
    }
    pyramid_ = levels > 0;
    if (progress) progress->store(pyramidScale_);
    return true;
}

void SpatialAPI::putMetadataItem(const std::string& name, const std::string& value) {
    if (!name.empty()) metadata_->set(name, value);
}

void SpatialAPI::putBandDescription(const std::string& description) {
    metadata_->bandDescription = description;
}

void SpatialAPI::putUnitType(const std::string& unitType) {
    metadata_->unitType = unitType;
}

void SpatialAPI::putVerticalSystem(int epsgCode) {
    metadata_->verticalSystem = epsgCode;
}

void SpatialAPI::Discard() noexcept {
    fail_();
}

bool SpatialAPI::PrepareForReprojection() {
    if (!layout_ || ended_ || rowsTaken_ > 0) return false;
    prepared_ = true;
    return true;
}

// height is at least 1 and UpdateRect refuses rows beyond it, so equality is enough and a map
// without rows is never complete.
bool SpatialAPI::complete() const {
    return layout_ && rowsTaken_ == layout_->height;
}

bool SpatialAPI::Close() {
    if (prepared_ || !layout_) return true;  // no file of its own to write
    // A second Close after a success returns true without writing again, while one after a stop or
    // failure throws.
    if (ended_) {
        if (written_) return true;
        throw ZlWriteFileException(path_, "writing the file: the store was stopped or failed");
    }
    // finish_ uses writer_ unchecked, so a store that never received a row has to be turned away
    // here.
    if (!writer_) {
        fail_();
        throw ZlWriteFileException(path_, "writing the file: no row was ever written");
    }
    return finish_(true);
}

// Shared by Close and the destructor. Missing rows end the store: with 40 of 100 rows taken the
// message names rows 40 to 99.
bool SpatialAPI::finish_(bool reportProgress) {
    if (!complete()) {
        fail_();
        throw ZlWriteFileException(path_, "writing the file: rows " + std::to_string(rowsTaken_) +
                                              " to " + std::to_string(layout_->height - 1) +
                                              " were never written");
    }
    try {
        // The metadata first: its vertical system joins the horizontal one as that is set,
        // so only the compound's keys are worked out.
        writer_->setMetadata(*metadata_);
        writer_->setCrs(recordedCrs());
        // The writer sets the progress to 0 as it starts.
        if (reportProgress && description_) description_->set(engine::kTaskWritingFile);
        written_ = writer_->finish(pyramid_, reportProgress ? progress_ : nullptr,
                                   reportProgress ? stop_ : nullptr, pyramidScale_);
        // Set after a stop as well, when finish gave false, so the destructor does not start the
        // writing again.
        ended_ = true;
        if (written_) {
            engine::WrittenFiles::Record(path_, *writer_, pyramid_, *metadata_, recordedCrsName());
        }
        return written_;
    } catch (...) {
        fail_();
        throw;
    }
}

// Runs in catch handlers before the rethrow and in Discard, so it must not throw. Setting ended_
// keeps the destructor from writing the file even when all rows are in, and dropping raw_ makes
// reprojectionSource() null.
void SpatialAPI::fail_() noexcept {
    ended_ = true;
    if (writer_) writer_->abort();
    raw_.reset();
}
