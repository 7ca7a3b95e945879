// Reads the raster header of an SDTS transfer and its middle row of heights through
// libImportSDTS, and says what went wrong when the transfer cannot be read:
//
//     c++ -std=c++17 read_transfer.cpp $(pkg-config --cflags --libs importsdts)
//     ./a.out 8821/8821CEL0.DDF
#include <ImportSDTSExports.h>
#include <sio_Exception.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s MODULE.DDF\n", argv[0]);
        return 2;
    }
    // Paths are wide strings, which the library hands to the file system as UTF-8.
    std::setlocale(LC_CTYPE, "");
    std::wstring file(std::strlen(argv[1]), L'\0');
    const std::size_t length = std::mbstowcs(file.data(), argv[1], file.size());
    if (length == static_cast<std::size_t>(-1)) {
        std::fprintf(stderr, "%s: not a name in this locale\n", argv[1]);
        return 2;
    }
    file.resize(length);

    // The outputs, at the capacities the header gives. The void values a transfer does not
    // state stay NaN, which no cell equals.
    wchar_t pathAndBase[512];
    char coordSys[512], unit[512], format[20], message[80];
    int32_t width = 0, height = 0;
    int zone = 0;
    double west, east, south, north, cellX, cellY, low = NAN, high = NAN;
    double voids[2] = {NAN, NAN};
    try {
        const int result = ReadLeaderFromSDTS(file.c_str(), pathAndBase, width, height, west, east,
                                              south, north, cellX, cellY, coordSys, low, high,
                                              voids, unit, zone, format, message);
        if (result == 2) {
            std::fprintf(stderr, "%s: %s\n", argv[1], message);
            return 1;
        }
        std::printf("%d x %d cells of %g x %g, UTM zone %d, heights %g to %g %s, %s, result %d\n",
                    width, height, cellX, cellY, zone, low, high, unit, format, result);

        // The middle row as floats, its void cells as -99999.
        const float noValue = -99999.0f;
        const float floatVoids[2] = {static_cast<float>(voids[0]), static_cast<float>(voids[1])};
        std::vector<float> row(width);
        const int32_t middle = height / 2;
        ReadRowFromSDTS_float(pathAndBase, floatVoids, row.data(), noValue, middle, middle);
        int voidCells = 0;
        float lowest = INFINITY, highest = -INFINITY;
        for (float h : row) {
            if (h == noValue) {
                ++voidCells;
            } else {
                lowest = std::fmin(lowest, h);
                highest = std::fmax(highest, h);
            }
        }
        std::printf("row %d: %d void cells, heights %g to %g\n", middle, voidCells, lowest,
                    highest);
    } catch (const sio_Exception& e) {
        // A module, field or row that is missing or cannot be read; e.type says which kind
        // (sio_Exception::not_found, cannot_open, read_error, unknown_format).
        std::fprintf(stderr, "%s: sio_Exception %d: %s\n", argv[1], static_cast<int>(e.type),
                     e.what());
        return 1;
    }
    return 0;
}
