// System utilities of the host: size forecast and free space for the raster store, text
// conversions between UTF-8 and wide strings, and the small file services the import needs
// (asked of the file system through base::FileSystem).
#pragma once

#include <cstdint>
#include <string>

class ZlSystem {
public:
    // Bytes of an uncompressed single-band Float32 GeoTIFF of width x height cells laid out as
    // the import lays out its store (engine::FileSizeForecast: tiles of at most 128 x 128, each
    // rounded up to a multiple of 16, the tile arrays and 16 KiB for the header, directory and
    // keys; overviews not counted). Every kind is counted as a Float32 grid (the only cell type
    // the store writes); a width or height below 1 gives the allowance alone.
    static uint64_t ForecastSize(uint32_t kind, int32_t width, int32_t height);

    // Writes the bytes available to the (unprivileged) user on the volume holding path, or on
    // the volume of the path's directory when path does not exist yet, and returns true; false
    // (freeBytes untouched) when neither can be examined.
    static bool GetFreeDiskSpace(const std::wstring& path, uint64_t& freeBytes);

    // A path's (or text's) bytes <-> wide (UTF-32 on Linux), as base::BytesToWide and
    // base::WideToBytes convert: without loss for any bytes (valid UTF-8 gives its code points,
    // each other byte the lone surrogate U+DC80..U+DCFF that turns back into it); a wide value that
    // is another surrogate or above U+10FFFF becomes U+FFFD.
    static std::wstring Utf8ToWide(const std::string& text);
    static std::string WideToUtf8(const std::wstring& text);

    static bool FileExists(const std::wstring& path);
    // True when the file is a regular file that can be opened for reading (shared: other
    // openers may read and write). Never waits: a FIFO, device or socket gives false.
    static bool CanOpenForReading(const std::wstring& path);

    // Creates an empty file named prefix + six random characters + suffix in directory (the
    // current directory when empty) with mkstemps, so the name is unique and nobody else holds
    // it, and returns its path (directory + '/' + name); the empty text when it cannot be made.
    static std::wstring CreateUniqueFile(const std::wstring& directory, const std::wstring& prefix,
                                         const std::wstring& suffix = std::wstring());
    // Deletes a file; true when it is gone afterwards (also when it did not exist).
    static bool DeleteFile(const std::wstring& path);
};
