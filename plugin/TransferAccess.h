// What libImportSDTS.so gives a host besides the import object (ZlImportSDTS.h) and the eleven
// C functions (sdts/ImportSDTSExports.h): the reading path for a host that does more with a
// transfer than import it, as the command-line program does (info, its own checks of a
// transfer, a mosaic's members). The module exports these, marked IMPORTSDTS_API, and the two
// headers they build on do the same (RasterHeader.h: ReadRasterHeader; TransferGrid.h:
// ReadTransferPlacement, ReadTransferGrid); nothing else of the module is visible, so a host
// never links the transfer reader a second time.
//
// Paths are the module's wide strings (base::BytesToWide of the bytes); failures are said with
// each function.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "plugin/RasterHeader.h"
#include "sdts/ImportSDTSExports.h"
#include "sdts/TransferMetadata.h"

// The path-and-base of the transfer holding modulePath (its directory and the prefix: every
// module file is it + the module's name + ".DDF"); false for a name too short to be a module's.
IMPORTSDTS_API bool TransferPathAndBase(const std::wstring& modulePath, std::wstring& pathAndBase);

// The file-system name (bytes) of a module path.
IMPORTSDTS_API std::string TransferFileName(const std::wstring& path);

// Opens a module file as the transfer reader opens it (its name in any letter case): its size in
// bytes, and in notModule why its first bytes cannot begin an ISO 8211 module ("empty file (0
// bytes)", "not an ISO 8211 file (its first bytes are text)"; "" when they can). False when it
// cannot be opened, errno then saying why.
IMPORTSDTS_API bool ProbeTransferModule(const std::wstring& fileName, uint64_t& size,
                                        std::string& notModule);

// The reader's words for an open of a module that failed with error ("... leads out of ..." for
// EXDEV, a name resolved beneath a confined directory that leads outside it).
IMPORTSDTS_API std::string TransferOpenFailure(int error);

// The descriptive texts of the transfer at pathAndBase (sdts/TransferMetadata.h): never fails
// for anything in the transfer.
IMPORTSDTS_API sdts::TransferMetadata ReadTransferTexts(const std::wstring& pathAndBase);

// The cells the cell module can hold at most, from its size and its cell format; throws the
// reader's sio_Exception when the cell format cannot be read.
IMPORTSDTS_API uint64_t TransferCellCapacity(const std::wstring& pathAndBase);

// Reads every row of the transfer's cells as the import reads them, in its blocks of rows,
// calling beforeBlock before each (which may throw to end the reading). Throws the cell
// stream's sdts::CellReadError (sdts/CellReadError.h) for the first row that does not read.
IMPORTSDTS_API void CheckTransferRows(const RasterHeader& header,
                                      const std::function<void()>& beforeBlock);
