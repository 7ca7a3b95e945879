/*
 * Stores byte blocks in memory or in an unnamed temporary file, then appends them to another file
 * in a chosen order. put() picks the place and records it in tiles_, whose index is the tile's
 * number; writeTo() looks each number up there and either gathers the bytes or copies a range of
 * the temporary file. spillEnd_ follows the append position of that file, which holds because the
 * reads in writeTo() pass their own offsets and leave it unmoved.
 */
#include "engine/cog/TileSpill.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "base/FileSystem.h"
#include "base/ZlWriteFileException.h"
#include "engine/cog/FileIo.h"

namespace engine {

namespace {

// Largest piece written or copied at once: small enough for the stop flag to be seen promptly.
constexpr uint64_t kPiece = uint64_t{8} << 20;

// Where the temporary file goes: the destination's directory ("." for a bare name).
std::string spillDirectory(const std::string& destination) {
    const std::string directory = DirectoryOf(destination);
    return directory.empty() ? std::string(".") : directory;
}

}  // namespace

TileSpill::TileSpill(std::string destination, size_t memoryBudget)
    : destination_(std::move(destination)), memoryBudget_(memoryBudget) {}

TileSpill::~TileSpill() {
    clear();
}

void TileSpill::fail_(const std::string& what, int error) const {
    throw ZlWriteFileException(destination_, what, error);
}

void TileSpill::openTemporary_() {
    const std::string directory = spillDirectory(destination_);
    // A file without a name: it disappears with its descriptor, whatever ends the process.
    int fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // These errors mean that the kernel or file system does not offer unnamed files, so a named
    // one is tried; others, such as a full disk, are reported as they are.
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        std::string name = directory + "/.zlcog-XXXXXX";
        // mkostemp() replaces the X's in place, so the name must be writable, and unlink() then
        // gets the real one.
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) ::unlink(name.c_str());
    }
    if (fd < 0) fail_("cannot make a temporary file in " + directory, errno);
    fd_ = fd;
}

// With a budget of 10 bytes, tiles of 6, 5 and 2 put in turn leave the first in memory and spill
// both others, though the third would still fit.
uint32_t TileSpill::put(std::vector<uint8_t>&& bytes) {
    Tile tile;
    tile.size = bytes.size();
    // Once tiles spill, the rest follow them, so that the runs in the file stay long.
    if (fd_ < 0 && memoryUsed_ + bytes.size() <= memoryBudget_) {
        memoryUsed_ += bytes.size();
        tile.inMemory = true;
        tile.bytes = std::move(bytes);
    } else {
        if (fd_ < 0) openTemporary_();
        if (!base::FileSystem::current().writeAll(fd_, bytes.data(), bytes.size())) {
            fail_("writing the temporary file in " + spillDirectory(destination_), errno);
        }
        // The offset is taken and the tile added only after the write succeeded, so a failed put()
        // hands out no number.
        tile.offset = spillEnd_;
        spillEnd_ += bytes.size();
        // Swapping with an empty vector releases the caller's buffer at once; clear() would keep
        // its capacity.
        std::vector<uint8_t>().swap(bytes);
    }
    tiles_.push_back(std::move(tile));
    return static_cast<uint32_t>(tiles_.size() - 1);
}

bool TileSpill::writeTo(int fd, const std::vector<uint32_t>& order,
                        const std::function<bool(uint64_t)>& step) {
    uint64_t written = 0;
    bool copyRange = true;  // until the file system says it cannot
    std::vector<uint8_t> buffer;
    const std::string reason = "writing";
    auto copySpilled = [&](uint64_t offset, uint64_t length) -> bool {
        while (length > 0) {
            const uint64_t piece = std::min(length, kPiece);
            if (copyRange) {
                loff_t from = static_cast<loff_t>(offset);
                // The source offset is passed explicitly, while the null one makes the kernel
                // write at fd's own position and advance it, so these copies and writeAll() can
                // follow each other.
                const ssize_t n = ::copy_file_range(fd_, &from, fd, nullptr, piece, 0);
                if (n > 0) {
                    // The kernel may copy less than asked, so the loop goes on from what was
                    // really copied.
                    offset += static_cast<uint64_t>(n);
                    length -= static_cast<uint64_t>(n);
                    written += static_cast<uint64_t>(n);
                    if (!step(written)) return false;
                    continue;
                }
                if (n < 0 && errno == EINTR) continue;
                if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP ||
                              errno == EINVAL || errno == EBADF)) {
                    // The same piece is tried again through the buffer, and later runs of this
                    // call go straight there.
                    copyRange = false;
                    continue;
                }
                fail_(reason, n == 0 ? EIO : errno);
            }
            buffer.resize(static_cast<size_t>(piece));
            size_t got = 0;
            while (got < piece) {
                const ssize_t n = ::pread(fd_, buffer.data() + got, piece - got,
                                          static_cast<off_t>(offset + got));
                if (n < 0 && errno == EINTR) continue;
                // Reading 0 bytes sets no errno, so a temporary file that ends too early is
                // reported as EIO.
                if (n <= 0) fail_("reading the temporary file", n == 0 ? EIO : errno);
                got += static_cast<size_t>(n);
            }
            if (!base::FileSystem::current().writeAll(fd, buffer.data(), got)) fail_(reason, errno);
            offset += got;
            length -= got;
            written += got;
            if (!step(written)) return false;
        }
        return true;
    };

    // Tiles in memory are gathered into pieces; spilled tiles that follow each other in the
    // temporary file are copied as one run.
    std::vector<uint8_t> gathered;
    auto flushGathered = [&]() -> bool {
        if (gathered.empty()) return true;
        if (!base::FileSystem::current().writeAll(fd, gathered.data(), gathered.size()))
            fail_(reason, errno);
        written += gathered.size();
        gathered.clear();
        return step(written);
    };
    size_t i = 0;
    while (i < order.size()) {
        const Tile& tile = tiles_[order[i]];
        if (tile.inMemory) {
            gathered.insert(gathered.end(), tile.bytes.begin(), tile.bytes.end());
            ++i;
            if (gathered.size() >= kPiece && !flushGathered()) return false;
            continue;
        }
        // What was gathered comes earlier in the order, so it has to reach the file before the
        // spilled run.
        if (!flushGathered()) return false;
        const uint64_t start = tile.offset;
        uint64_t end = tile.offset + tile.size;
        ++i;
        // Tiles at offsets 0 and 100 with sizes 100 and 50 become one copy of 150 bytes; a tile in
        // memory or a gap in the offsets ends the run.
        while (i < order.size() && !tiles_[order[i]].inMemory && tiles_[order[i]].offset == end) {
            end += tiles_[order[i]].size;
            ++i;
        }
        if (!copySpilled(start, end - start)) return false;
    }
    // Writes the last tiles gathered below the piece size; with none left it returns true without
    // calling step.
    return flushGathered();
}

void TileSpill::clear() noexcept {
    tiles_.clear();
    tiles_.shrink_to_fit();
    memoryUsed_ = 0;
    if (fd_ >= 0) ::close(fd_);
    // Resetting the descriptor keeps a second clear(), such as the destructor's, from closing it
    // again, and lets put() start over in memory.
    fd_ = -1;
    spillEnd_ = 0;
}

}  // namespace engine
