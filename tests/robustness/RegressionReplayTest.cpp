// Inputs on which a fuzz harness once crashed, hung or broke an invariant, kept in
// tests/regressions/<harness>/ and replayed through the harness's own body: each must now
// run to its end.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/FuzzTargets.h"
#include "tests/common/RealData.h"
#include "tests/common/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The inputs kept in dir, sorted. A directory that is missing or cannot be read is a failure:
// a replay that finds nothing to read must not pass. Names starting with '.' are not inputs
// (.gitkeep keeps a directory without inputs in git).
std::vector<fs::path> inputsOf(const fs::path& dir) {
    std::vector<fs::path> files;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.front() != '.' && it->is_regular_file()) files.push_back(it->path());
    }
    if (ec)
        ADD_FAILURE() << dir.string() << ": cannot read the regression inputs: " << ec.message();
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<uint8_t> bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

// Replays the inputs of tests/regressions/<harness>/ through body; says so (a skip) when the
// directory holds none.
template <class Body>
void replay(const std::string& harness, Body body) {
    const fs::path dir = fs::path(SDTS_REGRESSIONS_DIR) / harness;
    const std::vector<fs::path> inputs = inputsOf(dir);
    if (inputs.empty() && !::testing::Test::HasFailure()) {
        GTEST_SKIP() << dir.string() << " holds no inputs to replay";
    }
    for (const fs::path& file : inputs) {
        SCOPED_TRACE(file.filename().string());
        const std::vector<uint8_t> bytes = bytesOf(file);
        body(bytes.data(), bytes.size());
    }
}

TEST(FuzzRegressions, AMissingDirectoryFails) {
    sdts_test::TempDir tmp;
    EXPECT_NONFATAL_FAILURE(inputsOf(tmp / "transfer_reader"), "cannot read the regression inputs");
    std::ofstream(tmp / ".gitkeep").put('\n');
    EXPECT_TRUE(inputsOf(tmp.path()).empty());
}

TEST(FuzzRegressions, RecordReaderInputs) {
    replay("iso8211_reader", fuzz::ReadModule);
}

TEST(FuzzRegressions, FormatControlsInputs) {
    replay("format_controls", fuzz::BuildFieldFormat);
}

TEST(FuzzRegressions, TransferReaderInputs) {
    REQUIRE_REAL_TRANSFER();
    fuzz::TransferCopy transfer(sdts_test::realTransferDir());
    replay("transfer_reader",
           [&](const uint8_t* data, size_t size) { fuzz::ReadTransfer(transfer, data, size); });
}

}  // namespace
