// Fixtures of the program tests: transfers made with the project's writer and the GeoTIFFs
// the program writes, read back through the host.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "host/RasterFileInfo.h"
#include "host/ZlSystem.h"
#include "sdts/TransferWriter.h"

namespace tools_test {

// A width x height transfer of prefix in directory (made when missing): a smooth slope from
// 1000 to about 1000 + width + height, NAD83 zone 13, BI16, with its first cell void.
// Modules named in omit are not written.
inline std::filesystem::path WriteTestTransfer(const std::filesystem::path& directory,
                                               const std::string& prefix, int width, int height,
                                               const std::set<std::string>& omit = {}) {
    std::filesystem::create_directories(directory);
    sdts::TransferParams params;
    params.prefix = prefix;
    params.width = width;
    params.height = height;
    params.west = 480000;
    params.north = 4400010;
    params.zone = 13;
    params.datum = "NAX";
    params.omitModules = omit;
    std::vector<double> cells(static_cast<size_t>(width) * height);
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c)
            cells[static_cast<size_t>(r) * width + c] = 1000 + r + c;
    }
    cells[0] = params.voidValues[0];
    sdts::WriteTransfer(directory, params, cells);
    return directory / sdts::ModuleFileName(params, "CEL0");
}

// The GeoTIFF at path read back; fails the test when it cannot be read.
inline RasterFileInfo ReadBack(const std::filesystem::path& path) {
    RasterFileInfo info;
    EXPECT_TRUE(ReadRasterFileInfo(ZlSystem::Utf8ToWide(path.string()), info)) << path;
    return info;
}

// The names in directory, sorted (hidden ones included).
inline std::vector<std::string> NamesIn(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(directory)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace tools_test
