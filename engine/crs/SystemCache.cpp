#include "engine/crs/SystemCache.h"

#include <algorithm>
#include <vector>

namespace engine {

namespace {

// The caches alive in the process. Each is a function-local static made after this list (its
// constructor asks for it), so the list outlives them all.
struct Registry {
    std::mutex mutex;
    std::vector<SystemCache*> caches;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

}  // namespace

SystemCache::SystemCache() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.caches.push_back(this);
}

SystemCache::~SystemCache() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.caches.erase(std::remove(r.caches.begin(), r.caches.end(), this), r.caches.end());
}

void SystemCache::ClearAll() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (SystemCache* cache : r.caches)
        cache->clear_();
}

}  // namespace engine
