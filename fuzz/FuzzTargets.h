// The bodies of the fuzz harnesses, shared with the test that replays the inputs they once
// crashed on (tests/regressions/<harness>/). Each takes arbitrary bytes; a broken invariant
// aborts with a message, so the fuzzer and the replay test both see it as a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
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

// The rows of the grid the transfer harness reads. Every row is read for every input, so
// the real transfer is cut to its first rows: the first record, with its leader and
// directory, and one that reuses them; both hold void and elevation cells.
constexpr int32_t kTransferRows = 2;

// The module files of a transfer: their bytes by file name, and the prefix of the names
// (what comes before "CEL0.DDF" in the cell module's, e.g. "8821").
struct TransferFiles {
    std::string prefix;
    std::map<std::string, std::string> files;
};

// The module files (*.DDF) of the transfer in `source` cut to the first `rows` rows of its
// grid: the cell module ends after its `rows`-th data record, and the row count of the layer
// definition is written over in place with as many digits as before. Every other byte is the
// transfer's own. Throws std::runtime_error when there is no cell module, it has fewer
// records, or the row count is not found once as a variable-length subfield before the
// column count.
TransferFiles CutTransfer(const std::filesystem::path& source, int32_t rows);

// Private copies of a transfer cut to kTransferRows rows, one for each module the readers
// open, in a temporary directory removed with them. Made once per process: an input then
// takes the place of one module in its own copy, and nothing has to be put back.
class TransferCopy {
public:
    // Writes CutTransfer(source, kTransferRows) once for each module and checks that its
    // header and whole grid read (throws std::runtime_error otherwise).
    explicit TransferCopy(const std::filesystem::path& source);
    ~TransferCopy();
    TransferCopy(const TransferCopy&) = delete;
    TransferCopy& operator=(const TransferCopy&) = delete;

    // The modules the header and cell readers open, in a fixed order.
    static const std::vector<std::string>& ReadModules();

    // Writes `bytes` as module `index` (into ReadModules()) of the copy kept for it, whose
    // other modules are the cut transfer's, and returns the path of that file. The file is
    // overwritten and resized, not truncated and written anew: the file system then has no
    // reason to flush it on every close.
    std::filesystem::path Replace(std::size_t index, const uint8_t* bytes, std::size_t size);

private:
    std::filesystem::path dir_;
    std::vector<std::filesystem::path> slots_;  // parallel to ReadModules()
};

// Byte 0 chooses one of the modules of `transfer` that the readers open; the rest replaces
// that module's file. Then the header is read and, when it names a grid of at most 16 M
// cells, the cell module's capacity is asked for and every row is read into an array of
// exactly that size.
void ReadTransfer(TransferCopy& transfer, const uint8_t* data, std::size_t size);

// The real USGS transfer: SDTS_REAL_DATA_DIR, or the directory the build was given.
std::filesystem::path RealTransferDir();

// The whole contents of `file`; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& file);

}  // namespace fuzz
