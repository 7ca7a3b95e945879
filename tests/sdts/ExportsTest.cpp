// The ImportSDTS module as a caller loads it: the eleven unmangled exports, and the ten
// readers agreeing with each other and with the written values for every cell format, both
// record modes and both name cases.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "SdtsTestSupport.h"
#include "common/RealData.h"
#include "sdts/ImportSDTSExports.h"
#include "sdts/writer/TransferWriter.h"

using sdts::CellFormat;
using sdts_test::Transfer;

namespace {

// The exports, looked up by name in the loaded module.
struct Exports {
    // The pointer types come from the declarations in the exports header, so a signature changed
    // there reaches these calls at compile time. dlsym checks names, not types.
    decltype(&ReadLeaderFromSDTS) readLeader = nullptr;
    decltype(&ReadFloatDataFromSDTS) floatData = nullptr;
    decltype(&ReadDoubleDataFromSDTS) doubleData = nullptr;
    decltype(&ReadByteDataFromSDTS) byteData = nullptr;
    decltype(&ReadIntDataFromSDTS) intData = nullptr;
    decltype(&ReadShortIntDataFromSDTS) shortData = nullptr;
    decltype(&ReadRowFromSDTS_float) floatRows = nullptr;
    decltype(&ReadRowFromSDTS_double) doubleRows = nullptr;
    decltype(&ReadRowFromSDTS_byte) byteRows = nullptr;
    decltype(&ReadRowFromSDTS_int) intRows = nullptr;
    decltype(&ReadRowFromSDTS_short_int) shortRows = nullptr;
    std::string error;

    // The local static runs load() once, on the first call, and the tests share its result, a
    // failed load included.
    static const Exports& get() {
        static const Exports exports = load();
        return exports;
    }

    // Tests assert this before calling through a pointer, because an export that was not found
    // leaves its pointer null.
    bool complete() const {
        return readLeader && floatData && doubleData && byteData && intData && shortData &&
               floatRows && doubleRows && byteRows && intRows && shortRows;
    }

    // The data and row reader of element type T.
    template <class T>
    auto readers() const {
        // Branches that do not match T are discarded at compile time, which lets one auto function
        // return a different pair type for each T.
        if constexpr (std::is_same_v<T, float>) return std::make_pair(floatData, floatRows);
        if constexpr (std::is_same_v<T, double>) return std::make_pair(doubleData, doubleRows);
        if constexpr (std::is_same_v<T, unsigned char>) return std::make_pair(byteData, byteRows);
        if constexpr (std::is_same_v<T, int>) return std::make_pair(intData, intRows);
        if constexpr (std::is_same_v<T, short>) return std::make_pair(shortData, shortRows);
    }

private:
    static Exports load() {
        Exports e;
        // Loaded for the whole run and never closed: the test keeps calling into it.
        void* module = dlopen(SDTS_IMPORT_MODULE, RTLD_NOW | RTLD_LOCAL);
        // RTLD_NOW resolves the module's undefined symbols during dlopen, so a missing one is
        // reported here and not at some later call. The pointers then stay null and complete() is
        // false.
        if (!module) {
            e.error = dlerror();
            return e;
        }
        // decltype(slot) is a reference, while the cast needs the plain pointer type. Missing
        // names are appended, so one run lists each export that was not found.
        const auto find = [&](auto& slot, const char* name) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(module, name));
            if (!slot) e.error += std::string(" missing ") + name;
        };
        find(e.readLeader, "ReadLeaderFromSDTS");
        find(e.floatData, "ReadFloatDataFromSDTS");
        find(e.doubleData, "ReadDoubleDataFromSDTS");
        find(e.byteData, "ReadByteDataFromSDTS");
        find(e.intData, "ReadIntDataFromSDTS");
        find(e.shortData, "ReadShortIntDataFromSDTS");
        find(e.floatRows, "ReadRowFromSDTS_float");
        find(e.doubleRows, "ReadRowFromSDTS_double");
        find(e.byteRows, "ReadRowFromSDTS_byte");
        find(e.intRows, "ReadRowFromSDTS_int");
        find(e.shortRows, "ReadRowFromSDTS_short_int");
        return e;
    }
};

// The raster header through the exported reader.
struct ExportedHeader : sdts_test::Header {
    int readExported(const std::wstring& file) {
        return Exports::get().readLeader(file.c_str(), pathAndBase.data(), width, height, xmin,
                                         xmax, ymin, ymax, cellX, cellY, coordSys.data(), zmin,
                                         zmax, voids.data(), unit.data(), zone, format.data(),
                                         msg.data());
    }
};

bool isReal(CellFormat f) {
    return f == CellFormat::BFP32 || f == CellFormat::BFP64;
}

// What a cell of the (already encoded) value becomes in T, before void replacement: integers
// by value or their low bits; reals as themselves, to the integer types truncated and
// saturated to 32 bits first.
template <class T>
T expectedAs(double v, bool real) {
    if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(v);
    } else {
        // A real 70000.5 becomes 70000, or 0x11170: 112 as unsigned char, 4464 as short, 70000 as
        // int. Integer cells skip the clamp, so a BUI32 cell of 4294967295 keeps its 32 bits and
        // is -1 as an int.
        const double whole = real ? std::clamp(std::trunc(v), -2147483648.0, 2147483647.0) : v;
        // Going through int64_t keeps the two's complement bits of negative values; converting a
        // negative double straight to an unsigned type is undefined. -300 ends in the byte 0xD4,
        // which is 212.
        const uint64_t bits = static_cast<uint64_t>(static_cast<int64_t>(whole));
        if constexpr (std::is_same_v<T, unsigned char>) return static_cast<T>(bits & 0xFF);
        if constexpr (std::is_same_v<T, short>) return static_cast<T>(static_cast<uint16_t>(bits));
        if constexpr (std::is_same_v<T, int>) return static_cast<T>(static_cast<uint32_t>(bits));
    }
}

std::vector<double> valuesFor(CellFormat format) {
    // These values are exact in a 32-bit float, so both real formats can hold the same numbers.
    // They cross zero and the limits of a byte and a short, to exercise truncation and the low
    // bits.
    if (isReal(format)) return {-70000.75, -12.5, -0.25, 0, 0.5, 12.75, 255.5, 300.25, 70000.5};
    // Values at and around the limits of 8, 16, 24 and 32 bits. 4464 is 70000 - 65536, so as
    // shorts these two cells come out equal.
    const double candidates[] = {
        -2147483648.0, -8388608,    -70000, -32768, -300, -128,  -1,    0,     1,       12,
        127,           128,         255,    256,    4464, 32767, 65535, 70000, 8388607, 16777215,
        2147483647,    4294967295.0};
    std::vector<double> out;
    for (double v : candidates) {
        // Drops a candidate that the format would change, so the grid holds the listed numbers
        // themselves.
        if (sdts::EncodedCellValue(format, v) == v) out.push_back(v);
    }
    return out;
}

// The unsigned formats take their two highest values and BI8 its two lowest; the rest, reals
// included, share -32767 and -32766. A void may also be among the values of valuesFor, as 255 is
// for BUI8.
void voidsFor(CellFormat format, double (&voids)[2]) {
    switch (format) {
        case CellFormat::BI8:
            voids[0] = -128, voids[1] = -127;
            break;
        case CellFormat::BUI8:
            voids[0] = 255, voids[1] = 254;
            break;
        case CellFormat::BUI16:
            voids[0] = 65535, voids[1] = 65534;
            break;
        case CellFormat::BUI24:
            voids[0] = 16777215, voids[1] = 16777214;
            break;
        case CellFormat::BUI32:
            voids[0] = 4294967295.0, voids[1] = 4294967294.0;
            break;
        default:
            voids[0] = -32767, voids[1] = -32766;
            break;
    }
}

using AgreementParam = std::tuple<CellFormat, bool, bool>;  // format, reuse, lower case

class ReadersAgree : public testing::TestWithParam<AgreementParam> {
protected:
    static constexpr int32_t kHeight = 5;

    void SetUp() override {
        // A failed ASSERT in SetUp keeps the test body from running, so check() does not meet null
        // pointers or an unread header.
        ASSERT_TRUE(Exports::get().complete()) << Exports::get().error;
        std::tie(format_, t_.params.reuseLeader, t_.params.lowerCaseNames) = GetParam();
        t_.params.format = format_;
        voidsFor(format_, t_.params.voidValues);
        values_ = valuesFor(format_);
        values_.push_back(t_.params.voidValues[0]);
        values_.push_back(t_.params.voidValues[1]);
        const std::size_t n = values_.size();
        // There is one column per value, and each row starts one value later than the row above:
        // row 1 begins with values_[1]. A reader that mixes up rows returns a different sequence.
        t_.write(static_cast<int32_t>(n), kHeight,
                 [&](int32_t r, int32_t c) { return values_[(r + c) % n]; });
        ASSERT_EQ(header_.readExported(sdts_test::wide(t_.file("CEL0"))), 0);
        ASSERT_EQ(header_.width, static_cast<int32_t>(n));
        ASSERT_EQ(header_.height, kHeight);
    }

    // Every cell through T's data reader and through its row reader in blocks of two rows,
    // both compared with the values written.
    template <class T>
    void check(T noValue) {
        SCOPED_TRACE(typeid(T).name());
        const bool real = isReal(format_);
        // The voids are converted like the cells, since the comparison is made in T. The void
        // -32767 (0x8001) is 1 as an unsigned char, so an ordinary cell of 1 is expected as
        // noValue there too.
        const T voids[2] = {expectedAs<T>(header_.voids[0], real),
                            expectedAs<T>(header_.voids[1], real)};
        std::vector<T> expected;
        for (double v : t_.cells) {
            const T cell = expectedAs<T>(v, real);
            expected.push_back(cell == voids[0] || cell == voids[1] ? noValue : cell);
        }
        const auto [data, rows] = Exports::get().readers<T>();
        const wchar_t* base = header_.pathAndBase.data();
        // The data reader is given no buffer size, so the caller must provide room for the whole
        // raster.
        std::vector<T> whole(expected.size());
        data(base, voids, whole.data(), noValue);
        EXPECT_EQ(whole, expected);

        const std::size_t width = static_cast<std::size_t>(header_.width);
        std::vector<T> blocks;
        // Reads rows 0 to 1, 2 to 3, and then row 4 alone, because the height is odd. The last row
        // is inclusive, hence the + 1 in the block size.
        for (int32_t first = 0; first < kHeight; first += 2) {
            const int32_t last = std::min(first + 1, kHeight - 1);
            std::vector<T> block(width * (last - first + 1));
            rows(base, voids, block.data(), noValue, first, last);
            blocks.insert(blocks.end(), block.begin(), block.end());
        }
        EXPECT_EQ(blocks, expected);
    }

    CellFormat format_ = CellFormat::BI16;
    Transfer t_;
    std::vector<double> values_;
    ExportedHeader header_;
};

TEST_P(ReadersAgree, WithTheWrittenValues) {
    const double encodedVoid = sdts::EncodedCellValue(format_, t_.params.voidValues[0]);
    EXPECT_EQ(header_.voids[0], encodedVoid);
    // Each type needs a no-data value it can hold: -99999 does not fit a short, and unsigned char
    // has no negative values.
    check<float>(-99999.0f);
    check<double>(-99999.0);
    check<unsigned char>(0);
    check<int>(-99999);
    check<short>(-9999);
}

// GoogleTest needs unique names made of letters, digits and underscores, such as BI16_reuse_lower.
std::string paramName(const testing::TestParamInfo<AgreementParam>& info) {
    return std::string(sdts::CellFormatName(std::get<0>(info.param))) +
           (std::get<1>(info.param) ? "_reuse" : "_records") +
           (std::get<2>(info.param) ? "_lower" : "_upper");
}

// Ten formats, two record modes and two name cases give 40 tests. The generators must stand in the
// order of AgreementParam.
INSTANTIATE_TEST_SUITE_P(AllFormats, ReadersAgree,
                         testing::Combine(testing::Values(CellFormat::BI8, CellFormat::BI16,
                                                          CellFormat::BI24, CellFormat::BI32,
                                                          CellFormat::BUI8, CellFormat::BUI16,
                                                          CellFormat::BUI24, CellFormat::BUI32,
                                                          CellFormat::BFP32, CellFormat::BFP64),
                                          testing::Bool(), testing::Bool()),
                         paramName);

}  // namespace

TEST(ModuleExports, RealTransferThroughTheLoadedModule) {
    REQUIRE_REAL_TRANSFER();
    ASSERT_TRUE(Exports::get().complete()) << Exports::get().error;
    ExportedHeader h;
    ASSERT_EQ(h.readExported(sdts_test::wide(sdts_test::realModule("CEL0"))), 0);
    EXPECT_EQ(h.width, 343);
    EXPECT_EQ(h.height, 471);
    EXPECT_EQ(h.formatText(), "BI16");
    const float voids[2] = {static_cast<float>(h.voids[0]), static_cast<float>(h.voids[1])};
    std::vector<float> rows(343 * 128);
    Exports::get().floatRows(h.pathAndBase.data(), voids, rows.data(), -99999.0f, 128, 255);
    const auto [lo, hi] = std::minmax_element(rows.begin(), rows.end());
    // A minimum of -99999 shows that rows 128 to 255 contain replaced voids; 1826 is the zmax that
    // the header test expects of this transfer.
    EXPECT_EQ(*lo, -99999.0f);
    EXPECT_LE(*hi, 1826.0f);
}

TEST(ModuleExports, ExceptionsReachTheCaller) {
    ASSERT_TRUE(Exports::get().complete()) << Exports::get().error;
    // In an empty directory the module lookup has to fail. The exception is thrown inside the
    // loaded module and must be recognised here by its type, across the library boundary.
    sdts_test::TempDir empty;
    const std::wstring base = sdts_test::wide(empty / "NONE");
    const int voids[2] = {0, 0};
    int cell = 0;
    EXPECT_SIO_EXCEPTION(Exports::get().intData(base.c_str(), voids, &cell, 0),
                         sio_Exception::cannot_open, "Couldn't open file ");
    // The data reader takes the path and base, the header reader the name of a module file, so
    // CEL0.DDF is appended to the same base.
    ExportedHeader h;
    EXPECT_SIO_EXCEPTION(h.readExported(base + L"CEL0.DDF"), sio_Exception::cannot_open,
                         "Couldn't open file ");
}
