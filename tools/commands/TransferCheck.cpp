/*
 * Diagnoses a transfer from the cheapest check to the dearest and returns the trouble as text, an
 * empty string meaning none was found. The files come first: the named module, then its required
 * neighbours under the same prefix. Next the raster header is read, its grid is compared with what
 * the cell module can hold, and on request the rows are read through to the end. DiagnoseTransfer
 * runs these in order and stops at the first problem, because the later checks rely on what the
 * earlier ones established.
 */
#include "tools/commands/TransferCheck.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>
#include <vector>

#include <unistd.h>

#include "host/ZlSystem.h"
#include "iso8211/sio_Exception.h"
#include "plugin/TransferAccess.h"
#include "sdts/CellReadError.h"
#include "sdts/ModuleError.h"
#include "sdts/TransferModules.h"
#include "tools/base/Interrupt.h"
#include "tools/base/ToolError.h"
#include "tools/commands/TransferHeader.h"
#include "tools/display/FailureText.h"
#include "tools/input/TransferNames.h"

namespace fs = std::filesystem;

namespace {

// An ISO 8211 module starts with a 24-byte leader.
constexpr std::uintmax_t kLeaderBytes = 24;

// Why path cannot be opened for reading, in the system's words.
std::string openFailure(const fs::path& path) {
    const std::string why = OpenFailureText(path.string());
    return why.empty() ? "cannot be read" : why;
}

// "" when the file at path has a usable size; what is wrong otherwise.
std::string sizeProblem(std::uintmax_t bytes) {
    if (bytes == 0) return "empty file (0 bytes)";
    // A file of 1 to 23 bytes stops here; one of exactly 24 passes, since its leader can be
    // complete.
    if (bytes < kLeaderBytes) {
        return "too short to be an ISO 8211 module (" + std::to_string(bytes) +
               " bytes; its leader alone takes " + std::to_string(kLeaderBytes) + ")";
    }
    return "";
}

// The module file as the transfer reader opens it: "" when it opens and is long enough.
std::string moduleProblem(const std::wstring& wideName) {
    uint64_t bytes = 0;
    std::string notModule;
    if (!ProbeTransferModule(wideName, bytes, notModule)) {
        // Saved at once, because the file system calls that follow may change errno.
        const int error = errno;
        const fs::path name(TransferFileName(wideName));
        std::error_code ec;
        if (error == EXDEV) return TransferOpenFailure(error);
        // The link itself is examined, so a dangling symbolic link is not called missing; it goes
        // on to the open failure's own reason.
        if (!fs::exists(fs::symlink_status(name, ec))) return "no such file or directory";
        if (fs::is_directory(name, ec)) return "is a directory";
        return openFailure(name);
    }
    // A size problem takes precedence over the probe's finding, as it is the more basic
    // explanation for a file that is cut short.
    const std::string size = sizeProblem(bytes);
    return size.empty() ? notModule : size;
}

std::string joinProblems(const std::vector<std::string>& problems) {
    std::string text;
    for (const std::string& p : problems)
        text += (text.empty() ? "" : "; ") + p;
    return text;
}

}  // namespace

std::string CheckModuleFiles(const fs::path& moduleFile) {
    std::error_code ec;
    const fs::file_status status = fs::status(moduleFile, ec);
    if (!fs::exists(status)) return moduleFile.string() + ": no such file or directory";
    if (fs::is_directory(status)) return moduleFile.string() + ": is a directory";
    // The size is taken first but reported after the access test, so an unreadable empty file is
    // described by its access failure. If the size cannot be had, file_size returns the largest
    // value, which passes as long enough.
    const std::string named = sizeProblem(fs::file_size(moduleFile, ec));
    if (::access(moduleFile.c_str(), R_OK) != 0) {
        return moduleFile.string() + ": " + openFailure(moduleFile);
    }
    if (!named.empty()) return moduleFile.string() + ": " + named;
    // A file that is no ISO 8211 module at all (a DEM of the old native format under a module's
    // name) is said to be so before anything beside it is looked for.
    {
        uint64_t bytes = 0;
        std::string notModule;
        // Only a file that was probed and found not to be a module ends the check here; a failed
        // probe lets the checks below go on.
        if (ProbeTransferModule(ZlSystem::Utf8ToWide(moduleFile.string()), bytes, notModule) &&
            !notModule.empty()) {
            return moduleFile.string() + ": " + notModule;
        }
    }

    std::wstring pathAndBase;
    if (!TransferPathAndBase(ZlSystem::Utf8ToWide(moduleFile.string()), pathAndBase)) {
        return moduleFile.string() +
               ": the name is too short for an SDTS module file (a prefix, then four letters "
               "naming the module, then .DDF)";
    }
    std::vector<std::string> problems;
    size_t missing = 0;
    // The loop does not stop at the first bad module, so one run tells the user about all of them.
    for (const std::string& module : RequiredModules()) {
        const std::wstring name =
            pathAndBase + std::wstring(module.begin(), module.end()) + L".DDF";
        const std::string problem = moduleProblem(name);
        if (problem.empty()) continue;
        // This text must stay identical to the one moduleProblem returns, or missing modules are
        // no longer counted.
        if (problem == "no such file or directory") ++missing;
        problems.push_back(TransferFileName(name) + ": " + problem);
    }
    // With every required module absent, one sentence about the prefix replaces a list of missing
    // files. If even one is present in some form, the problems are listed separately.
    if (missing == RequiredModules().size()) {
        std::string prefix;
        std::string module;
        SplitModuleName(moduleFile.filename().string(), prefix, module);
        std::string modules;
        for (const std::string& m : RequiredModules())
            modules += (modules.empty() ? "" : ", ") + m;
        return moduleFile.string() +
               ": not part of an SDTS raster transfer: none of the modules the import reads (" +
               modules + ") is beside it under its prefix \"" + prefix + "\"";
    }
    return joinProblems(problems);
}

std::string CheckCellCapacity(const RasterHeader& h) {
    const std::string cells =
        TransferFileName(h.szPathAndBase) + std::string(sdts::kCellModule) + ".DDF";
    // Must come before the conversion to unsigned below, where a negative width or height would
    // turn into an enormous count.
    if (h.GridWidth <= 0 || h.GridHeight <= 0) {
        return cells + ": the header gives a grid of " + std::to_string(h.GridWidth) + " x " +
               std::to_string(h.GridHeight) + " cells";
    }
    uint64_t capacity = 0;
    try {
        capacity = TransferCellCapacity(h.szPathAndBase);
    } catch (const sio_Exception& e) {
        return cells + ": " + PlainReaderText(e);
    }
    // Both factors are widened before multiplying: 70,000 x 70,000 is 4,900,000,000, which does
    // not fit in 32 bits.
    const uint64_t needed =
        static_cast<uint64_t>(h.GridWidth) * static_cast<uint64_t>(h.GridHeight);
    // Room to spare is accepted. With a capacity of 100,000 cells, a header giving 400 x 300 =
    // 120,000 is refused.
    if (needed > capacity) {
        return cells + ": holds at most " + std::to_string(capacity) + " cells of " + h.Format +
               ", but the header gives " + std::to_string(h.GridWidth) + " x " +
               std::to_string(h.GridHeight) + " = " + std::to_string(needed) +
               " (the file was cut short, or the header is wrong)";
    }
    return "";
}

std::string FindFirstBadRow(const RasterHeader& header) {
    // The import's own reading path, block by block to the end: its failure names the row and
    // what is wrong with it.
    try {
        // The callback lets a signal end a long read. Only a CellReadError becomes text; other
        // exceptions pass to the caller.
        CheckTransferRows(header, [] { ThrowIfInterrupted(); });
    } catch (const sdts::CellReadError& e) {
        // The error's module file is joined to the transfer's directory, so the message gives a
        // path the user can find.
        const fs::path base(TransferFileName(header.szPathAndBase));
        return (base.parent_path() / e.moduleFile()).string() + ": " + e.detail();
    }
    return "";
}

std::string DiagnoseTransfer(const fs::path& moduleFile, bool rows, TransferHeader* header) {
    std::string problem = CheckModuleFiles(moduleFile);
    if (!problem.empty()) return problem;
    TransferHeader read;
    try {
        // The raw header filled in here is what the capacity and row checks work from.
        read.result = ReadCheckedRasterHeader(moduleFile.string(), read.raw);
    } catch (const ToolError& e) {
        return e.what();
    } catch (const sdts::ModuleError& e) {
        // The module at fault, in the directory of the file named.
        if (!e.moduleFile().empty()) {
            return (moduleFile.parent_path() / e.moduleFile()).string() + ": " + e.detail();
        }
        return moduleFile.string() + ": cannot read the raster header: " + PlainReaderText(e);
    } catch (const sio_Exception& e) {
        return moduleFile.string() + ": cannot read the raster header: " + PlainReaderText(e);
    }
    problem = CheckCellCapacity(read.raw);
    if (problem.empty() && rows) problem = FindFirstBadRow(read.raw);
    // The caller's header, which may be null, is written only when no problem was found; after a
    // failure it keeps its former contents. The description is completed first, since the value is
    // then moved away.
    if (problem.empty() && header) {
        DescribeTransferHeader(read);
        *header = std::move(read);
    }
    return problem;
}
