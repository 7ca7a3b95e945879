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
#include "iso8211/sio_8211DDRField.h"
#include "iso8211/sio_8211FieldFormat.h"
#include "iso8211/sio_8211MakeFieldFormat.h"
#include "iso8211/sio_ConverterFactory.h"
#include "iso8211/sio_Exception.h"
#include "iso8211/sio_Reader.h"
#include "sdts/ReadLeaderFromSDTS.h"
#include "sdts/T_ReadFromSDTS.h"

namespace fuzz {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}

// The i-th (modulo ten) of the factory's binary converters; converters hold no state.
const sio_8211Converter* binaryConverter(std::size_t i) {
    static const char* const kinds[] = {"BI8",   "BI16",  "BI24",  "BI32",  "BUI8",
                                        "BUI16", "BUI24", "BUI32", "BFP32", "BFP64"};
    return sio_ConverterFactory::instance()->get(kinds[i % 10]);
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

TransferCopy::TransferCopy(const fs::path& source) {
    std::string tmpl = (fs::temp_directory_path() / "sdts-fuzz-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;

    std::string prefix;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(source, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() < 8 || name.compare(name.size() - 4, 4, ".DDF") != 0) continue;
        if (name.compare(name.size() - 8, 8, "CEL0.DDF") == 0)
            prefix = name.substr(0, name.size() - 8);
        std::ifstream in(entry.path(), std::ios::binary);
        std::ofstream out(dir_ / name, std::ios::binary);
        out << in.rdbuf();
    }
    if (prefix.empty()) {
        fs::remove_all(dir_, ec);
        throw std::runtime_error("no transfer (no *CEL0.DDF) in " + source.string());
    }
    for (const std::string& module : ReadModules()) {
        Module m;
        m.path = dir_ / (prefix + module + ".DDF");
        std::ifstream in(m.path, std::ios::binary);
        m.original.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        modules_.push_back(std::move(m));
    }
}

TransferCopy::~TransferCopy() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

const std::vector<std::string>& TransferCopy::ReadModules() {
    static const std::vector<std::string> modules = {"LDEF", "SPDM", "IREF", "XREF",
                                                     "DDOM", "DDSH", "CEL0"};
    return modules;
}

fs::path TransferCopy::Replace(std::size_t index, const uint8_t* bytes, std::size_t size) {
    if (replaced_ != SIZE_MAX && replaced_ != index) {
        std::ofstream(modules_[replaced_].path, std::ios::binary | std::ios::trunc)
            << modules_[replaced_].original;
    }
    replaced_ = index;
    std::ofstream out(modules_[index].path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    return modules_[index].path;
}

void ReadTransfer(TransferCopy& transfer, const uint8_t* data, std::size_t size) {
    if (size == 0) return;
    const std::size_t index = data[0] % TransferCopy::ReadModules().size();
    const fs::path chosen = transfer.Replace(index, data + 1, size - 1);

    wchar_t pathAndBase[sdts::kPathAndBaseCapacity] = {};
    int32_t width = 0, height = 0;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0, cellX = 0, cellY = 0, zmin = 0, zmax = 0;
    double voids[sdts::kVoidValueSlots] = {std::numeric_limits<double>::quiet_NaN(),
                                           std::numeric_limits<double>::quiet_NaN()};
    char clause[sdts::kCoordSysCapacity] = {}, unit[sdts::kUnitNameCapacity] = {};
    char format[sdts::kFormatCapacity] = {}, msg[sdts::kMsgCapacity] = {};
    int zone = 0;
    int result = 2;
    try {
        result = sdts::ReadLeaderFromSDTS(chosen.wstring().c_str(), pathAndBase, width, height,
                                          xmin, xmax, ymin, ymax, cellX, cellY, clause, zmin, zmax,
                                          voids, unit, zone, format, msg);
    } catch (const sio_Exception&) {
        return;
    }
    if (result < 0 || result > 2) broken("header result outside 0..2");

    // The header's claims are the input's: grids beyond 16 M cells are not allocated.
    constexpr int64_t kMaxCells = 16 * 1024 * 1024;
    if (width <= 0 || height <= 0 || int64_t{width} * height > kMaxCells) return;
    std::vector<float> grid(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // What the import checks the claim against; the rows are read whatever it says, as the
    // exported readers' other callers may.
    try {
        CellModuleCapacity(pathAndBase);
    } catch (const sio_Exception&) {
    }
    const float voidValues[2] = {sdts::NarrowToFloat(voids[0]), sdts::NarrowToFloat(voids[1])};
    try {
        T_ReadRowFromSDTS<float>(pathAndBase, voidValues, grid.data(), -99999.0f, 0, height - 1,
                                 grid.size());
    } catch (const sio_Exception&) {
    }
}

fs::path RealTransferDir() {
    if (const char* env = std::getenv("SDTS_REAL_DATA_DIR"); env && *env) return env;
    return SDTS_DEFAULT_REAL_DATA_DIR;
}

}  // namespace fuzz
