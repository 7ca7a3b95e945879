// The messages of the transfer reader: result messages of the header reader, the format
// warning it writes into Format, and the messages of the cell readers' exceptions.
#pragma once

// Header reader, level 2 (the transfer cannot be imported).
inline constexpr char msgError_ReadFile_LDEF[] = "Can't read file *LDEF.DDF";
inline constexpr char msgError_ReadFile_SPDM[] = "Can't read file *SPDM.DDF";
inline constexpr char msgError_ReadFile_IREF[] = "Can't read file *IREF.DDF";
inline constexpr char msgError_ReadFile_XREF[] = "Can't read file *XREF.DDF";
inline constexpr char msgError_ReadFile_DDSH[] = "Can't read file *DDSH.DDF";
// XREF names a reference system other than UTM: "The reference system GEO is not UTM".
inline constexpr char msgError_NotUTM_Before[] = "The reference system ";
inline constexpr char msgError_NotUTM_After[] = " is not UTM";
// The chosen file's base name is shorter than a module name, so it names no transfer prefix.
inline constexpr char msgError_ShortBaseName[] = "The file name is too short for an SDTS module";
// The path-and-base does not fit the caller's buffer; a cut path would name other files.
inline constexpr char msgError_PathTooLong[] = "The path of the SDTS transfer is too long";

// Header reader, level 1 (the elevation domain not fully interpreted).
inline constexpr char msgError_ReadFile_DDOM[] = "Can't read file *DDOM.DDF";
inline constexpr char msgError_Unknown_DDOM_Desc[] = "Unknown DDOM field description";

// Written into Format for a cell format the header does not report.
inline constexpr char msgWarning_UnknownFormat[] = "Unknown format";

// Cell readers.
inline constexpr char msgError_Read_Data[] = "Error during reading data";
inline constexpr char msgError_UnknownElevationFormat[] = "Unknown elevation format ";
inline constexpr char msgWarning_CanNotReadFile[] = "Can't open file ";
