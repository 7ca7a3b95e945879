// CellStream: the import's reading path through a transfer's cell module. It reads the cell
// format from DDSH once, opens the cell module (path-and-base + "CEL0.DDF") once, and
// delivers the grid's rows in order, each call carrying on where the last one ended. Cells
// are converted to float and the two void values replaced exactly as
// T_ReadRowFromSDTS<float> does; every row must hold exactly the grid's width of cells.
//
// Fixed-width binary cells in the usual layout (a "CVLS" field whose only subfield is a
// binary "ELEVATION" of the DDSH format's width) are decoded straight from the record's
// bytes; any other layout is decoded through the record reader, still in one pass.
//
// A CellTransform given to readRows is applied to every valid cell in the same pass (the
// import's unit conversion and vertical datum shift); void cells stay the caller's no-value.
//
// Every failure throws CellReadError, an sio_Exception with the readers' type and message
// and a detail in plain words naming the row and what is wrong with it. The cells of the
// rows delivered before a failure stay in the caller's buffer; the stream then stays failed
// and every later call throws the same error. The module file is closed when the stream is
// destroyed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "sdts/CellReadError.h"

namespace sdts {

// What is done to each valid cell as it is delivered: value x scale + offset, worked out in
// double from the cell's float and rounded to float once. The default leaves cells exactly
// as read, and costs nothing.
struct CellTransform {
    double scale = 1.0;
    double offset = 0.0;
    bool isIdentity() const { return scale == 1.0 && offset == 0.0; }
};

class CellStream {
public:
    // Reads the cell format and opens the cell module of the transfer at `pathAndBase` for a
    // grid of `width` x `height` cells (the header's; both at least 1), and looks at its first
    // row: the width is the header's claim, and nothing is sized by it before a row is seen to
    // hold that many cells. Throws CellReadError for an unreadable or unknown format, for a
    // cell module that cannot be opened or read (naming what is wrong: "not an ISO 8211 file
    // (its first bytes are text)"), and for a first row that does not hold `width` cells.
    CellStream(const std::wstring& pathAndBase, int32_t width, int32_t height);
    CellStream(const CellStream&) = delete;
    CellStream& operator=(const CellStream&) = delete;
    ~CellStream();

    int32_t width() const;
    int32_t height() const;
    // The 0-based row the next call delivers first.
    int32_t nextRow() const;

    // Delivers the next `count` rows into `cells` (row-major from its first element), void
    // cells replaced by `noValue`, every other cell through `transform`. `capacity` is the
    // number of floats `cells` holds; fewer than count x width, or rows past the grid's
    // height, throw read_error without reading.
    void readRows(int32_t count, const float voidValues[2], float noValue, float* cells,
                  std::size_t capacity, const CellTransform& transform = CellTransform());

    // Reads the next `count` rows as readRows does, every cell converted, keeping none of
    // them; throws as readRows does (rows past the grid's height too), at the first bad row.
    // Takes no memory by the header's width: only what the rows themselves hold.
    void checkRows(int32_t count);

    // Reads every row not delivered yet, keeping no cells; throws at the first bad one.
    void checkRemainingRows();

private:
    class Imp;
    std::unique_ptr<Imp> imp_;
};

}  // namespace sdts
