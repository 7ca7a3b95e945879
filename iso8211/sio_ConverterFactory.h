// sio_ConverterFactory: looks the shared converters (sio_8211ConverterKinds.h) up by kind
// name ("A", "I", "R", "S", "BI8" ... "BFP64"). It holds no state: the converters it hands
// out are constants of static storage, so any thread may use it at any time.
#pragma once

#include <string>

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
    const sio_8211Converter* getBI8() const;
    const sio_8211Converter* getBI16() const;
    const sio_8211Converter* getBI24() const;
    const sio_8211Converter* getBI32() const;
    const sio_8211Converter* getBUI8() const;
    const sio_8211Converter* getBUI16() const;
    const sio_8211Converter* getBUI24() const;
    const sio_8211Converter* getBUI32() const;
    const sio_8211Converter* getBFP32() const;
    const sio_8211Converter* getBFP64() const;

    sio_ConverterFactory(const sio_ConverterFactory&) = delete;
    sio_ConverterFactory& operator=(const sio_ConverterFactory&) = delete;

private:
    sio_ConverterFactory() = default;
};
