// TransferMetadata: the descriptive texts of a transfer beside its raster header: title and
// dates of the identification module (IDEN), the vertical datum and its comment (XREF), the
// band's description and unit (DDSH, with DDOM's unit as the fallback), and the cell format
// as written with whether the import converts it.
//
// Texts are as written with their trailing blanks trimmed. A module, field or subfield that
// is missing or unreadable only leaves its items empty: reading never fails for anything in
// the transfer. Each module read is opened once.
#pragma once

#include <string>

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
    // DDSH "Data Dictionary/Schema" and DDOM.
    std::string bandDescription;       // DDSH ATLB, e.g. "ELEVATION"
    std::string schemaUnit;            // DDSH UNIT, e.g. "METERS"
    std::string domainUnit;            // ADMU of the last DDOM MIN or MAX record that gives one
    std::string cellFormat;            // DDSH FMT as written, e.g. "BI16" (also "BUI16")
    bool cellFormatConverted = false;  // the cell format is one the import converts

    // The unit of the elevations: schemaUnit, else domainUnit.
    std::string unit() const;
    // That unit as GDAL users know it: "m" for METERS, "ft" for FEET, "dm" for DECIMETERS,
    // any other text as it stands; empty when there is none.
    std::string unitType() const;
};

// The metadata of the transfer at `pathAndBase` (path-and-base, as the header reader forms
// it). Throws sio_Exception cannot_open "Couldn't open file " only for a null path.
TransferMetadata ReadTransferMetadata(const wchar_t* pathAndBase);

}  // namespace sdts
