// What the heights of a grid are measured in and from: the units the host knows (by the unit
// types GDAL users know, "m", "ft", "dm") and the vertical datums of USGS DEMs, with the EPSG
// vertical system of each datum in each unit. Pure functions; nothing can fail.
//
// The foot is the US survey foot, 1200/3937 m (0.3048006096 m), not the international foot
// (0.3048 m): the USGS measured and published DEM heights in feet on NGVD 1929 and NAVD 1988
// in US survey feet, and the EPSG vertical systems of those datums in feet (5702, 6360) are
// in US survey feet, so the cells and the file's vertical system agree. The two feet differ
// by 2 parts in a million (3.5 mm at 1761 ft).
#pragma once

#include <string>

namespace engine {

enum class VerticalDatum { kUnknown, kNgvd29, kNavd88 };

// The length of one unit of this unit type in metres: "m" 1, "ft" 1200/3937, "dm" 0.1; 0 for
// any other text (a unit the host cannot convert).
double MetresPerUnit(const std::string& unitType);

// The EPSG code of the vertical system of datum in that unit: NGVD29 height 7968 (m) or 5702
// (ftUS), NAVD88 height 5703 (m) or 6360 (ftUS); 0 for an unknown datum or a unit EPSG has
// no system of for it (decimetres): the grid then keeps its horizontal system alone.
int VerticalSystemCode(VerticalDatum datum, const std::string& unitType);

// How people name the datum: "NGVD 1929", "NAVD 1988", "an unknown vertical datum".
const char* VerticalDatumName(VerticalDatum datum);

}  // namespace engine
