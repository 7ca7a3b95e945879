#include "host/MapSystem.h"

#include <ogr_spatialref.h>

#include <cctype>

#include "host/MapInfoPrjConvertor.h"
#include "host/ZlGdal.h"
#include "host/ZlIncorrectCoorSysException.h"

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

MapSystem fromRecords(const GeoCoorSys& geo, const PrjCoorSys& prj) {
    MapSystem system;
    system.coorSys = std::make_unique<CoorSys>(geo);
    if (!prj.IsEmpty()) system.projection = std::make_unique<Projection>(prj);
    return system;
}

}  // namespace

MapSystem MakeMapSystem(const std::string& userText) {
    zl_gdal::ensureInit();
    const std::string text = trimmed(userText);
    if (text.empty()) throw ZlIncorrectCoorSysException(userText, "the text is empty");

    GeoCoorSys geo;
    PrjCoorSys prj;
    if (startsWithCoordSys(text)) {
        if (!MapInfoPrjConvertor::SetPrjFromMapInfo(geo, prj, text, std::string())) {
            throw ZlIncorrectCoorSysException(userText, "not a usable MapInfo CoordSys clause");
        }
        return fromRecords(geo, prj);
    }

    zl_gdal::ErrorTrap trap;
    OGRSpatialReference srs;
    const char* options[] = {"ALLOW_NETWORK_ACCESS=NO", "ALLOW_FILE_ACCESS=NO", nullptr};
    if (srs.SetFromUserInput(text.c_str(), options) != OGRERR_NONE || srs.IsEmpty()) {
        throw ZlIncorrectCoorSysException(
            userText, trap.failed() ? trap.text() : "not an EPSG code, WKT or PROJ string");
    }
    if (srs.IsCompound()) srs.StripVertical();
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    if (!srs.IsGeographic() && !srs.IsProjected()) {
        throw ZlIncorrectCoorSysException(userText, "neither a geographic nor a projected system");
    }
    if (!zl_gdal::isUsable(srs)) {
        throw ZlIncorrectCoorSysException(userText, "PROJ cannot use this system");
    }
    zl_gdal::identifyEpsg(srs);
    const std::string wkt = zl_gdal::toWkt(srs);
    if (!geo.SetWkt(wkt) || (srs.IsProjected() && !prj.SetWkt(wkt))) {
        throw ZlIncorrectCoorSysException(userText, "the system cannot be recorded");
    }
    return fromRecords(geo, prj);
}
