/*
 * Turns a TransferParams and a source of rows into the module files of one raster transfer.
 * WriteTransfer has WriteCellModule stream the cells first, because the elevation range that
 * returns goes into DDOM. It then builds the remaining modules as records of fields and subfields
 * and hands them to TextModules, which applies the alterations asked for in the params and passes
 * the result to a ModuleWriter. Cells and void values both go through EncodedCellValue, so the
 * void comparison, the range and the bytes written agree on one value.
 */
#include "sdts/writer/TransferWriter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "iso8211/sio_8211ConverterKinds.h"

namespace fs = std::filesystem;

namespace sdts {

// --- Cell formats --------------------------------------------------------------------------

namespace {

// The table entry of a format; CellFormat lists the kinds in the table's order.
const sio_8211BinaryKind& info(CellFormat format) {
    return sio_8211BinaryKinds[static_cast<std::size_t>(format)];
}

// Converting a double outside float's range is undefined in C++, so such values become infinities
// before the cast: 1e39 gives +infinity.
float toFloat(double v) {
    if (std::isnan(v)) return std::numeric_limits<float>::quiet_NaN();
    if (v > FLT_MAX) return std::numeric_limits<float>::infinity();
    if (v < -FLT_MAX) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

// Appends the big-endian bytes of `encoded`, a value EncodedCellValue gave for the format
// of `kind`.
void appendCell(std::string& out, const sio_8211BinaryKind& kind, double encoded) {
    // Each branch leaves the value in the low bytes of `bits`, so one loop at the end serves every
    // width.
    uint64_t bits = 0;
    if (kind.isReal && kind.bytes == 4) {
        // Exact: the encoded value is a float's (a NaN becomes the float quiet NaN again).
        const float v = static_cast<float>(encoded);
        uint32_t b = 0;
        std::memcpy(&b, &v, sizeof b);
        bits = b;
    } else if (kind.isReal) {
        std::memcpy(&bits, &encoded, sizeof bits);
    } else {
        // The step through int64_t is needed for negative values, whose direct conversion to an
        // unsigned type is undefined. It yields two's complement: -32767 in two bytes comes out as
        // 80 01.
        bits = static_cast<uint64_t>(static_cast<int64_t>(encoded));
    }
    // Most significant byte first: two bytes are shifted by 8, then by 0. The mask drops the sign
    // extension above the kind's width.
    for (int i = kind.bytes - 1; i >= 0; --i)
        out += static_cast<char>((bits >> (8 * i)) & 0xFF);
}

// Real numbers as the USGS files write them (8 decimals) when that keeps the value, else
// with all the digits a double needs.
std::string realText(double v) {
    char text[64];
    // A huge value does not fit the buffer in this form. snprintf then cuts the text, the check
    // below reads back a different number, and the short exponent form replaces it.
    std::snprintf(text, sizeof text, "%.8f", v);
    // 30 stays "30.00000000", but 1e-9 would read back as 0 and so takes the 17-digit form.
    if (std::strtod(text, nullptr) != v) std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// Pads on the left, so 7 at width 5 gives "00007". A longer number is returned whole, so the
// caller must choose a width that fits its largest value. The size test also keeps the unsigned
// subtraction from wrapping.
std::string zeroPadded(long long v, int width) {
    std::string digits = std::to_string(v);
    if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), '0');
    return digits;
}

// The cast cuts off any fraction, so callers pass values that are already whole.
std::string integerText(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(v));
    return text;
}

}  // namespace

const char* CellFormatName(CellFormat format) {
    return info(format).name;
}

// Encoding an already encoded value changes nothing, which lets callers compare results with ==.
// NaN is handled before the clamp, which would let it through to an undefined integer cast in
// appendCell. Rounding precedes clamping: with a range of 0 to 255, both 254.6 and 300 give 255.
// In the default rounding mode ties go to the even number, so 2.5 gives 2.
double EncodedCellValue(CellFormat format, double value) {
    const sio_8211BinaryKind& f = info(format);
    if (f.isReal) return f.bytes == 4 ? toFloat(value) : value;
    if (std::isnan(value)) return 0.0;
    return std::clamp(std::nearbyint(value), f.lo, f.hi);
}

// --- Text modules --------------------------------------------------------------------------

namespace {

// The text is formatted when the subfield is built. The type only shapes the field's format
// controls, so changing it later leaves the text as it was.
struct Subfield {
    std::string label;
    char type;  // 'A', 'I' or 'R'
    std::string text;
};

struct Field {
    std::string tag;
    std::string name;
    std::vector<Subfield> subfields;
    // Subfields per repetition when the field repeats its subfields (0: it does not).
    std::size_t perRepetition = 0;
};

using Record = std::vector<Field>;

Subfield A(const std::string& label, const std::string& text) {
    return {label, 'A', text};
}
// The detour through double is exact up to 2^53, far beyond any int32_t size or record number
// passed here.
Subfield I(const std::string& label, long long v) {
    return {label, 'I', integerText(double(v))};
}
Subfield R(const std::string& label, double v) {
    return {label, 'R', realText(v)};
}

// "(A,I,3A,6I,A)" from the subfield types in order.
std::string formatControls(const std::vector<Subfield>& subfields) {
    // Collapses each run of equal types into one counted item: A, I, R, R gives "(A,I,2R)". A
    // length above 1 means an item already follows the parenthesis, so a comma is due.
    std::string out = "(";
    for (std::size_t i = 0; i < subfields.size();) {
        std::size_t run = 1;
        while (i + run < subfields.size() && subfields[i + run].type == subfields[i].type)
            ++run;
        if (out.size() > 1) out += ',';
        if (run > 1) out += std::to_string(run);
        out += subfields[i].type;
        i += run;
    }
    return out + ")";
}

// Serves all modules but CEL0. Callers build complete records, and omissions, renames and replaced
// values are handled here, so the module tables in WriteTransfer need no special cases for them.
class TextModules {
public:
    TextModules(const fs::path& directory, const TransferParams& params)
        : directory_(directory), params_(params) {}

    // Writes one text module after applying the params's alterations.
    void write(const std::string& module, std::vector<Record> records) const {
        // Tested before the record check, so an omitted module may arrive without records. A
        // catalogue that is written is never empty, since it lists CATD itself.
        if (params_.omitModules.count(module)) return;
        if (records.empty()) throw std::invalid_argument("module " + module + " has no record");
        // `records` is a by-value copy, so the alterations do not reach the caller's data.
        for (Record& record : records) {
            for (Field& field : record)
                alter(field);
        }
        // The descriptions come from the first record alone, after its alteration. All records of
        // a module must therefore have the same fields, with the same subfields in the same order.
        std::vector<FieldDescription> descriptions;
        for (const Field& field : records.front()) {
            // Only one repetition is described: the eight subfields of DMSA give the labels "X!Y"
            // and the controls "(2R)".
            std::vector<Subfield> one(
                field.subfields.begin(),
                field.subfields.begin() + static_cast<std::ptrdiff_t>(repetitionSize(field)));
            std::string labels;
            for (const Subfield& s : one)
                labels += (labels.empty() ? "" : "!") + s.label;
            descriptions.push_back({field.tag, field.name, labels, formatControls(one)});
        }
        // The path may be in lower case, while the name handed over for the contents keeps its
        // capitals.
        ModuleWriter writer(directory_ / ModuleFileName(params_, module),
                            params_.prefix + module + ".DDF", descriptions);
        if (!params_.emptyModules.count(module)) {
            for (const Record& record : records) {
                std::vector<std::pair<std::string, std::string>> fields;
                for (const Field& field : record) {
                    std::vector<std::string> texts;
                    // Unlike the description, the data takes the subfields of every repetition.
                    for (const Subfield& s : field.subfields)
                        texts.push_back(s.text);
                    fields.emplace_back(field.tag, JoinSubfields(texts));
                }
                writer.writeRecord(fields);
            }
        }
        writer.close();
    }

private:
    // The minimum keeps the iterator range in write() inside the list. When every subfield has
    // been dropped, both numbers are 0 and the description is empty.
    static std::size_t repetitionSize(const Field& field) {
        return field.perRepetition ? std::min(field.perRepetition, field.subfields.size())
                                   : field.subfields.size();
    }

    // Field names are looked up by tag, everything else by subfield label. Dropping wins: a
    // dropped label never reaches the type and text replacements.
    void alter(Field& field) const {
        if (auto it = params_.fieldNames.find(field.tag); it != params_.fieldNames.end()) {
            field.name = it->second;
        }
        const std::size_t before = field.subfields.size();
        std::size_t perRepetition = field.perRepetition;
        std::vector<Subfield> kept;
        for (std::size_t i = 0; i < before; ++i) {
            Subfield s = field.subfields[i];
            if (params_.droppedSubfields.count(s.label)) {
                // Only a drop within the first repetition shortens the repetition. Without "Y",
                // DMSA goes from 2 to 1 at index 1, and the later Y at 3, 5 and 7 change nothing
                // more. The test uses the field's original count because the local one is
                // shrinking.
                if (perRepetition && i < field.perRepetition) --perRepetition;
                continue;
            }
            if (auto t = params_.subfieldTypes.find(s.label); t != params_.subfieldTypes.end()) {
                s.type = t->second;
            }
            if (auto t = params_.subfieldTexts.find(s.label); t != params_.subfieldTexts.end()) {
                s.text = t->second;
            }
            kept.push_back(s);
        }
        field.subfields = kept;
        field.perRepetition = perRepetition;
    }

    fs::path directory_;
    // Held by reference, so the params must outlive this object.
    const TransferParams& params_;
};

// The catalogue entries: module name and its type text, in the USGS order.
const std::pair<const char*, const char*> kCatalog[] = {{"IDEN", "Identification"},
                                                        {"IREF", "Internal Spatial Reference"},
                                                        {"XREF", "External Spatial Reference"},
                                                        {"DDSH", "Data Dictionary/Schema"},
                                                        {"DDOM", "Data Dictionary/Domain"},
                                                        {"RSDF", "Raster Definition"},
                                                        {"LDEF", "Layer Definition"},
                                                        {"CATD", "Catalog/Directory"},
                                                        {"SPDM", "Spatial Domain"},
                                                        {"CEL0", "Cell"}};

// The data-quality modules: name and the name of its field (also the catalogue's type text).
const std::pair<const char*, const char*> kQualityModules[] = {{"DQHL", "Lineage"},
                                                               {"DQPA", "Positional Accuracy"},
                                                               {"DQAA", "Attribute Accuracy"},
                                                               {"DQLC", "Logical Consistency"},
                                                               {"DQCG", "Completeness"}};

}  // namespace

// The prefix is lowered along with the module name. Only ASCII capitals change, whatever the
// locale, and digits stay: "TESTCEL0.DDF" becomes "testcel0.ddf".
std::string ModuleFileName(const TransferParams& params, const std::string& module) {
    std::string name = params.prefix + module + ".DDF";
    if (params.lowerCaseNames) {
        for (char& c : name) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        }
    }
    return name;
}

namespace {

// The cell format of a transfer: its table entry and the void values as its cells hold them.
struct CellEncoding {
    // The voids are encoded like the cells, so that an exact comparison finds them: in an integer
    // format a void of -9999.4 becomes -9999, as do the cells holding it.
    explicit CellEncoding(CellFormat format, const double (&voidValues)[2])
        : kind(info(format)),
          void0(EncodedCellValue(format, voidValues[0])),
          void1(EncodedCellValue(format, voidValues[1])) {}

    // Refers to an entry of the kind table, not to anything owned here.
    const sio_8211BinaryKind& kind;
    double void0, void1;
};

// Streams the CEL0 module, one record per row, and returns the elevation range of the cells
// that do not equal a void value once encoded (0 to 0 when there are none). The rows are
// taken even when CEL0 is omitted or left empty, for that range.
std::pair<double, double> WriteCellModule(const fs::path& directory, const TransferParams& params,
                                          const CellEncoding& encoding, const RowSource& rows) {
    // The inverted start lets the first counted cell set both ends, and still shows afterwards
    // whether any cell was counted.
    double zmin = std::numeric_limits<double>::infinity(), zmax = -zmin;
    // One buffer serves all rows. The width must not be negative, as the cast would make it
    // enormous; WriteTransfer checks this beforehand.
    std::vector<double> row(static_cast<std::size_t>(params.width));
    // Takes row `index` and encodes its cells in place.
    const auto nextRow = [&](int32_t index) {
        rows(index, row.data());
        for (double& c : row) {
            // Stored back in the row because appendCell accepts only encoded values.
            c = EncodedCellValue(params.format, c);
            if (c == encoding.void0 || c == encoding.void1) continue;
            // The running value must stay the first argument: std::min and std::max return it when
            // the comparison is false, so a NaN cell leaves the range untouched.
            zmin = std::min(zmin, c);
            zmax = std::max(zmax, c);
        }
    };

    // This pass and the writing loop below exclude each other, so the source is asked for each row
    // exactly once.
    if (params.omitModules.count("CEL0") || params.emptyModules.count("CEL0")) {
        for (int32_t index = 0; index < params.height; ++index)
            nextRow(index);
    }
    if (!params.omitModules.count("CEL0")) {
        // Wide enough for the last row number, which equals the height: 5 digits up to 99999 rows,
        // 6 from 100000.
        const int digits = std::max(5, static_cast<int>(std::to_string(params.height).size()));
        // The widths are fixed because the CELL values are joined without separators. They must
        // match the padding used below.
        const std::string cellField = "(A(4),3I(" + std::to_string(digits) + "))";
        const std::string cvls = "(B(" + std::to_string(8 * encoding.kind.bytes) + "))";
        ModuleWriter writer(directory / ModuleFileName(params, "CEL0"), params.prefix + "CEL0.DDF",
                            {{"CELL", "Cell", "MODN!RCID!ROWI!COLI", cellField},
                             {"CVLS", "Cell Values", "*ELEVATION", cvls, '2', '6'}},
                            params.reuseLeader);
        if (!params.emptyModules.count("CEL0")) {
            std::vector<std::pair<std::string, std::string>> fields = {{"CELL", ""}, {"CVLS", ""}};
            for (int32_t index = 0; index < params.height; ++index) {
                nextRow(index);
                const std::string number = zeroPadded(index + 1, digits);
                // The record and row numbers are equal, as each record holds one row, and the
                // column is 1 because it starts at the first cell. The first row gives
                // "CEL0000010000100001" with 5 digits.
                fields[0].second = "CEL0" + number + number + zeroPadded(1, digits);
                std::string& values = fields[1].second;
                // appendCell only adds to the string, so the previous row has to be removed first.
                values.clear();
                for (double c : row)
                    appendCell(values, encoding.kind, c);
                writer.writeRecord(fields);
            }
        }
        writer.close();
    }
    // Still inverted means no cell was counted. The infinities must not reach DDOM, where
    // integerText could not convert them.
    if (zmin > zmax) zmin = zmax = 0.0;
    return {zmin, zmax};
}

}  // namespace

void WriteTransfer(const fs::path& directory, const TransferParams& params,
                   const std::vector<double>& cells) {
    // The signs are tested before the casts, which would turn negative sizes into huge ones. The
    // product is formed in size_t, not in 32 bits.
    if (params.width < 0 || params.height < 0 ||
        cells.size() !=
            static_cast<std::size_t>(params.width) * static_cast<std::size_t>(params.height)) {
        throw std::invalid_argument("cell count does not match the grid size");
    }
    WriteTransfer(directory, params, [&](int32_t index, double* row) {
        // Widened before multiplying: row 50000 of a grid 50000 wide starts at cell 2500000000,
        // beyond 32 bits.
        const auto first = cells.begin() + static_cast<std::ptrdiff_t>(index) * params.width;
        std::copy(first, first + params.width, row);
    });
}

void WriteTransfer(const fs::path& directory, const TransferParams& params, const RowSource& rows) {
    if (params.width < 0 || params.height < 0) {
        throw std::invalid_argument("negative grid size");
    }
    const CellEncoding encoding(params.format, params.voidValues);
    const sio_8211BinaryKind& format = encoding.kind;
    // The cells first: DDOM records the range they hold.
    const std::pair<double, double> range = WriteCellModule(directory, params, encoding, rows);
    const double zmin = range.first, zmax = range.second;

    // The centres of the last column and row, hence the minus 1: from west 0, three columns of 30
    // put `east` at 60.
    const double east = params.west + (params.width - 1) * params.cellSizeX;
    const double south = params.north - (params.height - 1) * params.cellSizeY;
    const TextModules modules(directory, params);
    const std::string& p = params.prefix;

    {
        std::vector<Record> catalog;
        long long rcid = 0;
        const auto list = [&](const std::string& module, const std::string& type) {
            // Returning before the increment keeps the record numbers consecutive when modules are
            // omitted.
            if (params.omitModules.count(module)) return;
            catalog.push_back(
                {{"CATD",
                  "Catalog/Directory",
                  {A("MODN", "CATD"), I("RCID", ++rcid), A("NAME", module), A("TYPE", type),
                   A("FILE", p + module + ".DDF"), A("EXTR", "N"), A("MVER", "1")}}});
        };
        for (const auto& [module, type] : kCatalog)
            list(module, type);
        for (const auto& [module, type] : kQualityModules) {
            if (params.qualityTexts.count(module)) list(module, type);
        }
        modules.write("CATD", catalog);
    }
    for (const auto& [module, fieldName] : kQualityModules) {
        const auto texts = params.qualityTexts.find(module);
        // write() rejects a module without records, so an empty list of texts is passed over here.
        if (texts == params.qualityTexts.end() || texts->second.empty()) continue;
        std::vector<Record> records;
        long long rcid = 0;
        for (const std::string& text : texts->second) {
            records.push_back(
                {{module, fieldName, {A("MODN", module), I("RCID", ++rcid), A("COMT", text)}}});
        }
        modules.write(module, records);
    }
    // One record with two fields, IDEN and CONF. Only the last five subfields of IDEN come from
    // the params; the rest is fixed text.
    modules.write(
        "IDEN",
        {{{"IDEN",
           "Identification",
           {A("MODN", "IDEN"), I("RCID", 1), A("STID", "SPATIAL DATA TRANSFER STANDARD"),
            A("STVS", "1998 JUNE 9"), A("DOCU", "ANSI NCITS 320-1998"),
            A("PRID", "SRPE: SDTS RASTER PROFILE and EXTENSIONS"),
            A("PDOC", "Federal Geographic Data Committee FGDC-STD-002.5"), A("PRVS", "1998"),
            A("TITL", params.title), A("DAID", params.datasetId), A("DAST", params.dataStructure),
            A("MPDT", params.mapDate), A("DCDT", params.creationDate)}},
          {"CONF",
           "Conformance",
           {A("FFYN", "N"), A("VGYN", "N"), A("GTYN", "N"), A("RCYN", "Y"), I("EXSP", 1),
            I("FTLV", 4), I("CDLV", 0), A("NGDM", "N")}}}});
    // The scale of 1 and origin of 0 go with SADR and DMSA below, which hold plain ground
    // coordinates. Changing them here would mean converting those as well.
    modules.write(
        "IREF",
        {{{"IREF",
           "Internal Spacial Reference",
           {A("MODN", "IREF"), I("RCID", 1), A("SATP", "2-TUPLE"), A("XLBL", "Easting"),
            A("YLBL", "Northing"), A("HFMT", "R"), R("SFAX", 1.0), R("SFAY", 1.0), R("XORG", 0.0),
            R("YORG", 0.0), R("XHRS", params.cellSizeX), R("YHRS", params.cellSizeY)}}}});
    {
        Record xref = {{"XREF",
                        "External Spatial Reference",
                        {A("MODN", "XREF"), I("RCID", 1), A("COMT", params.comment),
                         A("RSNM", params.referenceSystem), A("HDAT", params.datum),
                         A("ZONE", std::to_string(params.zone))}}};
        // Added to the same record as XREF. When left out, it is also missing from the module's
        // description, which write() derives from the record.
        if (params.verticalAttributes) {
            xref.push_back({"VATT",
                            "Vertical Attributes",
                            {A("VDAT", params.verticalDatum), A("VEM", "CELL"),
                             A("ATLB", "ELEVATION"), A("AUTH", "USGS/NMD")}});
        }
        modules.write("XREF", {xref});
    }
    // Rows come from the height and columns from the width; RSDF repeats the same pair as RWXT and
    // CLXT, so change them together.
    modules.write(
        "LDEF", {{{"LDEF",
                   "Layer Definition",
                   {A("MODN", "LDEF"), I("RCID", 1), A("CMNM", "CEL0"), A("LLBL", "ELEVATION"),
                    A("CODE", "V"), I("NROW", params.height), I("NCOL", params.width), I("SORI", 1),
                    I("SOCI", 1), I("RWOO", 0), I("CLOO", 0), A("INTR", "CE")}}}});
    // ISID and LYID point at record 1 of IREF and LDEF, so their numbers must match the RCID
    // written there. SADR is the centre of the north-west cell, not the corner that SPDM uses.
    modules.write(
        "RSDF",
        {{{"RSDF",
           "Raster Definition",
           {A("MODN", "RSDF"), I("RCID", 1), A("OBRP", "G2"), A("CSCD", "GI"), A("DEFI", "DEF"),
            I("RWXT", params.height), I("CLXT", params.width), A("SCOR", "TL"), A("TIDX", "NOTESS"),
            I("ALTN", 1), A("FSCN", "R"), R("ASPR", 1.0), I("NLAY", 1)}},
          {"ISID", "Internal Spatial ID", {A("MODN", "IREF"), I("RCID", 1)}},
          {"SADR", "Spatial Address", {R("X", params.west), R("Y", params.north)}},
          {"LYID", "Layer ID", {A("MODN", "LDEF"), I("RCID", 1)}}}});
    {
        // The domain's corners lie half a cell outside the cell centres: SW, NW, NE, SE.
        const double x0 = params.west - params.cellSizeX / 2, x1 = east + params.cellSizeX / 2;
        const double y0 = south - params.cellSizeY / 2, y1 = params.north + params.cellSizeY / 2;
        // Four X, Y pairs with the first corner not repeated at the end. The closing 2 marks the
        // pair as the repeating unit.
        modules.write(
            "SPDM", {{{"SPDM",
                       "Spatial Domain",
                       {A("MODN", "SPDM"), I("RCID", 1), A("DTYP", "RING"), A("DSTP", "EXTERNAL")}},
                      {"DMSA",
                       "Domain Spatial Address",
                       {R("X", x0), R("Y", y0), R("X", x0), R("Y", y1), R("X", x1), R("Y", y1),
                        R("X", x1), R("Y", y0)},
                       2}}});
    }
    {
        // DVAL is an integer subfield for the integer formats, as in the USGS files, also
        // where a value does not fit 32 bits (BUI32 voids, for instance).
        const bool realValues = format.isReal;
        const char valueType = realValues ? 'R' : 'I';
        // The integer branch loses nothing, since the voids and the range were encoded and are
        // already whole.
        const auto valueText = [&](double v) { return realValues ? realText(v) : integerText(v); };
        std::vector<DomainRecord> domain = params.domainRecords;
        std::vector<std::string> descriptions;
        // Explicit records replace the default four entirely, and their value texts are written as
        // given, without encoding or formatting.
        if (domain.empty()) {
            domain = {{"VALUE", valueText(encoding.void0), ""},
                      {"VALUE", valueText(encoding.void1), ""},
                      {"MIN", valueText(zmin), params.unit},
                      {"MAX", valueText(zmax), params.unit}};
            // Matched to the default records by position, so keep both lists in the same order. It
            // stays empty for explicit records, whose DVDF is then empty too.
            descriptions = {"Void area in DEM", "Fill Value used to make the DEM a rectangle",
                            "Minimum elevation of the DEM", "Maximum elevation of the DEM"};
        }
        std::vector<Record> records;
        long long rcid = 0;
        for (std::size_t i = 0; i < domain.size(); ++i) {
            const DomainRecord& d = domain[i];
            records.push_back({{"DDOM",
                                "Data Dictionary/Domain",
                                {A("MODN", "DDOM"),
                                 I("RCID", ++rcid),
                                 A("ATLB", "ELEVATION"),
                                 A("AUTH", "USGS/NMD"),
                                 A("ATYP", format.isReal ? "REAL" : "INTEGER"),
                                 A("ADVF", format.isReal ? "R" : "I"),
                                 A("ADMU", d.admu),
                                 A("RAVA", d.rava),
                                 {"DVAL", valueType, d.dval},
                                 A("DVDF", i < descriptions.size() ? descriptions[i] : "")}}});
        }
        modules.write("DDOM", records);
    }
    // FMT names the kind the cells were encoded with, taken from the same table entry, and UNIT
    // repeats the unit given to MIN and MAX in the default DDOM records.
    modules.write("DDSH", {{{"DDSH",
                             "Data Dictionary/Schema",
                             {A("MODN", "DDSH"), I("RCID", 1), A("NAME", "CEL0"), A("TYPE", "CELL"),
                              A("ATLB", "ELEVATION"), A("AUTH", "USGS/NMD"), A("FMT", format.name),
                              A("UNIT", params.unit), R("PREC", 1.0)}}}});
}

}  // namespace sdts
