// Helpers of the import object's tests: transfers made with the project's writer and the
// destination directory.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "plugin/ZlImportSDTS.h"
#include "sdts/writer/TransferWriter.h"
#include "tests/common/TempDir.h"
#include "tests/host/HostTestSupport.h"

namespace plugin_test {

namespace fs = std::filesystem;
using VISTREL::Solvers::ZlImportSDTS;

// A plausible little terrain with a void collar: cells on the outer ring hold the first void
// value, one inner cell the second.
inline std::vector<double> terrain(int32_t width, int32_t height) {
    std::vector<double> cells(static_cast<size_t>(width) * height);
    for (int32_t r = 0; r < height; ++r) {
        for (int32_t c = 0; c < width; ++c) {
            double v = 1500.0 + 3.0 * r + 2.0 * c + 20.0 * std::sin(r * 0.1) * std::cos(c * 0.07);
            if (r == 0 || c == 0 || r == height - 1 || c == width - 1) v = -32767;
            cells[static_cast<size_t>(r) * width + c] = std::round(v);
        }
    }
    if (width > 2 && height > 2)
        cells[static_cast<size_t>(height / 2) * width + width / 2] = -32766;
    return cells;
}

inline sdts::TransferParams paramsOf(int32_t width, int32_t height) {
    sdts::TransferParams params;
    params.prefix = "TEST";
    params.width = width;
    params.height = height;
    params.west = 500010;
    params.north = 4100010 + 30.0 * (height - 1);
    return params;
}

class ImportTest : public ::testing::Test {
public:
    // Writes a transfer into its own directory under the test's temporary one and returns the
    // path of its CEL0 module.
    std::string writeTransfer(const sdts::TransferParams& params, const std::vector<double>& cells,
                              const std::string& subdir = "in") {
        const fs::path dir = tmp / subdir;
        fs::create_directories(dir);
        sdts::WriteTransfer(dir, params, cells);
        return (dir / sdts::ModuleFileName(params, "CEL0")).string();
    }
    std::string writeTransfer(int32_t width, int32_t height) {
        return writeTransfer(paramsOf(width, height), terrain(width, height));
    }

    // The destination directory (created) and a destination path in it.
    std::string dest(const std::string& name = "out.tif") {
        fs::create_directories(tmp / "out");
        return (tmp / "out" / name).string();
    }
    // The names of the files in the destination directory.
    std::set<std::string> destFiles() {
        std::set<std::string> names;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(tmp / "out", ec)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

protected:
    sdts_test::TempDir tmp;
};

}  // namespace plugin_test
