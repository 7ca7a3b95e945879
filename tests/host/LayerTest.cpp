// Grid layers: ownership of the store and moving a layer's files.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/services/RasterReadBack.h"
#include "host/ZlGridLayer.h"
#include "tests/common/TempDir.h"
#include "tests/host/HostTestSupport.h"

using namespace host_test;
namespace fs = std::filesystem;

namespace {

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
}

std::string readText(const fs::path& path) {
    // A file that cannot be opened reads as an empty string, so comparing with the expected text
    // also fails when the file is missing.
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class LayerTest : public ::testing::Test {
protected:
    // A finished, closed layer file whose cells all hold value.
    fs::path writeLayer(const std::string& name, float value) {
        // Smaller than the default tile of 128, so utmGrid makes the whole grid a single tile of
        // 30 x 20.
        const GridLayout grid = utmGrid(30, 20);
        auto store = makeStore(dir / name, grid);
        fillStore(*store, grid, [value](uint32_t, uint32_t) { return value; });
        // release() hands the store to the layer, which closes it when it is released. Only then
        // is the file ready to be read, moved or deleted by the tests.
        ZlGridLayer* layer = ZlGridLayer::NewLayer(store.release());
        EXPECT_EQ(layer->getFileName(), wide(dir / name));
        ZlLayer::ReleaseLayer(layer);
        return dir / name;
    }

    // Each test gets its own fixture and so its own directory, which lets several tests use the
    // name s.tif.
    sdts_test::TempDir dir;
};

TEST_F(LayerTest, LayerOwnsItsStoreAndReleaseClosesIt) {
    const fs::path path = writeLayer("a.tif", 5.0f);
    engine::RasterFileInfo info;
    ASSERT_TRUE(engine::ReadRasterFileInfo(wide(path), info));
    // Every cell holds the same value, so the maximum alone tells which layer a file contains.
    EXPECT_EQ(info.maxValue, 5.0);
    // A null store gives a null layer, and releasing a null layer is accepted.
    EXPECT_EQ(ZlGridLayer::NewLayer(nullptr), nullptr);
    ZlLayer::ReleaseLayer(nullptr);
}

TEST_F(LayerTest, RenameReplacesTheTargetAndItsSideFiles) {
    // The source holds 7 and the target 1, so the value read after the move shows which file
    // survived.
    const fs::path source = writeLayer("zlrABCDEF.tif", 7.0f);
    writeText(source.string() + ".ovr", "source overviews");
    const fs::path target = writeLayer("dest.tif", 1.0f);
    writeText(target.string() + ".aux.xml", "<stale/>");
    writeText(target.string() + ".ovr", "stale overviews");

    // The outputs start at values other than the expected ones, so the checks fail if the call
    // leaves them unset.
    bool replaced = false;
    double progress = 0.0;
    std::wstring description;
    EXPECT_TRUE(
        ZlLayer::RenameLayerFiles(wide(source), wide(target), &replaced, &progress, &description));
    EXPECT_TRUE(replaced);
    EXPECT_EQ(progress, 100.0);
    EXPECT_EQ(description, wide(target));

    engine::RasterFileInfo info;
    ASSERT_TRUE(engine::ReadRasterFileInfo(wide(target), info));
    EXPECT_EQ(info.maxValue, 7.0);
    // The target's own overviews are gone and the source's have moved along with the main file.
    EXPECT_EQ(readText(target.string() + ".ovr"), "source overviews");
    EXPECT_FALSE(fs::exists(target.string() + ".aux.xml")) << "it described the old file";
    EXPECT_FALSE(fs::exists(source));
    EXPECT_FALSE(fs::exists(source.string() + ".ovr"));
}

TEST_F(LayerTest, RenameWithNullOutputsToANewName) {
    const fs::path source = writeLayer("s.tif", 3.0f);
    EXPECT_TRUE(
        ZlLayer::RenameLayerFiles(wide(source), wide(dir / "new.tif"), nullptr, nullptr, nullptr));
    EXPECT_TRUE(fs::exists(dir / "new.tif"));
    EXPECT_FALSE(fs::exists(source));
}

TEST_F(LayerTest, RenameFailuresLeaveEveryFileInPlace) {
    const fs::path source = writeLayer("s.tif", 3.0f);
    const fs::path target = writeLayer("t.tif", 4.0f);
    EXPECT_FALSE(ZlLayer::RenameLayerFiles(wide(dir / "missing.tif"), wide(target), nullptr,
                                           nullptr, nullptr));
    // The directory "no" does not exist, so the move fails although the source is valid.
    EXPECT_FALSE(ZlLayer::RenameLayerFiles(wide(source), wide(dir / "no" / "dir.tif"), nullptr,
                                           nullptr, nullptr));
    EXPECT_FALSE(ZlLayer::RenameLayerFiles(wide(source), L"", nullptr, nullptr, nullptr));
    // Reading both files again shows that their contents survived as well as their names: 3 in the
    // source and 4 in the target.
    engine::RasterFileInfo info;
    ASSERT_TRUE(engine::ReadRasterFileInfo(wide(source), info));
    EXPECT_EQ(info.maxValue, 3.0);
    ASSERT_TRUE(engine::ReadRasterFileInfo(wide(target), info));
    EXPECT_EQ(info.maxValue, 4.0);
}

TEST_F(LayerTest, DeleteRemovesTheFileAndItsSideFiles) {
    const fs::path main = writeLayer("gone.tif", 1.0f);
    writeText(dir / "gone.tif.aux.xml", "side");
    writeText(dir / "gone.tif.ovr", "side");
    // A neighbour whose name does not begin with gone.tif must stay.
    writeText(dir / "other.tif", "kept");
    EXPECT_TRUE(ZlLayer::DeleteLayerFiles(wide(main)));
    EXPECT_FALSE(fs::exists(main));
    EXPECT_FALSE(fs::exists(dir / "gone.tif.aux.xml"));
    EXPECT_FALSE(fs::exists(dir / "gone.tif.ovr"));
    EXPECT_TRUE(fs::exists(dir / "other.tif"));
    // Deleting a layer that is already gone counts as success, so a repeated call is harmless.
    EXPECT_TRUE(ZlLayer::DeleteLayerFiles(wide(main))) << "nothing left to delete";
}

// Source and target are the same file here, so clearing the target out of the way before the move
// would destroy the only copy.
TEST_F(LayerTest, RenameOntoItselfKeepsTheFile) {
    const fs::path source = writeLayer("s.tif", 3.0f);
    EXPECT_TRUE(ZlLayer::RenameLayerFiles(wide(source), wide(source), nullptr, nullptr, nullptr));
    EXPECT_TRUE(fs::exists(source));
}

}  // namespace
