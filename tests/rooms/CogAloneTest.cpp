// The COG engine on its own: a program holding only the engine and the host's ground room,
// with an encoding of its own, writes a complete file, and no GDAL library is in the process.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/ZlWriteFileException.h"
#include "engine/cog/CogEncoding.h"
#include "engine/cog/CogWriter.h"
#include "tests/common/TempDir.h"

namespace {

// Records what the engine asks for and answers with fixed values.
class RecordingEncoding : public engine::CogEncoding {
public:
    bool geoKeys(const std::string& wkt, int verticalCode, engine::GeoKeys& out) const override {
        systems.push_back(verticalCode ? wkt + "+" + std::to_string(verticalCode) : wkt);
        if (wkt == "unreadable") return false;
        out.directory = {1, 1, 0, 0};
        return true;
    }
    std::string metadataXml(const engine::MetadataItems& datasetItems,
                            const engine::MetadataItems& bandItems, const std::string&,
                            const std::string&) const override {
        items = datasetItems.size() + bandItems.size();
        return "<GDALMetadata />";
    }
    mutable std::vector<std::string> systems;
    mutable size_t items = 0;
};

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(CogAlone, WritesAFileWithTheTagsItsEncodingGives) {
    sdts_test::TempDir dir;
    const std::string path = (dir.path() / "alone.tif").string();
    engine::CogProfile profile;
    profile.width = 40;
    profile.height = 30;
    RecordingEncoding encoding;
    engine::CogWriter writer(path, profile, encoding);
    EXPECT_THROW(writer.setCrs("unreadable"), ZlWriteFileException);
    writer.setCrs("a system");
    writer.setVerticalSystem(5703);  // the heights' system joins the horizontal one
    writer.setMetadataItem("TITLE", "alone");
    const std::vector<float> cells(40 * 30, 1500.0f);
    writer.writeRows(0, 30, cells.data());
    ASSERT_TRUE(writer.finish(false, nullptr, nullptr));

    EXPECT_EQ(encoding.systems,
              (std::vector<std::string>{"", "unreadable", "a system", "a system+5703"}));
    EXPECT_GE(encoding.items, 2u);  // TITLE and the statistics
    const std::string file = bytesOf(path);
    ASSERT_GE(file.size(), 40u * 30u / 10u);
    EXPECT_EQ(file.substr(0, 4), std::string("II*\0", 4));
    EXPECT_NE(file.find("<GDALMetadata />"), std::string::npos);
}

TEST(CogAlone, NoGdalLibraryIsLoaded) {
    const std::string maps = bytesOf("/proc/self/maps");
    ASSERT_FALSE(maps.empty());
    EXPECT_EQ(maps.find("libgdal"), std::string::npos);
    EXPECT_EQ(maps.find("libZlHost"), std::string::npos);
}
