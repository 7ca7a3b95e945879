#include "host/base/ZlTestSeams.h"

#include <memory>
#include <mutex>
#include <vector>

std::atomic<const ZlTestSeams::Switches*> ZlTestSeams::current{nullptr};

namespace {

// Serialises the setters (test threads only; the services never take it).
std::mutex& setterMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

void ZlTestSeams::change_(const std::function<void(Switches&)>& edit) {
    // Every published state is kept until the process ends: a service may still be reading
    // one that a later setter replaced. Tests set a handful of switches, so this stays small.
    static std::vector<std::unique_ptr<const Switches>> published;
    std::lock_guard<std::mutex> lock(setterMutex());
    const Switches* previous = current.load(std::memory_order_relaxed);
    auto next = std::make_unique<Switches>(previous ? *previous : Switches());
    edit(*next);
    current.store(next.get(), std::memory_order_release);
    published.push_back(std::move(next));
}

void ZlTestSeams::ForceFreeDiskSpace(uint64_t freeBytes) {
    change_([freeBytes](Switches& s) {
        s.freeSpace = FreeSpace::Forced;
        s.forcedFreeBytes = freeBytes;
    });
}

void ZlTestSeams::FailFreeDiskSpace() {
    change_([](Switches& s) { s.freeSpace = FreeSpace::Fail; });
}

void ZlTestSeams::FailRenameLayerFiles(bool fail) {
    change_([fail](Switches& s) { s.renameFails = fail; });
}

void ZlTestSeams::FailReproject(bool fail) {
    change_([fail](Switches& s) { s.reprojectFails = fail; });
}

void ZlTestSeams::SetProgressObserver(std::function<void(double)> observer) {
    change_([&observer](Switches& s) { s.progressObserver = std::move(observer); });
}

void ZlTestSeams::SetWriteObserver(std::function<void(uint32_t, uint32_t)> observer) {
    change_([&observer](Switches& s) { s.writeObserver = std::move(observer); });
}

void ZlTestSeams::Reset() {
    std::lock_guard<std::mutex> lock(setterMutex());
    current.store(nullptr, std::memory_order_release);
}
