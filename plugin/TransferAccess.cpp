#include "plugin/TransferAccess.h"

#include <algorithm>

#include "plugin/ImportRules.h"
#include "sdts/CellStream.h"
#include "sdts/SDTSModule.h"
#include "sdts/SplitPath.h"
#include "sdts/T_ReadFromSDTS.h"

bool TransferPathAndBase(const std::wstring& modulePath, std::wstring& pathAndBase) {
    return sdts::FormPathAndBase(modulePath, pathAndBase);
}

std::string TransferFileName(const std::wstring& path) {
    return sdts::ToFileSystemName(path);
}

bool OpenTransferModule(const std::wstring& fileName, std::ifstream& stream) {
    return sdts::OpenModule(fileName, stream);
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
    if (width <= 0 || height <= 0) return;
    sdts::CellStream cells(header.szPathAndBase, width, height);
    while (cells.nextRow() < height) {
        if (beforeBlock) beforeBlock();
        cells.checkRows(std::min(ImportRules::kRowsPerBlock, height - cells.nextRow()));
    }
}
