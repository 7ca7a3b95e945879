// The import pipeline: checks, the store, the copy in blocks of rows, then either the
// coordinate system and the overview pyramid, or the reprojection into the map's system.
#include <algorithm>
#include <cerrno>
#include <exception>
#include <string>
#include <utility>

#include "base/BaseException.h"
#include "base/ProcessTerminatedException.h"
#include "base/StopFlag.h"
#include "base/TaskText.h"
#include "base/ZlCreateFileException.h"
#include "base/ZlIncorrectFileFormatException.h"
#include "base/ZlNotEnoughFreeDiskSpaceException.h"
#include "base/ZlReprojectionImpossibleException.h"
#include "host/GeoCoorSys.h"
#include "host/LocalizationManager.h"
#include "host/MapInfoPrjConvertor.h"
#include "host/PrjCoorSys.h"
#include "host/RasterInfo.h"
#include "host/ReprojectionNet.h"
#include "host/SpatialAPI.h"
#include "host/ZlGridLayer.h"
#include "host/ZlLayer.h"
#include "host/ZlSystem.h"
#include "plugin/CellCopy.h"
#include "plugin/HeaderRules.h"
#include "plugin/ImportRules.h"
#include "plugin/ImportTexts.h"
#include "plugin/RasterHeader.h"
#include "plugin/TransferGrid.h"
#include "plugin/ZlImportSDTS.h"
#include "sdts/CellStream.h"
#include "sdts/SplitPath.h"

namespace VISTREL {
namespace Solvers {

// What one ImportData call has made so far, for the clean-up of a failed or stopped import.
struct ZlImportSDTS::ImportRun {
    std::wstring destPath;
    bool destCreated = false;            // the store's file exists at destPath
    ZlGridLayer* sourceLayer = nullptr;  // the store once a layer owns it
    ZlGridLayer* resultLayer = nullptr;  // the reprojected layer before it is moved
    std::wstring resultPath;             // its file, until it is moved to destPath
    std::wstring tempFile;               // the reserved "glt" file
};

bool ZlImportSDTS::ImportData(const std::string& sourceName, const std::string& destName) {
    if (sourceName.empty() || destName.empty() || sourceName == destName) return false;
    if (!CanImportFile(sourceName)) throw ZlIncorrectFileFormatException(msgError_CannotImportFile);
    uint64_t length = 0;
    if (!CheckImportFileSize(sourceName, destName, length)) {
        uint64_t freeBytes = 0;
        ZlSystem::GetFreeDiskSpace(ZlSystem::Utf8ToWide(destName), freeBytes);
        throw ZlNotEnoughFreeDiskSpaceException(freeBytes, length);
    }

    ImportRun run;
    // The next import reads its transfer's header anew, however this one ends.
    struct Forget {
        RasterHeaderMemo& memo;
        ~Forget() { memo.forget(); }
    } forget{*header_};
    try {
        try {
            runImport_(sourceName, destName, run);
        } catch (...) {
            cleanUpFailedImport_(run);
            throw;
        }
    } catch (const BaseException&) {
        throw;
    } catch (...) {
        // The transfer reader's failure rides along: it says which row and what is wrong.
        throw ZlIncorrectFileFormatException(msgError_Importing, std::current_exception());
    }
    return true;
}

void ZlImportSDTS::runImport_(const std::string& sourceName, const std::string& destName,
                              ImportRun& run) {
    run.destPath = ZlSystem::Utf8ToWide(destName);
    RasterHeader header;

    progress->store(0.0);
    taskDescription->set(LocalizationManager::Instance().GetResourceString(kTaskKey_Reading));
    descriptionGet = false;
    m_sourceName = sourceName;

    if (header_->read(sourceName, header) == 2) throw ZlIncorrectFileFormatException();

    const int32_t width = header.GridWidth;
    const int32_t height = header.GridHeight;
    const float noData = options.encoding.noData;

    // The grid size is the transfer's claim: one its cell module cannot hold is refused before
    // a store and a block buffer are made for it, and so is one whose first row does not hold
    // the width (the cell stream looks at it as it opens): nothing is sized by the header's
    // claims before the cells bear them out.
    RequireCellCapacity(header);
    if (terminate->stopRequested()) throw ProcessTerminatedException();
    sdts::CellStream cells(header.szPathAndBase, width, height);
    // What the transfer says about itself, and what is done to its heights: a request the
    // transfer cannot meet is refused before anything is made.
    const TransferDescription description =
        ReadTransferDescription(header.szPathAndBase, options.heights);

    m_grid = std::make_unique<SpatialAPI>();
    m_grid->putEncoding(options.encoding);
    // A failed open of the store's file leaves the system's reason in errno (0 for another
    // refusal).
    errno = 0;
    if (!m_grid->Create(run.destPath, ImportRules::kStoreKind, nullptr, nullptr, false, false)) {
        throw ZlCreateFileException(destName, "", errno);
    }
    run.destCreated = true;

    RasterInfo info(ImportRules::kRasterKind);
    info.putExtent(ExtentOf(header));
    info.putDataError(ImportRules::kDataError);
    info.putNoValue(&noData);
    info.putTileWidth(ImportRules::TileSize(width, options.encoding.blockSize));
    info.putTileHeight(ImportRules::TileSize(height, options.encoding.blockSize));
    info.putMapWidth(static_cast<uint32_t>(width));
    info.putMapHeight(static_cast<uint32_t>(height));
    // The transfer states its cell size: the store needs it for a single column or row, whose
    // extent gives none.
    info.putCellSize(header.dCellSizeX, header.dCellSizeY);
    m_grid->AddMapBlank(info);
    describeGrid_(description.metadata);

    // The coordinate-system path: the file's own system, the map's, or a reprojection.
    GeoCoorSys fileGeo;
    PrjCoorSys filePrj;
    const GeoCoorSys* attachedGeo = nullptr;
    const PrjCoorSys* attachedPrj = nullptr;
    uint32_t compatibility = 999;
    if (MapInfoPrjConvertor::SetPrjFromMapInfo(fileGeo, filePrj, header.CoordSysStr, "")) {
        if (reproject && coorSys) {
            attachedGeo = ReprojectionNet::CoorSysToU(coorSys);
            attachedPrj = projection ? ReprojectionNet::ProjectionToU(projection) : nullptr;
            compatibility =
                ReprojectionNet::Compatibility(&fileGeo, &filePrj, attachedGeo, attachedPrj);
            if (compatibility != 0 && ImportRules::ReprojectionImpossible(compatibility)) {
                throw ZlReprojectionImpossibleException(msgError_Importing);
            }
        } else {
            attachedGeo = &fileGeo;
            attachedPrj = &filePrj;
        }
    } else {
        attachedGeo = coorSys ? ReprojectionNet::CoorSysToU(coorSys) : nullptr;
        attachedPrj = projection ? ReprojectionNet::ProjectionToU(projection) : nullptr;
    }
    const bool reprojecting = compatibility == 0;

    const SplitPathParts destParts = SplitPath(run.destPath);
    const std::wstring destDirectory = destParts.drive + destParts.dir;
    if (reprojecting) {
        // The grid goes to the warper, not into a file of its own: the store keeps it
        // uncompressed.
        m_grid->PrepareForReprojection();
        // In the destination's directory, named whole however long it is.
        run.tempFile = ZlSystem::CreateUniqueFile(destDirectory, ImportRules::kTempFilePrefix);
    }

    // The copy, one block of rows at a time (the same cells as the row reader gives).
    CopyCells(cells, header, description.heights, noData, terminate.get(),
              [&](uint32_t firstRow, uint32_t rows, const float* block) {
                  m_grid->UpdateRect(0, firstRow, firstRow + rows - 1, 0,
                                     static_cast<uint32_t>(width - 1), block);
                  m_grid->FreeCache();
                  progress->store((firstRow + rows) * 100.0 / height);
              });
    m_grid->SaveAndFreeCache(true);

    if (reprojecting) {
        taskDescription->set(
            LocalizationManager::Instance().GetResourceString(kTaskKey_Reprojection));
        m_grid->putCoorSystem(&fileGeo);
        m_grid->putProjection(&filePrj);
        run.sourceLayer = ZlGridLayer::NewLayer(m_grid.release());

        auto tool = std::make_shared<ReprojectionNet>();
        tool->SetOptions(options);
        setReprojectTool_(tool);
        base::StopFlag* stop = terminate.get();
        run.resultLayer = tool->Reproject(run.sourceLayer, destDirectory, coorSys, projection,
                                          static_cast<int>(options.warp.resampling), stop);
        const std::exception_ptr why = tool->lastFailure();
        setReprojectTool_(nullptr);
        if (run.resultLayer) run.resultPath = run.resultLayer->getFileName();

        ZlLayer::ReleaseLayer(run.sourceLayer);
        run.sourceLayer = nullptr;
        if (!run.tempFile.empty()) {
            ZlSystem::DeleteFile(run.tempFile);
            run.tempFile.clear();
        }
        if (!run.resultLayer) {
            // The tool's failure rides along, so a host can say why (a full disk is a full disk).
            throw ZlReprojectionImpossibleException(
                msgError_Importing, why ? why
                                        : std::make_exception_ptr(ZlReprojectionImpossibleException(
                                              "the reprojection gave no grid")));
        }

        ZlLayer::ReleaseLayer(run.resultLayer);
        run.resultLayer = nullptr;
        // The result is not looked at: a failed move leaves the reprojected file beside the
        // destination and the call still succeeds.
        ZlLayer::RenameLayerFiles(run.resultPath, run.destPath, nullptr, nullptr, nullptr);
        run.resultPath.clear();
    } else {
        if (ImportRules::NeedsPyramid(width, height)) {
            m_grid->MakePyramide(ImportRules::kPyramidScale, progress.get(), terminate.get(),
                                 taskDescription.get());
            if (terminate->load()) throw ProcessTerminatedException();
        }
        m_grid->putCoorSystem(attachedGeo);
        m_grid->putProjection(attachedPrj);
        // The store writes its file as it closes; a full disk is reported here, and a stop
        // while it writes ends the import as a stop.
        if (!m_grid->Close()) throw ProcessTerminatedException();
        m_grid.reset();
    }
}

void ZlImportSDTS::describeGrid_(const engine::GridMetadata& description) {
    // What the transfer says about itself goes into the file; a transfer that says nothing, or
    // whose descriptive modules are damaged, only leaves these items out.
    for (const auto& [name, value] : description.items)
        m_grid->putMetadataItem(name, value);
    m_grid->putBandDescription(description.bandDescription);
    m_grid->putUnitType(description.unitType);
    m_grid->putVerticalSystem(description.verticalSystem);
}

void ZlImportSDTS::cleanUpFailedImport_(ImportRun& run) noexcept {
    try {
        // A failed or stopped import's store writes nothing more as it goes.
        if (m_grid) m_grid->Discard();
        m_grid.reset();
        if (run.sourceLayer) ZlLayer::ReleaseLayer(run.sourceLayer);
        if (run.resultLayer) ZlLayer::ReleaseLayer(run.resultLayer);
        run.sourceLayer = run.resultLayer = nullptr;
        // Nothing of a failed import stays behind: the store's file, a reprojected file not yet
        // moved, and the reserved temporary file.
        if (run.destCreated) ZlLayer::DeleteLayerFiles(run.destPath);
        if (!run.resultPath.empty()) ZlLayer::DeleteLayerFiles(run.resultPath);
        if (!run.tempFile.empty()) ZlSystem::DeleteFile(run.tempFile);
    } catch (...) {
        // The failure being reported matters more than one of its clean-up steps.
    }
}

}  // namespace Solvers
}  // namespace VISTREL
