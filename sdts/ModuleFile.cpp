#include "sdts/ModuleFile.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/FileSystem.h"

namespace sdts {

// Reads the file through a window of kWindowBytes at a time. The record reader seeks to every
// record and field; here a seek inside the window only moves the read position, and one
// outside it starts a new window there. A large read with the window used up goes straight
// into the caller's memory.
class ModuleFile::Buffer : public std::streambuf {
public:
    static constexpr std::size_t kWindowBytes = std::size_t(64) << 10;

    // The window is left uninitialised: every byte the reader sees was read into it first.
    Buffer() : window_(new char[kWindowBytes]) {
        setg(window_.get(), window_.get(), window_.get());
    }

    void attach(int fd, uint64_t size) {
        fd_ = fd;
        size_ = size;
        start_ = 0;
        error_ = 0;
        setg(window_.get(), window_.get(), window_.get());
    }
    int error() const { return error_; }

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        start_ += egptr() - eback();
        const long long got = read(window_.get(), kWindowBytes, start_);
        setg(window_.get(), window_.get(), window_.get() + std::max<long long>(got, 0));
        return got > 0 ? traits_type::to_int_type(*gptr()) : traits_type::eof();
    }

    std::streamsize xsgetn(char* s, std::streamsize n) override {
        std::streamsize done = 0;
        while (done < n) {
            const std::streamsize inWindow = egptr() - gptr();
            if (inWindow > 0) {
                const std::streamsize take = std::min(inWindow, n - done);
                std::copy(gptr(), gptr() + take, s + done);
                gbump(static_cast<int>(take));
                done += take;
                continue;
            }
            const std::streamsize left = n - done;
            if (static_cast<std::size_t>(left) < kWindowBytes) {
                if (traits_type::eq_int_type(underflow(), traits_type::eof())) break;
                continue;
            }
            // Straight into the caller's memory; the window starts again after it.
            const off_type at = start_ + (egptr() - eback());
            const long long got = read(s + done, static_cast<std::size_t>(left), at);
            if (got <= 0) break;
            done += got;
            start_ = at + got;
            setg(window_.get(), window_.get(), window_.get());
        }
        return done;
    }

    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
        if (!(which & std::ios_base::in) || fd_ < 0) return pos_type(off_type(-1));
        const off_type target = off_type(pos);
        if (target < 0) return pos_type(off_type(-1));
        if (target >= start_ && target <= start_ + (egptr() - eback())) {
            setg(eback(), eback() + (target - start_), egptr());
            return pos;
        }
        start_ = target;
        setg(window_.get(), window_.get(), window_.get());
        return pos;
    }

    pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                     std::ios_base::openmode which) override {
        if (dir == std::ios_base::cur) {
            return seekpos(pos_type(start_ + (gptr() - eback()) + off), which);
        }
        if (dir == std::ios_base::end) return seekpos(pos_type(off_type(size_) + off), which);
        return seekpos(pos_type(off), which);
    }

private:
    long long read(char* to, std::size_t bytes, off_type at) {
        // Nothing lies at or past the end: no call asks the system.
        if (fd_ < 0 || at < 0 || static_cast<uint64_t>(at) >= size_) return 0;
        const long long got =
            base::FileSystem::current().readAt(fd_, to, bytes, static_cast<uint64_t>(at));
        if (got < 0 && error_ == 0) error_ = errno ? errno : EIO;
        return got;
    }

    std::unique_ptr<char[]> window_;
    int fd_ = -1;
    uint64_t size_ = 0;
    off_type start_ = 0;  // file offset of window_[0]
    int error_ = 0;
};

ModuleFile::ModuleFile() : buffer_(std::make_unique<Buffer>()), stream_(buffer_.get()) {}

ModuleFile::~ModuleFile() {
    if (fd_ >= 0) ::close(fd_);
}

void ModuleFile::open(int fd, uint64_t size) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    size_ = size;
    buffer_->attach(fd, size);
    stream_.clear();
}

std::streambuf& ModuleFile::buffer() {
    return *buffer_;
}

int ModuleFile::readError() const {
    return buffer_->error();
}

}  // namespace sdts
