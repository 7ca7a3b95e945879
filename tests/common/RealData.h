// Location of the real USGS 7.5-minute DEM transfer used by the tests.
//
// SDTS_REAL_DATA_DIR overrides the default, the build's SDTS_DEFAULT_REAL_DATA_DIR (a CMake cache
// variable; ../shared/data/sdts/8821 beside the checkout unless configured otherwise).
// Where the transfer is absent the test is skipped with a message, except under CI=true,
// where its absence is a failure.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace sdts_test {

inline std::filesystem::path realTransferDir() {
    if (const char* env = std::getenv("SDTS_REAL_DATA_DIR"); env && *env) return env;
    return SDTS_DEFAULT_REAL_DATA_DIR;
}

inline bool realTransferAvailable() {
    std::error_code ec;
    return std::filesystem::is_regular_file(realTransferDir() / "8821CEL0.DDF", ec);
}

inline bool runningInCI() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

// Path of one module file of the real transfer, e.g. realModule("CEL0").
inline std::filesystem::path realModule(const std::string& module) {
    return realTransferDir() / ("8821" + module + ".DDF");
}

}  // namespace sdts_test

// Use at the top of a test body (or SetUp) that reads the real transfer.
#define REQUIRE_REAL_TRANSFER()                                                             \
    do {                                                                                    \
        if (!::sdts_test::realTransferAvailable()) {                                        \
            if (::sdts_test::runningInCI()) {                                               \
                FAIL() << "real transfer missing at " << ::sdts_test::realTransferDir();    \
            }                                                                               \
            GTEST_SKIP() << "real transfer not found at " << ::sdts_test::realTransferDir() \
                         << " (set SDTS_REAL_DATA_DIR to run this test)";                   \
        }                                                                                   \
    } while (0)
