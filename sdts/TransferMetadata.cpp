#include "sdts/TransferMetadata.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "iso8211/sio_8211ConverterKinds.h"
#include "iso8211/sio_Exception.h"
#include "sdts/SDTSModule.h"

namespace sdts {

namespace {

// A module read once; absent when it is not there or cannot be opened as a module. One the
// system fails to read fails the reading: it is there, and its texts are not to be left out.
std::optional<DecodedModule> readModule(const std::wstring& fileName) {
    try {
        return DecodedModule(fileName);
    } catch (const ModuleError& e) {
        if (e.systemFailed()) throw;
        return std::nullopt;
    } catch (const sio_Exception&) {
        return std::nullopt;
    }
}

// The text of the first subfield `label` of the first field named `fieldName`, as written;
// empty when there is none or it is not text.
std::string rawTextOf(const std::optional<DecodedModule>& module, const std::string& fieldName,
                      const std::string& label) {
    if (!module) return {};
    try {
        std::string text;
        // When getA reports that the subfield is not text, control leaves the try block and ends
        // in the same empty result as a lookup that throws.
        if (getSubfieldByNames(module->records(), fieldName, label).getA(text)) return text;
    } catch (const sio_Exception&) {
    }
    return {};
}

std::string textOf(const std::optional<DecodedModule>& module, const std::string& fieldName,
                   const std::string& label) {
    return TrimTrailingBlanks(rawTextOf(module, fieldName, label));
}

// ADMU of the last DDOM MIN or MAX record that gives one as text, trimmed.
std::string domainUnitOf(const std::optional<DecodedModule>& module) {
    if (!module) return {};
    std::string unit;
    for (const sc_Record& record : module->records()) {
        for (const sc_Field& field : record) {
            if (field.getMnemonic() != "DDOM") continue;
            std::string rava, admu;
            // Both flags start anew for each DDOM field, and they are judged only after its last
            // subfield, so RAVA and ADMU may stand in either order.
            bool range = false, given = false;
            for (const sc_Subfield& subfield : field) {
                if (subfield.getMnemonic() == "RAVA" && subfield.getA(rava)) {
                    rava = TrimTrailingBlanks(rava);
                    range = rava == "MIN" || rava == "MAX";
                } else if (subfield.getMnemonic() == "ADMU" && subfield.getA(admu)) {
                    admu = TrimTrailingBlanks(admu);
                    given = !admu.empty();
                }
            }
            // A later record overwrites an earlier one; a MIN or MAX with a blank ADMU leaves the
            // unit found before it.
            if (range && given) unit = admu;
        }
    }
    return unit;
}

}  // namespace

std::optional<double> VerticalShiftIn(const std::string& comment) {
    static const std::string kWords = "VERTICAL DATUM SHIFT";
    std::string upper = comment;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const size_t at = upper.find(kWords);
    if (at == std::string::npos) return std::nullopt;
    size_t p = at + kWords.size();
    while (p < upper.size() && upper[p] == ' ')
        ++p;
    // Only blanks may stand between the words and the sign. In "Shift = 1.09; always add" p stops
    // at '=', then strtod skips the blank after it and ends at ';', which gives 1.09.
    if (p >= upper.size() || (upper[p] != '=' && upper[p] != ':')) return std::nullopt;
    const char* start = upper.c_str() + p + 1;
    char* end = nullptr;
    const double shift = std::strtod(start, &end);
    // No number after the sign leaves end at start. strtod also accepts INF and NAN and returns
    // infinity on overflow, which isfinite turns away.
    if (end == start || !std::isfinite(shift)) return std::nullopt;
    return shift;
}

TransferMetadata ReadTransferMetadata(const wchar_t* pathAndBase) {
    if (!pathAndBase) throw sio_Exception(sio_Exception::cannot_open, "Couldn't open file ");
    const std::wstring base = pathAndBase;
    TransferMetadata m;

    const std::optional<DecodedModule> iden = readModule(base + L"IDEN.DDF");
    m.title = textOf(iden, "Identification", "TITL");
    m.datasetId = textOf(iden, "Identification", "DAID");
    m.dataStructure = textOf(iden, "Identification", "DAST");
    m.mapDate = textOf(iden, "Identification", "MPDT");
    m.creationDate = textOf(iden, "Identification", "DCDT");

    const std::optional<DecodedModule> xref = readModule(base + L"XREF.DDF");
    m.verticalDatum = textOf(xref, "Vertical Attributes", "VDAT");
    m.verticalComment = textOf(xref, "External Spatial Reference", "COMT");
    m.verticalShift = VerticalShiftIn(m.verticalComment);

    const std::optional<DecodedModule> ddsh = readModule(base + L"DDSH.DDF");
    m.bandDescription = textOf(ddsh, "Data Dictionary/Schema", "ATLB");
    m.schemaUnit = textOf(ddsh, "Data Dictionary/Schema", "UNIT");
    // The import converts cells of every binary kind, named exactly as the table names it.
    const std::string fmt = rawTextOf(ddsh, "Data Dictionary/Schema", "FMT");
    m.cellFormat = TrimTrailingBlanks(fmt);
    m.cellFormatConverted = sio_8211FindBinaryKind(fmt) != nullptr;

    m.domainUnit = domainUnitOf(readModule(base + L"DDOM.DDF"));
    m.quality = ReadQualityReport(base);
    return m;
}

}  // namespace sdts
