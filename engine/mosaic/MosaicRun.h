// A mosaic made from many sources, as a library function (the program's mosaic command is it
// and a display): the members read options.jobs at a time through the caller's reading path
// into raw grids beside the output, a member that cannot be read failing the mosaic or, with
// options.skipBroken, left void; the members' heights brought to one vertical datum (or
// refused); the mosaic planned (engine::Mosaic) over the members read, a member that cannot be
// placed failing it or, with skipBroken, left out and the plan made again; then written to path
// with the metadata of its members (MosaicMetadata). The file is the same for every number of
// jobs.
//
// The caller's thread runs the planning and every call to the observer but the members' start
// and end, which come from the reading threads (so that a display can tell them at once).
//
// Failures: MosaicError (a member that cannot be read or placed, members on different vertical
// datums, none readable), with the program's texts; MosaicDestinationError (the destination
// failed under the reading); what the destination throws for want of room; MosaicWriteError
// around what writing threw (ZlWriteFileException, ZlReprojectionImpossibleException for a
// mosaic without a valid cell); what the planning throws otherwise (a target that cannot be
// used) passes through. A stop (stop
// set) returns with interrupted set, or throws ProcessTerminatedException while planning.
// Nothing is left at the path after a failure or a stop; the members' grids are gone when the
// call returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "base/BaseException.h"
#include "engine/ImportOptions.h"
#include "engine/grid/SourceGrid.h"

namespace base {
class StopFlag;
}  // namespace base

namespace engine {

// One source as the caller found it.
struct MosaicSource {
    std::string name;     // how the user knows it, in notes and errors
    std::string failure;  // why it cannot be read, when the caller found that already
    std::string detail;   // what the layers reported of it
};

// The caller's reading path.
class MosaicReader {
public:
    virtual ~MosaicReader() = default;
    // Source i read whole into a raw grid made in directory, as options ask (its heights, its
    // voids); stop is polled (ProcessTerminatedException once set). Throws when it cannot be
    // read. Called from several threads at once.
    virtual SourceGrid read(size_t i, const std::string& directory, const ImportOptions& options,
                            const base::StopFlag& stop) = 0;
    // A failure of read(i) in plain words (text) and as the layers gave it (detail). True when
    // it is the destination's, not the source's (no member can be read there, whatever
    // skipBroken says): the reading stops and the mosaic fails with MosaicDestinationError,
    // whose text is destination (the member's text unless the caller knows better).
    virtual bool describe(size_t i, const std::exception_ptr& failure, std::string& text,
                          std::string& detail, std::string& destination) = 0;
    // The cells source i holds, forecast without reading it (from the size of its cell module);
    // 0 when that cannot be told (its reading says why). What it throws ends the mosaic and
    // passes through MakeMosaic.
    virtual uint64_t cells(size_t i) = 0;
};

// Where the mosaic goes.
class MosaicDestination {
public:
    virtual ~MosaicDestination() = default;
    // Called once the sources pass the first check (a source found broken fails the mosaic
    // unless skipBroken), before anything is read: the path to write, beside which the members'
    // grids wait (the caller makes its directory, and may refuse what cannot work by throwing).
    virtual std::string path() = 0;
    // Throws when the volume of path() has not room for bytes more; what names them ("the
    // GeoTIFF").
    virtual void requireRoom(uint64_t bytes, const std::string& what) = 0;
};

// How a member's reading ended.
struct MosaicMemberEnd {
    enum Result { Read, Failed, Interrupted } result = Read;
    double seconds = 0.0;
    std::string error;  // for Failed: the whole error text
};

class MosaicObserver {
public:
    virtual ~MosaicObserver() = default;
    // From the reading threads: member i starts and ends being read.
    virtual void started(size_t /*member*/) {}
    virtual void ended(size_t /*member*/, const MosaicMemberEnd& /*end*/) {}
    // About ten times a second: the task (engine/TaskTexts.h), its percentage, and while the
    // members are read how many of how many ("4 of 9"), else "".
    virtual void progress(const std::string& /*task*/, double /*percent*/,
                          const std::string& /*count*/) {}
    // The members are read: what follows are the plan's notes, then the writing.
    virtual void readingEnded() {}
    // A note on what the mosaic does (its system, resampling, unit conversions, datum shifts,
    // cell sizes).
    virtual void note(const std::string& /*text*/) {}
};

// A failure of the mosaic itself, in the program's words (text) and the layers' (detail).
class MosaicError : public BaseException {
public:
    MosaicError(const std::string& text, const std::string& detail = std::string())
        : BaseException(text), detail_(detail) {}
    const std::string& detail() const noexcept { return detail_; }
    const char* typeName() const noexcept override { return "MosaicError"; }

private:
    std::string detail_;
};

// The destination failed while the members were read (a full volume, a directory removed):
// the text says how, in the program's words.
class MosaicDestinationError : public BaseException {
public:
    explicit MosaicDestinationError(const std::string& text) : BaseException(text) {}
    const char* typeName() const noexcept override { return "MosaicDestinationError"; }
};

// Writing the planned mosaic failed: inner() is what the writing threw.
class MosaicWriteError : public BaseException {
public:
    explicit MosaicWriteError(std::exception_ptr failure)
        : BaseException("the mosaic cannot be written", std::move(failure)) {}
    const char* typeName() const noexcept override { return "MosaicWriteError"; }
};

struct MosaicOutcome {
    bool interrupted = false;  // stopped: nothing was written
    size_t placed = 0;         // members in the mosaic
    double validPercent = 0;   // the share of its cells that hold an elevation
    // The members left out (skipBroken), in order, and why.
    std::vector<size_t> leftOut;
    std::vector<std::string> reasons;
};

// The room is asked of the destination twice: before the members are read, for their cells
// (uncompressed beside the output, 4 bytes a cell) and as many again for the GeoTIFF; once the
// mosaic is planned, for the GeoTIFF (FileSizeForecast) and the cells of the members it
// resamples, each warped into an uncompressed grid of its own.
MosaicOutcome MakeMosaic(const std::vector<MosaicSource>& sources, const MosaicOptions& options,
                         MosaicReader& reader, MosaicObserver& observer, base::StopFlag& stop,
                         MosaicDestination& destination);

}  // namespace engine
