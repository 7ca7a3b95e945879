// Another program's use of libImportSDTS through its installed header and importsdts.pc:
// prints the grid size of the transfer holding the module file argv[1], or what was thrown.
#include <ImportSDTSExports.h>
#include <sio_Exception.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string file = argv[1];
    const std::wstring path(file.begin(), file.end());
    wchar_t pathAndBase[512];
    char crs[512], unit[512], format[20], message[80];
    int32_t width = 0, height = 0;
    int zone = 0;
    double west, east, south, north, cellX, cellY, low, high, voids[2];
    try {
        const int result =
            ReadLeaderFromSDTS(path.c_str(), pathAndBase, width, height, west, east, south, north,
                               cellX, cellY, crs, low, high, voids, unit, zone, format, message);
        std::printf("%d x %d, zone %d, %s, result %d\n", width, height, zone, format, result);
    } catch (const sio_Exception& e) {
        std::printf("sio_Exception %d\n", static_cast<int>(e.type));
        return 1;
    }
    return 0;
}
