/*
 * Wraps a byte vector in an owned implementation object, which the other constructors obtain by
 * delegating to the default one before filling it.
 */
#include "iso8211/sio_Buffer.h"

class sio_BufferImp {
public:
    std::vector<char> bytes;
};

sio_Buffer::sio_Buffer() : imp_(std::make_unique<sio_BufferImp>()) {}

sio_Buffer::sio_Buffer(const std::vector<char>& data) : sio_Buffer() {
    imp_->bytes = data;
}

// A null pointer or a length of zero or less gives an empty buffer.
sio_Buffer::sio_Buffer(const char* data, int32_t length) : sio_Buffer() {
    if (data && length > 0) imp_->bytes.assign(data, data + length);
}

sio_Buffer::sio_Buffer(const sio_Buffer& other) : sio_Buffer() {
    imp_->bytes = other.imp_->bytes;
}

sio_Buffer::~sio_Buffer() = default;

bool sio_Buffer::addData(char c) {
    imp_->bytes.push_back(c);
    return true;
}

// The source must not lie inside this buffer, as the insertion may move its bytes.
bool sio_Buffer::addData(const char* data, int32_t length) {
    if (data && length > 0) imp_->bytes.insert(imp_->bytes.end(), data, data + length);
    return true;
}

bool sio_Buffer::reset() {
    imp_->bytes.clear();
    return true;
}

// Growing the vector may invalidate pointers into it.
std::vector<char>& sio_Buffer::data() {
    return imp_->bytes;
}

const std::vector<char>& sio_Buffer::data() const {
    return imp_->bytes;
}

int32_t sio_Buffer::length() const {
    return static_cast<int32_t>(imp_->bytes.size());
}
