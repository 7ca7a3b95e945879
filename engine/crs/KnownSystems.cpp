/*
 * Answers questions about a small set of EPSG systems from constant tables, and encodes a system
 * as a GeoKey directory with its text and number arrays. datumOf splits a code into table row,
 * zone and hemisphere; FindKnownSystem and KnownGeoKeys build on it, while KnownUtmCode does the
 * same arithmetic in the other direction. An unknown code is reported by the return value: false,
 * 0 or an empty string.
 */
#include "engine/crs/KnownSystems.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/cog/CogEncoding.h"

namespace engine {

namespace {

// A datum the registry has UTM systems for, with its geographic system and ellipsoid (as GDAL
// records them: the inverse flattening PROJ derives, bit for bit).
struct Datum {
    int mapInfoNumber;
    const char* name;  // of the geographic system, and the head of the UTM systems' names
    int geographicCode;
    double semiMajor;
    double inverseFlattening;
    int northBase;  // UTM zone z north is northBase + z
    int southBase;  // south: southBase + z; 0 when the registry has none
    int zones;      // zones 1 .. zones
};

// The code ranges of the rows must not overlap, as datumOf returns the first match.
constexpr Datum kDatums[] = {
    {62, "NAD27", 4267, 6378206.4, 0x1.26fa8bf75558bp+8, 26700, 0, 22},
    {74, "NAD83", 4269, 6378137.0, 0x1.2a41d94ebf9a8p+8, 26900, 0, 23},
    {103, "WGS 72", 4322, 6378135.0, 0x1.2a428f5c28f5cp+8, 32200, 32300, 60},
    {104, "WGS 84", 4326, 6378137.0, 0x1.2a41d96746d88p+8, 32600, 32700, 60},
};

struct Vertical {
    int code;
    const char* name;
};

constexpr Vertical kVerticals[] = {
    {5702, "NGVD29 height (ftUS)"},
    {5703, "NAVD88 height"},
    {6360, "NAVD88 height (ftUS)"},
    {7968, "NGVD29 height (m)"},
};

// GeoKey numbers and values of GeoTIFF.
enum : uint16_t {
    kModelType = 1024,
    kRasterType = 1025,
    kCitation = 1026,
    kGeographicType = 2048,
    kGeographicCitation = 2049,
    kAngularUnits = 2054,
    kSemiMajorAxis = 2057,
    kInverseFlattening = 2059,
    kProjectedType = 3072,
    kLinearUnits = 3076,
    kVerticalType = 4096,
    // These two are TIFF tags, not keys: in a directory entry they say which array holds the
    // value, the text or the doubles.
    kAsciiTag = 34737,
    kDoubleTag = 34736,
    kModelProjected = 1,
    kModelGeographic = 2,
    kPixelIsArea = 1,
    kDegree = 9102,
    kMetre = 9001,
};

// Zone 0 stands for the geographic system itself. In that case north is not written, and on a null
// result neither is zone, so callers set both beforehand. Code 32712 lies above WGS 84's southBase
// 32700 by 12, which makes it zone 12 south.
const Datum* datumOf(int code, int* zone, bool* north) {
    for (const Datum& d : kDatums) {
        if (code == d.geographicCode) {
            *zone = 0;
            return &d;
        }
        if (code > d.northBase && code <= d.northBase + d.zones) {
            *zone = code - d.northBase;
            *north = true;
            return &d;
        }
        // Without the test for 0, codes 1 to 22 would pass for southern zones of NAD27.
        if (d.southBase && code > d.southBase && code <= d.southBase + d.zones) {
            *zone = code - d.southBase;
            *north = false;
            return &d;
        }
    }
    return nullptr;
}

// Keys in the order GDAL writes them, each (key, tag, count, value or offset).
class KeyDirectory {
public:
    explicit KeyDirectory(uint16_t minorRevision) : minor_(minorRevision) {}
    // Tag 0 with count 1 means that the entry holds the value itself.
    void add(uint16_t key, uint16_t value) { entries_.insert(entries_.end(), {key, 0, 1, value}); }
    void addText(uint16_t key, const std::string& text, std::string& ascii) {
        // The bar ends each text and is included in its count; the offset is the length of ascii
        // so far. For code 26712 the citation takes 21 characters at offset 0 and "NAD27|" takes 6
        // at offset 21. All texts of one directory must therefore go into the same string.
        const std::string piece = text + "|";
        entries_.insert(entries_.end(), {key, kAsciiTag, static_cast<uint16_t>(piece.size()),
                                         static_cast<uint16_t>(ascii.size())});
        ascii += piece;
    }
    void addDouble(uint16_t key, uint16_t index) {
        entries_.insert(entries_.end(), {key, kDoubleTag, 1, index});
    }
    std::vector<uint16_t> finish() const {
        // The header's last number is the count of keys, four values each: the 28 values of a UTM
        // system give 7.
        std::vector<uint16_t> out = {1, 1, minor_, static_cast<uint16_t>(entries_.size() / 4)};
        out.insert(out.end(), entries_.begin(), entries_.end());
        return out;
    }

private:
    uint16_t minor_;
    std::vector<uint16_t> entries_;
};

}  // namespace

bool FindKnownSystem(int code, KnownSystem& out) {
    int zone = 0;
    bool north = true;
    const Datum* d = datumOf(code, &zone, &north);
    if (!d) return false;
    out.code = code;
    out.projected = zone != 0;
    out.geographicCode = d->geographicCode;
    out.geographicName = d->name;
    out.name = d->name;
    if (out.projected) out.name += " / UTM zone " + std::to_string(zone) + (north ? "N" : "S");
    return true;
}

std::string RegistryReference(int code) {
    return "EPSG:" + std::to_string(code);
}

// At most nine digits are accepted, so the sum below cannot overflow a 32-bit int. Leading zeros
// pass: "EPSG:04326" gives 4326. A code returned here need not be one the tables know.
int RegistryCode(const std::string& definition) {
    static const std::string head = "EPSG:";
    if (definition.size() <= head.size() || definition.size() > head.size() + 9 ||
        definition.compare(0, head.size(), head) != 0) {
        return 0;
    }
    int code = 0;
    for (size_t i = head.size(); i < definition.size(); ++i) {
        const char c = definition[i];
        if (c < '0' || c > '9') return 0;
        code = code * 10 + (c - '0');
    }
    return code;
}

std::string KnownVerticalName(int code) {
    for (const Vertical& v : kVerticals) {
        if (v.code == code) return v.name;
    }
    return {};
}

int KnownUtmCode(int mapInfoDatum, int zone, bool north) {
    for (const Datum& d : kDatums) {
        if (d.mapInfoNumber != mapInfoDatum) continue;
        // The zone is checked against the datum's own range, so zone 23 exists for NAD83 but not
        // for NAD27.
        if (zone < 1 || zone > d.zones) return 0;
        if (north) return d.northBase + zone;
        // For datum 104 and zone 12 south this is 32700 + 12 = 32712; a datum without southern
        // systems gives 0 instead of a bare zone number.
        return d.southBase ? d.southBase + zone : 0;
    }
    return 0;
}

bool KnownGeoKeys(int code, int verticalCode, GeoKeys& out) {
    if (code == 0) {
        // Without a horizontal system the vertical code is ignored, and out is emptied.
        out = GeoKeys();
        return true;
    }
    KnownSystem system;
    if (!FindKnownSystem(code, system)) return false;
    const uint16_t model = system.projected ? kModelProjected : kModelGeographic;
    const uint16_t typeKey = system.projected ? kProjectedType : kGeographicType;
    GeoKeys keys;
    if (verticalCode != 0) {
        // A compound system (GeoTIFF 1.1): its name as the citation, the horizontal system's
        // code and the vertical one's.
        const std::string vertical = KnownVerticalName(verticalCode);
        if (vertical.empty()) return false;
        KeyDirectory directory(1);
        directory.add(kModelType, model);
        directory.add(kRasterType, kPixelIsArea);
        directory.addText(kCitation, system.name + " + " + vertical, keys.ascii);
        // The cast loses nothing: the codes in the tables all lie below 65536.
        directory.add(typeKey, static_cast<uint16_t>(code));
        directory.add(kVerticalType, static_cast<uint16_t>(verticalCode));
        keys.directory = directory.finish();
    } else if (system.projected) {
        // Keys go in by ascending number, and the directory keeps the order of the calls, so a new
        // key has to be added in its place.
        KeyDirectory directory(0);
        directory.add(kModelType, model);
        directory.add(kRasterType, kPixelIsArea);
        directory.addText(kCitation, system.name, keys.ascii);
        directory.addText(kGeographicCitation, system.geographicName, keys.ascii);
        directory.add(kAngularUnits, kDegree);
        directory.add(kProjectedType, static_cast<uint16_t>(code));
        directory.add(kLinearUnits, kMetre);
        keys.directory = directory.finish();
    } else {
        int zone = 0;
        bool north = true;
        // Cannot be null, as FindKnownSystem has just found this code through the same lookup. It
        // is repeated only to reach the ellipsoid, which KnownSystem does not carry.
        const Datum& d = *datumOf(code, &zone, &north);
        KeyDirectory directory(0);
        directory.add(kModelType, model);
        directory.add(kRasterType, kPixelIsArea);
        directory.add(kGeographicType, static_cast<uint16_t>(code));
        directory.addText(kGeographicCitation, system.name, keys.ascii);
        directory.add(kAngularUnits, kDegree);
        // The indexes point into keys.doubles below, where the inverse flattening comes first and
        // the semi-major axis second; change both places together.
        directory.addDouble(kSemiMajorAxis, 1);
        directory.addDouble(kInverseFlattening, 0);
        keys.directory = directory.finish();
        keys.doubles = {d.inverseFlattening, d.semiMajor};
    }
    // Assigned only once everything is complete, so a false return leaves the caller's keys as
    // they were.
    out = std::move(keys);
    return true;
}

}  // namespace engine
