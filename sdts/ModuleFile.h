// A module file open for reading, as the module-opening routine (OpenModule) hands it out: its
// descriptor, its size, and a stream over it whose every read goes through the file system
// layer (base::FileSystem::readAt, positioned, so a seek costs no system call). A read the system
// fails ends the stream as an end of file would; readError() then tells it apart. Closed when
// it goes.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <streambuf>

namespace sdts {

class ModuleFile {
public:
    ModuleFile();
    ~ModuleFile();
    ModuleFile(const ModuleFile&) = delete;
    ModuleFile& operator=(const ModuleFile&) = delete;

    // Takes fd, open on a regular file of size bytes, and reads from its start.
    void open(int fd, uint64_t size);
    bool isOpen() const { return fd_ >= 0; }

    std::istream& stream() { return stream_; }
    std::streambuf& buffer();
    int descriptor() const { return fd_; }
    uint64_t size() const { return size_; }
    // The errno of the first read the system failed; 0 when none did.
    int readError() const;

private:
    class Buffer;
    int fd_ = -1;
    uint64_t size_ = 0;
    std::unique_ptr<Buffer> buffer_;
    std::istream stream_;
};

}  // namespace sdts
