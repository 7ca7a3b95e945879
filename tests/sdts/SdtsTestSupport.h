// Helpers of the transfer reader tests: generated transfers in a temporary directory, the
// raster header in buffers of exactly the callers' capacities (so that a write past one is
// caught by the address sanitizer), and expectations on sio_Exception.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "common/TempDir.h"
#include "iso8211/sio_Exception.h"
#include "sdts/ReadLeaderFromSDTS.h"
#include "sdts/writer/TransferWriter.h"

namespace sdts_test {

inline std::wstring wide(const std::filesystem::path& p) {
    return p.wstring();
}

inline std::string narrow(const std::wstring& s) {
    return std::filesystem::path(s).string();
}

// The outputs of ReadLeaderFromSDTS, each buffer exactly as large as the callers make it.
struct Header {
    std::vector<wchar_t> pathAndBase = std::vector<wchar_t>(512, L'?');
    int32_t width = -1;
    int32_t height = -1;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    double cellX = 0, cellY = 0;
    std::vector<char> coordSys = std::vector<char>(512, '?');
    double zmin = 0, zmax = 0;
    std::vector<double> voids = std::vector<double>(2, std::numeric_limits<double>::quiet_NaN());
    std::vector<char> unit = std::vector<char>(512, '?');
    int zone = 0;
    std::vector<char> format = std::vector<char>(20, '?');
    std::vector<char> msg = std::vector<char>(80, '\0');

    int read(const std::wstring& file) {
        return sdts::ReadLeaderFromSDTS(file.c_str(), pathAndBase.data(), width, height, xmin, xmax,
                                        ymin, ymax, cellX, cellY, coordSys.data(), zmin, zmax,
                                        voids.data(), unit.data(), zone, format.data(), msg.data());
    }
    int read(const std::filesystem::path& file) { return read(wide(file)); }

    std::wstring pathAndBaseText() const { return pathAndBase.data(); }
    std::string coordSysText() const { return coordSys.data(); }
    std::string unitText() const { return unit.data(); }
    std::string formatText() const { return format.data(); }
    std::string msgText() const { return msg.data(); }
};

// A transfer made by the writer in its own temporary directory.
struct Transfer {
    TempDir dir;
    sdts::TransferParams params;
    std::vector<double> cells;

    // A grid of width x height with cells value(row, col).
    template <class Value>
    void write(int32_t width, int32_t height, Value value) {
        params.width = width;
        params.height = height;
        cells.resize(static_cast<std::size_t>(width) * height);
        for (int32_t r = 0; r < height; ++r) {
            for (int32_t c = 0; c < width; ++c) {
                cells[static_cast<std::size_t>(r) * width + c] = value(r, c);
            }
        }
        write();
    }
    void write() { sdts::WriteTransfer(dir.path(), params, cells); }

    std::filesystem::path file(const std::string& module) const {
        return dir.path() / sdts::ModuleFileName(params, module);
    }
    std::wstring module(const std::string& module) const { return wide(file(module)); }
    // The path-and-base as the header reader forms it (always the upper-case prefix).
    std::wstring pathAndBase() const { return wide(dir.path() / params.prefix); }
};

// A small BI16 grid whose cells tell their position: 100 * row + col.
inline void writeSmallGrid(Transfer& t, int32_t width = 4, int32_t height = 3) {
    t.params.west = 600000;
    t.params.north = 4500000;
    t.write(width, height, [](int32_t r, int32_t c) { return 100.0 * r + c; });
}

}  // namespace sdts_test

// Runs `statement` and expects it to throw sio_Exception of `kind` with exactly `text`.
#define EXPECT_SIO_EXCEPTION(statement, kind, text)                \
    do {                                                           \
        try {                                                      \
            statement;                                             \
            ADD_FAILURE() << "no sio_Exception from " #statement;  \
        } catch (const sio_Exception& e) {                         \
            EXPECT_EQ(e.type, (kind)) << #statement;               \
            EXPECT_EQ(e.message, std::string(text)) << #statement; \
        }                                                          \
    } while (0)
