// sio_ConverterFactory: looks the shared converters (sio_8211ConverterKinds.h) up by kind
// name ("A", "I", "R", "S", "BI8" ... "BFP64"). It holds no state: the converters it hands
// out are constants of static storage, so any thread may use it at any time.
#pragma once

#include <string>

#include "iso8211/sio_8211BinaryKindTable.h"

class sio_8211Converter;

class sio_ConverterFactory {
public:
    // The process-wide factory.
    static sio_ConverterFactory* instance();

    // The shared converter for a kind name, or null when the name is not a known kind.
    const sio_8211Converter* get(const std::string& type) const;

    // The shared converter of each kind.
    const sio_8211Converter* getA() const;
    const sio_8211Converter* getI() const;
    const sio_8211Converter* getR() const;
    const sio_8211Converter* getS() const;
#define SIO_8211_BINARY_GETTER(NAME, TYPE, BYTES, FAMILY, LO, HI, NAMED) \
    const sio_8211Converter* get##NAME() const;
    SIO_8211_BINARY_KINDS(SIO_8211_BINARY_GETTER)
#undef SIO_8211_BINARY_GETTER

    sio_ConverterFactory(const sio_ConverterFactory&) = delete;
    sio_ConverterFactory& operator=(const sio_ConverterFactory&) = delete;

private:
    sio_ConverterFactory() = default;
};
