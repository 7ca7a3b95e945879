// Coordinate systems as the engine resolves them: the systems it knows by itself (KnownSystems:
// every transfer's UTM zone, the heights' vertical systems) without GDAL, any other through the
// GDAL half (GdalHalf), loaded then. Each text is worked out once per process; later calls with
// it copy the result. Safe from any thread. A GDAL half that cannot be loaded is its
// ZlHostLibraryException, thrown by whichever call needs it.
#pragma once

#include <cstdint>
#include <string>

#include "engine/SystemRecord.h"
#include "engine/crs/CoordinateOperation.h"

namespace engine {

class CogEncoding;

// The system of a MapInfo "CoordSys" clause, its geographic part into geo and its projected one
// into prj (empty for a clause without projection); false, both untouched, for a clause GDAL
// cannot read or PROJ cannot use. A clause equivalent to an EPSG system takes that system with
// its name ("NAD27 / UTM zone 12N", EPSG:26712); datums without an EPSG equivalent get
// readable names too ("WGS 66 / UTM zone 13N").
bool ReadClause(const std::string& clause, SystemRecord& geo, SystemRecord& prj);

// The geographic part of the system of a definition ("EPSG:n" or WKT; of a projected system,
// its geographic base), and the projected system of a definition; false for text that is not
// such a system.
bool ReadGeographic(const std::string& definition, SystemRecord& out);
bool ReadProjected(const std::string& definition, SystemRecord& out);

// The system's WKT2: a definition "EPSG:n" as the registry gives it, any other as it is.
const std::string& SystemWkt(const std::string& definition);

// A target system as a user types it: an EPSG code ("EPSG:4326", or the bare number), WKT, a
// PROJ string or a MapInfo "CoordSys" clause; blanks around it do not count. Files and network
// look-ups are not used. Throws ZlIncorrectCoorSysException for text that is not a usable
// geographic or projected system, with the reason in its detail: PROJ's own for unreadable
// text, and for a system with a vertical part which horizontal system to name instead.
TargetSystem ReadTargetSystem(const std::string& text);

// The name a person reads for a system: its name, followed by its EPSG code in brackets where
// it has one: "NAD27 / UTM zone 12N (EPSG:26712)", "WGS 66 / UTM zone 13N"; "" for none.
std::string RecordDisplayName(const SystemRecord& record);
// The same for a system given by its definition ("" for none, or unreadable text). A compound
// system is named by its horizontal part, then " + " and its vertical part with its code:
// "NAD27 / UTM zone 12N (EPSG:26712) + NGVD29 height (m) (EPSG:7968)".
std::string SystemDisplayName(const std::string& definition);
// The name of the compound of a horizontal system of that display name and the EPSG vertical
// system of that code (0: the horizontal name alone), when the engine knows the vertical system
// by itself; "" otherwise.
std::string CompoundDisplayName(const std::string& horizontalName, int verticalCode);

// How two systems (definitions; "" for none) relate.
enum SystemRelation : uint32_t {
    kSameSystem = 1,      // equivalent (names and axis order aside): no reprojection
    kSourceUnusable = 2,  // the source is missing or unreadable (also when the target is too)
    kTargetUnusable = 4,  // the target is missing or unreadable, or no operation links them
};
// 0 when the systems differ and an operation links them, else one of SystemRelation.
uint32_t CompareSystems(const std::string& source, const std::string& target);

// The operation from the system sourceWkt to the system targetWkt (a compound system counts by
// its horizontal part) for a grid of width x height cells placed by geoTransform (GDAL's order)
// in the source system: the first PROJ ranks for the grid's area among those that run with the
// grids installed, which GDAL's warper is then handed (CoordinateOperation.h says what it
// holds). Worked out once per distinct set of arguments.
CoordinateOperation CoordinateOperationFor(const std::string& sourceWkt,
                                           const std::string& targetWkt,
                                           const double geoTransform[6], uint32_t width,
                                           uint32_t height);

}  // namespace engine
