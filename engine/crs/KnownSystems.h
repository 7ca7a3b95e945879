// The coordinate systems the host knows by itself, without GDAL or PROJ: the geographic
// systems of NAD27, NAD83, WGS 72 and WGS 84 (EPSG 4267, 4269, 4322, 4326), their UTM zones in
// the EPSG registry (NAD27 26701-26722, NAD83 26901-26923, WGS 72 32201-32260 and 32301-32360,
// WGS 84 32601-32660 and 32701-32760), and the vertical systems of the heights a transfer
// states (NGVD29 height in metres 7968 and US survey feet 5702, NAVD88 height in metres 5703
// and US survey feet 6360). Every transfer on those datums is in one of them, so a plain
// import names its system and writes its GeoKeys without loading GDAL; every other system is
// the GDAL half's (GdalHalf). Names and keys are those of the EPSG registry and of GDAL's
// GeoTIFF writer; the tests hold them against both.
//
// A system of the registry, taken as the registry defines it (axes in the traditional GIS
// order), travels through the host as its reference "EPSG:n" (GDAL and PROJ read that text as
// the same system); any other as WKT2.
#pragma once

#include <string>

namespace engine {
struct GeoKeys;
}  // namespace engine

namespace engine {

// A horizontal system known to the host.
struct KnownSystem {
    int code = 0;            // its EPSG code
    bool projected = false;  // a UTM zone; otherwise a geographic system
    std::string name;        // "NAD27 / UTM zone 12N", "WGS 84"
    int geographicCode = 0;  // its geographic system (its own code for a geographic one)
    std::string geographicName;
};

// The system of that EPSG code; false for a code the host does not know.
bool FindKnownSystem(int code, KnownSystem& out);

// The reference of the registry's system of that code: "EPSG:26712".
std::string RegistryReference(int code);
// The code of a reference "EPSG:n" (digits only, no blanks); 0 for any other text.
int RegistryCode(const std::string& definition);

// The name of an EPSG vertical system the host knows ("NGVD29 height (m)"); "" otherwise.
std::string KnownVerticalName(int code);

// The UTM system of a MapInfo datum number (NAD27 62, NAD83 74, WGS 72 103, WGS 84 104) in
// that zone (1 to 60) and hemisphere; 0 when the registry has none.
int KnownUtmCode(int mapInfoDatum, int zone, bool north);

// The GeoKeys GDAL's GeoTIFF writer records for the known system of code (0: none, which
// records no keys) and, when verticalCode is not 0, for its compound with that known vertical
// system; false when either is not known.
bool KnownGeoKeys(int code, int verticalCode, GeoKeys& out);

}  // namespace engine
