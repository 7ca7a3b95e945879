// What the host writes without GDAL equals what GDAL writes: the names and GeoKeys of the
// systems it knows by itself (every UTM zone of NAD27, NAD83, WGS 72 and WGS 84 in both
// hemispheres, and their geographic systems, alone and with each vertical system of the
// heights), and the GDAL_METADATA text.
#include <gtest/gtest.h>

#include <cpl_conv.h>
#include <cpl_string.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/cog/CogEncoding.h"
#include "engine/crs/GeoTiffConventions.h"
#include "engine/crs/KnownSystems.h"
#include "engine/gdal/Gdal.h"
#include "engine/services/FileProfile.h"
#include "engine/services/GdalHalf.h"
#include "host/GeoCoorSys.h"
#include "host/MapInfoPrjConvertor.h"
#include "host/PrjCoorSys.h"

namespace {

// GDAL's own XML escaping.
std::string gdalEscaped(const std::string& text) {
    // CPLEscapeString returns a buffer the caller owns. It is copied into the string before
    // CPLFree releases it.
    char* escaped = CPLEscapeString(text.c_str(), static_cast<int>(text.size()), CPLES_XML);
    std::string result = escaped ? escaped : "";
    CPLFree(escaped);
    return result;
}

// Every code the host knows, and the codes around each range, which it must not claim.
struct Range {
    int first;
    int last;
};
// Both ends are inclusive. The four single codes are the geographic systems; the ranges after them
// are the UTM zones, such as 26701 to 26722 for zones 1 to 22 of NAD27.
constexpr Range kRanges[] = {{4267, 4267},   {4269, 4269},   {4322, 4322},   {4326, 4326},
                             {26701, 26722}, {26901, 26923}, {32201, 32260}, {32301, 32360},
                             {32601, 32660}, {32701, 32760}};
// Mostly the direct neighbours of the ranges, such as 26700 and 26723 around 26701 to 26722, so
// that a bound off by one shows up. 0 is in the list as the code for no system, which the test
// treats apart.
constexpr int kUnknown[] = {0,     4268,  4230,  26700, 26723, 26900, 26924, 26929,
                            32200, 32261, 32300, 32361, 32600, 32661, 32700, 32761};

void expectSameKeys(const engine::GeoKeys& ours, const engine::GeoKeys& gdal) {
    EXPECT_EQ(ours.directory, gdal.directory);
    EXPECT_EQ(ours.ascii, gdal.ascii);
    // The sizes must agree before the loop indexes both arrays. A failed ASSERT leaves only this
    // helper, and the calling test carries on.
    ASSERT_EQ(ours.doubles.size(), gdal.doubles.size());
    // Comparing bytes is stricter than comparing values: 0.0 and -0.0 are equal as doubles but
    // differ here.
    for (size_t i = 0; i < ours.doubles.size(); ++i) {
        // Bit for bit: the file's bytes.
        EXPECT_EQ(std::memcmp(&ours.doubles[i], &gdal.doubles[i], sizeof(double)), 0)
            << i << ": " << ours.doubles[i] << " vs " << gdal.doubles[i];
    }
}

TEST(KnownSystemsTest, NamesAndGeoKeysAreGdalsForEveryKnownSystem) {
    int count = 0;
    for (const Range& range : kRanges) {
        for (int code = range.first; code <= range.last; ++code, ++count) {
            const std::string reference = "EPSG:" + std::to_string(code);
            SCOPED_TRACE(reference);
            engine::GeoKeys ours;
            engine::GeoKeys gdal;
            ASSERT_TRUE(engine::KnownGeoKeys(code, 0, ours));
            ASSERT_TRUE(engine::geoKeyTagsFor(reference, gdal));
            expectSameKeys(ours, gdal);
            // The same object is filled a second time, so keys left from the first call must be
            // replaced; appending to them would break the comparison.
            ASSERT_TRUE(engine::FileEncoding().geoKeys(reference, 0, ours));
            expectSameKeys(ours, gdal);
            // With the heights' vertical systems: the compound's keys.
            for (const int vertical : {5702, 5703, 6360, 7968}) {
                SCOPED_TRACE(vertical);
                engine::GeoKeys compound;
                engine::GeoKeys gdalCompound;
                ASSERT_TRUE(engine::FileEncoding().geoKeys(reference, vertical, compound));
                ASSERT_TRUE(engine::geoKeyTagsFor(reference, gdalCompound, vertical));
                expectSameKeys(compound, gdalCompound);
            }

            // The records the host makes itself are those the GDAL half makes.
            GeoCoorSys geo;
            PrjCoorSys prj;
            engine::SystemRecord gdalGeo;
            engine::SystemRecord gdalPrj;
            // Asserted for projected codes as well: a UTM reference must also yield a geographic
            // record.
            ASSERT_TRUE(geo.SetWkt(reference));
            ASSERT_TRUE(engine::GdalHalf::get().readGeographic(reference, gdalGeo));
            EXPECT_EQ(geo.GetDefinition(), gdalGeo.definition);
            EXPECT_EQ(geo.GetName(), gdalGeo.name);
            EXPECT_EQ(geo.GetEpsgCode(), gdalGeo.epsgCode);
            // For a geographic code both sides return false. The fields are compared all the same,
            // so a refused reference must leave the host's record matching the one from GdalHalf.
            const bool projected = prj.SetWkt(reference);
            EXPECT_EQ(projected, engine::GdalHalf::get().readProjected(reference, gdalPrj));
            EXPECT_EQ(prj.GetDefinition(), gdalPrj.definition);
            EXPECT_EQ(prj.GetName(), gdalPrj.name);
            EXPECT_EQ(prj.GetEpsgCode(), gdalPrj.epsgCode);
            // 10000 lies between the two groups of kRanges: the geographic codes end at 4326 and
            // the UTM codes start at 26701.
            EXPECT_EQ(projected, code > 10000);
        }
    }
    // Four geographic systems, 22 and 23 zones, and four ranges of 60 make 289. A range changed in
    // kRanges has to be changed here too.
    EXPECT_EQ(count, 4 + 22 + 23 + 4 * 60);
    for (const int code : kUnknown) {
        engine::KnownSystem known;
        engine::GeoKeys keys;
        EXPECT_FALSE(engine::FindKnownSystem(code, known)) << code;
        // Code 0 is the one exception: KnownGeoKeys succeeds for it because no system simply means
        // no keys, while FindKnownSystem still finds nothing.
        EXPECT_EQ(engine::KnownGeoKeys(code, 0, keys), code == 0) << code;
    }
    // No system: no keys, as GDAL writes none.
    engine::GeoKeys none;
    engine::GeoKeys gdalNone;
    // A vertical code is passed without a horizontal system, and both sides must still agree.
    ASSERT_TRUE(engine::FileEncoding().geoKeys("", 7968, none));
    ASSERT_TRUE(engine::geoKeyTagsFor("", gdalNone, 7968));
    expectSameKeys(none, gdalNone);
}

TEST(KnownSystemsTest, UtmClausesReadByTheHostAreThoseGdalReads) {
    for (const int datum : {62, 74, 103, 104}) {
        // The central meridian is zone * 6 - 183: zone 1 gives -177, zone 12 gives -111 and zone
        // 60 gives 177. Datum 62 is NAD27, whose known codes stop at zone 22, so the later zones
        // also cover clauses that have no code in kRanges.
        for (int zone = 1; zone <= 60; ++zone) {
            const std::string clause = "CoordSys Earth Projection 8," + std::to_string(datum) +
                                       ",\"m\"," + std::to_string(zone * 6 - 183) +
                                       ", 0, 0.9996, 500000, 0";
            SCOPED_TRACE(clause);
            GeoCoorSys geo;
            PrjCoorSys prj;
            engine::SystemRecord gdalGeo;
            engine::SystemRecord gdalPrj;
            ASSERT_TRUE(MapInfoPrjConvertor::SetPrjFromMapInfo(geo, prj, clause, ""));
            ASSERT_TRUE(engine::GdalHalf::get().readClause(clause, gdalGeo, gdalPrj));
            EXPECT_EQ(prj.GetDefinition(), gdalPrj.definition);
            EXPECT_EQ(prj.GetName(), gdalPrj.name);
            EXPECT_EQ(geo.GetDefinition(), gdalGeo.definition);
            EXPECT_EQ(geo.GetName(), gdalGeo.name);
        }
    }
}

TEST(KnownSystemsTest, MetadataTextIsGdals) {
    using Items = engine::MetadataItems;
    // The names mix upper and lower case, repeat one as "A" and "a", and include an underscore, so
    // both the order of the items and the handling of repeats must match. The "e" after \x7f is a
    // separate string because a hex escape takes in every hex digit that follows, and \x7fe would
    // be read as one character.
    const struct {
        Items dataset;
        Items band;
        std::string unit;
        std::string description;
    } cases[] = {
        {{}, {}, "", ""},
        {{{"TITLE", "OREGON BASIN, WY-24000"}}, {}, "", ""},
        {{}, {}, "m", ""},
        {{}, {}, "", "ELEVATION"},
        {{{"b", "x & y"}, {"A", "<1>"}, {"a", "again"}, {"B_", "\"quoted\" 'single'"}},
         {{"STATISTICS_MINIMUM", "1"}, {"statistics_maximum", "2"}},
         "metre",
         "Elevation & <more>"},
        {{{"ctl", std::string("a\x01\x1f\tb\nc\rd\x7f") + "e"},
          {"utf8", "\xc3\xa9\xe4\xb8\xad \xf0\x9f\x98\x80"},
          {"amp&<>\"name", "&amp; already"},
          {"TIFFTAG_IMAGEDESCRIPTION", "a description"},
          {"EMPTY", ""},
          {"Z", "last"},
          {"_", "underscore sorts after letters"}},
         {{"x", "y"}},
         "ft",
         "d"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine::MetadataXml(c.dataset, c.band, c.unit, c.description),
                  engine::gdalMetadataXml(c.dataset, c.band, c.unit, c.description));
    }
    // These go through the escaping alone, so a difference here points to XmlEscaped and not to
    // how the items are put together. The last text holds control characters and a tab.
    for (const std::string& text : {std::string(""), std::string("plain"), std::string("&<>\"'"),
                                    std::string("a\x02z\ty\x7f")}) {
        EXPECT_EQ(engine::XmlEscaped(text), gdalEscaped(text)) << text;
    }
}

}  // namespace
