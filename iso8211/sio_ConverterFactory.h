// sio_ConverterFactory: a process-wide owner of one shared converter of each kind, looked up
// by kind name ("A", "I", "R", "S", "BI8" ... "BFP64").
#pragma once

#include <memory>
#include <string>

class sio_8211Converter;
class ConverterFactory_Imp;

class sio_ConverterFactory {
public:
    // The singleton, created on first call and destroyed at program end.
    static sio_ConverterFactory* instance();

    // The shared converter for a kind name, or null when the name is not a known kind.
    const sio_8211Converter* get(const std::string& type);

    // The shared converter of each kind, created on first request.
    const sio_8211Converter* getA();
    const sio_8211Converter* getI();
    const sio_8211Converter* getR();
    const sio_8211Converter* getS();
    const sio_8211Converter* getBI8();
    const sio_8211Converter* getBI16();
    const sio_8211Converter* getBI24();
    const sio_8211Converter* getBI32();
    const sio_8211Converter* getBUI8();
    const sio_8211Converter* getBUI16();
    const sio_8211Converter* getBUI24();
    const sio_8211Converter* getBUI32();
    const sio_8211Converter* getBFP32();
    const sio_8211Converter* getBFP64();

    sio_ConverterFactory(const sio_ConverterFactory&) = delete;
    sio_ConverterFactory& operator=(const sio_ConverterFactory&) = delete;
    ~sio_ConverterFactory();

private:
    sio_ConverterFactory();

    std::unique_ptr<ConverterFactory_Imp> imp_;
};
