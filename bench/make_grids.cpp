// make_grids: the inputs of bench/compare.sh. Each grid is written twice with the same cells:
// as an SDTS transfer made by the project's transfer writer (for sdts-import) and as a raw
// ENVI file, Float32 with the voids as -99999, georeferenced as the import georeferences its
// output (for GDAL's tools, which never read a transfer). The real transfer's raw file is
// made from its cells and header as the project's own reader reads them.
//
//   make_grids grid DIR PREFIX WIDTHxHEIGHT
//       the demo terrain (NAD83 / UTM zone 13N) as DIR/sdts/PREFIX*.DDF and DIR/raw/PREFIX.bil
//   make_grids quads DIR COLUMNSxROWS WIDTHxHEIGHT DATUM
//       COLUMNS x ROWS demo quads of WIDTH x HEIGHT laid edge to edge, the north-west one
//       where the demo transfer lies, on the XREF datum DATUM ("NAS" NAD27, "NAX" NAD83): quad
//       QRRCC (row RR, column CC from 00) as DIR/sdts/QRRCC/QRRCC*.DDF and DIR/raw/QRRCC.bil
//   make_grids real TRANSFER DIR
//       the transfer holding the module file or directory TRANSFER as DIR/PREFIX.bil
//
// The generated grids are streamed row by row, never held whole; the real transfer's grid is
// read whole. Exits 1 with a message on a failure, leaving the files written so far (the
// caller marks a complete directory itself); 2 on a usage error.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/GeoCoorSys.h"
#include "host/MapInfoPrjConvertor.h"
#include "host/PrjCoorSys.h"
#include "sdts/ImportSDTSExports.h"
#include "sdts/NarrowToFloat.h"
#include "sdts/writer/TransferWriter.h"
#include "tools/commands/CommandLine.h"
#include "tools/commands/DemoTerrain.h"
#include "tools/commands/TransferHeader.h"
#include "tools/input/TransferInput.h"

namespace fs = std::filesystem;

namespace {

// The no-data value of the import's output, which the raw files hold for the voids.
constexpr float kNoData = -99999.0f;

struct Usage : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The cells of a raw ENVI file, Float32 in this machine's byte order, one row at a time.
class RawWriter {
public:
    explicit RawWriter(const fs::path& bil) : file_(bil) {
        out_.open(bil, std::ios::binary | std::ios::trunc);
        if (!out_) throw std::runtime_error("cannot create " + bil.string());
    }

    void writeRow(const std::vector<float>& row) {
        out_.write(reinterpret_cast<const char*>(row.data()),
                   static_cast<std::streamsize>(row.size() * sizeof(float)));
    }

    void close() {
        out_.close();
        if (out_.fail()) throw std::runtime_error("cannot write " + file_.string());
    }

private:
    fs::path file_;
    std::ofstream out_;
};

bool littleEndian() {
    const uint16_t one = 1;
    unsigned char first = 0;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

// The ENVI name of a datum, which GDAL's ENVI reader knows (it reads the system from the
// map info alone when that is UTM, passing over a coordinate system string in WKT2).
std::string EnviDatumName(const std::string& geographicSystem) {
    if (geographicSystem == "NAD27") return "North America 1927";
    if (geographicSystem == "NAD83") return "North America 1983";
    if (geographicSystem == "WGS 84") return "WGS-84";
    if (geographicSystem == "WGS 72") return "WGS-72";
    throw std::runtime_error("no ENVI datum name for " + geographicSystem);
}

// The raster header of the transfer whose cell module is cellModule.
RasterHeader ReadHeader(const fs::path& cellModule) {
    RasterHeader header;
    ReadCheckedRasterHeader(cellModule.string(), header);
    return header;
}

// The ENVI header beside `bil` for the transfer whose cell module is `cellModule` and raster
// header h: size, the outer corner half a cell outside the corner cells' centres (as the
// import places its output), the UTM zone and the datum of the system the host makes of the
// transfer's MapInfo clause.
void WriteRawHeader(const fs::path& bil, const fs::path& cellModule, const RasterHeader& h) {
    GeoCoorSys geo;
    PrjCoorSys prj;
    if (!MapInfoPrjConvertor::SetPrjFromMapInfo(geo, prj, h.CoordSysStr, std::string()) ||
        prj.IsEmpty()) {
        throw std::runtime_error(cellModule.string() + ": no projected system for \"" +
                                 h.CoordSysStr + "\"");
    }
    fs::path hdr = bil;
    hdr.replace_extension(".hdr");
    std::ofstream out(hdr, std::ios::trunc);
    char mapInfo[256];
    std::snprintf(mapInfo, sizeof mapInfo,
                  "{UTM, 1, 1, %.6f, %.6f, %.6f, %.6f, %d, North, %s, units=Meters}",
                  h.dXmin - h.dCellSizeX / 2, h.dYmax + h.dCellSizeY / 2, h.dCellSizeX,
                  h.dCellSizeY, h.nZone, EnviDatumName(geo.GetName()).c_str());
    out << "ENVI\n"
        << "description = {" << cellModule.filename().string() << " cells as Float32, "
        << prj.GetName() << "}\n"
        << "samples = " << h.GridWidth << "\n"
        << "lines = " << h.GridHeight << "\n"
        << "bands = 1\n"
        << "header offset = 0\n"
        << "file type = ENVI Standard\n"
        << "data type = 4\n"
        << "interleave = bil\n"
        << "byte order = " << (littleEndian() ? 0 : 1) << "\n"
        << "map info = " << mapInfo << "\n"
        << "data ignore value = -99999\n";
    out.close();
    if (out.fail()) throw std::runtime_error("cannot write " + hdr.string());
}

// Writes a demo-terrain transfer into transferDir and its raw file rawBase.bil / .hdr.
void WriteGrid(const fs::path& transferDir, const fs::path& rawBase,
               const sdts::TransferParams& params) {
    fs::create_directories(transferDir);
    fs::create_directories(rawBase.parent_path());
    const double void0 = sdts::EncodedCellValue(params.format, params.voidValues[0]);
    const double void1 = sdts::EncodedCellValue(params.format, params.voidValues[1]);
    fs::path bil = rawBase;
    bil += ".bil";
    RawWriter raw(bil);
    std::vector<float> rawRow(static_cast<std::size_t>(params.width));
    // The raw row holds each cell as the transfer holds it once read: encoded, voids replaced.
    sdts::WriteTransfer(transferDir, params, [&](int32_t row, double* cells) {
        DemoTerrainRow(params.width, params.height, row, cells);
        for (int32_t col = 0; col < params.width; ++col) {
            const double v = sdts::EncodedCellValue(params.format, cells[col]);
            rawRow[col] = (v == void0 || v == void1) ? kNoData : static_cast<float>(v);
        }
        raw.writeRow(rawRow);
    });
    raw.close();
    const fs::path cellModule = transferDir / sdts::ModuleFileName(params, "CEL0");
    WriteRawHeader(bil, cellModule, ReadHeader(cellModule));
}

std::pair<int, int> parseSize(const std::string& text) {
    int w = 0, h = 0;
    if (!ParseGridSize(text, w, h)) throw Usage("not a size WIDTHxHEIGHT: " + text);
    return {w, h};
}

void MakeGrid(const fs::path& dir, const std::string& prefix, const std::string& size) {
    const auto [width, height] = parseSize(size);
    WriteGrid(dir / "sdts", dir / "raw" / prefix, DemoTransferSpec(prefix, width, height));
}

void MakeQuads(const fs::path& dir, const std::string& layout, const std::string& size,
               const std::string& datum) {
    const auto [columns, rows] = parseSize(layout);
    const auto [width, height] = parseSize(size);
    if (columns > 100 || rows > 100) throw Usage("at most 100 x 100 quads");
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            char prefix[8];
            std::snprintf(prefix, sizeof prefix, "Q%02d%02d", r, c);
            sdts::TransferParams params = DemoTransferSpec(prefix, width, height);
            params.datum = datum;
            params.west += c * width * params.cellSizeX;
            params.north -= r * height * params.cellSizeY;
            WriteGrid(dir / "sdts" / prefix, dir / "raw" / prefix, params);
        }
    }
}

void MakeReal(const fs::path& transfer, const fs::path& dir) {
    const TransferInput input(transfer);
    const fs::path cellModule = input.moduleFile();
    const RasterHeader h = ReadHeader(cellModule);
    std::vector<float> cells(static_cast<std::size_t>(h.GridWidth) * h.GridHeight);
    const float voids[2] = {sdts::NarrowToFloat(h.arrVoidVal[0]),
                            sdts::NarrowToFloat(h.arrVoidVal[1])};
    ReadFloatDataFromSDTS(h.szPathAndBase, voids, cells.data(), kNoData);
    fs::create_directories(dir);
    const std::string prefix = fs::path(h.szPathAndBase).filename().string();
    const fs::path bil = dir / (prefix + ".bil");
    RawWriter raw(bil);
    raw.writeRow(cells);
    raw.close();
    WriteRawHeader(bil, cellModule, h);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 4 && args[0] == "grid") {
            MakeGrid(args[1], args[2], args[3]);
        } else if (args.size() == 5 && args[0] == "quads") {
            MakeQuads(args[1], args[2], args[3], args[4]);
        } else if (args.size() == 3 && args[0] == "real") {
            MakeReal(args[1], args[2]);
        } else {
            throw Usage(
                "expected grid DIR PREFIX WxH | quads DIR COLSxROWS WxH DATUM | real "
                "TRANSFER DIR");
        }
    } catch (const Usage& e) {
        std::fprintf(stderr, "make_grids: %s\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_grids: error: %s\n", e.what());
        return 1;
    }
    return 0;
}
