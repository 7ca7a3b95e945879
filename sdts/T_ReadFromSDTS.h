// The cell readers: copy the values of a transfer's cell module (path-and-base + "CEL0.DDF")
// into a caller's array, converted to T, with the transfer's two void values replaced by
// NoValue. The cell format comes from the DDSH module and is looked up on every call.
//
// Cells land in record order and, within a record, in the order of its "CVLS" entries, the
// index running on across records. `capacity` is the number of elements `grd` holds: a cell
// that would land at an index at or beyond it throws sio_Exception read_error "Error during
// reading data" (the cells written before stay). SIZE_MAX means the caller vouches for the
// size, as the exported readers do. When `written` is set it receives the number of cells
// written, so a caller that knows the grid's width can tell rows of another length.
//
// Instantiated for float, double, unsigned char, int and short.
#pragma once

#include <cstddef>
#include <cstdint>

// Every record of the cell module.
template <class T>
void T_ReadDataFromSDTS(const wchar_t* szPathAndBase, const T* arrVoidVal, T* grd, T NoValue,
                        std::size_t capacity = SIZE_MAX, std::size_t* written = nullptr);

// Rows RowBeg..RowEnd (0-based, inclusive) into grd from its first element; none when
// RowEnd < RowBeg. A row before the first record or past the last throws read_error once it
// is reached; the rows written before it stay in grd.
template <class T>
void T_ReadRowFromSDTS(const wchar_t* szPathAndBase, const T* arrVoidVal, T* grd, T NoValue,
                       int32_t RowBeg, int32_t RowEnd, std::size_t capacity = SIZE_MAX,
                       std::size_t* written = nullptr);

// The most cells the cell module can hold: its size in bytes divided by the bytes of one
// cell value in the DDSH format, every cell taking at least that much of the file. A grid
// size beyond it is a claim the module cannot back. Throws sio_Exception as the readers do
// for an unreadable or unknown format and for a cell module that cannot be opened.
std::uint64_t CellModuleCapacity(const wchar_t* szPathAndBase);
