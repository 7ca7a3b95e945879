// sio_8211Field: the bytes of one field of a record. A field read from a file holds its data
// without the field terminator; a field built for writing holds its terminator too.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

class sio_Buffer;

// The two ISO 8211 delimiters: the field terminator ends the directory and every field, the
// unit terminator ends a delimited subfield and the parts of a field description.
constexpr char sio_8211FieldTerminator = 0x1E;
constexpr char sio_8211UnitTerminator = 0x1F;

class sio_8211Field {
public:
    sio_8211Field() = default;
    explicit sio_8211Field(int32_t dataLength);
    explicit sio_8211Field(const sio_Buffer& buffer);
    sio_8211Field(const sio_8211Field&) = default;
    sio_8211Field& operator=(const sio_8211Field&) = default;
    virtual ~sio_8211Field();

    // Reads getDataLength() bytes and then the field terminator; the stream is marked bad when
    // the terminator is missing (the bytes read stay), failed when the data length is negative.
    virtual std::istream& streamExtract(std::istream& is);
    // Writes the data bytes as they are.
    virtual std::ostream& streamInsert(std::ostream& os) const;

    const std::vector<char>& getData() const { return data_; }
    std::vector<char>& getData() { return data_; }
    int32_t getDataLength() const { return dataLength_; }
    void setDataLength(int32_t length) { dataLength_ = length; }

    // Replace / append the data; the data length becomes the new byte count. Both return true.
    bool setData(const std::vector<char>& data);
    bool addData(const std::vector<char>& data);

    sio_Buffer getField() const;

    // The bytes from startPos up to the first `delim` (or the end of the data) into `value`;
    // startPos moves past the delimiter. False, with nothing changed, when startPos lies
    // outside the data.
    bool getVariableSubfield(std::vector<char>& value, int32_t& startPos, char delim) const;

private:
    std::vector<char> data_;
    int32_t dataLength_ = 0;
};

std::istream& operator>>(std::istream& is, sio_8211Field& field);
std::ostream& operator<<(std::ostream& os, const sio_8211Field& field);
