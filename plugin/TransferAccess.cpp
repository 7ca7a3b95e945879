/*
 * Gives hosts access to a transfer without the import object: most functions forward to the module
 * readers, converting wide paths to C strings where needed, while the last walks the cell rows
 * without delivering any values.
 */
#include "plugin/TransferAccess.h"

#include <algorithm>

#include "plugin/ImportRules.h"
#include "sdts/CellStream.h"
#include "sdts/ModuleDamage.h"
#include "sdts/ModuleFile.h"
#include "sdts/SDTSModule.h"
#include "sdts/SplitPath.h"
#include "sdts/T_ReadFromSDTS.h"

bool TransferPathAndBase(const std::wstring& modulePath, std::wstring& pathAndBase) {
    return sdts::FormPathAndBase(modulePath, pathAndBase);
}

std::string TransferFileName(const std::wstring& path) {
    return sdts::ToFileSystemName(path);
}

// On false, size and notModule keep what the caller had in them; they are set only once the module
// opens.
bool ProbeTransferModule(const std::wstring& fileName, uint64_t& size, std::string& notModule) {
    sdts::ModuleFile file;
    if (!sdts::OpenModule(fileName, file)) return false;
    size = file.size();
    notModule = sdts::NotIso8211Reason(file);
    return true;
}

std::string TransferOpenFailure(int error) {
    return sdts::OpenFailureReason(error);
}

sdts::TransferMetadata ReadTransferTexts(const std::wstring& pathAndBase) {
    return sdts::ReadTransferMetadata(pathAndBase.c_str());
}

uint64_t TransferCellCapacity(const std::wstring& pathAndBase) {
    return CellModuleCapacity(pathAndBase.c_str());
}

void CheckTransferRows(const RasterHeader& header, const std::function<void()>& beforeBlock) {
    const int32_t width = header.GridWidth;
    const int32_t height = header.GridHeight;
    // An empty grid returns before the cell module is opened, so it passes without beforeBlock
    // being called.
    if (width <= 0 || height <= 0) return;
    sdts::CellStream cells(header.szPathAndBase, width, height);
    // The stream's own row position drives the loop. With 300 rows of 1000 cells the blocks are
    // 128, 128 and 44 rows; an exception from beforeBlock ends the check between blocks.
    while (cells.nextRow() < height) {
        if (beforeBlock) beforeBlock();
        cells.checkRows(std::min(ImportRules::RowsPerBlock(width), height - cells.nextRow()));
    }
}
