#include "engine/services/GdalHalf.h"

#include <dlfcn.h>

#include <string>
#include <utility>

#include "base/ZlHostLibraryException.h"

namespace engine {

namespace {

// The name the build gives the GDAL half (its soname).
#ifndef ZL_HOST_GDAL_LIBRARY
#error "ZL_HOST_GDAL_LIBRARY names the GDAL half's file"
#endif

// An address inside libZlHost, to ask the loader where this library is.
const char kAnchor = 0;

std::string libraryPath() {
    Dl_info info{};
    std::string directory = ".";
    if (dladdr(&kAnchor, &info) != 0 && info.dli_fname) {
        const std::string self = info.dli_fname;
        const size_t slash = self.rfind('/');
        if (slash != std::string::npos) directory = self.substr(0, slash == 0 ? 1 : slash);
    }
    return directory + "/" + ZL_HOST_GDAL_LIBRARY;
}

// A loaded library, closed when it goes. It is opened with RTLD_NODELETE: the code stays
// mapped after the close, since GDAL and PROJ leave per-thread state (with destructors in
// their code) on every thread that used them.
class Library {
public:
    explicit Library(const std::string& path)
        : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {}
    ~Library() {
        if (handle_) dlclose(handle_);
    }
    Library(Library&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    Library& operator=(Library&&) = delete;

    void* handle() const { return handle_; }

private:
    void* handle_;
};

struct Loaded {
    Library library;
    const GdalHalf* services;
};

// The loader's reason, without the path it starts with ("PATH: cannot open shared object
// file: ...").
std::string loaderError(const std::string& path) {
    const char* text = dlerror();
    std::string reason = text ? text : "unknown loader error";
    if (reason.compare(0, path.size() + 2, path + ": ") == 0) reason.erase(0, path.size() + 2);
    return reason;
}

Loaded load() {
    const std::string path = libraryPath();
    dlerror();
    Library library(path);
    if (!library.handle()) throw ZlHostLibraryException(path, loaderError(path));
    void* symbol = dlsym(library.handle(), kGdalHalfEntry);
    if (!symbol) throw ZlHostLibraryException(path, loaderError(path));
    const auto entry = reinterpret_cast<GdalHalfEntry>(symbol);
    const GdalHalf* services = entry(GdalHalf::kVersion);
    if (!services) {
        throw ZlHostLibraryException(path, "it was built for another version of libZlHost");
    }
    return Loaded{std::move(library), services};
}

}  // namespace

const GdalHalf& GdalHalf::get() {
    // Made once; a failed load throws and leaves it unmade, so the next call tries again.
    static const Loaded loaded = load();
    return *loaded.services;
}

}  // namespace engine
