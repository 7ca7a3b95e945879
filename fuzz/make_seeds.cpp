// Writes the seed corpora of the three fuzz harnesses into <corpus>/<harness>/:
//   iso8211_reader     every module of the real transfer (the cell module cut to its first
//                      records) and of a few writer-made transfers;
//   format_controls    the format controls of every field description in those modules, and
//                      the grammar's own examples, each behind a selector byte;
//   transfer_reader    for each module the readers open, its index byte followed by the
//                      module of the cut real transfer the harness reads (fuzz::CutTransfer)
//                      or one the writer made for a grid of the same size;
//   archive_input      a small writer-made transfer as .tar, .tar.gz and .zip, and tars
//                      with directories, links (symbolic and hard), a FIFO and long names,
//                      and one tar for each shape of links whose target moves with them.
// Usage: fuzz_make_seeds <corpus> [<real transfer directory>]
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/FuzzTargets.h"
#include "iso8211/sio_8211DDR.h"
#include "iso8211/sio_8211DDRField.h"
#include "iso8211/sio_Reader.h"
#include "sdts/writer/TransferWriter.h"
#include "tests/tools/TestArchives.h"

namespace fs = std::filesystem;

namespace {

const std::string kHarnessGrid = "w343x" + std::to_string(fuzz::kTransferRows) + "-bi16";

void writeSeed(const fs::path& dir, const std::string& name, const std::string& bytes) {
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + (dir / name).string());
}

// The format controls of every field description of a module.
std::vector<std::string> formatControlsOf(const std::string& module) {
    std::istringstream in(module, std::ios::in | std::ios::binary);
    const sio_8211Reader reader(in, nullptr);
    const sio_8211DDR& ddr = reader.getDDR();
    std::vector<std::string> controls;
    for (const sio_8211DirEntry& entry : ddr.getDirectory()) {
        if (!entry.getField()) continue;
        const sio_8211DDRField description(ddr.getDDRLeader(), *entry.getField());
        if (!description.getFormatControls().empty()) {
            controls.push_back(description.getFormatControls());
        }
    }
    return controls;
}

struct Module {
    std::string name;  // e.g. "real-LDEF"
    std::string module;
    std::string bytes;
};

// The transfers the writer makes for the seeds: small ones in several cell formats and
// layouts, and one of the size of the transfer harness's grid (the real width, cut rows).
std::vector<Module> writerModules(const fs::path& scratch) {
    struct Variant {
        std::string name;
        int32_t width, height;
        sdts::CellFormat format;
        bool reuse;
    };
    const Variant variants[] = {
        {"w6x5-bi16", 6, 5, sdts::CellFormat::BI16, true},
        {"w4x3-bi32", 4, 3, sdts::CellFormat::BI32, false},
        {"w3x2-bfp32", 3, 2, sdts::CellFormat::BFP32, true},
        {"w5x4-bfp64", 5, 4, sdts::CellFormat::BFP64, false},
        {"w2x2-bui8", 2, 2, sdts::CellFormat::BUI8, true},
        {kHarnessGrid, 343, fuzz::kTransferRows, sdts::CellFormat::BI16, false},
    };
    std::vector<Module> modules;
    for (const Variant& v : variants) {
        sdts::TransferParams params;
        params.prefix = "SEED";
        params.width = v.width;
        params.height = v.height;
        params.format = v.format;
        params.reuseLeader = v.reuse;
        params.west = 658995 + 15;
        params.north = 4929375 - 15;
        std::vector<double> cells(static_cast<size_t>(v.width) * v.height);
        for (size_t i = 0; i < cells.size(); ++i)
            cells[i] = static_cast<double>(i % 200);
        const fs::path dir = scratch / v.name;
        fs::create_directories(dir);
        sdts::WriteTransfer(dir, params, cells);
        for (const char* m :
             {"CATD", "IDEN", "IREF", "XREF", "LDEF", "RSDF", "SPDM", "DDOM", "DDSH", "CEL0"}) {
            modules.push_back(
                {v.name + "-" + m, m, fuzz::ReadFile(dir / sdts::ModuleFileName(params, m))});
        }
    }
    return modules;
}

std::vector<Module> realModules(const fs::path& dir) {
    std::vector<Module> modules;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string file = entry.path().filename().string();
        if (file.size() < 8 || file.compare(file.size() - 4, 4, ".DDF") != 0) continue;
        const std::string module = file.substr(file.size() - 8, 4);
        modules.push_back({"real-" + module, module, fuzz::ReadFile(entry.path())});
    }
    if (modules.empty()) throw std::runtime_error("no module files in " + dir.string());
    return modules;
}

// The archive reader's seeds: one small transfer in every form the reader takes, and the
// entry kinds it must judge.
void writeArchiveSeeds(const fs::path& dir, const fs::path& scratch) {
    using tools_test::ArchiveEntry;
    using Kind = ArchiveEntry::Kind;
    sdts::TransferParams params;
    params.prefix = "ARCH";
    params.width = 8;
    params.height = 6;
    std::vector<double> cells(static_cast<size_t>(params.width) * params.height, 1500.0);
    const fs::path transfer = scratch / "archive";
    fs::create_directories(transfer);
    sdts::WriteTransfer(transfer, params, cells);
    const std::vector<ArchiveEntry> plain = tools_test::EntriesOfDirectory(transfer, "ARCH");
    tools_test::WriteArchive(dir / "plain.tar.gz", plain, true);
    tools_test::WriteArchive(dir / "plain.tar", plain, false);
    tools_test::WriteArchive(dir / "plain.zip", plain, false, tools_test::ArchiveFormat::Zip);

    std::vector<ArchiveEntry> kinds = {{"d", "", Kind::Directory}, {"d/e", "", Kind::Directory}};
    for (const ArchiveEntry& e : plain) {
        if (e.kind != Kind::File) continue;
        const std::string file = fs::path(e.name).filename().string();
        if (file.find("CEL0") != std::string::npos) {
            kinds.push_back({"d/e/cells.bin", e.content});
            kinds.push_back({"d/" + file, "e/cells.bin", Kind::Symlink});
        } else if (file.find("DDOM") != std::string::npos) {
            kinds.push_back({"d/e/" + file, e.content});
            kinds.push_back({"d/" + file, "d/e/" + file, Kind::Hardlink});
        } else {
            kinds.push_back({"d/" + file, e.content});
        }
    }
    kinds.push_back({"d/pipe", "", Kind::Fifo});
    kinds.push_back({"d/" + std::string(200, 'n') + "/ARCHIDEN.DDF", "x"});
    tools_test::WriteArchive(dir / "kinds.tar", kinds, false);

    // The shapes of links whose target changes with where they stand: a hard link to a
    // symbolic link (one level up, and twelve), a chain of links, a link through a link to a
    // directory, ".." after a link, a hard link that closes a loop. Each a seed of its own, so
    // that mutations start from every shape.
    std::string twelve;
    std::string up12;
    for (int i = 0; i < 12; ++i) {
        twelve += "d" + std::to_string(i) + "/";
        up12 += "../";
    }
    const std::vector<std::pair<const char*, std::vector<ArchiveEntry>>> shapes = {
        {"hardlink-to-symlink",
         {{"ARCHDDOM.DDF", "ddom"},
          {"a/ARCHXREF.DDF", "../ARCHDDOM.DDF", Kind::Symlink},
          {"ARCHXREF.DDF", "a/ARCHXREF.DDF", Kind::Hardlink}}},
        {"hardlink-to-symlink-12",
         {{twelve + "ARCHXREF.DDF", up12 + "ARCHDDOM.DDF", Kind::Symlink},
          {"ARCHXREF.DDF", twelve + "ARCHXREF.DDF", Kind::Hardlink}}},
        {"symlink-chain",
         {{"ARCHDDOM.DDF", "ddom"},
          {"ARCHXREF.DDF", "ARCHLDEF.DDF", Kind::Symlink},
          {"ARCHLDEF.DDF", "a/ARCHSPDM.DDF", Kind::Symlink},
          {"a/ARCHSPDM.DDF", "../ARCHDDOM.DDF", Kind::Symlink}}},
        {"through-directory-link",
         {{"a/ARCHDDOM.DDF", "ddom"},
          {"ARCHIDEN.DDF", "a", Kind::Symlink},
          {"ARCHXREF.DDF", "ARCHIDEN.DDF/ARCHDDOM.DDF", Kind::Symlink}}},
        {"dotdot-after-link",
         {{"a/ARCHIDEN.DDF", "..", Kind::Symlink},
          {"a/ARCHXREF.DDF", "ARCHIDEN.DDF/../ARCHDDOM.DDF", Kind::Symlink}}},
        {"hardlink-loop",
         {{"ARCHXREF.DDF", "ARCHLDEF.DDF", Kind::Symlink},
          {"ARCHLDEF.DDF", "ARCHXREF.DDF", Kind::Hardlink}}},
    };
    for (const auto& [name, entries] : shapes)
        tools_test::WriteArchive(dir / (std::string("links-") + name + ".tar"), entries, false);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s <corpus> [<real transfer directory>]\n", argv[0]);
        return 2;
    }
    try {
        const fs::path root = argv[1];
        const fs::path realDir = argc == 3 ? fs::path(argv[2]) : fuzz::RealTransferDir();
        const fs::path readerDir = root / "iso8211_reader";
        const fs::path controlsDir = root / "format_controls";
        const fs::path transferDir = root / "transfer_reader";
        const fs::path archiveDir = root / "archive_input";
        const fs::path scratch = root / "scratch";
        for (const fs::path& d : {readerDir, controlsDir, transferDir, archiveDir, scratch})
            fs::create_directories(d);

        std::vector<Module> modules = realModules(realDir);
        const std::vector<Module> written = writerModules(scratch);
        modules.insert(modules.end(), written.begin(), written.end());
        writeArchiveSeeds(archiveDir, scratch);
        fs::remove_all(scratch);

        // The big cell modules are cut after their first records: enough for the framing, and
        // the reader's inputs stay small enough to mutate quickly.
        constexpr size_t kReaderSeedMax = 16 * 1024;
        int controls = 0;
        for (const Module& m : modules) {
            writeSeed(readerDir, m.name, m.bytes.substr(0, kReaderSeedMax));
            for (const std::string& text : formatControlsOf(m.bytes)) {
                // Selectors: the first with many labels, the second with the cell labels.
                for (const unsigned char selector : {0xE6, 0x86}) {
                    writeSeed(controlsDir, "c" + std::to_string(++controls),
                              std::string(1, static_cast<char>(selector)) + text);
                }
            }
        }
        const char* grammar[] = {"(A(4),I(6),2R(20))", "((B(16)))",     "(2(A(3)))", "(3A(1))",
                                 "(A(,),I(;))",        "(A( ))",        "(a(4),i)",  "(b12)",
                                 "(A(4)\x1E",          "(2I(6),B(16))", "(0A)",      "(A,I)"};
        for (const char* text : grammar) {
            writeSeed(controlsDir, "g" + std::to_string(++controls), std::string("\xE6") + text);
        }

        // The transfer reader replaces a module of the cut real transfer by its seed, so only
        // that transfer's modules and the writer's of the same grid size fit it.
        std::vector<Module> transferModules;
        const fuzz::TransferFiles cut = fuzz::CutTransfer(realDir, fuzz::kTransferRows);
        for (const auto& [file, bytes] : cut.files) {
            const std::string module = file.substr(file.size() - 8, 4);
            transferModules.push_back({"cut-" + module, module, bytes});
        }
        for (const Module& m : modules) {
            if (m.name.rfind(kHarnessGrid + "-", 0) == 0) transferModules.push_back(m);
        }
        const std::vector<std::string>& readModules = fuzz::TransferCopy::ReadModules();
        for (const Module& m : transferModules) {
            for (size_t i = 0; i < readModules.size(); ++i) {
                if (readModules[i] != m.module) continue;
                writeSeed(transferDir, m.name, std::string(1, static_cast<char>(i)) + m.bytes);
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fuzz_make_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
