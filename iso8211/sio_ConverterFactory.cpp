#include "iso8211/sio_ConverterFactory.h"

#include <mutex>

#include "iso8211/sio_8211Converter.h"

// One owning slot per kind. A mutex guards the lazy creation, so that first use from
// several threads at once is safe as well.
class ConverterFactory_Imp {
public:
    template <typename T>
    const sio_8211Converter* get(std::unique_ptr<T>& slot) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!slot) slot = std::make_unique<T>();
        return slot.get();
    }

    std::mutex mutex_;
    std::unique_ptr<sio_8211Converter_A> a;
    std::unique_ptr<sio_8211Converter_I> i;
    std::unique_ptr<sio_8211Converter_R> r;
    std::unique_ptr<sio_8211Converter_S> s;
    std::unique_ptr<sio_8211Converter_BI8> bi8;
    std::unique_ptr<sio_8211Converter_BI16> bi16;
    std::unique_ptr<sio_8211Converter_BI24> bi24;
    std::unique_ptr<sio_8211Converter_BI32> bi32;
    std::unique_ptr<sio_8211Converter_BUI8> bui8;
    std::unique_ptr<sio_8211Converter_BUI16> bui16;
    std::unique_ptr<sio_8211Converter_BUI24> bui24;
    std::unique_ptr<sio_8211Converter_BUI32> bui32;
    std::unique_ptr<sio_8211Converter_BFP32> bfp32;
    std::unique_ptr<sio_8211Converter_BFP64> bfp64;
};

sio_ConverterFactory::sio_ConverterFactory() : imp_(std::make_unique<ConverterFactory_Imp>()) {}

sio_ConverterFactory::~sio_ConverterFactory() = default;

sio_ConverterFactory* sio_ConverterFactory::instance() {
    static sio_ConverterFactory factory;
    return &factory;
}

const sio_8211Converter* sio_ConverterFactory::getA() {
    return imp_->get(imp_->a);
}
const sio_8211Converter* sio_ConverterFactory::getI() {
    return imp_->get(imp_->i);
}
const sio_8211Converter* sio_ConverterFactory::getR() {
    return imp_->get(imp_->r);
}
const sio_8211Converter* sio_ConverterFactory::getS() {
    return imp_->get(imp_->s);
}
const sio_8211Converter* sio_ConverterFactory::getBI8() {
    return imp_->get(imp_->bi8);
}
const sio_8211Converter* sio_ConverterFactory::getBI16() {
    return imp_->get(imp_->bi16);
}
const sio_8211Converter* sio_ConverterFactory::getBI24() {
    return imp_->get(imp_->bi24);
}
const sio_8211Converter* sio_ConverterFactory::getBI32() {
    return imp_->get(imp_->bi32);
}
const sio_8211Converter* sio_ConverterFactory::getBUI8() {
    return imp_->get(imp_->bui8);
}
const sio_8211Converter* sio_ConverterFactory::getBUI16() {
    return imp_->get(imp_->bui16);
}
const sio_8211Converter* sio_ConverterFactory::getBUI24() {
    return imp_->get(imp_->bui24);
}
const sio_8211Converter* sio_ConverterFactory::getBUI32() {
    return imp_->get(imp_->bui32);
}
const sio_8211Converter* sio_ConverterFactory::getBFP32() {
    return imp_->get(imp_->bfp32);
}
const sio_8211Converter* sio_ConverterFactory::getBFP64() {
    return imp_->get(imp_->bfp64);
}

const sio_8211Converter* sio_ConverterFactory::get(const std::string& type) {
    // Only the first characters decide: the kind letter, then for "B" the integer or
    // floating-point prefix and the first digit of the width.
    auto at = [&type](std::size_t i) {
        char c = i < type.size() ? type[i] : '\0';
        return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    };
    switch (at(0)) {
        case 'A':
            return getA();
        case 'I':
            return getI();
        case 'R':
            return getR();
        case 'S':
            return getS();
        case 'B':
            break;
        default:
            return nullptr;
    }
    if (at(1) == 'I') {
        switch (at(2)) {
            case '8':
                return getBI8();
            case '1':
                return getBI16();
            case '2':
                return getBI24();
            case '3':
                return getBI32();
            default:
                return nullptr;
        }
    }
    if (at(1) == 'U' && at(2) == 'I') {
        switch (at(3)) {
            case '8':
                return getBUI8();
            case '1':
                return getBUI16();
            case '2':
                return getBUI24();
            case '3':
                return getBUI32();
            default:
                return nullptr;
        }
    }
    if (at(1) == 'F' && at(2) == 'P') {
        switch (at(3)) {
            case '3':
                return getBFP32();
            case '6':
                return getBFP64();
            default:
                return nullptr;
        }
    }
    return nullptr;
}
