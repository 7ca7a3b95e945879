#include "fuzz/FuzzTargets.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "iso8211/sc_Record.h"
#include "iso8211/sio_8211Converter.h"
#include "iso8211/sio_8211ConverterKinds.h"
#include "iso8211/sio_8211DDRField.h"
#include "iso8211/sio_8211FieldFormat.h"
#include "iso8211/sio_8211MakeFieldFormat.h"
#include "iso8211/sio_Exception.h"
#include "iso8211/sio_Reader.h"
#include "sdts/NarrowToFloat.h"
#include "sdts/ReadLeaderFromSDTS.h"
#include "sdts/T_ReadFromSDTS.h"
#include "sdts/TransferModules.h"

namespace fuzz {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}

// The i-th (modulo their number) of the binary converters; converters hold no state.
const sio_8211Converter* binaryConverter(std::size_t i) {
    constexpr std::size_t kinds = std::size(sio_8211BinaryKinds);
    return sio_8211BinaryKinds[i % kinds].converter;
}

// FNV-1a: the same label always gets the same converter.
std::size_t labelHash(const std::string& label) {
    uint32_t h = 2166136261u;
    for (unsigned char c : label) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

// Walks every record of the module; returns the reader's schema labels through `labels`.
void walk(const std::string& bytes, const sio_8211ConverterDictionary* dictionary,
          std::vector<std::string>* labels) {
    std::istringstream in(bytes, std::ios::in | std::ios::binary);
    sio_8211Reader reader(in, dictionary);
    if (labels) {
        for (const sio_8211FieldFormat& ff : reader.getSchema()) {
            for (const sio_8211SubfieldFormat& sf : ff)
                labels->push_back(sf.getLabel());
        }
    }
    sc_Record record;
    std::size_t steps = 0;
    sio_8211ForwardIterator it(reader);
    for (; it; ++it) {
        it.get(record);
        // Every record read takes at least one byte of the stream.
        if (++steps > bytes.size()) broken("more records than bytes");
    }
    ++it;
    if (!it.done()) broken("a done iterator moved on");
    it.get(record);
}

}  // namespace

void ReadModule(const uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> labels;
    walk(bytes, nullptr, &labels);

    sio_8211ConverterDictionary dictionary;
    for (const std::string& label : labels)
        dictionary[label] = binaryConverter(labelHash(label));
    walk(bytes, &dictionary, nullptr);
}

void BuildFieldFormat(const uint8_t* data, std::size_t size) {
    if (size == 0) return;
    static const char* const descriptors[8] = {"",
                                               "ELEVATION",
                                               "X!Y",
                                               "MODN!RCID!OBRP",
                                               "*ROW!COL!ELEVATION",
                                               "A!!B",
                                               "*X!Y",
                                               "P!Q!R!S!T!U!V!W!X!Y!Z!A"};
    static const sio_8211ConverterDictionary dictionary = [] {
        sio_8211ConverterDictionary d;
        std::size_t k = 0;
        for (const char* label : {"ELEVATION", "X", "Y", "MODN", "RCID", "OBRP", "ROW", "COL", "A",
                                  "B", "P", "Q", "R", "S", "T", "U", "V", "W", "Z"}) {
            d[label] = binaryConverter(k++);
        }
        return d;
    }();

    const uint8_t selector = data[0];
    sio_8211DDRField description;
    description.setDataStructCode(static_cast<char>('0' + (selector & 3)));
    description.setDataTypeCode(static_cast<char>('0' + ((selector >> 2) & 7)));
    description.setDataFieldName("FUZZ");
    description.setArrayDescriptor(descriptors[selector >> 5]);
    description.setFormatControls(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));

    sio_8211FieldFormat ff;
    sio_8211MakeFieldFormat(ff, description, "FUZZ", &dictionary);
    for (const sio_8211SubfieldFormat& sf : ff) {
        if (sf.getFormat() == sio_8211SubfieldFormat::fixed && sf.getLength() < 0) {
            broken("negative subfield width");
        }
        if (sf.getType() == sio_8211SubfieldFormat::B && sf.getConverter()) {
            const auto entry = dictionary.find(sf.getLabel());
            if (entry == dictionary.end() || entry->second != sf.getConverter()) {
                broken("binary subfield with a converter not of its label");
            }
        }
    }
    // A copy is deep and prints the same.
    const sio_8211FieldFormat copy = ff;
    std::ostringstream a, b;
    a << ff;
    b << copy;
    if (a.str() != b.str()) broken("a copied field format differs");
}

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace {

// Writes `bytes` over the file's old contents and sets its size.
void overwrite(const fs::path& file, const char* bytes, std::size_t size) {
    {
        std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
        out.write(bytes, static_cast<std::streamsize>(size));
        if (!out) broken("a module file of the private transfer cannot be written");
    }
    std::error_code ec;
    fs::resize_file(file, size, ec);
    if (ec) broken("a module file of the private transfer cannot be resized");
}

// The outputs of the header reader that the targets use, for one module path. The void
// values stay NaN when the header names none.
struct Header {
    int result = 2;
    wchar_t pathAndBase[sdts::kPathAndBaseCapacity] = {};
    int32_t width = 0, height = 0;
    double voids[sdts::kVoidValueSlots] = {std::numeric_limits<double>::quiet_NaN(),
                                           std::numeric_limits<double>::quiet_NaN()};
};

// Reads the header through `file`; the reader's sio_Exception passes through.
Header readHeader(const fs::path& file) {
    Header h;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0, cellX = 0, cellY = 0, zmin = 0, zmax = 0;
    char clause[sdts::kCoordSysCapacity] = {}, unit[sdts::kUnitNameCapacity] = {};
    char format[sdts::kFormatCapacity] = {}, msg[sdts::kMsgCapacity] = {};
    int zone = 0;
    h.result = sdts::ReadLeaderFromSDTS(file.wstring().c_str(), h.pathAndBase, h.width, h.height,
                                        xmin, xmax, ymin, ymax, cellX, cellY, clause, zmin, zmax,
                                        h.voids, unit, zone, format, msg);
    return h;
}

// Reads the header through `file`; for a grid of at most 16 M cells asks for the cell
// module's capacity and reads every row. Returns the grid's height when the header and every
// row were read, 0 otherwise.
int32_t readHeaderAndGrid(const fs::path& file) {
    Header header;
    try {
        header = readHeader(file);
    } catch (const sio_Exception&) {
        return 0;
    }
    if (header.result < 0 || header.result > 2) broken("header result outside 0..2");

    // The header's claims are the input's: grids beyond 16 M cells are not allocated.
    const int32_t width = header.width, height = header.height;
    constexpr int64_t kMaxCells = 16 * 1024 * 1024;
    if (width <= 0 || height <= 0 || int64_t{width} * height > kMaxCells) return 0;
    std::vector<float> grid(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // What the import checks the claim against; the rows are read whatever it says, as the
    // exported readers' other callers may.
    try {
        CellModuleCapacity(header.pathAndBase);
    } catch (const sio_Exception&) {
    }
    const float voidValues[2] = {sdts::NarrowToFloat(header.voids[0]),
                                 sdts::NarrowToFloat(header.voids[1])};
    try {
        T_ReadRowFromSDTS<float>(header.pathAndBase, voidValues, grid.data(), -99999.0f, 0,
                                 height - 1, grid.size());
    } catch (const sio_Exception&) {
        return 0;
    }
    return header.result == 0 ? height : 0;
}

// The bytes of the module up to the end of its `records`-th data record, as the record
// reader frames them (a reusing record's followers are bare field areas).
std::string firstRecords(const std::string& module, int32_t records) {
    std::istringstream in(module, std::ios::in | std::ios::binary);
    sio_8211Reader reader(in, nullptr);
    sio_8211ForwardIterator it(reader);
    for (int32_t i = 1; i < records && it; ++i)
        ++it;
    if (!it) throw std::runtime_error("the cell module has fewer records than the cut keeps");
    // The iterator has read the record it stands on and nothing beyond it.
    const std::streamoff end = in.tellg();
    if (end <= 0) throw std::runtime_error("the cell module cannot be cut");
    return module.substr(0, static_cast<std::size_t>(end));
}

}  // namespace

TransferFiles CutTransfer(const fs::path& source, int32_t rows) {
    TransferFiles cut;
    std::map<std::string, std::string>& files = cut.files;
    std::string& prefix = cut.prefix;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(source, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() < 8 || name.compare(name.size() - 4, 4, ".DDF") != 0) continue;
        if (name.compare(name.size() - 8, 8, "CEL0.DDF") == 0)
            prefix = name.substr(0, name.size() - 8);
        files[name] = ReadFile(entry.path());
    }
    if (prefix.empty())
        throw std::runtime_error("no transfer (no *CEL0.DDF) in " + source.string());
    const std::string cells = prefix + "CEL0.DDF";
    const std::string layer = prefix + "LDEF.DDF";
    if (!files.count(layer)) throw std::runtime_error("no " + layer + " in " + source.string());

    // The grid's size as the header reader sees it, then its row count in the layer
    // definition, where NROW and NCOL follow each other as unit-terminated subfields.
    const Header header = readHeader(source / cells);
    if (header.result != 0 || header.height < rows) {
        throw std::runtime_error("the header of " + source.string() + " does not read");
    }
    std::string& definition = files[layer];
    const std::string count = std::to_string(header.height);
    const std::string pattern = "\x1F" + count + "\x1F" + std::to_string(header.width) + "\x1F";
    const std::string::size_type at = definition.find(pattern);
    std::string digits = std::to_string(rows);
    if (at == std::string::npos || definition.find(pattern, at + 1) != std::string::npos ||
        digits.size() > count.size()) {
        throw std::runtime_error("the row count of " + layer + " is not found");
    }
    digits.insert(0, count.size() - digits.size(), '0');
    definition.replace(at + 1, count.size(), digits);

    files[cells] = firstRecords(files[cells], rows);
    return cut;
}

TransferCopy::TransferCopy(const fs::path& source) {
    const TransferFiles cut = CutTransfer(source, kTransferRows);
    std::string tmpl = (fs::temp_directory_path() / "sdts-fuzz-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;

    try {
        for (const std::string& module : ReadModules()) {
            const fs::path dir = dir_ / module;
            fs::create_directory(dir);
            for (const auto& [name, bytes] : cut.files) {
                std::ofstream out(dir / name, std::ios::binary);
                out << bytes;
                if (!out) throw std::runtime_error("cannot write " + (dir / name).string());
            }
            slots_.push_back(dir / (cut.prefix + module + ".DDF"));
            if (readHeaderAndGrid(slots_.back()) != kTransferRows) {
                throw std::runtime_error("the cut transfer from " + source.string() +
                                         " does not read");
            }
        }
    } catch (...) {
        std::error_code ec;
        fs::remove_all(dir_, ec);
        throw;
    }
}

TransferCopy::~TransferCopy() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

const std::vector<std::string>& TransferCopy::ReadModules() {
    static const std::vector<std::string> modules(sdts::kImportedModules.begin(),
                                                  sdts::kImportedModules.end());
    return modules;
}

fs::path TransferCopy::Replace(std::size_t index, const uint8_t* bytes, std::size_t size) {
    overwrite(slots_[index], reinterpret_cast<const char*>(bytes), size);
    return slots_[index];
}

void ReadTransfer(TransferCopy& transfer, const uint8_t* data, std::size_t size) {
    if (size == 0) return;
    const std::size_t index = data[0] % TransferCopy::ReadModules().size();
    readHeaderAndGrid(transfer.Replace(index, data + 1, size - 1));
}

fs::path RealTransferDir() {
    if (const char* env = std::getenv("SDTS_REAL_DATA_DIR"); env && *env) return env;
    return SDTS_DEFAULT_REAL_DATA_DIR;
}

}  // namespace fuzz
