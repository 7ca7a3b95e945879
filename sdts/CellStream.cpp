#include "sdts/CellStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <istream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <streambuf>
#include <vector>

#include "iso8211/sc_Record.h"
#include "iso8211/sio_8211BinaryKindTable.h"
#include "iso8211/sio_8211ConverterKinds.h"
#include "iso8211/sio_8211DR.h"
#include "iso8211/sio_Reader.h"
#include "sdts/CellValues.h"
#include "sdts/ModuleDamage.h"
#include "sdts/ModuleFile.h"
#include "sdts/NarrowToFloat.h"
#include "sdts/SDTSMessages.h"
#include "sdts/SDTSModule.h"
#include "sdts/SplitPath.h"

namespace sdts {

namespace {

// Reads a file through large chunks. The record reader seeks to every record and field; a
// file stream drops its buffer on every seek and reads again, while here a seek inside the
// chunk in hand only moves the read position. The source is read strictly in sequence, so
// it always stands at the end of the chunk in hand.
class ChunkedInput : public std::streambuf {
public:
    static constexpr std::size_t kChunkBytes = std::size_t(1) << 20;

    // The chunk is left uninitialised: every byte the reader sees was read into it first, and
    // a small module touches only the pages it fills (zero-filling the megabyte cost each
    // import of a batch 256 page faults).
    explicit ChunkedInput(std::streambuf& source) : source_(source), chunk_(new char[kChunkBytes]) {
        setg(chunk_.get(), chunk_.get(), chunk_.get());
    }

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        chunkStart_ += egptr() - eback();
        const std::streamsize got =
            source_.sgetn(chunk_.get(), static_cast<std::streamsize>(kChunkBytes));
        setg(chunk_.get(), chunk_.get(), chunk_.get() + std::max<std::streamsize>(got, 0));
        return got > 0 ? traits_type::to_int_type(*gptr()) : traits_type::eof();
    }

    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
        if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
        const off_type target = off_type(pos);
        if (target >= chunkStart_ && target <= chunkStart_ + (egptr() - eback())) {
            setg(eback(), eback() + (target - chunkStart_), egptr());
            return pos;
        }
        return restartAt(source_.pubseekpos(pos, std::ios_base::in));
    }

    pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                     std::ios_base::openmode which) override {
        if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
        if (dir == std::ios_base::beg) return seekpos(pos_type(off), which);
        if (dir == std::ios_base::cur) {
            return seekpos(pos_type(chunkStart_ + (gptr() - eback()) + off), which);
        }
        return restartAt(source_.pubseekoff(off, dir, std::ios_base::in));
    }

private:
    // After the source was sought to `pos`: an empty chunk there, or failure.
    pos_type restartAt(pos_type pos) {
        if (pos == pos_type(off_type(-1))) return pos;
        chunkStart_ = off_type(pos);
        setg(chunk_.get(), chunk_.get(), chunk_.get());
        return pos;
    }

    std::streambuf& source_;
    std::unique_ptr<char[]> chunk_;
    off_type chunkStart_ = 0;  // file offset of chunk_[0]
};

// --- Decoding of fixed-width binary cells to float --------------------------------------------
//
// One decoder per family of sio_8211BinaryKindTable.h, for the widths its rows give. Each
// gives exactly what the kind's converter, the subfield getter and the float conversion of the
// cell readers give: integers converted to the nearest float, a single through a double and
// back (which quiets a signalling NaN), a double narrowed by NarrowToFloat.

// The big-endian unsigned value of `Bytes` bytes (at most 4).
template <int Bytes>
inline uint32_t bigEndian(const unsigned char* p) {
    static_assert(Bytes >= 1 && Bytes <= 4);
    uint32_t v = 0;
    for (int i = 0; i < Bytes; ++i)
        v = (v << 8) | p[i];
    return v;
}

template <int Bytes>
struct DecodeSigned {
    static constexpr int bytes = Bytes;
    static float at(const unsigned char* p) {
        if constexpr (Bytes == 4) {
            return float(int32_t(bigEndian<4>(p)));
        } else {
            // Two's complement of the width, sign-extended by flipping and subtracting the top bit.
            constexpr int32_t top = int32_t(1) << (8 * Bytes - 1);
            return float(int32_t(bigEndian<Bytes>(p) ^ uint32_t(top)) - top);
        }
    }
};

template <int Bytes>
struct DecodeUnsigned {
    static constexpr int bytes = Bytes;
    static float at(const unsigned char* p) { return float(bigEndian<Bytes>(p)); }
};

template <int Bytes>
struct DecodeSingle {
    static_assert(Bytes == 4, "a single is four bytes");
    static constexpr int bytes = Bytes;
    static float at(const unsigned char* p) {
        uint32_t bits = bigEndian<4>(p);
        if ((bits & 0x7F800000u) == 0x7F800000u && (bits & 0x007FFFFFu) != 0) bits |= 0x00400000u;
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
};

template <int Bytes>
struct DecodeDouble {
    static_assert(Bytes == 8, "a double is eight bytes");
    static constexpr int bytes = Bytes;
    static float at(const unsigned char* p) {
        const uint64_t bits = (uint64_t(bigEndian<4>(p)) << 32) | bigEndian<4>(p + 4);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return NarrowToFloat(v);
    }
};

// A valid cell through the transform.
inline float transformed(float v, const CellTransform& t) {
    return static_cast<float>(static_cast<double>(v) * t.scale + t.offset);
}

// `n` cells from `p` into `out`, void cells replaced. Equal to replacing after the first void
// value and then after the second, as the readers do. With Transform, each valid cell goes
// through `t` in the same loop; without, `t` is not looked at.
template <class Decode, bool Transform>
void decodeCells(const unsigned char* p, std::size_t n, float* out, float void0, float void1,
                 float noValue, const CellTransform& t) {
    if constexpr (Transform) {
        // Every cell converted, then the voids chosen: a loop the vectoriser takes whole.
        const double scale = t.scale;
        const double offset = t.offset;
        for (std::size_t i = 0; i < n; ++i) {
            const float v = Decode::at(p + i * Decode::bytes);
            const float converted = static_cast<float>(static_cast<double>(v) * scale + offset);
            const bool isVoid = (v == void0) | (v == void1);
            out[i] = isVoid ? noValue : converted;
        }
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            const float v = Decode::at(p + i * Decode::bytes);
            out[i] = (v == void0 || v == void1) ? noValue : v;
        }
    }
}

using DecodeFunction = void (*)(const unsigned char*, std::size_t, float*, float, float, float,
                                const CellTransform&);

// In the order of sio_8211BinaryKinds, as read and transformed: one row of the table, one
// decoder of its family and width.
template <bool Transform>
constexpr DecodeFunction kDecoders[] = {
#define SDTS_CELL_DECODER(NAME, TYPE, BYTES, FAMILY, LO, HI, NAMED) \
    decodeCells<Decode##FAMILY<BYTES>, Transform>,
    SIO_8211_BINARY_KINDS(SDTS_CELL_DECODER)
#undef SDTS_CELL_DECODER
};
static_assert(std::size(kDecoders<false>) == std::size(sio_8211BinaryKinds));

const std::string kCellValues = "CVLS";

// Whether decoding a field of this format can fail: a subfield without a converter, or a
// fixed binary one, which fails on data too short for it.
bool decodingCanFail(const sio_8211FieldFormat& format) {
    for (const sio_8211SubfieldFormat& sf : format) {
        if (!sf.getConverter()) return true;
        if (sf.getType() == sio_8211SubfieldFormat::B &&
            sf.getFormat() == sio_8211SubfieldFormat::fixed) {
            return true;
        }
    }
    return false;
}

// Whether the schema has the usual layout: the first "CVLS" format holds one fixed binary
// "ELEVATION" subfield that the cell kind's converter decodes over exactly its width, and no
// other format can fail to decode, so that a record decodes completely exactly when its CVLS
// fields do.
bool hasUsualLayout(const sio_8211Reader::schema_type& schema, const sio_8211BinaryKind& kind) {
    const sio_8211FieldFormat* cells = nullptr;
    for (const sio_8211FieldFormat& format : schema) {
        if (!cells && format.getTag() == kCellValues) {
            cells = &format;
            continue;
        }
        if (decodingCanFail(format)) return false;
    }
    if (!cells || cells->size() != 1) return false;
    const sio_8211SubfieldFormat& sf = cells->front();
    return sf.getLabel() == "ELEVATION" && sf.getFormat() == sio_8211SubfieldFormat::fixed &&
           sf.getConverter() == kind.converter && sf.getLength() / 8 == kind.bytes;
}

std::unique_ptr<ModuleFile> openCellModule(const std::wstring& fileName) {
    auto file = std::make_unique<ModuleFile>();
    if (!OpenModule(fileName, *file)) {
        const int error = errno;
        throw CellReadError(sio_Exception::cannot_open, msgWarning_CanNotReadFile,
                            "cannot be opened: " + OpenFailureReason(error),
                            ModuleFileName(fileName), error);
    }
    return file;
}

}  // namespace

class CellStream::Imp {
public:
    Imp(const std::wstring& pathAndBase, int32_t width, int32_t height)
        : width_(usableSize(width, height, width)),
          height_(usableSize(width, height, height)),
          cellFile_(pathAndBase + L"CEL0.DDF"),
          layerFile_(ModuleFileName(pathAndBase + L"LDEF.DDF")),
          kind_(readKind(pathAndBase)),
          dictionary_(CellDictionary(kind_)),
          file_(openCellModule(cellFile_)),
          chunks_(file_->buffer()),
          in_(&chunks_) {
        fileSize_ = static_cast<int64_t>(file_->size());
        reader_ = std::make_unique<sio_8211Reader>(in_, &dictionary_);
        if (in_.fail()) {
            throw CellReadError(sio_Exception::read_error, msgError_Read_Data,
                                DescribeUnreadableStart(*file_), ModuleFileName(cellFile_));
        }
        usualLayout_ = hasUsualLayout(reader_->getSchema(), kind_);
        recordStart_ = static_cast<int64_t>(in_.tellg());
        it_ = std::make_unique<sio_8211ForwardIterator>(*reader_);
        // The first row, measured before anyone sizes a buffer by the header's width.
        measure();
    }

    // Reads the next `count` rows into `cells` (or, without cells, only checks them: with
    // convert, every cell converted).
    void rows(int32_t count, const float* voidValues, float noValue, float* cells,
              const CellTransform& transform = CellTransform(), bool convert = false) {
        for (int32_t i = 0; i < count; ++i)
            row(voidValues, noValue, cells ? cells + static_cast<std::size_t>(i) * width_ : nullptr,
                transform, convert);
    }

    // The stream's first failure, thrown again by every call after it.
    void throwIfFailed() const {
        if (failure_) throw *failure_;
    }

    // A read_error about the cell module with `detail`.
    CellReadError error(const std::string& detail) const {
        return CellReadError(sio_Exception::read_error, msgError_Read_Data, detail,
                             ModuleFileName(cellFile_));
    }

    // A call for more rows than are left, a mistake of the caller: throws read_error and
    // leaves the stream as it was.
    void requireRowsLeft(int32_t count) const {
        if (count > height_ - next_) {
            throw error(std::to_string(count) + " rows from " + rowText() +
                        " on were asked for, past the grid's last row");
        }
    }

    // Fails the stream for good with read_error and `detail`.
    [[noreturn]] void fail(const std::string& detail) {
        failure_ = error(detail);
        throw *failure_;
    }

    std::string rowText() const {
        return "row " + std::to_string(int64_t(next_) + 1) + " of " + std::to_string(height_);
    }

    int32_t width_;
    int32_t height_;
    int32_t next_ = 0;

private:
    // `value`, when the grid has at least one row and one column.
    static int32_t usableSize(int32_t width, int32_t height, int32_t value) {
        if (width < 1 || height < 1) {
            throw CellReadError(sio_Exception::read_error, msgError_Read_Data,
                                "a grid of " + std::to_string(width) + " x " +
                                    std::to_string(height) + " cells holds no cell",
                                "");
        }
        return value;
    }

    static const sio_8211BinaryKind& readKind(const std::wstring& pathAndBase) {
        const std::string ddsh = ModuleFileName(pathAndBase + L"DDSH.DDF");
        std::string fmt;
        try {
            fmt = ReadCellFormatText(pathAndBase);
        } catch (const ModuleError& e) {
            throw CellReadError(e.type, e.message, e.detail(),
                                e.moduleFile().empty() ? ddsh : e.moduleFile(), e.systemError());
        } catch (const sio_Exception& e) {
            throw CellReadError(e.type, e.message,
                                e.type == sio_Exception::read_error
                                    ? "the cell format (FMT) is not text"
                                    : "the cell format cannot be read",
                                ddsh);
        }
        try {
            return CellKind(fmt);
        } catch (const sio_Exception& e) {
            throw CellReadError(e.type, e.message,
                                "the cell format \"" + fmt + "\" is not one of the binary formats",
                                ddsh);
        }
    }

    // Delivers row next_ into `out` (or, without out, only checks it: with convert, every cell
    // converted as readRows converts it), then moves on.
    void row(const float* voidValues, float noValue, float* out, const CellTransform& transform,
             bool convert = false) {
        if (next_ > 0) {
            recordStart_ = static_cast<int64_t>(in_.tellg());
            ++*it_;
        }
        const std::size_t cells = measure();
        if (usualLayout_) {
            // Fixed binary cells: every one converts; a check has nothing more to do.
            if (out) decodeUsual(voidValues, noValue, out, transform);
        } else if (out) {
            decodeThroughRecord(voidValues, noValue, out, cells, transform);
        } else if (convert) {
            // Into a row of the cells the record really holds, never the header's width.
            scratch_.resize(cells);
            decodeThroughRecord(voidValues, noValue, scratch_.data(), cells, transform);
        }
        ++next_;
    }

    // Looks at the record of row next_, already read: it must be there, read completely and
    // hold exactly the grid's width of cells (laid out in spans_ in the usual layout, decoded
    // into record_ otherwise). The number of cells; fails the stream otherwise.
    std::size_t measure() {
        if (!*it_) {
            fail(next_ == 0
                     ? "the cell module holds no rows"
                     : "the cell module ends after row " + std::to_string(next_) + " of " +
                           std::to_string(height_) + " (the height " + layerFile_ + " gives)");
        }
        if (!it_->complete()) {
            if (file_->readError()) fail(rowText() + " " + DescribeReadError(file_->readError()));
            if (truncated()) {
                fail(rowText() + " ends early: the file stops at byte " +
                     std::to_string(fileSize_));
            }
            fail(rowText() + " cannot be decoded");
        }
        const std::size_t cells = usualLayout_ ? measureUsual() : measureThroughRecord();
        expectWidth(cells);
        return cells;
    }

    // Whether the record that failed to read runs past the end of the file.
    bool truncated() const {
        if (in_.eof()) return true;  // a short read
        if (in_.bad()) return false;
        const sio_8211DR& dr = it_->current();
        int64_t need = 0;
        if (dr.isReusingLeaderAndDirectory()) {
            for (const sio_8211DirEntry& entry : dr.getDirectory()) {
                need =
                    std::max<int64_t>(need, int64_t(entry.getPosition()) + entry.getFieldLength());
            }
        } else {
            need = dr.getLeader().getRecordLength();
        }
        return recordStart_ + need > fileSize_;
    }

    void expectWidth(std::size_t cells) {
        if (cells != static_cast<std::size_t>(width_)) {
            fail(rowText() + " holds " + std::to_string(cells) + " cells instead of " +
                 std::to_string(width_) + " (the width " + layerFile_ + " gives)");
        }
    }

    // The CVLS fields straight from the record's bytes, laid out in spans_. A field's
    // repetitions follow the record reader's rule: each takes the kind's bytes, and a single
    // byte left over that is the field terminator is stepped over; any other rest, or an empty
    // field, fails the record.
    std::size_t measureUsual() {
        const std::size_t bytes = static_cast<std::size_t>(kind_.bytes);
        spans_.clear();
        std::size_t total = 0;
        for (const sio_8211DirEntry& entry : it_->current().getDirectory()) {
            if (entry.getTag() != kCellValues) continue;
            const std::vector<char>& data = entry.getField()->getData();
            const std::size_t n = data.size();
            std::size_t cells = n / bytes;
            const std::size_t rest = n % bytes;
            const bool endsInTerminator = n >= 2 && data[n - 1] == sio_8211FieldTerminator;
            if (bytes == 1 && endsInTerminator) {
                cells = n - 1;
            } else if (rest != 0 && !(rest == 1 && endsInTerminator && cells >= 1)) {
                fail(rowText() + " cannot be decoded");
            }
            if (cells == 0) fail(rowText() + " cannot be decoded");
            spans_.emplace_back(reinterpret_cast<const unsigned char*>(data.data()), cells);
            total += cells;
        }
        return total;
    }

    // The cells of spans_ into out, void cells replaced, valid ones transformed.
    void decodeUsual(const float* voidValues, float noValue, float* out,
                     const CellTransform& transform) {
        const float void0 = voidValues ? voidValues[0] : std::numeric_limits<float>::quiet_NaN();
        const float void1 = voidValues ? voidValues[1] : std::numeric_limits<float>::quiet_NaN();
        const std::size_t kind = static_cast<std::size_t>(&kind_ - sio_8211BinaryKinds);
        const DecodeFunction decode =
            transform.isIdentity() ? kDecoders<false>[kind] : kDecoders<true>[kind];
        for (const auto& [p, cells] : spans_) {
            decode(p, cells, out, void0, void1, noValue, transform);
            out += cells;
        }
    }

    // Any other layout: the record decoded into containers (memory as the record's own bytes
    // take), its CVLS fields counted.
    std::size_t measureThroughRecord() {
        if (!it_->get(record_)) fail(rowText() + " cannot be decoded");
        std::size_t cells = 0;
        for (const sc_Field& field : record_) {
            if (field.getMnemonic() == kCellValues) ++cells;
        }
        return cells;
    }

    // Any other layout: the decoded record converted as the readers do, then the valid cells
    // transformed.
    void decodeThroughRecord(const float* voidValues, float noValue, float* out, std::size_t cells,
                             const CellTransform& transform) {
        std::size_t k = 0;
        cells::ConvertRecord(record_, voidValues, out, noValue, cells, k);
        if (transform.isIdentity()) return;
        for (std::size_t i = 0; i < cells; ++i) {
            if (out[i] != noValue) out[i] = transformed(out[i], transform);
        }
    }

    std::wstring cellFile_;
    std::string layerFile_;  // the module whose size the rows are held to, for the messages
    const sio_8211BinaryKind& kind_;
    sio_8211ConverterDictionary dictionary_;
    std::unique_ptr<ModuleFile> file_;
    ChunkedInput chunks_;
    std::istream in_;
    int64_t fileSize_ = 0;
    int64_t recordStart_ = 0;  // offset of the record last read
    std::unique_ptr<sio_8211Reader> reader_;
    std::unique_ptr<sio_8211ForwardIterator> it_;
    bool usualLayout_ = false;
    sc_Record record_;
    std::vector<std::pair<const unsigned char*, std::size_t>> spans_;
    std::vector<float> scratch_;  // a checked row of the other layout, converted
    std::optional<CellReadError> failure_;
};

CellStream::CellStream(const std::wstring& pathAndBase, int32_t width, int32_t height)
    : imp_(std::make_unique<Imp>(pathAndBase, width, height)) {}

CellStream::~CellStream() = default;

int32_t CellStream::width() const {
    return imp_->width_;
}

int32_t CellStream::height() const {
    return imp_->height_;
}

int32_t CellStream::nextRow() const {
    return imp_->next_;
}

void CellStream::readRows(int32_t count, const float voidValues[2], float noValue, float* cells,
                          std::size_t capacity, const CellTransform& transform) {
    imp_->throwIfFailed();
    if (count <= 0) return;
    // Mistakes of the caller: they leave the stream as it was.
    imp_->requireRowsLeft(count);
    if (!cells ||
        capacity / static_cast<std::size_t>(imp_->width_) < static_cast<std::size_t>(count)) {
        throw imp_->error("the buffer holds fewer cells than " + std::to_string(count) +
                          " rows of " + std::to_string(imp_->width_));
    }
    imp_->rows(count, voidValues, noValue, cells, transform);
}

void CellStream::checkRows(int32_t count) {
    imp_->throwIfFailed();
    if (count <= 0) return;
    imp_->requireRowsLeft(count);
    // Every cell converted, so that a cell the converters refuse fails as it fails readRows.
    imp_->rows(count, nullptr, 0.0f, nullptr, CellTransform(), true);
}

void CellStream::checkRemainingRows() {
    imp_->throwIfFailed();
    imp_->rows(imp_->height_ - imp_->next_, nullptr, 0.0f, nullptr);
}

}  // namespace sdts
