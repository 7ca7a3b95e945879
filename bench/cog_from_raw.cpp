// Helper of bench/cog.sh: makes the synthetic DEM as a raw Float32 .bil (with its .hdr), and
// writes a raw .bil as a COG with the host's writer, reading it in blocks of 128 rows as the
// import hands rows over, so that peak memory is the writer's own.
//
//   cog_from_raw terrain WIDTH HEIGHT OUT.bil
//   cog_from_raw write IN.bil WIDTH HEIGHT OUT.tif     (threads: SDTS_IMPORT_THREADS)
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "engine/cog/CogWriter.h"
#include "engine/services/FileProfile.h"
#include "tests/host/CogSupport.h"

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    try {
        if (mode == "terrain" && argc == 5) {
            const auto width = static_cast<uint32_t>(std::stoul(argv[2]));
            const auto height = static_cast<uint32_t>(std::stoul(argv[3]));
            cog_test::writeRaw(argv[4], cog_test::terrain(width, height), width, height);
            return 0;
        }
        if (mode == "write" && argc == 6) {
            const auto width = static_cast<uint32_t>(std::stoul(argv[3]));
            const auto height = static_cast<uint32_t>(std::stoul(argv[4]));
            std::ifstream in(argv[2], std::ios::binary);
            if (!in) throw std::runtime_error(std::string("cannot open ") + argv[2]);
            engine::CogWriter writer(argv[5], cog_test::profileOf(width, height),
                                     engine::FileEncoding());
            std::vector<float> block(size_t{width} * 128);
            for (uint32_t r = 0; r < height; r += 128) {
                const uint32_t n = std::min(128u, height - r);
                in.read(reinterpret_cast<char*>(block.data()),
                        static_cast<std::streamsize>(size_t{width} * n * sizeof(float)));
                if (!in) throw std::runtime_error("the raw file is too short");
                writer.writeRows(r, n, block.data());
            }
            return writer.finish(true, nullptr, nullptr) ? 0 : 1;
        }
    } catch (const std::exception& e) {
        std::cerr << "cog_from_raw: " << e.what() << "\n";
        return 1;
    }
    std::cerr << "usage: cog_from_raw terrain W H OUT.bil | write IN.bil W H OUT.tif\n";
    return 2;
}
