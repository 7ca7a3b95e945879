// Damaged copies of a well-formed module, for the tests that feed the reader hostile bytes.
#pragma once

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/iso8211/ModuleBuilder.h"

namespace sdts_test {

// A small cell module in which the first record carries leader and directory for the rest.
inline std::string sampleCellModule(bool reuse) {
    std::ostringstream os(std::ios::out | std::ios::binary);
    writeCellModule(
        os, 4, 6, [](int32_t r, int32_t c) { return static_cast<int16_t>(r * 10 + c); }, reuse);
    return os.str();
}

// `count` damaged copies of `bytes`, the same for every run: truncations, and runs of bytes
// overwritten with digits, blanks, minus signs, terminators or anything at all.
inline std::vector<std::string> mutations(const std::string& bytes, int count) {
    std::mt19937 rng(8211);
    std::vector<std::string> out;
    const std::string interesting = "0123456789 -\x1E\x1FRDL";
    for (int i = 0; i < count; ++i) {
        std::string m = bytes;
        const int kind = static_cast<int>(rng() % 4);
        if (kind == 0) {
            m.resize(rng() % bytes.size());
        } else {
            const int edits = 1 + static_cast<int>(rng() % 6);
            for (int e = 0; e < edits; ++e) {
                // Mostly where the framing lives: leaders, directories, descriptions.
                const std::size_t limit =
                    rng() % 2 ? std::min<std::size_t>(bytes.size(), 400) : bytes.size();
                const std::size_t at = rng() % limit;
                m[at] = kind == 1 ? interesting[rng() % interesting.size()]
                                  : static_cast<char>(rng() % 256);
            }
        }
        out.push_back(m);
    }
    return out;
}

}  // namespace sdts_test
