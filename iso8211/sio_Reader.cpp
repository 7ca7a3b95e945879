#include "iso8211/sio_Reader.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <string>
#include <vector>

#include "iso8211/sc_Record.h"
#include "iso8211/sio_8211Converter.h"
#include "iso8211/sio_8211ConverterKinds.h"
#include "iso8211/sio_8211DDR.h"
#include "iso8211/sio_8211DDRField.h"
#include "iso8211/sio_8211DR.h"
#include "iso8211/sio_8211MakeFieldFormat.h"

namespace {

// A field format flattened for decoding: read once from the schema, so that decoding a
// record asks the format objects nothing.
struct SubfieldDecoder {
    const std::string* label;
    const sio_8211Converter* converter;
    sio_8211SubfieldFormat::format format;
    int32_t length;  // fixed: characters or, for binary converters, bits
    char delimiter;  // variable
    bool binary;     // the converter counts its length in bits
};

struct FieldDecoder {
    const sio_8211FieldFormat* format;
    const std::string* tag;
    const std::string* name;
    bool attributes;  // ATTP / ATTS: labels become subfield names, not mnemonics
    std::vector<SubfieldDecoder> subfields;
};

bool isCharacterConverter(const sio_8211Converter* c) {
    return dynamic_cast<const sio_8211Converter_A*>(c) ||
           dynamic_cast<const sio_8211Converter_I*>(c) ||
           dynamic_cast<const sio_8211Converter_R*>(c) ||
           dynamic_cast<const sio_8211Converter_S*>(c);
}

FieldDecoder makeDecoder(const sio_8211FieldFormat& ff) {
    FieldDecoder d;
    d.format = &ff;
    d.tag = &ff.getTag();
    d.name = &ff.getName();
    d.attributes = ff.getTag() == "ATTP" || ff.getTag() == "ATTS";
    for (const sio_8211SubfieldFormat& sf : ff) {
        SubfieldDecoder s;
        s.label = &sf.getLabel();
        s.converter = sf.getConverter();
        s.format = sf.getFormat();
        s.length = s.format == sio_8211SubfieldFormat::fixed ? sf.getLength() : 0;
        s.delimiter = s.format == sio_8211SubfieldFormat::variable ? sf.getDelimiter() : '\0';
        s.binary = s.converter && !isCharacterConverter(s.converter);
        d.subfields.push_back(s);
    }
    return d;
}

// Equality of two strings of the same length n. Names and labels are short: for up to 16
// bytes two overlapping fixed-size loads from each end cover them, far cheaper than a call
// to memcmp. All loads stay inside [p, p + n).
inline bool sameBytes(const char* a, const char* b, std::size_t n) {
    const auto load4 = [](const char* p) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    };
    const auto load8 = [](const char* p) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    };
    if (n >= 8 && n <= 16) {
        return load8(a) == load8(b) && load8(a + n - 8) == load8(b + n - 8);
    }
    if (n >= 4 && n < 8) {
        return load4(a) == load4(b) && load4(a + n - 4) == load4(b + n - 4);
    }
    if (n < 4) {
        for (std::size_t i = 0; i < n; ++i) {
            if (a[i] != b[i]) return false;
        }
        return true;
    }
    return std::memcmp(a, b, n) == 0;
}

// The names are the same from record to record: comparing them is cheaper than assigning
// them again.
template <typename Setter>
void keep(const std::string& current, const std::string& wanted, Setter set) {
    const bool same =
        current.size() == wanted.size() && sameBytes(current.data(), wanted.data(), wanted.size());
    if (!same) set(wanted);
}

// Decodes one repetition of `field` from byte `startPos` into `out`. Returns where the next
// repetition starts, 0 when the field is used up, -1 when a subfield cannot be decoded.
//
// No converter is ever handed bytes outside the field's data: a fixed character subfield
// that runs past the end is decoded from the bytes that remain (none when it starts beyond
// the end, which gives a null value), and a variable one gets the remaining count as its
// limit. A fixed binary subfield whose width the data does not hold, or that its converter
// cannot decode (a width below the converter's size), makes the field malformed (-1): the
// converter would otherwise leave the previous record's value in place.
//
// With `asText` the character subfields (A, I, R, S) are decoded by the A converter: their
// bytes as text, unconverted, over the same bytes as their own converter would take.
int32_t fillScField_(const sio_8211Field& field, const FieldDecoder& decoder, sc_Field& out,
                     int32_t startPos, bool asText) {
    const std::vector<char>& data = field.getData();
    const int64_t n = static_cast<int64_t>(data.size());
    keep(out.getMnemonic(), *decoder.tag, [&](const std::string& v) { out.setMnemonic(v); });
    keep(out.getName(), *decoder.name, [&](const std::string& v) { out.setName(v); });

    int64_t pos = startPos;
    std::size_t k = 0;
    for (const SubfieldDecoder& sf : decoder.subfields) {
        if (k == out.size()) out.emplace_back();
        sc_Subfield& sub = out[k++];
        if (decoder.attributes) {
            keep(sub.getName(), *sf.label, [&](const std::string& v) { sub.setName(v); });
        } else {
            keep(sub.getMnemonic(), *sf.label, [&](const std::string& v) { sub.setMnemonic(v); });
        }
        if (!sf.converter) return -1;
        const sio_8211Converter* converter = asText && !sf.binary ? &_A_converter : sf.converter;

        const int64_t remaining = std::max<int64_t>(0, n - pos);
        const char* p = data.data() + std::min(pos, n);
        int64_t used = 0;
        if (sf.format == sio_8211SubfieldFormat::fixed) {
            if (sf.binary) {
                const int64_t bytes = sf.length / 8;
                if (bytes < 1 || bytes > remaining) return -1;
                used = converter->makeFixedSubfield(sub, p, sf.length);
                if (used < 1) return -1;
            } else {
                const int64_t length = std::clamp<int64_t>(sf.length, 0, remaining);
                used = converter->makeFixedSubfield(sub, p, static_cast<int32_t>(length));
            }
            pos += std::clamp<int64_t>(used, 0, remaining);
        } else if (sf.format == sio_8211SubfieldFormat::variable) {
            used =
                converter->makeVarSubfield(sub, p, static_cast<int32_t>(remaining), sf.delimiter);
            // Over the subfield and its delimiter (or past the end when it ran up to it).
            pos += std::clamp<int64_t>(used, 0, remaining) + 1;
        }
    }
    if (k < out.size()) out.erase(out.begin() + static_cast<std::ptrdiff_t>(k), out.end());
    if (pos == n - 1 && data[static_cast<std::size_t>(pos)] == sio_8211FieldTerminator) ++pos;
    return pos < n ? static_cast<int32_t>(pos) : 0;
}

}  // namespace

class sio_8211Reader_Imp {
public:
    explicit sio_8211Reader_Imp(std::istream& is) : file(&is) {}
    sio_8211Reader_Imp(const sio_8211Reader_Imp& other)
        : file(other.file),
          ddr(other.ddr),
          schema(other.schema),
          dataRecordStart(other.dataRecordStart),
          streamSize(other.streamSize) {
        buildDecoders();
    }

    void buildDecoders() {
        decoders.clear();
        for (const sio_8211FieldFormat& ff : schema)
            decoders.push_back(makeDecoder(ff));
    }

    const FieldDecoder* decoderFor(const std::string& tag) const {
        for (const FieldDecoder& d : decoders) {
            if (*d.format == tag) return &d;
        }
        return nullptr;
    }

    // Decodes every entry of `dr` into `record`, reusing its fields; marks the stream bad and
    // returns false (record not trimmed) when a field cannot be decoded.
    bool fillScRecord_(const sio_8211DR& dr, sc_Record& record, bool asText) const;

    std::istream* file;
    sio_8211DDR ddr;
    sio_8211Reader::schema_type schema;
    int32_t dataRecordStart = 0;
    int64_t streamSize = -1;
    std::vector<FieldDecoder> decoders;  // one per schema entry, in schema order
};

bool sio_8211Reader_Imp::fillScRecord_(const sio_8211DR& dr, sc_Record& record, bool asText) const {
    std::size_t next = 0;
    for (const sio_8211DirEntry& entry : dr.getDirectory()) {
        const sio_8211Field* field = entry.getField();
        const FieldDecoder* decoder = decoderFor(entry.getTag());
        if (!decoder) continue;
        if (!field) return false;  // not read; the iterator never gets here
        int32_t pos = 0;
        for (;;) {
            if (next == record.size()) record.emplace_back();
            const int32_t following = fillScField_(*field, *decoder, record[next++], pos, asText);
            if (following < 0) {
                file->setstate(std::ios::badbit);
                return false;
            }
            // 0: used up. A repetition that used no bytes would start here again forever.
            if (following <= pos) break;
            pos = following;
        }
    }
    if (next < record.size()) {
        record.erase(record.begin() + static_cast<std::ptrdiff_t>(next), record.end());
    }
    return true;
}

sio_8211Reader::sio_8211Reader(std::istream& is, const sio_8211ConverterDictionary* dictionary)
    : imp_(std::make_unique<sio_8211Reader_Imp>(is)) {
    readDDR_(dictionary);
}

sio_8211Reader::sio_8211Reader(const sio_8211Reader& other)
    : imp_(std::make_unique<sio_8211Reader_Imp>(*other.imp_)) {}

sio_8211Reader& sio_8211Reader::operator=(const sio_8211Reader& other) {
    if (this != &other) imp_ = std::make_unique<sio_8211Reader_Imp>(*other.imp_);
    return *this;
}

sio_8211Reader::~sio_8211Reader() = default;

const sio_8211Reader::schema_type& sio_8211Reader::getSchema() const {
    return imp_->schema;
}

const sio_8211DDR& sio_8211Reader::getDDR() const {
    return imp_->ddr;
}

sio_8211ForwardIterator sio_8211Reader::begin() {
    return sio_8211ForwardIterator(*this);
}

bool sio_8211Reader::readDDR_(const sio_8211ConverterDictionary* dictionary) {
    std::istream& is = *imp_->file;
    if (is.fail()) return false;
    imp_->streamSize = sio_8211Record::streamSize_(is);
    is >> imp_->ddr;
    if (is.fail()) return false;
    const std::istream::pos_type start = is.tellg();
    if (start == std::istream::pos_type(-1)) return false;
    // Every field read lies below 2^31 (checked while reading), so the offset fits.
    imp_->dataRecordStart = static_cast<int32_t>(start);

    const sio_8211DDRLeader& leader = imp_->ddr.getDDRLeader();
    for (const sio_8211DirEntry& entry : imp_->ddr.getDirectory()) {
        if (entry.getTag().compare(0, 3, "000") == 0) continue;
        if (!entry.getField()) continue;
        const sio_8211DDRField description(leader, *entry.getField());
        imp_->schema.emplace_back();
        sio_8211MakeFieldFormat(imp_->schema.back(), description, entry.getTag(), dictionary);
    }
    imp_->buildDecoders();
    return true;
}

class sio_8211ForwardIteratorImp {
public:
    explicit sio_8211ForwardIteratorImp(sio_8211Reader& r) : reader(&r) {}

    sio_8211Reader* reader;
    bool done = false;
    int32_t nextRecordOffset = 0;
    sio_8211DR current;
    // Whether the last read delivered a whole record, and whether any record was read.
    bool currentComplete = false;
};

sio_8211ForwardIterator::sio_8211ForwardIterator(sio_8211Reader& reader)
    : imp_(std::make_unique<sio_8211ForwardIteratorImp>(reader)) {
    position_(reader.imp_->dataRecordStart);
}

sio_8211ForwardIterator::sio_8211ForwardIterator(const sio_8211ForwardIterator& other)
    : imp_(std::make_unique<sio_8211ForwardIteratorImp>(*other.imp_)) {}

sio_8211ForwardIterator& sio_8211ForwardIterator::operator=(const sio_8211ForwardIterator& other) {
    if (this != &other) imp_ = std::make_unique<sio_8211ForwardIteratorImp>(*other.imp_);
    return *this;
}

sio_8211ForwardIterator::~sio_8211ForwardIterator() = default;

bool sio_8211ForwardIterator::position_(int64_t offset) {
    sio_8211Reader_Imp& reader = *imp_->reader->imp_;
    std::istream& is = *reader.file;
    is.seekg(static_cast<std::streamoff>(offset));
    is.peek();
    if (!is.good()) {
        imp_->done = true;
        return false;
    }
    int64_t end = 0;
    imp_->current.read_(is, reader.streamSize, offset, end);
    // Every field takes at least its terminator, so only a reusing record whose directory is
    // empty ends where it began: it would be read at the same offset forever. The module is
    // damaged there.
    if (!is.fail() && end <= offset) is.setstate(std::ios::failbit);
    imp_->currentComplete = !is.fail();
    if (imp_->currentComplete) imp_->nextRecordOffset = static_cast<int32_t>(end);
    if (!imp_->current.isReusingLeaderAndDirectory() &&
        imp_->current.getLeader().getLeaderIdentifier() == 'R') {
        imp_->current.reuseLeaderAndDirectory(true);
    }
    return is.good();
}

sio_8211ForwardIterator& sio_8211ForwardIterator::operator++() {
    position_(imp_->nextRecordOffset);
    return *this;
}

bool sio_8211ForwardIterator::get(sc_Record& record) {
    if (!imp_->currentComplete) {
        record.clear();
        return false;
    }
    return imp_->reader->imp_->fillScRecord_(imp_->current, record, false);
}

bool sio_8211ForwardIterator::getAsText(sc_Record& record) {
    if (!imp_->currentComplete) {
        record.clear();
        return false;
    }
    return imp_->reader->imp_->fillScRecord_(imp_->current, record, true);
}

sio_8211ForwardIterator::operator void*() const {
    return imp_->done ? nullptr : const_cast<sio_8211ForwardIterator*>(this);
}

bool sio_8211ForwardIterator::done() const {
    return imp_->done;
}

const sio_8211DR& sio_8211ForwardIterator::current() const {
    return imp_->current;
}

bool sio_8211ForwardIterator::complete() const {
    return imp_->currentComplete;
}
