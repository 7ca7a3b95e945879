// Host-internal (host/*.cpp, host tests and benchmarks): coordinate systems resolved once per
// process. Working a system out through PROJ (reading a MapInfo clause or a typed target,
// finding its EPSG equivalent, checking that it can be used, building a transformation between
// two) costs far more than copying its result, and a process meets few distinct systems. So
// each result is kept for the life of the process under the text that determines it, and
// every later resolution copies the stored value: plain texts and flags, never a GDAL object.
//
// Thread-safe. A miss computes without holding the lock, so first uses of different systems
// run side by side; threads missing on the same key wait for the one that computes it. A
// computation that throws stores nothing, and its exception reaches the caller (and those
// waiting for it).
#pragma once

#include <future>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <utility>

// What every cache of the process shares: the one switch that forgets them all.
class ZlSystemCache {
public:
    // Forgets every stored resolution, so the next ones are worked out again; for benchmarks
    // that time first resolutions. Safe while other threads resolve.
    static void ClearAll();

    ZlSystemCache(const ZlSystemCache&) = delete;
    ZlSystemCache& operator=(const ZlSystemCache&) = delete;

protected:
    ZlSystemCache();  // registers the cache for ClearAll
    virtual ~ZlSystemCache();
    virtual void clear_() = 0;
};

// One kind of resolution (clauses, targets, pairs, ...): Value from a key text.
template <class Value>
class T_SystemCache : public ZlSystemCache {
public:
    T_SystemCache() = default;

    // The value stored under key, or compute() stored under it and returned. While one thread
    // computes a key, the others that ask for it wait for its answer instead of computing it
    // too (PROJ's database work is the costly part, and it contends with itself).
    template <class Compute>
    Value resolve(const std::string& key, Compute&& compute) {
        {
            std::shared_lock<std::shared_mutex> lock(mutex_);
            const auto found = entries_.find(key);
            if (found != entries_.end()) return found->second.get();
        }
        std::promise<Value> promise;
        {
            std::unique_lock<std::shared_mutex> lock(mutex_);
            const auto found = entries_.find(key);
            if (found != entries_.end()) {
                const std::shared_future<Value> pending = found->second;
                lock.unlock();
                return pending.get();
            }
            entries_.emplace(key, promise.get_future().share());
        }
        try {
            Value value = compute();
            promise.set_value(value);
            return value;
        } catch (...) {
            // Nothing is stored; those waiting get the failure too, later calls compute anew.
            {
                std::unique_lock<std::shared_mutex> lock(mutex_);
                entries_.erase(key);
            }
            promise.set_exception(std::current_exception());
            throw;
        }
    }

private:
    void clear_() override {
        std::unique_lock<std::shared_mutex> lock(mutex_);
        entries_.clear();
    }

    std::shared_mutex mutex_;
    std::unordered_map<std::string, std::shared_future<Value>> entries_;
};
