// The GDAL half's reading of a typed target system (engine::ReadTargetSystem).
#include <ogr_spatialref.h>

#include <algorithm>
#include <cctype>

#include "base/ZlIncorrectCoorSysException.h"
#include "engine/crs/SystemCache.h"
#include "engine/gdal/Gdal.h"
#include "engine/gdal/GdalHalfImp.h"
#include "engine/services/Systems.h"

namespace engine {

namespace {

std::string trimmed(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

bool startsWithCoordSys(const std::string& text) {
    static const std::string word = "coordsys";
    if (text.size() < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
    }
    return true;
}

bool allDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](unsigned char c) { return std::isdigit(c) != 0; });
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// One report of GDAL or PROJ in plain words: without the "PROJ: " tag, the names of the
// functions that passed it on and PROJ's error number, e.g. "PROJ: proj_create: Error 1027
// (Invalid value for an argument): Unknown projection" becomes "unknown projection", and
// "crs not found" becomes "coordinate system not found".
std::string plainReport(std::string report) {
    if (startsWith(report, "PROJ: ")) report.erase(0, 6);
    for (bool stripped = true; stripped;) {
        stripped = false;
        // A function name: "proj_create_from_database: ", "pj_init_ctx: ".
        size_t end = 0;
        while (end < report.size() &&
               (std::islower(static_cast<unsigned char>(report[end])) ||
                std::isdigit(static_cast<unsigned char>(report[end])) || report[end] == '_'))
            ++end;
        if (end > 0 && report.compare(end, 2, ": ") == 0) {
            report.erase(0, end + 2);
            stripped = true;
        }
        // PROJ's error number and its class: "Error 1027 (Invalid value for an argument): ".
        if (startsWith(report, "Error ")) {
            const size_t close = report.find("): ");
            if (close != std::string::npos) {
                report.erase(0, close + 3);
                stripped = true;
            }
        }
    }
    if (startsWith(report, "crs ")) report.replace(0, 3, "coordinate system");
    if (report.size() > 1 && std::isupper(static_cast<unsigned char>(report[0])) &&
        std::islower(static_cast<unsigned char>(report[1]))) {
        report[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(report[0])));
    }
    return report;
}

// The trap's reports in plain words, joined by "; ".
std::string plainReason(const GdalErrorTrap& trap) {
    const std::string text = trap.text();
    std::string out;
    size_t begin = 0;
    while (begin <= text.size()) {
        size_t end = text.find("; ", begin);
        if (end == std::string::npos) end = text.size();
        const std::string part = plainReport(text.substr(begin, end - begin));
        if (!part.empty()) out += (out.empty() ? "" : "; ") + part;
        begin = end + 2;
    }
    return out;
}

// Why a system with a vertical part is refused, and what to name instead.
std::string verticalRefusal(const OGRSpatialReference& srs) {
    std::string reason = "a vertical coordinate system cannot be a target";
    if (!srs.IsCompound()) return reason;
    OGRSpatialReference horizontal(srs);
    horizontal.StripVertical();
    identifyEpsg(horizontal);
    reason += "; name its horizontal part";
    if (const int code = epsgCodeOf(horizontal)) {
        reason += ", e.g. EPSG:" + std::to_string(code);
    } else if (const std::string name = nameOf(horizontal); !name.empty()) {
        reason += ", \"" + name + "\", on its own";
    }
    return reason;
}

// A target as read: both records, or the reason it cannot be one.
struct Target {
    bool read = false;
    std::string failure;
    engine::TargetSystem system;
};

Target refused(std::string reason) {
    Target target;
    target.failure = std::move(reason);
    return target;
}

// text is trimmed and not empty.
Target targetOf(const std::string& text) {
    Target target;
    if (startsWithCoordSys(text)) {
        if (!engine::ReadClause(text, target.system.geo, target.system.prj)) {
            return refused("not a usable MapInfo CoordSys clause");
        }
        target.read = true;
        return target;
    }

    const std::string input = allDigits(text) ? "EPSG:" + text : text;
    GdalErrorTrap trap;
    OGRSpatialReference srs;
    const char* options[] = {"ALLOW_NETWORK_ACCESS=NO", "ALLOW_FILE_ACCESS=NO", nullptr};
    if (srs.SetFromUserInput(input.c_str(), options) != OGRERR_NONE || srs.IsEmpty()) {
        return refused(trap.failed() ? plainReason(trap)
                                     : "not an EPSG code, WKT, PROJ string or MapInfo clause");
    }
    if (srs.IsCompound() || srs.IsVertical()) return refused(verticalRefusal(srs));
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    if (!srs.IsGeographic() && !srs.IsProjected()) {
        return refused("neither a geographic nor a projected system");
    }
    if (!isUsable(srs)) return refused("PROJ cannot use this system");
    identifyEpsg(srs);
    const std::string definition = definitionOf(srs);
    if (!engine::ReadGeographic(definition, target.system.geo) ||
        (srs.IsProjected() && !engine::ReadProjected(definition, target.system.prj))) {
        return refused("the system cannot be recorded");
    }
    target.read = true;
    return target;
}

}  // namespace

TargetSystem GdalHalfImp::readTarget(const std::string& userText) const {
    ensureInit();
    const std::string text = trimmed(userText);
    if (text.empty()) throw ZlIncorrectCoorSysException(userText, "the text is empty");

    static SystemCacheOf<Target> targets;
    const Target target = targets.resolve(text, [&text] { return targetOf(text); });
    if (!target.read) throw ZlIncorrectCoorSysException(userText, target.failure);
    return target.system;
}

}  // namespace engine
