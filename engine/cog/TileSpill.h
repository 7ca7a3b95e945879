// Inside the COG engine: where a raster writer keeps its compressed tiles until the file's layout
// is written. Tiles stay in memory up to a budget; past it they go to a private temporary file in
// the destination's directory, opened without a name (or unlinked at once), so nothing is left
// behind even by a killed process. At the end the tiles are written to the destination in any
// order asked, runs that lie side by side in the temporary file copied in one go.
// Used from one thread. Failures (a full disk, an I/O error) throw ZlWriteFileException naming
// the destination and the system's reason; the temporary file is closed with the object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

class TileSpill {
public:
    // destination: the file being made (UTF-8; named in messages, its directory holds the
    // temporary file); memoryBudget: bytes of tiles kept in memory before spilling.
    TileSpill(std::string destination, size_t memoryBudget);
    ~TileSpill();
    TileSpill(const TileSpill&) = delete;
    TileSpill& operator=(const TileSpill&) = delete;

    // Keeps bytes and returns the tile's number (0, 1, 2, ... in the order put).
    uint32_t put(std::vector<uint8_t>&& bytes);
    uint64_t size(uint32_t tile) const { return tiles_[tile].size; }

    // Appends the tiles to the file open at fd (at its current position), in the order given.
    // step is called with the bytes written so far after each piece (at most a few MiB); when it
    // returns false the copy ends and false is returned. Throws ZlWriteFileException.
    bool writeTo(int fd, const std::vector<uint32_t>& order,
                 const std::function<bool(uint64_t)>& step);

    // Drops every tile and closes the temporary file.
    void clear() noexcept;

private:
    struct Tile {
        uint64_t size = 0;
        uint64_t offset = 0;  // in the temporary file, when spilled
        bool inMemory = false;
        std::vector<uint8_t> bytes;
    };

    void openTemporary_();
    [[noreturn]] void fail_(const std::string& what, int error) const;

    std::string destination_;
    size_t memoryBudget_;
    size_t memoryUsed_ = 0;
    std::vector<Tile> tiles_;
    int fd_ = -1;
    uint64_t spillEnd_ = 0;
};

}  // namespace engine
