// The damage sweep: every module of the real transfer, cut short at many points and with
// single bits flipped at many positions, imported as the host imports. Each import either
// succeeds, leaving exactly the destination file, or fails with one of the system's own
// exception types, leaving nothing; it never crashes (the sanitizer builds run this too).
// The header modules are swept once more through the program's own import: a failure they
// cause names the module that was damaged (for at least 95 % of them), so the user knows which
// file to fetch again.
//
// The sweep is split into shards, one ctest test each, so that ctest -j runs them side by
// side.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "tests/common/RealData.h"
#include "tests/common/TempDir.h"
#include "tests/robustness/RobustnessSupport.h"
#include "tools/base/ToolError.h"
#include "tools/commands/ImportJob.h"

using namespace robustness;

namespace {

enum class Damage { Cut, Flip };

struct Shard {
    const char* module;
    Damage damage;
    int index;
    int count;
};

void PrintTo(const Shard& s, std::ostream* os) {
    *os << s.module << (s.damage == Damage::Cut ? " cut" : " flip") << " shard " << s.index << "/"
        << s.count;
}

// How the import uses a module, which decides how densely it is damaged.
enum class Use {
    Header,  // read by the header reader: damaged at every byte
    Cells,   // the cell module: damaged at a spread of offsets
    None,    // not read by the import at all: a handful of cuts and flips shows that
};

struct ModuleSweep {
    const char* module;
    Use use;
    int shards;  // per kind of damage
};

const ModuleSweep kModules[] = {
    {"LDEF", Use::Header, 2}, {"SPDM", Use::Header, 3}, {"IREF", Use::Header, 3},
    {"XREF", Use::Header, 4}, {"DDOM", Use::Header, 5}, {"DDSH", Use::Header, 2},
    {"CEL0", Use::Cells, 6},  {"CATD", Use::None, 1},   {"CATS", Use::None, 1},
    {"DDDF", Use::None, 1},   {"DQAA", Use::None, 1},   {"DQCG", Use::None, 1},
    {"DQHL", Use::None, 1},   {"DQLC", Use::None, 1},   {"DQPA", Use::None, 1},
    {"IDEN", Use::None, 1},   {"RSDF", Use::None, 1},   {"STAT", Use::None, 1},
};

std::vector<Shard> allShards() {
    std::vector<Shard> shards;
    for (const ModuleSweep& m : kModules) {
        for (Damage d : {Damage::Cut, Damage::Flip}) {
            for (int i = 0; i < m.shards; ++i)
                shards.push_back({m.module, d, i, m.shards});
        }
    }
    return shards;
}

Use useOf(const std::string& module) {
    for (const ModuleSweep& m : kModules) {
        if (module == m.module) return m.use;
    }
    return Use::None;
}

// The offsets at which a module of `size` bytes is damaged.
std::vector<size_t> offsetsFor(Use use, size_t size) {
    std::vector<size_t> offsets;
    switch (use) {
        case Use::Header:
            for (size_t i = 0; i < size; ++i)
                offsets.push_back(i);
            break;
        case Use::Cells: {
            // The descriptive record and the first record's leader and directory byte by byte,
            // then a spread over the whole file, and a denser one over its last 16 KB, where a
            // cut leaves enough cells for the import to start reading rows.
            const size_t head = std::min<size_t>(size, 512);
            for (size_t i = 0; i < head; ++i)
                offsets.push_back(i);
            for (size_t i = 0; i < 128; ++i)
                offsets.push_back(head + (size - head) * i / 128);
            const size_t tail = std::min<size_t>(size, 16384);
            for (size_t i = 0; i < 64; ++i)
                offsets.push_back(size - tail + tail * i / 64);
            offsets.push_back(size - 1);
            break;
        }
        case Use::None:
            offsets = {0, size / 2, size - 1};
            break;
    }
    return offsets;
}

std::string damaged(const std::string& original, Damage damage, size_t at) {
    if (damage == Damage::Cut) return original.substr(0, at);
    std::string bytes = original;
    bytes[at] = static_cast<char>(bytes[at] ^ (1 << (at % 8)));
    return bytes;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
}

// A writable copy of the real transfer's modules in tmp/in, the module of the shard's under
// test (rewritten for every case), and tmp/out for the outputs.
class SweptTransfer {
public:
    explicit SweptTransfer(const Shard& shard)
        : in(tmp / "in"),
          out(tmp / "out"),
          module(in / sdts_test::realModule(shard.module).filename()) {
        fs::create_directories(in);
        fs::create_directories(out);
        for (const auto& entry : fs::directory_iterator(sdts_test::realTransferDir())) {
            if (entry.path().extension() == ".DDF") {
                writeFile(in / entry.path().filename(), readFile(entry.path()));
            }
        }
        original = readFile(module);
    }

    sdts_test::TempDir tmp;
    const fs::path in;
    const fs::path out;
    const fs::path module;
    std::string original;
};

class DamageSweep : public ::testing::TestWithParam<Shard> {};

TEST_P(DamageSweep, ImportSucceedsOrFailsTypedAndLeavesNothingOnFailure) {
    REQUIRE_REAL_TRANSFER();
    const Shard& shard = GetParam();
    const SweptTransfer swept(shard);
    const fs::path& out = swept.out;
    const fs::path& module = swept.module;
    const std::string& original = swept.original;
    ASSERT_FALSE(original.empty()) << module;
    const std::string dest = (out / "out.tif").string();

    const std::vector<size_t> offsets = offsetsFor(useOf(shard.module), original.size());
    int succeeded = 0;
    int failed = 0;
    for (size_t i = static_cast<size_t>(shard.index); i < offsets.size();
         i += static_cast<size_t>(shard.count)) {
        const size_t at = offsets[i];
        SCOPED_TRACE(std::string(shard.damage == Damage::Cut ? "cut at " : "bit flipped at ") +
                     std::to_string(at));
        writeFile(module, damaged(original, shard.damage, at));
        fs::create_directories(out);

        ZlImportSDTS import;
        const Outcome outcome = importAsHost(import, module.string(), dest);
        ASSERT_TRUE(outcome.typed()) << outcome.text();
        ASSERT_NE(outcome.kind, "false") << "every name here is usable";
        if (outcome.failed()) {
            ++failed;
            ASSERT_TRUE(filesIn(out).empty()) << "left behind after " << outcome.text();
        } else {
            ++succeeded;
            ASSERT_EQ(filesIn(out), std::set<std::string>{"out.tif"});
        }
        fs::remove_all(out);
    }
    RecordProperty("succeeded", succeeded);
    RecordProperty("failed", failed);
}

INSTANTIATE_TEST_SUITE_P(RealTransfer, DamageSweep, ::testing::ValuesIn(allShards()),
                         [](const ::testing::TestParamInfo<Shard>& info) {
                             const Shard& s = info.param;
                             return std::string(s.module) +
                                    (s.damage == Damage::Cut ? "_cut_" : "_flip_") +
                                    std::to_string(s.index);
                         });

// The header modules, each cut and flipped at every byte, imported by the program's own
// import: of the failures, at least 95 % name the damaged module in their message.
std::vector<Shard> headerShards() {
    std::vector<Shard> shards;
    for (const ModuleSweep& m : kModules) {
        if (m.use != Use::Header) continue;
        for (Damage d : {Damage::Cut, Damage::Flip})
            shards.push_back({m.module, d, 0, 1});
    }
    return shards;
}

class BlameSweep : public ::testing::TestWithParam<Shard> {};

TEST_P(BlameSweep, FailuresNameTheDamagedModule) {
    REQUIRE_REAL_TRANSFER();
    const Shard& shard = GetParam();
    const SweptTransfer swept(shard);
    const fs::path& in = swept.in;
    const fs::path& out = swept.out;
    const fs::path& module = swept.module;
    const std::string& original = swept.original;
    const std::string named = module.filename().string();
    ASSERT_FALSE(original.empty()) << module;

    int failures = 0;
    std::vector<std::string> unnamed;
    for (size_t at = 0; at < original.size(); ++at) {
        writeFile(module, damaged(original, shard.damage, at));
        ImportRequest request;
        request.moduleFile = in / "8821CEL0.DDF";
        request.destination = out / "o.tif";
        request.overwrite = true;
        try {
            RunImport(request, nullptr);
        } catch (const ToolError& e) {
            ++failures;
            const std::string text = e.what();
            if (text.find(named) == std::string::npos) {
                unnamed.push_back("at " + std::to_string(at) + ": " + text);
            }
        }
    }
    ASSERT_GT(failures, 0) << "no damage of " << named << " failed the import";
    const int blamed = failures - static_cast<int>(unnamed.size());
    RecordProperty("failures", failures);
    RecordProperty("named", blamed);
    std::string examples;
    for (size_t i = 0; i < unnamed.size() && i < 5; ++i)
        examples += "\n  " + unnamed[i];
    EXPECT_GE(blamed * 100, failures * 95)
        << blamed << " of " << failures << " failures name " << named << examples;
}

INSTANTIATE_TEST_SUITE_P(RealTransfer, BlameSweep, ::testing::ValuesIn(headerShards()),
                         [](const ::testing::TestParamInfo<Shard>& info) {
                             const Shard& s = info.param;
                             return std::string(s.module) +
                                    (s.damage == Damage::Cut ? "_cut" : "_flip");
                         });

}  // namespace
