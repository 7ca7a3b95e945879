// sio_8211SubfieldFormat: the parsed format of one subfield: label, type, fixed width or
// terminating delimiter, and the (non-owned) converter that decodes its bytes.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

class sio_8211Converter;
class sio_8211SubfieldFormatImp;

class sio_8211SubfieldFormat {
public:
    enum type { A = 0, I = 1, R = 2, S = 3, C = 4, B = 5, X = 6 };
    enum format { fixed = 0, variable = 1 };

    sio_8211SubfieldFormat();
    sio_8211SubfieldFormat(const sio_8211SubfieldFormat& other);
    sio_8211SubfieldFormat(sio_8211SubfieldFormat&& other) noexcept;
    sio_8211SubfieldFormat& operator=(const sio_8211SubfieldFormat& other);
    sio_8211SubfieldFormat& operator=(sio_8211SubfieldFormat&& other) noexcept;
    ~sio_8211SubfieldFormat();

    const std::string& getLabel() const;
    void setLabel(const std::string& label);

    type getType() const;
    void setType(type t);

    format getFormat() const;
    void setFormat(format f);

    // Length and delimiter share one cell: the length is meaningful only for a fixed
    // format, the delimiter only for a variable one. Each setter also sets the format.
    int32_t getLength() const;
    void setLength(int32_t length);

    char getDelimiter() const;
    void setDelimiter(char delimiter);

    const sio_8211Converter* getConverter() const;
    void setConverter(const sio_8211Converter* converter);

private:
    std::unique_ptr<sio_8211SubfieldFormatImp> imp_;
};

std::ostream& operator<<(std::ostream& out, const sio_8211SubfieldFormat& sf);
