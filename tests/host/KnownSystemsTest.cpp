// What the host writes without GDAL equals what GDAL writes: the names and GeoKeys of the
// systems it knows by itself (every UTM zone of NAD27, NAD83, WGS 72 and WGS 84 in both
// hemispheres, and their geographic systems, alone and with each vertical system of the
// heights), and the GDAL_METADATA text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/GeoCoorSys.h"
#include "host/MapInfoPrjConvertor.h"
#include "host/PrjCoorSys.h"
#include "host/ZlGeoTiffConventions.h"
#include "host/ZlKnownSystems.h"
#include "host/cog/ZlCogEncoding.h"
#include "host/gdal/ZlGdal.h"
#include "host/gdal/ZlGdalServices.h"

namespace {

// Every code the host knows, and the codes around each range, which it must not claim.
struct Range {
    // Both ends belong to the range.
    int first;
    int last;
};
constexpr Range kRanges[] = {{4267, 4267},   {4269, 4269},   {4322, 4322},   {4326, 4326},
                             {26701, 26722}, {26901, 26923}, {32201, 32260}, {32301, 32360},
                             {32601, 32660}, {32701, 32760}};
// Each projected range has the codes just below and just above it here, such as 26700 and 26723
// around 26701 to 26722, so a bound that is off by one is noticed.
constexpr int kUnknown[] = {0,     4268,  4230,  26700, 26723, 26900, 26924, 26929,
                            32200, 32261, 32300, 32361, 32600, 32661, 32700, 32761};

// Comparing bytes is stricter than ==, which takes 0.0 and -0.0 as equal. The sizes are asserted
// first so that the loop cannot read past the shorter vector; that assertion leaves only this
// helper, and the calling test goes on.
void expectSameKeys(const ZlGeoKeys& ours, const ZlGeoKeys& gdal) {
    EXPECT_EQ(ours.directory, gdal.directory);
    EXPECT_EQ(ours.ascii, gdal.ascii);
    ASSERT_EQ(ours.doubles.size(), gdal.doubles.size());
    for (size_t i = 0; i < ours.doubles.size(); ++i) {
        // Bit for bit: the file's bytes.
        EXPECT_EQ(std::memcmp(&ours.doubles[i], &gdal.doubles[i], sizeof(double)), 0)
            << i << ": " << ours.doubles[i] << " vs " << gdal.doubles[i];
    }
}

// Each code is looked up by two ways into the host's own tables, directly and through cogEncoding,
// and both are held against the one set of keys GDAL made for the same reference.
TEST(KnownSystemsTest, NamesAndGeoKeysAreGdalsForEveryKnownSystem) {
    int count = 0;
    for (const Range& range : kRanges) {
        for (int code = range.first; code <= range.last; ++code, ++count) {
            const std::string reference = "EPSG:" + std::to_string(code);
            SCOPED_TRACE(reference);
            ZlGeoKeys ours;
            ZlGeoKeys gdal;
            // A vertical code of 0 asks for the horizontal system alone.
            ASSERT_TRUE(zl_systems::geoKeys(code, 0, ours));
            ASSERT_TRUE(zl_gdal::geoKeyTagsFor(reference, gdal));
            expectSameKeys(ours, gdal);
            // ours still holds the keys of the direct call, so the match also requires that
            // geoKeys replaces what it finds there and does not append to it.
            ASSERT_TRUE(zl_geotiff::cogEncoding().geoKeys(reference, 0, ours));
            expectSameKeys(ours, gdal);
            // With the heights' vertical systems: the compound's keys.
            for (const int vertical : {5702, 5703, 6360, 7968}) {
                SCOPED_TRACE(vertical);
                ZlGeoKeys compound;
                ZlGeoKeys gdalCompound;
                ASSERT_TRUE(zl_geotiff::cogEncoding().geoKeys(reference, vertical, compound));
                ASSERT_TRUE(zl_gdal::geoKeyTagsFor(reference, gdalCompound, vertical));
                expectSameKeys(compound, gdalCompound);
            }

            // The records the host makes itself are those the GDAL half makes.
            GeoCoorSys geo;
            PrjCoorSys prj;
            GeoCoorSys gdalGeo;
            PrjCoorSys gdalPrj;
            // Must succeed for projected codes too: the geographic record is then filled from a
            // projected reference.
            ASSERT_TRUE(geo.SetWkt(reference));
            ASSERT_TRUE(ZlGdalServices::get().readGeographic(reference, gdalGeo));
            EXPECT_EQ(geo.GetDefinition(), gdalGeo.GetDefinition());
            EXPECT_EQ(geo.GetName(), gdalGeo.GetName());
            EXPECT_EQ(geo.GetEpsgCode(), gdalGeo.GetEpsgCode());
            // False for the four geographic codes. The records are compared all the same, so after
            // a refusal both sides must also be left alike.
            const bool projected = prj.SetWkt(reference);
            EXPECT_EQ(projected, ZlGdalServices::get().readProjected(reference, gdalPrj));
            EXPECT_EQ(prj.GetDefinition(), gdalPrj.GetDefinition());
            EXPECT_EQ(prj.GetName(), gdalPrj.GetName());
            EXPECT_EQ(prj.GetEpsgCode(), gdalPrj.GetEpsgCode());
            // The geographic codes end at 4326 and the projected ones start at 26701, so 10000
            // separates them.
            EXPECT_EQ(projected, code > 10000);
        }
    }
    // 4 geographic codes, 22 from 26701 to 26722, 23 from 26901 to 26923 and four ranges of 60
    // make 289. A range lost or cut short in the table would otherwise go unnoticed.
    EXPECT_EQ(count, 4 + 22 + 23 + 4 * 60);
    for (const int code : kUnknown) {
        zl_systems::Known known;
        ZlGeoKeys keys;
        EXPECT_FALSE(zl_systems::find(code, known)) << code;
        // Code 0 is the exception: find does not know it, yet geoKeys accepts it as "no system".
        // Any other code in this list must be refused.
        EXPECT_EQ(zl_systems::geoKeys(code, 0, keys), code == 0) << code;
    }
    // No system: no keys, as GDAL writes none.
    ZlGeoKeys none;
    ZlGeoKeys gdalNone;
    // A vertical code is passed on purpose: without a horizontal system it must not bring in keys
    // that GDAL would not write.
    ASSERT_TRUE(zl_geotiff::cogEncoding().geoKeys("", 7968, none));
    ASSERT_TRUE(zl_gdal::geoKeyTagsFor("", gdalNone, 7968));
    expectSameKeys(none, gdalNone);
}

// Feeds the same clause to the host's reader and to GDAL's and compares definitions and names. All
// 60 zones are tried for each datum, so for NAD27 the run goes well beyond the zones in kRanges,
// and the two must agree there too.
TEST(KnownSystemsTest, UtmClausesReadByTheHostAreThoseGdalReads) {
    for (const int datum : {62, 74, 103, 104}) {
        for (int zone = 1; zone <= 60; ++zone) {
            // The central meridian in degrees: zone 1 gives -177, zone 12 gives -111 and zone 60
            // gives 177.
            const std::string clause = "CoordSys Earth Projection 8," + std::to_string(datum) +
                                       ",\"m\"," + std::to_string(zone * 6 - 183) +
                                       ", 0, 0.9996, 500000, 0";
            SCOPED_TRACE(clause);
            GeoCoorSys geo;
            PrjCoorSys prj;
            GeoCoorSys gdalGeo;
            PrjCoorSys gdalPrj;
            ASSERT_TRUE(MapInfoPrjConvertor::SetPrjFromMapInfo(geo, prj, clause, ""));
            ASSERT_TRUE(ZlGdalServices::get().readClause(clause, gdalGeo, gdalPrj));
            EXPECT_EQ(prj.GetDefinition(), gdalPrj.GetDefinition());
            EXPECT_EQ(prj.GetName(), gdalPrj.GetName());
            EXPECT_EQ(geo.GetDefinition(), gdalGeo.GetDefinition());
            EXPECT_EQ(geo.GetName(), gdalGeo.GetName());
        }
    }
}

TEST(KnownSystemsTest, MetadataTextIsGdals) {
    using Items = ZlMetadataItems;
    // The larger cases aim at order and escaping. Keys come unsorted, and "A" and "a" differ only
    // in case; values hold markup characters, an entity that is already escaped, control
    // characters and UTF-8 sequences of two, three and four bytes. The "e" after \x7f is a
    // separate literal because a hex escape takes in every hex digit that follows it.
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
        // The expected text is what GDAL produces in the same run and is not written out here, so
        // a new case needs only its input.
        EXPECT_EQ(zl_geotiff::metadataXml(c.dataset, c.band, c.unit, c.description),
                  zl_gdal::gdalMetadataXml(c.dataset, c.band, c.unit, c.description));
    }
    // Checks the escaping by itself, so a failure here points to xmlEscaped and not to the order
    // or layout of the items.
    for (const std::string& text : {std::string(""), std::string("plain"), std::string("&<>\"'"),
                                    std::string("a\x02z\ty\x7f")}) {
        EXPECT_EQ(zl_geotiff::xmlEscaped(text), zl_gdal::xmlEscaped(text)) << text;
    }
}

}  // namespace
