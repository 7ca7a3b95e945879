#include "sdts/ReadLeaderFromSDTS.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "iso8211/sc_Field.h"
#include "iso8211/sc_Subfield.h"
#include "iso8211/sio_8211ConverterKinds.h"
#include "iso8211/sio_Exception.h"
#include "sdts/SDTSMessages.h"
#include "sdts/SDTSModule.h"
#include "sdts/SplitPath.h"
#include "sdts/my_sc_Field.h"

namespace sdts {

namespace {

// Copies `text` into a caller buffer of `capacity` bytes, cutting it to fit, NUL-terminated.
void copyText(char* buffer, std::size_t capacity, const char* text, std::size_t length) {
    if (!buffer || capacity == 0) return;
    const std::size_t n = length < capacity - 1 ? length : capacity - 1;
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
}

void copyText(char* buffer, std::size_t capacity, const std::string& text) {
    copyText(buffer, capacity, text.data(), text.size());
}

void copyText(char* buffer, std::size_t capacity, const char* text) {
    copyText(buffer, capacity, text, std::strlen(text));
}

// The value an integer text states when it lies beyond the 32 bits of an integer subfield
// (which holds 0 for it): leading white space, an optional sign, then the digits up to the
// first other character, read as a double. Nothing for a text without digits or one that
// fits 32 bits.
std::optional<double> wideInteger(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    std::string number;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
    const std::size_t digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        number += text[i++];
    if (i == digits) return std::nullopt;
    const double v = std::strtod(number.c_str(), nullptr);
    if (v >= -2147483648.0 && v <= 2147483647.0) return std::nullopt;
    return v;
}

// A DDOM value: real subfields as they are, any other type through the integer getter, or
// as the value its text states where that does not fit the integer (`text`: the subfield's
// unconverted text).
bool readDomainValue(const sc_Subfield& subfield, const sc_Subfield& text, double& value) {
    if (subfield.getSubfieldType() == sc_Subfield::R) return subfield.getR(value);
    int32_t i = 0;
    if (!subfield.getI(i)) return false;
    std::string digits;
    const std::optional<double> wide = text.getA(digits) ? wideInteger(digits) : std::nullopt;
    value = wide ? *wide : i;
    return true;
}

// Leading blanks and a sign are taken, conversion stops at the first non-digit; values
// beyond the int range saturate.
int zoneFromText(const std::string& text) {
    const long v = std::strtol(text.c_str(), nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

int datumNumber(const std::string& hdat) {
    if (hdat == "NAS") return 62;   // North American Datum 1927
    if (hdat == "NAX") return 74;   // North American Datum 1983
    if (hdat == "WGA") return 101;  // WGS 60
    if (hdat == "WGB") return 102;  // WGS 66
    if (hdat == "WGC") return 103;  // WGS 72
    return 104;                     // WGS 84
}

// A number as the messages give it: up to 17 significant digits, no trailing zeros.
std::string numberText(double v) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}

bool usableCellSize(double size) {
    return std::isfinite(size) && size > 0.0;
}

// Shrinks [lo, hi] to the multiples of `size` inside it. An unusable size (already reported)
// leaves the domain's extremes as they are rather than dividing by it.
void snapToCells(double lo, double hi, double size, double& outLo, double& outHi) {
    if (!usableCellSize(size)) {
        outLo = lo;
        outHi = hi;
        return;
    }
    outLo = size * std::ceil(lo / size);
    outHi = size * std::floor(hi / size);
}

// The cell formats the header names in Format (the kinds the table marks named); for any
// other text it gives "Unknown format".
bool isReportedFormat(const std::string& fmt) {
    const sio_8211BinaryKind* kind = sio_8211FindBinaryKind(fmt);
    return kind && kind->named;
}

}  // namespace

int ReadLeaderFromSDTS(const wchar_t* pszSDTSFilePath, wchar_t* szPathAndBase, int32_t& GridWidth,
                       int32_t& GridHeight, double& dXmin, double& dXmax, double& dYmin,
                       double& dYmax, double& dCellSizeX, double& dCellSizeY, char* CoordSysStr,
                       double& dMinZVal, double& dMaxZVal, double* arrVoidVal, char* pszZUnitName,
                       int& nZone, char* Format, char* Msg, HeaderProblem* found) {
    int result = 0;
    // Level 2 always takes the message; level 1 only while nothing was reported before. The
    // module concerned and what is wrong in it go with the message.
    const auto problem = [&](int level, const char* message, const std::string& module,
                             const std::string& detail) {
        if (level == 2) {
            result = 2;
        } else if (result == 0) {
            result = 1;
        } else {
            return;
        }
        copyText(Msg, kMsgCapacity, message);
        if (found) *found = HeaderProblem{module, detail};
    };

    // Path-and-base. Without a usable one no module can be named: stop at once.
    std::wstring pathAndBase;
    const bool formed = FormPathAndBase(pszSDTSFilePath ? pszSDTSFilePath : L"", pathAndBase);
    if (!formed || pathAndBase.size() >= static_cast<std::size_t>(kPathAndBaseCapacity)) {
        if (szPathAndBase) szPathAndBase[0] = L'\0';
        problem(2, formed ? msgError_PathTooLong : msgError_ShortBaseName, "",
                formed ? msgError_PathTooLong : msgError_ShortBaseName);
        copyText(Format, kFormatCapacity, msgWarning_UnknownFormat);
        return result;
    }
    if (szPathAndBase) {
        pathAndBase.copy(szPathAndBase, pathAndBase.size());
        szPathAndBase[pathAndBase.size()] = L'\0';
    }

    // LDEF: the grid size; a grid needs at least one row and one column.
    {
        const DecodedModule file(pathAndBase + L"LDEF.DDF");
        const auto size = [&](const char* label, int32_t& value, const char* what) {
            const sc_Subfield subfield = file.lookUp(
                [&] { return getSubfieldByNames(file.records(), "Layer Definition", label); });
            if (!subfield.getI(value)) {
                problem(2, msgError_ReadFile_LDEF, file.fileName(),
                        std::string("its ") + label + " is not an integer");
            } else if (value <= 0) {
                problem(2, msgError_ReadFile_LDEF, file.fileName(),
                        std::string("its ") + label + " is " + std::to_string(value) +
                            ": a grid needs at least one " + what);
            }
        };
        size("NROW", GridHeight, "row");
        size("NCOL", GridWidth, "column");
    }

    // SPDM: the extremes of the domain's corner points.
    double xlo = std::numeric_limits<double>::max(), xhi = -xlo;
    double ylo = xlo, yhi = -xlo;
    {
        const DecodedModule file(pathAndBase + L"SPDM.DDF");
        const auto extremes = [&](const char* label, double& lo, double& hi) {
            std::vector<sc_Subfield> values;
            file.lookUp([&] {
                return getSubfieldVectorByNames(file.records(), "Domain Spatial Address", label,
                                                values);
            });
            for (const sc_Subfield& subfield : values) {
                double v = 0.0;
                if (!subfield.getR(v)) {
                    problem(2, msgError_ReadFile_SPDM, file.fileName(),
                            std::string("a corner's ") + label + " is not a real number");
                    continue;
                }
                if (v < lo) lo = v;
                if (v > hi) hi = v;
            }
        };
        extremes("X", xlo, xhi);
        extremes("Y", ylo, yhi);
    }

    // IREF: the cell size, which must be finite and positive to snap the extent to.
    {
        const DecodedModule file(pathAndBase + L"IREF.DDF");
        const auto cellSize = [&](const char* label, double& value) {
            const sc_Subfield subfield = file.lookUp([&] {
                return getSubfieldByNames(file.records(), "Internal Spacial Reference", label);
            });
            if (!subfield.getR(value)) {
                problem(2, msgError_ReadFile_IREF, file.fileName(),
                        std::string("its ") + label + " is not a real number");
            } else if (!usableCellSize(value)) {
                problem(2, msgError_ReadFile_IREF, file.fileName(),
                        std::string("its ") + label + " gives a cell size of " + numberText(value) +
                            ": a cell size must be finite and above 0");
            }
        };
        cellSize("XHRS", dCellSizeX);
        cellSize("YHRS", dCellSizeY);
    }

    snapToCells(xlo, xhi, dCellSizeX, dXmin, dXmax);
    snapToCells(ylo, yhi, dCellSizeY, dYmin, dYmax);

    // XREF: UTM zone and horizontal datum, then the northern-hemisphere UTM clause.
    std::string hdat;
    {
        const DecodedModule file(pathAndBase + L"XREF.DDF");
        const auto reference = [&](const char* label) {
            return file.lookUp([&] {
                return getSubfieldByNames(file.records(), "External Spatial Reference", label);
            });
        };
        std::string zone;
        if (reference("ZONE").getA(zone)) {
            nZone = zoneFromText(zone);
        } else {
            problem(2, msgError_ReadFile_XREF, file.fileName(), "its ZONE is not text");
        }
        if (!reference("HDAT").getA(hdat)) {
            problem(2, msgError_ReadFile_XREF, file.fileName(), "its HDAT is not text");
        }
        // The clause below is a UTM zone's: a transfer that names another reference system is
        // refused. One that names none is read as UTM.
        std::optional<sc_Subfield> system;
        try {
            system = getSubfieldByNames(file.records(), "External Spatial Reference", "RSNM");
        } catch (const sio_Exception& e) {
            if (e.type != sio_Exception::not_found) throw;
        }
        std::string rsnm;
        if (system && !system->getA(rsnm)) {
            problem(2, msgError_ReadFile_XREF, file.fileName(), "its RSNM is not text");
        } else if (system && TrimTrailingBlanks(rsnm) != "UTM") {
            const std::string message =
                msgError_NotUTM_Before + TrimTrailingBlanks(rsnm) + msgError_NotUTM_After;
            problem(2, message.c_str(), file.fileName(),
                    "names the reference system " + TrimTrailingBlanks(rsnm) +
                        ", not UTM: only UTM transfers can be imported");
        }
    }
    // 64-bit arithmetic: a zone text far out of range must not overflow.
    const long long centralMeridian = static_cast<long long>(nZone) * 6 - 183;
    std::snprintf(CoordSysStr, kCoordSysCapacity,
                  "CoordSys Earth Projection 8,%d,\"m\",%lld, 0, 0.9996, 500000, 0",
                  datumNumber(hdat), centralMeridian);

    // DDOM: elevation range, unit and the void values. Only the caller's slots are filled;
    // further VALUE records are read and checked but not stored.
    {
        const DecodedModule module(pathAndBase + L"DDOM.DDF", DecodedModule::Texts::kept);
        const std::string& name = module.fileName();
        std::vector<sc_Field> fields, texts;
        module.lookUp([&] { return getFieldVectorByMnemonic(module.records(), "DDOM", fields); });
        module.lookUp([&] { return getFieldVectorByMnemonic(module.texts(), "DDOM", texts); });
        int slot = 0;
        std::string unit;
        my_sc_Field domain, domainText;
        for (std::size_t f = 0; f < fields.size(); ++f) {
            domain.field = fields[f];
            domainText.field = texts[f];
            const auto subfield = [&](const my_sc_Field& in, const char* label) {
                return module.lookUp([&] { return in.findSFByMnemonic(label); });
            };
            const auto value = [&](double& v) {
                return readDomainValue(subfield(domain, "DVAL"), subfield(domainText, "DVAL"), v);
            };
            const std::string which = "field " + std::to_string(f + 1);
            std::string rava;
            if (!subfield(domain, "RAVA").getA(rava)) {
                problem(1, msgError_ReadFile_DDOM, name,
                        "the RAVA of DDOM " + which + " is not text");
            }
            if (rava == "VALUE") {
                double v = 0.0;
                if (value(v)) {
                    if (arrVoidVal && slot < kVoidValueSlots) arrVoidVal[slot] = v;
                } else {
                    problem(1, msgError_ReadFile_DDOM, name,
                            "the void value (DVAL) of DDOM " + which + " is not a number");
                }
                if (slot < kVoidValueSlots) ++slot;
            } else if (rava == "MIN" || rava == "MAX") {
                std::string admu;
                if (subfield(domain, "ADMU").getA(admu)) {
                    unit = admu;
                } else {
                    problem(1, msgError_ReadFile_DDOM, name,
                            "the unit (ADMU) of DDOM " + which + " is not text");
                }
                if (!value(rava == "MIN" ? dMinZVal : dMaxZVal)) {
                    problem(1, msgError_ReadFile_DDOM, name,
                            "the " + rava + " value (DVAL) of DDOM " + which + " is not a number");
                }
            } else {
                problem(
                    1, msgError_Unknown_DDOM_Desc, name,
                    "the RAVA of DDOM " + which + " is \"" + rava + "\", not VALUE, MIN or MAX");
            }
        }
        copyText(pszZUnitName, kUnitNameCapacity, unit);
    }

    // DDSH: the cell format. Format names only the formats the header reports.
    {
        std::string fmt;
        const DecodedModule module(pathAndBase + L"DDSH.DDF");
        if (!module
                 .lookUp([&] {
                     return getSubfieldByNames(module.records(), "Data Dictionary/Schema", "FMT");
                 })
                 .getA(fmt)) {
            problem(2, msgError_ReadFile_DDSH, module.fileName(),
                    "its cell format (FMT) is not text");
        }
        copyText(Format, kFormatCapacity,
                 isReportedFormat(fmt) ? fmt.c_str() : msgWarning_UnknownFormat);
    }

    return result;
}

}  // namespace sdts
