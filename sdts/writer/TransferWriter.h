// TransferWriter: writes SDTS raster transfers shaped like the USGS DEM ones (CATD, IDEN,
// IREF, XREF, LDEF, RSDF, SPDM, DDOM, DDSH and CEL0, and the data-quality modules DQHL,
// DQPA, DQAA, DQLC and DQCG when given texts, with their field names and formats) on
// the ISO 8211 write side, for test fixtures, benchmarks and the demo. The module-level
// building block is the record layer's sio_8211ModuleWriter, also usable on its own for
// modules of any layout.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "iso8211/sio_8211BinaryKindTable.h"
#include "iso8211/sio_8211ModuleWriter.h"

namespace sdts {

// The record layer's module writer, by the names the transfer writer and its callers use.
using FieldDescription = sio_8211FieldDescription;
using ModuleWriter = sio_8211ModuleWriter;

inline std::string JoinSubfields(const std::vector<std::string>& values) {
    return sio_8211JoinSubfields(values);
}

// The binary kinds of iso8211/sio_8211BinaryKindTable.h, in the order of its table.
enum class CellFormat {
#define SDTS_CELL_FORMAT(NAME, TYPE, BYTES, FAMILY, LO, HI, NAMED) NAME,
    SIO_8211_BINARY_KINDS(SDTS_CELL_FORMAT)
#undef SDTS_CELL_FORMAT
};

// The DDSH "FMT" text of a format, e.g. "BI16".
const char* CellFormatName(CellFormat format);

// The value a cell of `value` holds once written in `format`, as a double: integer formats
// round to nearest and saturate to their range (NaN gives 0), BFP32 rounds to float.
double EncodedCellValue(CellFormat format, double value);

// One DDOM record, for transfers whose domain module is given explicitly.
struct DomainRecord {
    std::string rava;  // "MIN", "MAX", "VALUE" or anything else
    std::string dval;  // value text, written in the DVAL format of the module
    std::string admu;  // unit text
};

struct TransferParams {
    std::string prefix = "TEST";
    int32_t width = 0;
    int32_t height = 0;
    double cellSizeX = 30;
    double cellSizeY = 30;
    // Ground coordinates of the centre of cell (0, 0), the north-west one. With an origin on
    // multiples of the cell size the header reader gives back west..east and south..north.
    double west = 0;
    double north = 0;
    int zone = 12;
    std::string datum = "NAS";            // XREF "HDAT"
    std::string referenceSystem = "UTM";  // XREF "RSNM"
    // XREF "COMT", which the USGS files give to the vertical datum's shift.
    std::string comment =
        "National Geodetic Vertical Datum 1929 Vertical Datum Shift = 1.09; always add to "
        "convert from National Geodetic Vertical Datum 1929 to North American Vertical Datum "
        "1988.";
    bool verticalAttributes = true;      // XREF's "Vertical Attributes" field (VATT)
    std::string verticalDatum = "NGVD";  // its "VDAT"
    // IDEN texts (omitModules {"IDEN"} leaves the module out), as the real quad has them.
    std::string title = "OREGON BASIN, WY-24000";  // "TITL"
    std::string datasetId = "LAT::   44 22 30.0000 N LONG:: -108 52 30.0000 W SCALE:: 24000";
    std::string dataStructure = "DEM";     // "DAST"
    std::string mapDate = "1997";          // "MPDT"
    std::string creationDate = "2001820";  // "DCDT"
    std::string unit = "METERS";           // DDSH "UNIT" and DDOM "ADMU"
    // The data-quality modules by name ("DQHL", "DQPA", "DQAA", "DQLC", "DQCG"), each given
    // the COMT texts of its records in order; a module not named here is not written.
    std::map<std::string, std::vector<std::string>> qualityTexts;
    CellFormat format = CellFormat::BI16;
    double voidValues[2] = {-32767, -32766};
    bool reuseLeader = true;      // CEL0 in the leader-reuse mode of the USGS files
    bool lowerCaseNames = false;  // file names in lower case; their contents stay as they are

    // --- For damaged transfers. Labels and tags apply wherever they occur in the text
    // modules (not in CEL0). ---
    std::set<std::string> omitModules;                 // module names not written, e.g. "XREF"
    std::set<std::string> emptyModules;                // written with the descriptive record only
    std::map<std::string, std::string> fieldNames;     // tag -> field name written instead
    std::map<std::string, std::string> subfieldTexts;  // label -> value text written instead
    std::map<std::string, char> subfieldTypes;  // label -> format type ('A', 'I', 'R') instead
    std::set<std::string> droppedSubfields;     // labels left out of description and data
    // When not empty, the DDOM records written instead of VALUE, VALUE, MIN, MAX.
    std::vector<DomainRecord> domainRecords;
};

// The file name of a module of the transfer, e.g. "TESTLDEF.DDF" (or "testldef.ddf").
std::string ModuleFileName(const TransferParams& params, const std::string& module);

// Writes the transfer into `directory` (which must exist). `cells` holds height x width
// values, row-major from the north-west cell; DDOM's MIN and MAX come from the cells that do
// not equal a void value once encoded (0 when there are none). Rows are streamed: the file
// is never built in memory. Throws std::invalid_argument for a cell count that does not
// match the size, std::runtime_error when a file cannot be written (the files written
// before stay).
void WriteTransfer(const std::filesystem::path& directory, const TransferParams& params,
                   const std::vector<double>& cells);

// Fills row[0 .. width - 1] with the cells of row `index`, 0 being the northern row.
using RowSource = std::function<void(int32_t index, double* row)>;

// The same transfer with its cells taken from `rows`, for grids too large to hold: called
// once per row, northern row first, and only one row is held at a time. CEL0 is written
// first, so the rows are asked for before any other module is written; an exception from
// `rows` passes through. Throws std::invalid_argument for a negative size, otherwise as
// above.
void WriteTransfer(const std::filesystem::path& directory, const TransferParams& params,
                   const RowSource& rows);

}  // namespace sdts
