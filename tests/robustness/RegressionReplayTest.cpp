// Inputs on which a fuzz harness once crashed, hung or broke an invariant, kept in
// tests/regressions/<harness>/ and replayed through the harness's own body: each must now
// run to its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/FuzzTargets.h"
#include "tests/common/RealData.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputsOf(const std::string& harness) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::path(SDTS_REGRESSIONS_DIR) / harness, ec)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<uint8_t> bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

template <class Body>
void replay(const std::string& harness, Body body) {
    for (const fs::path& file : inputsOf(harness)) {
        SCOPED_TRACE(file.filename().string());
        const std::vector<uint8_t> bytes = bytesOf(file);
        body(bytes.data(), bytes.size());
    }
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
