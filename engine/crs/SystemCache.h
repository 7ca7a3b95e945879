// The host's rooms (and their tests and benchmarks): coordinate systems resolved once per
// process. Working a system out through PROJ (reading a MapInfo clause or a typed target,
// finding its EPSG equivalent, checking that it can be used, building a transformation between
// two) costs far more than copying its result, and a process meets few distinct systems. So
// each result is kept for the life of the process under the text that determines it, and
// every later resolution copies the stored value: plain texts and flags, never a GDAL object.
//
// Thread-safe. A miss computes without holding the lock, so first uses of different systems
// run side by side; a thread missing on a key another thread is computing waits for that
// result instead of computing it too (threads that all start on the same system, as a batch's
// or a mosaic's do, would otherwise contend in PROJ's database for the same answer). A
// computation that throws stores nothing: its exception reaches its caller, and a thread that
// waited for it computes the key itself.
#pragma once

#include <condition_variable>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace engine {

// What every cache of the process shares: the one switch that forgets them all.
class SystemCache {
public:
    // Forgets every stored resolution, so the next ones are worked out again; for benchmarks
    // that time first resolutions. Safe while other threads resolve.
    static void ClearAll();

    SystemCache(const SystemCache&) = delete;
    SystemCache& operator=(const SystemCache&) = delete;

protected:
    SystemCache();  // registers the cache for ClearAll
    virtual ~SystemCache();
    virtual void clear_() = 0;
};

// One kind of resolution (clauses, targets, pairs, ...): Value from a key text.
template <class Value>
class SystemCacheOf : public SystemCache {
public:
    SystemCacheOf() = default;

    // The value stored under key, or compute() stored under it and returned.
    template <class Compute>
    Value resolve(const std::string& key, Compute&& compute) {
        {
            std::shared_lock<std::shared_mutex> lock(mutex_);
            const auto found = entries_.find(key);
            if (found != entries_.end()) return found->second;
        }
        {
            std::unique_lock<std::shared_mutex> lock(mutex_);
            for (;;) {
                const auto found = entries_.find(key);
                if (found != entries_.end()) return found->second;
                if (computing_.insert(key).second) break;
                landed_.wait(lock);
            }
        }
        try {
            Value value = compute();
            std::unique_lock<std::shared_mutex> lock(mutex_);
            computing_.erase(key);
            landed_.notify_all();
            return entries_.emplace(key, std::move(value)).first->second;
        } catch (...) {
            std::unique_lock<std::shared_mutex> lock(mutex_);
            computing_.erase(key);
            landed_.notify_all();
            throw;
        }
    }

private:
    void clear_() override {
        std::unique_lock<std::shared_mutex> lock(mutex_);
        entries_.clear();
    }

    std::shared_mutex mutex_;
    std::condition_variable_any landed_;  // a computation ended
    std::unordered_map<std::string, Value> entries_;
    std::unordered_set<std::string> computing_;  // keys being computed
};

}  // namespace engine
