// The bodies of the fuzz harnesses, shared with the test that replays the inputs they once
// crashed on (tests/regressions/<harness>/). Each takes arbitrary bytes; a broken invariant
// aborts with a message, so the fuzzer and the replay test both see it as a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fuzz {

// The bytes as an ISO 8211 module: reads the descriptive record and every data record twice,
// once with no converter dictionary (as the transfer reader's lookups read) and once with a
// dictionary that maps every subfield label the schema names to one of the ten binary
// converters (chosen by a hash of the label), so that binary subfields are decoded too.
void ReadModule(const uint8_t* data, std::size_t size);

// Byte 0 chooses the data structure code, the data type code and one of eight array
// descriptors; the rest is the format-controls text of a field description built from them.
// Binary subfields find every label of those descriptors in the converter dictionary.
void BuildFieldFormat(const uint8_t* data, std::size_t size);

// A private copy of a transfer in a temporary directory, removed with it.
class TransferCopy {
public:
    // Copies every module file of `source` (throws std::runtime_error when there is none).
    explicit TransferCopy(const std::filesystem::path& source);
    ~TransferCopy();
    TransferCopy(const TransferCopy&) = delete;
    TransferCopy& operator=(const TransferCopy&) = delete;

    // The modules the header and cell readers open, in a fixed order.
    static const std::vector<std::string>& ReadModules();

    // Replaces module `index` (into ReadModules()) by `bytes`, putting back the module
    // replaced by the call before, and returns the path of the replaced file.
    std::filesystem::path Replace(std::size_t index, const uint8_t* bytes, std::size_t size);

private:
    struct Module {
        std::filesystem::path path;
        std::string original;
    };
    std::filesystem::path dir_;
    std::vector<Module> modules_;  // parallel to ReadModules()
    std::size_t replaced_ = SIZE_MAX;
};

// Byte 0 chooses one of the modules of `transfer` that the readers open; the rest replaces
// that module's file. Then the header is read and, when it names a grid of at most 16 M
// cells, every row of it is read into an array of exactly that size.
void ReadTransfer(TransferCopy& transfer, const uint8_t* data, std::size_t size);

// The real USGS transfer: SDTS_REAL_DATA_DIR, or the directory the build was given.
std::filesystem::path RealTransferDir();

}  // namespace fuzz
