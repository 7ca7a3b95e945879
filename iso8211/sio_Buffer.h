// sio_Buffer: a growable byte buffer. Converters append encoded subfields to it and field
// descriptions are assembled in it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class sio_BufferImp;

class sio_Buffer {
public:
    sio_Buffer();
    explicit sio_Buffer(const std::vector<char>& data);
    sio_Buffer(const char* data, int32_t length);
    sio_Buffer(const sio_Buffer& other);
    sio_Buffer& operator=(const sio_Buffer&) = delete;
    ~sio_Buffer();

    // Append one byte / `length` bytes; both return true.
    bool addData(char c);
    bool addData(const char* data, int32_t length);

    // Empty the buffer; returns true.
    bool reset();

    std::vector<char>& data();
    const std::vector<char>& data() const;
    int32_t length() const;

private:
    std::unique_ptr<sio_BufferImp> imp_;
};
