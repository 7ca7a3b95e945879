// The two questions the host asks before an import: can this file be imported, and does the
// destination volume have room for the new layer.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <exception>

#include "base/FileSystem.h"
#include "base/ZlFileNotFoundException.h"
#include "base/ZlIncorrectFileFormatException.h"
#include "base/ZlOpenFileException.h"
#include "base/ZlReprojectionImpossibleException.h"
#include "host/GeoCoorSys.h"
#include "host/MapInfoPrjConvertor.h"
#include "host/PrjCoorSys.h"
#include "host/ReprojectionNet.h"
#include "host/ZlSystem.h"
#include "plugin/HeaderRules.h"
#include "plugin/ImportRules.h"
#include "plugin/ImportTexts.h"
#include "plugin/RasterHeader.h"
#include "plugin/ZlImportSDTS.h"
#include "sdts/CellStream.h"

namespace {

// The extension of the path's file name, from its last dot (dot included), in lower case;
// empty when the name has no dot.
std::string lowerExtension(const std::string& path) {
    const size_t nameStart = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    // A dot that stands before the last separator belongs to a directory: for "a.b/cell" the
    // separator is at 3 and the dot at 1, so the result is empty.
    if (dot == std::string::npos || (nameStart != std::string::npos && dot < nameStart)) return {};
    std::string ext = path.substr(dot);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

}  // namespace

namespace VISTREL {
namespace Solvers {

bool ZlImportSDTS::CanImportFile(const std::string& sourceName) {
    if (sourceName.empty()) return false;
    if (lowerExtension(sourceName) != ".ddf") return false;

    const std::wstring widePath = ZlSystem::Utf8ToWide(sourceName);
    // A file the system cannot examine (not one that is absent) cannot be opened either.
    struct stat st {};
    if (!base::FileSystem::current().status(sourceName, st)) {
        if (errno == ENOENT || errno == ENOTDIR) throw ZlFileNotFoundException(sourceName);
        throw ZlOpenFileException(sourceName);
    }
    if (!ZlSystem::CanOpenForReading(widePath)) throw ZlOpenFileException(sourceName);

    RasterHeader header;
    if (header_->read(sourceName, header) == 2) throw ZlIncorrectFileFormatException();

    try {
        GeoCoorSys fileGeo;
        PrjCoorSys filePrj;
        const bool known =
            MapInfoPrjConvertor::SetPrjFromMapInfo(fileGeo, filePrj, header.CoordSysStr, "");
        if (known && reproject && coorSys) {
            PrjCoorSys* targetPrj = ReprojectionNet::ProjectionToU(projection);
            GeoCoorSys* targetGeo = ReprojectionNet::CoorSysToU(coorSys);
            const uint32_t answer =
                ReprojectionNet::Compatibility(&fileGeo, &filePrj, targetGeo, targetPrj);
            if (ImportRules::ReprojectionImpossible(answer)) {
                throw ZlReprojectionImpossibleException(msgError_Importing);
            }
        }
    } catch (const std::exception&) {
        throw ZlReprojectionImpossibleException(msgError_Importing, std::current_exception());
    } catch (...) {
        throw ZlReprojectionImpossibleException(msgError_Importing);
    }
    return true;
}

bool ZlImportSDTS::CheckImportFileSize(const std::string& sourceName, const std::string& destName,
                                       uint64_t& length) {
    if (sourceName.empty() || destName.empty() || sourceName == destName) return false;
    if (!CanImportFile(sourceName)) throw ZlIncorrectFileFormatException(msgError_CannotImportFile);

    try {
        RasterHeader header;
        if (header_->read(sourceName, header) == 2) throw ZlIncorrectFileFormatException();
        const uint64_t forecast =
            ZlSystem::ForecastSize(ImportRules::kRasterKind, header.GridWidth, header.GridHeight);
        length = ImportRules::RequiredLength(forecast);

        uint64_t freeBytes = 0;
        if (!ZlSystem::GetFreeDiskSpace(ZlSystem::Utf8ToWide(destName), freeBytes)) return false;
        if (length <= freeBytes) return true;
        // A grid too large for the volume may be a claim of the header that the cells do not
        // bear out: that is the transfer's fault, and said as such.
        RequireCellCapacity(header);
        const sdts::CellStream firstRow(header.szPathAndBase, header.GridWidth, header.GridHeight);
        return false;
    } catch (...) {
        throw ZlIncorrectFileFormatException();
    }
}

}  // namespace Solvers
}  // namespace VISTREL
