// TransferMetadata: the descriptive texts of a transfer beside its raster header: title and
// dates of the identification module (IDEN), the vertical datum, its comment and the shift to
// NAVD 1988 that the comment states (XREF), the band's description and unit (DDSH, with
// DDOM's unit as the fallback), the cell format as written with whether the import converts
// it, and the data-quality report (QualityReport.h).
//
// Texts are as written with their trailing blanks trimmed. A module, field or subfield that
// is missing or unreadable only leaves its items empty: reading never fails for anything in
// the transfer. Each module read is opened once.
#pragma once

#include <optional>
#include <string>

#include "sdts/QualityReport.h"

namespace sdts {

struct TransferMetadata {
    // IDEN "Identification".
    std::string title;          // TITL, e.g. "OREGON BASIN, WY-24000"
    std::string datasetId;      // DAID
    std::string dataStructure;  // DAST, e.g. "DEM"
    std::string mapDate;        // MPDT, e.g. "1997"
    std::string creationDate;   // DCDT, e.g. "2001820"
    // XREF.
    std::string verticalDatum;    // VDAT of "Vertical Attributes", e.g. "NGVD"
    std::string verticalComment;  // COMT of "External Spatial Reference"
    // What the comment states must be added to the heights to bring them from NGVD 1929 to
    // NAVD 1988, in metres (VERTCON's average at the quad's corners): 1.09 of "... Vertical
    // Datum Shift = 1.09; always add to convert from National Geodetic Vertical Datum 1929 to
    // North American Vertical Datum 1988."; unset when it states none.
    std::optional<double> verticalShift;
    // DDSH "Data Dictionary/Schema" and DDOM.
    std::string bandDescription;       // DDSH ATLB, e.g. "ELEVATION"
    std::string schemaUnit;            // DDSH UNIT, e.g. "METERS"
    std::string domainUnit;            // ADMU of the last DDOM MIN or MAX record that gives one
    std::string cellFormat;            // DDSH FMT as written, e.g. "BI16" (also "BUI16")
    bool cellFormatConverted = false;  // the cell format is one the import converts
    QualityReport quality;             // DQHL, DQPA, DQAA, DQLC, DQCG

    // The unit of the elevations: schemaUnit, else domainUnit.
    std::string unit() const { return schemaUnit.empty() ? domainUnit : schemaUnit; }
    // That unit as GDAL users know it: "m" for METERS, "ft" for FEET, "dm" for DECIMETERS,
    // any other text as it stands; empty when there is none.
    std::string unitType() const {
        const std::string u = unit();
        if (u == "METERS") return "m";
        if (u == "FEET") return "ft";
        if (u == "DECIMETERS") return "dm";
        return u;
    }
};

// The metadata of the transfer at `pathAndBase` (path-and-base, as the header reader forms
// it). Throws sio_Exception cannot_open "Couldn't open file " only for a null path.
TransferMetadata ReadTransferMetadata(const wchar_t* pathAndBase);

// The shift to NAVD 1988 that an XREF comment states ("Vertical Datum Shift = 1.09", the
// words in any case, "=" or ":"), in metres; unset when it states none.
std::optional<double> VerticalShiftIn(const std::string& comment);

}  // namespace sdts
