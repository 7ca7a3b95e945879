// The raster header: the real transfer, generated transfers, and the result codes, messages
// and exceptions of damaged ones.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "SdtsTestSupport.h"
#include "common/RealData.h"
#include "sdts/CellStream.h"
#include "sdts/NarrowToFloat.h"
#include "sdts/T_ReadFromSDTS.h"
#include "sdts/writer/TransferWriter.h"

namespace fs = std::filesystem;
using sdts_test::Header;
using sdts_test::Transfer;
using sdts_test::wide;

namespace {

// The meridian -111 belongs to zone 12: 12 * 6 - 183.
const char kRealClause[] = "CoordSys Earth Projection 8,62,\"m\",-111, 0, 0.9996, 500000, 0";

// The extents run between the centres of the outer cells, so they span one step less than the
// number of columns or rows: 342 * 30 = 10260 in X and 470 * 30 = 14100 in Y.
void expectRealHeader(const Header& h, int result) {
    EXPECT_EQ(result, 0);
    EXPECT_EQ(h.width, 343);
    EXPECT_EQ(h.height, 471);
    EXPECT_EQ(h.xmin, 659010.0);
    EXPECT_EQ(h.xmax, 669270.0);
    EXPECT_EQ(h.ymin, 4915260.0);
    EXPECT_EQ(h.ymax, 4929360.0);
    EXPECT_EQ(h.cellX, 30.0);
    EXPECT_EQ(h.cellY, 30.0);
    EXPECT_EQ(h.coordSysText(), kRealClause);
    EXPECT_EQ(h.zone, 12);
    EXPECT_EQ(h.zmin, 1520.0);
    EXPECT_EQ(h.zmax, 1826.0);
    EXPECT_EQ(h.voids[0], -32767.0);
    EXPECT_EQ(h.voids[1], -32766.0);
    EXPECT_EQ(h.unitText(), "METERS");
    EXPECT_EQ(h.formatText(), "BI16");
    EXPECT_EQ(h.msgText(), "");  // not written on success
}

}  // namespace

TEST(RealHeader, ThroughAnyModule) {
    REQUIRE_REAL_TRANSFER();
    // Which module the path names does not matter: the reader cuts the module name off, leaving
    // 8821, and finds the other modules from that base.
    for (const char* module : {"CEL0", "LDEF", "DDOM"}) {
        SCOPED_TRACE(module);
        Header h;
        const int result = h.read(sdts_test::realModule(module));
        expectRealHeader(h, result);
        EXPECT_EQ(h.pathAndBaseText(), wide(sdts_test::realTransferDir() / "8821"));
    }
}

TEST(RealHeader, LowerCaseCopy) {
    REQUIRE_REAL_TRANSFER();
    sdts_test::TempDir copy;
    // Links with lower-case names stand in for a copy without duplicating the data. On a
    // case-sensitive file system the modules can then be found only by their lower-case names.
    for (const auto& entry : fs::directory_iterator(sdts_test::realTransferDir())) {
        std::string name = entry.path().filename().string();
        // tolower is undefined for negative char values, hence the cast to unsigned char.
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        fs::create_symlink(entry.path(), copy / name);
    }
    Header h;
    const int result = h.read(copy / "8821cel0.ddf");
    expectRealHeader(h, result);
    EXPECT_EQ(h.pathAndBaseText(), wide(copy / "8821"));
}

// A generated transfer gives back what it was written from, for every cell format.
TEST(GeneratedHeader, RoundTrip) {
    const sdts::CellFormat formats[] = {sdts::CellFormat::BI8,   sdts::CellFormat::BI16,
                                        sdts::CellFormat::BI24,  sdts::CellFormat::BI32,
                                        sdts::CellFormat::BUI8,  sdts::CellFormat::BUI16,
                                        sdts::CellFormat::BUI24, sdts::CellFormat::BUI32,
                                        sdts::CellFormat::BFP32, sdts::CellFormat::BFP64};
    for (const sdts::CellFormat format : formats) {
        const std::string name = sdts::CellFormatName(format);
        SCOPED_TRACE(name);
        const bool real = format == sdts::CellFormat::BFP32 || format == sdts::CellFormat::BFP64;
        Transfer t;
        t.params.format = format;
        // A prefix of two characters, where the real transfer has four, shows that the module name
        // is cut from the end. The unequal cell sizes below make a swap of X and Y visible.
        t.params.prefix = "Q7";
        t.params.cellSizeX = 10;
        t.params.cellSizeY = 20;
        t.params.west = 300010;
        t.params.north = 5000020;
        t.params.zone = 13;
        t.params.datum = "NAX";
        t.params.unit = "FEET";
        // 3 and 4 fit each of the ten formats, BI8 included, and lie below the other cells, which
        // run from 10 to 39, or from 10.5 to 39.5 for reals.
        t.params.voidValues[0] = 3;
        t.params.voidValues[1] = 4;
        t.write(6, 5, [&](int32_t r, int32_t c) {
            // A range that counted this void would start at 3, so the zmin check below also proves
            // that voids are left out.
            if (r == 2 && c == 2) return 3.0;  // void, below the range
            return real ? 10.5 + r * 6 + c : 10.0 + r * 6 + c;
        });
        Header h;
        EXPECT_EQ(h.read(t.file("DDSH")), 0);
        EXPECT_EQ(h.pathAndBaseText(), t.pathAndBase());
        EXPECT_EQ(h.width, 6);
        EXPECT_EQ(h.height, 5);
        // Six columns span five steps and five rows span four: 300010 + 5 * 10 = 300060, and
        // 5000020 - 4 * 20 = 4999940.
        EXPECT_EQ(h.xmin, 300010.0);
        EXPECT_EQ(h.xmax, 300060.0);
        EXPECT_EQ(h.ymin, 4999940.0);
        EXPECT_EQ(h.ymax, 5000020.0);
        EXPECT_EQ(h.cellX, 10.0);
        EXPECT_EQ(h.cellY, 20.0);
        EXPECT_EQ(h.zone, 13);
        EXPECT_EQ(h.coordSysText(),
                  "CoordSys Earth Projection 8,74,\"m\",-105, 0, 0.9996, 500000, 0");
        EXPECT_EQ(h.zmin, real ? 10.5 : 10.0);
        EXPECT_EQ(h.zmax, real ? 39.5 : 39.0);
        EXPECT_EQ(h.voids[0], 3.0);
        EXPECT_EQ(h.voids[1], 4.0);
        EXPECT_EQ(h.unitText(), "FEET");
        // The header names just these five formats. The others still read with result 0 but are
        // reported as Unknown format.
        const bool reported = name == "BUI8" || name == "BI16" || name == "BI32" ||
                              name == "BFP32" || name == "BFP64";
        EXPECT_EQ(h.formatText(), reported ? name : "Unknown format");
    }
}

TEST(GeneratedHeader, ExtentSnapsInsideTheDomain) {
    Transfer t;
    sdts_test::writeSmallGrid(t);
    {  // The domain of the corner points 500015/4100010 and 530005/4130000.
        // Replaces the SPDM module that writeSmallGrid produced; the other modules stay as they
        // were.
        sdts::ModuleWriter w(t.file("SPDM"), "TESTSPDM.DDF",
                             {{"DMSA", "Domain Spatial Address", "X!Y", "(2R)"}});
        // The format (2R) takes X and Y as pairs of reals, so the four texts are two points.
        w.writeRecord({{"DMSA", sdts::JoinSubfields({"500015", "4100010", "530005", "4130000"})}});
        w.close();
    }
    Header h;
    EXPECT_EQ(h.read(t.file("CEL0")), 0);
    // Each bound moves inward to a multiple of 30: 500015 goes up to 16668 * 30 = 500040, 530005
    // down to 529980 and 4130000 down to 4129980. 4100010 is already 136667 * 30 and stays.
    EXPECT_EQ(h.xmin, 500040.0);
    EXPECT_EQ(h.xmax, 529980.0);
    EXPECT_EQ(h.ymin, 4100010.0);
    EXPECT_EQ(h.ymax, 4129980.0);
}

TEST(GeneratedHeader, ZonesAndDatums) {
    struct Case {
        const char* zone;
        const char* datum;
        int nZone;
        const char* clause;
    };
    // The meridian is zone * 6 - 183, also for zones outside 1 to 60: -2 gives -195. The zone text
    // may have a leading blank, a sign and trailing characters. Datum codes are case-sensitive:
    // nas is not taken as NAS and gets the same 104 as WGE. The last case needs more than 32 bits:
    // 2147483647 * 6 - 183 = 12884901699.
    const Case cases[] = {
        {"13", "NAS", 13, "CoordSys Earth Projection 8,62,\"m\",-105, 0, 0.9996, 500000, 0"},
        {"10", "NAX", 10, "CoordSys Earth Projection 8,74,\"m\",-123, 0, 0.9996, 500000, 0"},
        {"1", "WGA", 1, "CoordSys Earth Projection 8,101,\"m\",-177, 0, 0.9996, 500000, 0"},
        {"60", "WGB", 60, "CoordSys Earth Projection 8,102,\"m\",177, 0, 0.9996, 500000, 0"},
        {" +31x", "WGC", 31, "CoordSys Earth Projection 8,103,\"m\",3, 0, 0.9996, 500000, 0"},
        {"12", "WGE", 12, "CoordSys Earth Projection 8,104,\"m\",-111, 0, 0.9996, 500000, 0"},
        {"12", "nas", 12, "CoordSys Earth Projection 8,104,\"m\",-111, 0, 0.9996, 500000, 0"},
        {"-2", "NAS", -2, "CoordSys Earth Projection 8,62,\"m\",-195, 0, 0.9996, 500000, 0"},
        // Far out of range: the zone saturates and the meridian does not overflow.
        {"99999999999", "NAS", 2147483647,
         "CoordSys Earth Projection 8,62,\"m\",12884901699, 0, 0.9996, 500000, 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        Transfer t;
        // The zone is set as text because entries such as the one with a sign and a trailing
        // letter cannot be given as a number.
        t.params.subfieldTexts = {{"ZONE", c.zone}};
        t.params.datum = c.datum;
        sdts_test::writeSmallGrid(t);
        Header h;
        EXPECT_EQ(h.read(t.file("LDEF")), 0);
        EXPECT_EQ(h.zone, c.nZone);
        EXPECT_EQ(h.coordSysText(), c.clause);
    }
}

// Damaged transfers that still give a header: the result code and message.
TEST(GeneratedHeader, ResultCodesAndMessages) {
    using sdts::DomainRecord;
    struct Case {
        const char* what;
        std::function<void(sdts::TransferParams&)> damage;
        // In these cases 2 marks a problem in LDEF, SPDM, IREF, XREF or DDSH, 1 a problem in DDOM,
        // and 0 a header without either.
        int result;
        const char* msg;
        const char* format;
    };
    const Case cases[] = {
        {"NROW held as a real",
         [](auto& s) {
             // This changes the declared type of the subfield. A count that is not an integer is
             // refused, and so are the counts below one in the cases further down.
             s.subfieldTypes = {{"NROW", 'R'}};
         },
         2, "Can't read file *LDEF.DDF", "BI16"},
        {"NCOL as text",
         [](auto& s) {
             s.subfieldTypes = {{"NCOL", 'A'}};
         },
         2, "Can't read file *LDEF.DDF", "BI16"},
        {"no rows",
         [](auto& s) {
             s.subfieldTexts = {{"NROW", "0"}};
         },
         2, "Can't read file *LDEF.DDF", "BI16"},
        {"negative columns",
         [](auto& s) {
             s.subfieldTexts = {{"NCOL", "-4"}};
         },
         2, "Can't read file *LDEF.DDF", "BI16"},
        {"X as integers",
         [](auto& s) {
             s.subfieldTypes = {{"X", 'I'}};
         },
         2, "Can't read file *SPDM.DDF", "BI16"},
        {"YHRS as integer",
         [](auto& s) {
             s.subfieldTypes = {{"YHRS", 'I'}};
         },
         2, "Can't read file *IREF.DDF", "BI16"},
        {"zero cell size",
         [](auto& s) {
             // The type is right here, but a cell size must also be greater than zero.
             s.subfieldTexts = {{"XHRS", "0"}};
         },
         2, "Can't read file *IREF.DDF", "BI16"},
        {"negative cell size",
         [](auto& s) {
             s.subfieldTexts = {{"YHRS", "-30"}};
         },
         2, "Can't read file *IREF.DDF", "BI16"},
        {"ZONE as integer",
         [](auto& s) {
             s.subfieldTypes = {{"ZONE", 'I'}};
         },
         2, "Can't read file *XREF.DDF", "BI16"},
        {"HDAT as real",
         [](auto& s) {
             s.subfieldTypes = {{"HDAT", 'R'}};
         },
         2, "Can't read file *XREF.DDF", "BI16"},
        {"FMT as real",
         [](auto& s) {
             // Without a readable FMT no format is known. The cases above still report BI16,
             // because a problem in an earlier module does not stop DDSH from being read.
             s.subfieldTypes = {{"FMT", 'R'}};
         },
         2, "Can't read file *DDSH.DDF", "Unknown format"},
        {"RAVA as integer",
         [](auto& s) {
             s.subfieldTypes = {{"RAVA", 'I'}};
         },
         1, "Can't read file *DDOM.DDF", "BI16"},
        {"DVAL as text",
         [](auto& s) {
             s.subfieldTypes = {{"DVAL", 'A'}};
         },
         1, "Can't read file *DDOM.DDF", "BI16"},
        {"ADMU as integer",
         [](auto& s) {
             s.subfieldTypes = {{"ADMU", 'I'}};
         },
         1, "Can't read file *DDOM.DDF", "BI16"},
        {"unknown RAVA",
         [](auto& s) {
             s.domainRecords = {{"MIN", "1", "M"}, {"MEAN", "2", "M"}};
         },
         1, "Unknown DDOM field description", "BI16"},
        {"first DDOM problem wins",
         [](auto& s) {
             // DVAL has the wrong type in both records, yet the message is about MEAN: the
             // description of the first record is judged before its value, and the later problem
             // does not replace the message.
             s.domainRecords = {{"MEAN", "1", "M"}, {"MIN", "1", "M"}};
             s.subfieldTypes = {{"DVAL", 'A'}};
         },
         1, "Unknown DDOM field description", "BI16"},
        {"level 2 before DDOM keeps its message",
         [](auto& s) {
             // LDEF is read before DDOM. A level 1 problem neither lowers the result nor replaces
             // the message of a level 2 problem already found.
             s.subfieldTypes = {{"NROW", 'R'}};
             s.domainRecords = {{"MEAN", "1", "M"}};
         },
         2, "Can't read file *LDEF.DDF", "BI16"},
        {"DDSH after DDOM replaces the message",
         [](auto& s) {
             // In the opposite order, a level 2 problem found after DDOM takes over both the
             // result and the message.
             s.subfieldTypes = {{"FMT", 'I'}};
             s.domainRecords = {{"MEAN", "1", "M"}};
         },
         2, "Can't read file *DDSH.DDF", "Unknown format"},
        {"last level 2 problem wins",
         [](auto& s) {
             // Among level 2 problems the later message replaces the earlier one, whereas within
             // DDOM the first one stays.
             s.subfieldTypes = {{"NROW", 'R'}, {"ZONE", 'I'}};
         },
         2, "Can't read file *XREF.DDF", "BI16"},
        {"reference system not UTM", [](auto& s) { s.referenceSystem = "GEO"; }, 2,
         "The reference system GEO is not UTM", "BI16"},
        {"reference system not text",
         [](auto& s) {
             s.subfieldTypes = {{"RSNM", 'I'}};
         },
         2, "Can't read file *XREF.DDF", "BI16"},
        {"no reference system is read as UTM", [](auto& s) { s.droppedSubfields = {"RSNM"}; }, 0,
         "", "BI16"},
        {"format not reported",
         [](auto& s) {
             // Only the FMT text is overridden. A format the header does not report is no error,
             // so the result stays 0 and the message empty.
             s.subfieldTexts = {{"FMT", "BUI16"}};
         },
         0, "", "Unknown format"},
        {"character format",
         [](auto& s) {
             s.subfieldTexts = {{"FMT", "A"}};
         },
         0, "", "Unknown format"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Transfer t;
        // The transfer is generated from the params, so the damage has to be done before it is
        // written.
        c.damage(t.params);
        sdts_test::writeSmallGrid(t);
        Header h;
        EXPECT_EQ(h.read(t.file("CEL0")), c.result);
        EXPECT_EQ(h.msgText(), c.msg);
        EXPECT_EQ(h.formatText(), c.format);
    }
}

TEST(GeneratedHeader, DomainValues) {
    {  // Real DVALs are delivered as they are, integers as the same value.
        Transfer t;
        t.params.format = sdts::CellFormat::BFP32;
        t.params.voidValues[0] = -0.25;
        t.params.voidValues[1] = 1e30;
        t.write(2, 2, [](int32_t r, int32_t c) { return r * 2 + c + 0.125; });
        Header h;
        EXPECT_EQ(h.read(t.file("CEL0")), 0);
        EXPECT_EQ(h.voids[0], -0.25);
        // 1e30 is not exact in 32 bits, so the expected value is the nearest float widened back to
        // double. -0.25 is exact and needs no such step.
        EXPECT_EQ(h.voids[1], static_cast<double>(1e30f));
        EXPECT_EQ(h.zmin, 0.125);
        EXPECT_EQ(h.zmax, 3.125);
    }
    {  // More VALUE records than slots: the first two fill them, nothing is written beyond.
        Transfer t;
        // These records take the place of the generated ones. VALUE records fill the voids in
        // their own order, so the MIN between them uses up no slot.
        t.params.domainRecords = {{"VALUE", "-1", ""},
                                  {"MIN", "5", "FEET"},
                                  {"VALUE", "-2", ""},
                                  {"VALUE", "-3", ""},
                                  {"MAX", "9", "METERS"}};
        sdts_test::writeSmallGrid(t);
        Header h;
        EXPECT_EQ(h.read(t.file("CEL0")), 0);
        EXPECT_EQ(h.voids[0], -1.0);
        EXPECT_EQ(h.voids[1], -2.0);
        EXPECT_EQ(h.zmin, 5.0);
        EXPECT_EQ(h.zmax, 9.0);
        EXPECT_EQ(h.unitText(), "METERS");  // the last MIN or MAX record's unit
    }
    {  // Fewer VALUE records leave the other slot as the caller set it; no MIN or MAX: no unit.
        Transfer t;
        t.params.domainRecords = {{"VALUE", "-7", "X"}};
        sdts_test::writeSmallGrid(t);
        Header h;
        EXPECT_EQ(h.read(t.file("CEL0")), 0);
        EXPECT_EQ(h.voids[0], -7.0);
        // The slot still holds NaN, which no written void here could be, so this proves that it
        // was left alone.
        EXPECT_TRUE(std::isnan(h.voids[1]));
        // The unit X belongs to a VALUE record and is therefore not taken.
        EXPECT_EQ(h.unitText(), "");
    }
    {  // Integer texts beyond 32 bits are the values they state.
        Transfer t;
        // Blanks, a sign and trailing characters are accepted, as in the zone text. 2147483648 is
        // one more than a signed 32-bit integer holds, so reading through 32 bits would change
        // three of the four values.
        t.params.domainRecords = {{"VALUE", "99999999999", ""},
                                  {"VALUE", "  -3000000000x", ""},
                                  {"MIN", "+2147483648", "M"},
                                  {"MAX", "2147483647", "M"}};
        sdts_test::writeSmallGrid(t);
        Header h;
        EXPECT_EQ(h.read(t.file("CEL0")), 0);
        EXPECT_EQ(h.voids[0], 99999999999.0);
        EXPECT_EQ(h.voids[1], -3000000000.0);
        EXPECT_EQ(h.zmin, 2147483648.0);
        EXPECT_EQ(h.zmax, 2147483647.0);
    }
    {  // A unit longer than the buffer is cut to fit.
        Transfer t;
        t.params.unit = std::string(600, 'u');
        sdts_test::writeSmallGrid(t);
        Header h;
        EXPECT_EQ(h.read(t.file("CEL0")), 0);
        // 511 characters and the terminator make 512.
        EXPECT_EQ(h.unitText(), std::string(511, 'u'));
    }
}

// Damaged transfers whose header cannot be read: the exception of the module lookup.
TEST(GeneratedHeader, LookupFailuresThrow) {
    struct Case {
        const char* what;
        std::function<void(sdts::TransferParams&)> damage;
        sio_Exception::exception_type type;
        const char* message;
    };
    // A module file that is absent gives cannot_open; a field or subfield that cannot be found in
    // a module gives not_found. Wrong types and values come back as result codes, but these
    // failures leave the call as exceptions.
    const Case cases[] = {
        {"no XREF", [](auto& s) { s.omitModules = {"XREF"}; }, sio_Exception::cannot_open,
         "Couldn't open file "},
        {"no DDSH", [](auto& s) { s.omitModules = {"DDSH"}; }, sio_Exception::cannot_open,
         "Couldn't open file "},
        {"IREF name spelt right",
         [](auto& s) {
             // The reader looks the field up as Internal Spacial Reference, so that spelling is
             // part of the format it accepts. Correcting the string in the reader would break
             // transfers that carry it.
             s.fieldNames = {{"IREF", "Internal Spatial Reference"}};
         },
         sio_Exception::not_found, "Field Internal Spacial Reference is not found in the file "},
        {"no NCOL", [](auto& s) { s.droppedSubfields = {"NCOL"}; }, sio_Exception::not_found,
         "Field Layer Definition does not contain a subfield NCOL"},
        {"no X", [](auto& s) { s.droppedSubfields = {"X"}; }, sio_Exception::not_found,
         "Field Domain Spatial Address is not found in the file "},
        {"empty LDEF", [](auto& s) { s.emptyModules = {"LDEF"}; }, sio_Exception::not_found,
         "Field Layer Definition is not found in the file "},
        {"empty DDOM", [](auto& s) { s.emptyModules = {"DDOM"}; }, sio_Exception::not_found,
         "No subfields DDOM are found in the file "},
        {"no RAVA", [](auto& s) { s.droppedSubfields = {"RAVA"}; }, sio_Exception::not_found,
         "Subfield RAVA not found"},
        {"no FMT", [](auto& s) { s.droppedSubfields = {"FMT"}; }, sio_Exception::not_found,
         "Field Data Dictionary/Schema does not contain a subfield FMT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Transfer t;
        c.damage(t.params);
        sdts_test::writeSmallGrid(t);
        Header h;
        EXPECT_SIO_EXCEPTION(h.read(t.file("CEL0")), c.type, c.message);
    }
    {  // Outputs of the steps done before the throw stay written.
        Transfer t;
        // LDEF and XREF are read before DDOM, so the width and zone are already set when opening
        // DDOM fails.
        t.params.omitModules = {"DDOM"};
        sdts_test::writeSmallGrid(t, 4, 3);
        Header h;
        EXPECT_SIO_EXCEPTION(h.read(t.file("CEL0")), sio_Exception::cannot_open,
                             "Couldn't open file ");
        EXPECT_EQ(h.width, 4);
        EXPECT_EQ(h.zone, 12);
        EXPECT_EQ(h.pathAndBaseText(), t.pathAndBase());
    }
}

TEST(GeneratedHeader, UnusablePathsAreRefused) {
    {  // A base name shorter than a module name names no prefix.
        Transfer t;
        sdts_test::writeSmallGrid(t);
        Header h;
        // TES has three characters and a module name has four, so nothing could be cut off. The
        // call returns a code instead of throwing and leaves the base empty.
        EXPECT_EQ(h.read(t.dir / "TES.DDF"), 2);
        EXPECT_EQ(h.msgText(), "The file name is too short for an SDTS module");
        EXPECT_EQ(h.pathAndBaseText(), L"");
        EXPECT_EQ(h.formatText(), "Unknown format");
    }
    // A path-and-base of 511 characters fits the buffer (the lookups then run and find no
    // module); one of 512 does not.
    const std::wstring dir = L"/nonexistent/" + std::wstring(400, L'd') + L"/";
    // The length counts the directory and prefix but not CEL0.DDF. The directory part has 13 + 400
    // + 1 = 414 characters, so 511 needs 97 prefix characters and 512 needs 98.
    const auto withBase = [&](std::size_t length) {
        return dir + std::wstring(length - dir.size(), L'p') + L"CEL0.DDF";
    };
    {
        Header h;
        EXPECT_SIO_EXCEPTION(h.read(withBase(511)), sio_Exception::cannot_open,
                             "Couldn't open file ");
        // The base is stored before the modules are looked up, so it is there although the call
        // threw.
        EXPECT_EQ(h.pathAndBaseText().size(), 511u);
    }
    {
        Header h;
        // The refusal comes as a result code and not as cannot_open, so the length is checked
        // before a module is opened.
        EXPECT_EQ(h.read(withBase(512)), 2);
        EXPECT_EQ(h.msgText(), "The path of the SDTS transfer is too long");
        EXPECT_EQ(h.pathAndBaseText(), L"");
    }
}

// A BUI32 transfer whose voids and range lie beyond 32 signed bits, written as integer texts
// as the USGS files write them: the header gives them exactly, and the readers replace the
// void cells, the float ones with the voids narrowed as the import narrows them.
TEST(GeneratedHeader, UnsignedVoidsBeyond32SignedBits) {
    Transfer t;
    t.params.format = sdts::CellFormat::BUI32;
    t.params.voidValues[0] = 4294967295.0;
    t.params.voidValues[1] = 4294967294.0;
    // 3000000000 and 4000000000 are multiples of 256, the spacing of floats between 2^31 and 2^32,
    // so the float checks below can expect them exactly.
    const std::vector<double> row = {4294967295.0, 4294967294.0, 3000000000.0, 4000000000.0, 7};
    t.write(5, 1, [&](int32_t, int32_t c) { return row[c]; });
    Header h;
    ASSERT_EQ(h.read(t.file("CEL0")), 0);
    EXPECT_EQ(h.voids[0], 4294967295.0);
    EXPECT_EQ(h.voids[1], 4294967294.0);
    EXPECT_EQ(h.zmin, 7.0);
    // The voids are the largest cells of the row, so this also shows that they do not count
    // towards the range.
    EXPECT_EQ(h.zmax, 4000000000.0);

    std::vector<double> cells(5);
    T_ReadRowFromSDTS<double>(h.pathAndBase.data(), h.voids.data(), cells.data(), -1.0, 0, 0,
                              cells.size());
    EXPECT_EQ(cells, (std::vector<double>{-1, -1, 3000000000.0, 4000000000.0, 7}));
    // Neither void is exact as a float. Voids and cells must be narrowed in the same way, or the
    // comparison would miss the void cells.
    const float voids[2] = {sdts::NarrowToFloat(h.voids[0]), sdts::NarrowToFloat(h.voids[1])};
    const std::vector<float> expected = {-99999, -99999, 3000000000.0f, 4000000000.0f, 7};
    std::vector<float> floats(5);
    T_ReadRowFromSDTS<float>(h.pathAndBase.data(), voids, floats.data(), -99999.0f, 0, 0,
                             floats.size());
    EXPECT_EQ(floats, expected);
    // Reads the same row through the stream, which is told how many rows to read and not a first
    // and last row.
    sdts::CellStream stream(h.pathAndBase.data(), h.width, h.height);
    // Cleared so that the results of the previous read cannot satisfy the check that follows.
    std::fill(floats.begin(), floats.end(), 0.0f);
    stream.readRows(1, voids, -99999.0f, floats.data(), floats.size());
    EXPECT_EQ(floats, expected);
}
