// info FILE [--json] [--check]: the raster header of a transfer, once the program has found
// nothing that would keep the import from reading it.
#include <nlohmann/json.hpp>

#include <iostream>

#include "plugin/ZlImportSDTS.h"
#include "tools/base/TextFormat.h"
#include "tools/base/ToolError.h"
#include "tools/commands/Commands.h"
#include "tools/commands/ImportJob.h"
#include "tools/commands/TransferCheck.h"
#include "tools/commands/TransferHeader.h"
#include "tools/display/FailureText.h"
#include "tools/display/Messages.h"
#include "tools/input/TransferInput.h"

using VISTREL::Solvers::ZlImportSDTS;

namespace {

// The separator goes in only once text holds something, so an empty list gives "" and leading
// empty items leave no separator behind: {"a", "b"} with ", " gives "a, b", and {"", "b"} gives
// just "b".
std::string joined(const std::vector<std::string>& items, const std::string& separator) {
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : separator) + item;
    return text;
}

// Used by the text form only; the JSON form passes empty texts on as they are.
std::string orUnknown(const std::string& text) {
    return text.empty() ? "unknown" : text;
}

// What the import will need, checked first (the module files, the header, the cell module's
// capacity and, with rows, every row), then the host's first question, acceptance
// (extension, existence, readability, the header itself). The header is the one the checks
// read.
TransferHeader readHeader(const TransferInput& input, bool rows) {
    TransferHeader header;
    // An empty answer means no problem was found, and header is filled by the same call. With rows
    // false the cell rows are not checked, so a bad row can go unnoticed here.
    const std::string problem = DiagnoseTransfer(input.moduleFile(), rows, &header);
    if (!problem.empty()) throw ToolError(input.describe(problem));
    // The import object contributes only a yes or no: nothing is read from it into header. Both
    // handlers pass their texts through input.describe, so that messages speak of the file the
    // user named.
    try {
        ZlImportSDTS importer;
        RequireAcceptable(importer, input.moduleFile().string());
        importer.Release();
    } catch (const ToolError& e) {
        // This handler must stand before the general one: a ToolError already carries finished
        // text and detail, which need no further wording by DescribeFailure.
        throw ToolError(input.describe(e.what()), input.describe(e.detail()));
    } catch (...) {
        // Any other exception is put into words first. The display name is added in front only
        // when the text names no file itself, so that no message names two.
        const FailureText text = DescribeFailure(std::current_exception());
        throw ToolError(
            input.describe(text.namesFile ? text.plain
                                          : input.moduleDisplayName() + ": " + text.plain),
            input.describe(text.detail));
    }
    return header;
}

// The cell format by its own name: the header reports five of the ten formats the import
// converts by name and calls the others "Unknown format".
std::string cellFormatText(const TransferHeader& header) {
    const sdts::TransferMetadata& m = header.metadata;
    // Three outcomes: with no format in the metadata, or the same name in both, the header's name
    // stands alone. A differing format the import converts shows its own name with the header's in
    // brackets, and one it does not convert is marked as not importable.
    if (m.cellFormat.empty() || m.cellFormat == header.raw.Format) return header.raw.Format;
    return m.cellFormat + (m.cellFormatConverted ? " (imports; the header calls it \"" +
                                                       std::string(header.raw.Format) + "\")"
                                                 : " (cannot be imported)");
}

// checked: every row was read (--check), and none had a problem, or info would have failed.
void printText(const TransferInput& input, const TransferHeader& header, bool checked) {
    const RasterHeader& h = header.raw;
    const Transfer& t = input.transfer();
    std::vector<std::string> voids;
    for (double v : header.voidValues())
        voids.push_back(FormatNumber(v));

    const sdts::TransferMetadata& m = header.metadata;
    // Every line holds texts from outside (names, the transfer's own texts): shown escaped.
    const auto line = [](const char* label, const std::string& value) {
        // The labels are padded by hand to 19 characters so that the values line up; a new label
        // needs the same width.
        PrintOutputLine(std::string(label) + value);
    };
    // An empty prefix is shown as a pair of quotes, so that it does not look like a missing value.
    line("Transfer:          ",
         input.moduleDisplayName() + " (prefix " + (t.prefix.empty() ? "\"\"" : t.prefix) + ")");
    line("Title:             ", orUnknown(m.title));
    line("Map date:          ", orUnknown(m.mapDate));
    line("Creation date:     ", orUnknown(m.creationDate));
    line("Module files:      ", std::to_string(t.modules.size()) + ": " + joined(t.modules, " "));
    line("Size:              ", std::to_string(h.GridWidth) + " x " + std::to_string(h.GridHeight) +
                                    " cells (columns x rows)");
    // The extent runs between cell centres, so it is one cell short of the ground covered: 4
    // columns of 30 m span 90 m from west to east, not 120 m.
    line("Extent:            ", "west " + FormatNumber(h.dXmin) + ", east " +
                                    FormatNumber(h.dXmax) + ", south " + FormatNumber(h.dYmin) +
                                    ", north " + FormatNumber(h.dYmax) + " (corner cell centres)");
    line("Cell size:         ", FormatNumber(h.dCellSizeX) + " x " + FormatNumber(h.dCellSizeY));
    line("Coordinate system: ",
         orUnknown(header.coordinateSystemName) + " (UTM zone " + std::to_string(h.nZone) + ")");
    line("  MapInfo clause:  ", h.CoordSysStr);
    line("Elevation:         ",
         FormatNumber(h.dMinZVal) + " to " + FormatNumber(h.dMaxZVal) + " " + h.pszZUnitName);
    // The unit type is added in brackets only when it differs from the unit, so the same word is
    // not printed twice.
    line("Unit:              ",
         m.unit().empty()
             ? "unknown"
             : m.unit() + (m.unitType() != m.unit() ? " (" + m.unitType() + ")" : std::string()));
    // The test is for a stated shift, not for its value: a shift of 0 is still printed. The plus
    // sign is added here for zero and above, so 0.5 reads "+0.5 m".
    line("Vertical datum:    ",
         orUnknown(m.verticalDatum) + (m.verticalShift
                                           ? " (states a shift to NAVD 1988 of " +
                                                 std::string(*m.verticalShift >= 0 ? "+" : "") +
                                                 FormatNumber(*m.verticalShift) + " m)"
                                           : std::string()));
    const sdts::QualityReport& q = m.quality;
    line("DEM level:         ", orUnknown(q.demLevel));
    // As with the shift, an RMSE of 0 is a value and is printed; "unknown" means that none is
    // given. The unit follows only when it is known.
    line("Vertical RMSE:     ",
         q.verticalRmse ? FormatNumber(*q.verticalRmse) + (m.unit().empty() ? "" : " " + m.unit())
                        : std::string("unknown"));
    line("Edge match:        ", orUnknown(q.edgeMatch));
    line("Void values:       ", voids.empty() ? "none" : joined(voids, ", "));
    line("Cell format:       ", cellFormatText(header));
    if (checked)
        line("Cells:             ",
             "all " + std::to_string(h.GridHeight) + " rows read, 0 problems");
    // A nonzero result is a warning here, not a failure: the header has been printed in full by
    // now and the command still succeeds.
    if (header.result != 0) line("Warning:           ", h.Msg);
}

void printJson(const TransferInput& input, const TransferHeader& header, bool checked) {
    const RasterHeader& h = header.raw;
    // The ordered type keeps the keys in the order they are assigned below, so moving a line
    // changes the output.
    nlohmann::ordered_json j;
    j["file"] = input.moduleDisplayName();
    j["prefix"] = input.transfer().prefix;
    j["modules"] = input.transfer().modules;
    j["width"] = h.GridWidth;
    j["height"] = h.GridHeight;
    j["extent"] = {{"west", h.dXmin}, {"east", h.dXmax}, {"south", h.dYmin}, {"north", h.dYmax}};
    j["cellSize"] = {{"x", h.dCellSizeX}, {"y", h.dCellSizeY}};
    j["coordinateSystem"] = {
        {"name", header.coordinateSystemName}, {"mapInfo", h.CoordSysStr}, {"utmZone", h.nZone}};
    j["elevation"] = {{"min", h.dMinZVal}, {"max", h.dMaxZVal}, {"unit", h.pszZUnitName}};
    // No void values gives an empty array, where the text form prints "none".
    j["voidValues"] = header.voidValues();
    // This is the header's own name for the format, without the metadata's name that
    // cellFormatText prefers for the text form.
    j["cellFormat"] = h.Format;
    j["headerResult"] = header.result;
    j["headerMessage"] = header.result != 0 ? h.Msg : "";
    const sdts::TransferMetadata& m = header.metadata;
    j["title"] = m.title;
    j["mapDate"] = m.mapDate;
    j["creationDate"] = m.creationDate;
    j["datasetId"] = m.datasetId;
    j["verticalDatum"] = m.verticalDatum;
    // Null says that no shift is stated, which keeps it apart from a shift of 0. The explicit
    // conversion gives both branches of the conditional one type.
    j["verticalDatumShift"] = m.verticalShift ? nlohmann::ordered_json(*m.verticalShift) : nullptr;
    j["unit"] = m.unitType();
    const sdts::QualityReport& q = m.quality;
    j["demLevel"] = q.demLevel;
    j["verticalRmse"] = q.verticalRmse ? nlohmann::ordered_json(*q.verticalRmse) : nullptr;
    j["edgeMatch"] = q.edgeMatch;
    j["quality"] = {{"lineage", q.lineage},
                    {"positionalAccuracy", q.positionalAccuracy},
                    {"attributeAccuracy", q.attributeAccuracy},
                    {"logicalConsistency", q.logicalConsistency},
                    {"completeness", q.completeness}};
    // True means that every row was read without a problem, since readHeader throws on the first
    // finding and nothing is printed then.
    j["checked"] = checked;
    // Texts from the transfer need not be UTF-8: invalid bytes become U+FFFD.
    std::cout << j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
              << std::endl;
}

}  // namespace

int RunInfoCommand(const CommandLine& commandLine) {
    const TransferInput input(commandLine.file);
    // The whole check ends before the first line of output, so a refused transfer leaves no
    // partial report. The same flag goes to the printing functions, which report the rows as read
    // only when they were.
    const TransferHeader header = readHeader(input, commandLine.check);
    if (commandLine.json) {
        printJson(input, header, commandLine.check);
    } else {
        printText(input, header, commandLine.check);
    }
    return ExitStatus::kSuccess;
}
