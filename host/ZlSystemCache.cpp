#include "host/ZlSystemCache.h"

#include <algorithm>
#include <vector>

namespace {

// The caches alive in the process. Each is a function-local static made after this list (its
// constructor asks for it), so the list outlives them all.
struct Registry {
    std::mutex mutex;
    std::vector<ZlSystemCache*> caches;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

}  // namespace

ZlSystemCache::ZlSystemCache() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.caches.push_back(this);
}

ZlSystemCache::~ZlSystemCache() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.caches.erase(std::remove(r.caches.begin(), r.caches.end(), this), r.caches.end());
}

void ZlSystemCache::ClearAll() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (ZlSystemCache* cache : r.caches)
        cache->clear_();
}
