/*
 * Stores a field's bytes and moves them between streams, buffers and callers. The data length
 * plays two parts: before a read it says how many bytes to expect, and after setData or addData it
 * is the count held. Reading strips the terminator, and writing adds none.
 */
#include "iso8211/sio_8211Field.h"

#include <istream>
#include <ostream>

#include "iso8211/sio_Buffer.h"

sio_8211Field::sio_8211Field(int32_t dataLength) : dataLength_(dataLength) {}

sio_8211Field::sio_8211Field(const sio_Buffer& buffer)
    : data_(buffer.data()), dataLength_(buffer.length()) {}

sio_8211Field::~sio_8211Field() = default;

std::istream& sio_8211Field::streamExtract(std::istream& is) {
    if (dataLength_ < 0) {
        is.setstate(std::ios::failbit);
        return is;
    }
    // Data and terminator in one block read; the vector keeps its capacity from record to
    // record, so a field of the same size as before costs no allocation.
    const std::size_t n = static_cast<std::size_t>(dataLength_);
    // The extra byte receives the terminator and is cut off again below.
    data_.resize(n + 1);
    is.read(data_.data(), static_cast<std::streamsize>(n + 1));
    const bool complete = static_cast<std::size_t>(is.gcount()) == n + 1;
    const bool terminated = complete && data_[n] == sio_8211FieldTerminator;
    // Runs after a short read too, so data_ then has n bytes although fewer arrived; the stream
    // state tells the cases apart.
    data_.resize(n);
    if (!terminated) is.setstate(std::ios::badbit);
    return is;
}

std::ostream& sio_8211Field::streamInsert(std::ostream& os) const {
    if (!data_.empty()) os.write(data_.data(), static_cast<std::streamsize>(data_.size()));
    return os;
}

// Keeps dataLength_ in step with the bytes, which edits through the non-const getData() do not.
bool sio_8211Field::setData(const std::vector<char>& data) {
    data_ = data;
    dataLength_ = static_cast<int32_t>(data_.size());
    return true;
}

bool sio_8211Field::addData(const std::vector<char>& data) {
    data_.insert(data_.end(), data.begin(), data.end());
    dataLength_ = static_cast<int32_t>(data_.size());
    return true;
}

sio_Buffer sio_8211Field::getField() const {
    return sio_Buffer(data_);
}

// Call repeatedly with the same startPos to walk the subfields. For AB&CD with delimiter '&', the
// first call gives AB and moves to 3, the second gives CD and moves to 6, and the third returns
// false. Two adjacent delimiters yield an empty value and true.
bool sio_8211Field::getVariableSubfield(std::vector<char>& value, int32_t& startPos,
                                        char delim) const {
    const int64_t size = static_cast<int64_t>(data_.size());
    if (startPos < 0 || startPos >= size) return false;
    value.clear();
    int64_t pos = startPos;
    while (pos < size && data_[static_cast<std::size_t>(pos)] != delim) {
        value.push_back(data_[static_cast<std::size_t>(pos)]);
        ++pos;
    }
    startPos = static_cast<int32_t>(pos + 1);
    return true;
}

std::istream& operator>>(std::istream& is, sio_8211Field& field) {
    return field.streamExtract(is);
}

std::ostream& operator<<(std::ostream& os, const sio_8211Field& field) {
    return field.streamInsert(os);
}
