/*
 * Holds the process-wide switches as atomics and the two observers under one mutex, so tests may
 * set them while other threads query them. The setters and Reset change this state; the functions
 * ending in an underscore read it or call the observer.
 */
#include "host/ZlTestSeams.h"

#include <atomic>
#include <mutex>

namespace {

enum class FreeSpaceMode { Off, Forced, Fail };

std::atomic<FreeSpaceMode> freeSpaceMode{FreeSpaceMode::Off};
std::atomic<uint64_t> forcedFreeBytes{0};
std::atomic<bool> renameFails{false};
std::atomic<bool> reprojectFails{false};
std::atomic<bool> createFails{false};
std::mutex observerMutex;
std::function<void(double)> observer;
std::function<void(uint32_t, uint32_t)> writeObserver;

}  // namespace

void ZlTestSeams::ForceFreeDiskSpace(uint64_t freeBytes) {
    // The value is stored before the mode, so a thread that sees Forced also finds the number that
    // belongs to it.
    forcedFreeBytes = freeBytes;
    freeSpaceMode = FreeSpaceMode::Forced;
}

void ZlTestSeams::FailFreeDiskSpace() {
    freeSpaceMode = FreeSpaceMode::Fail;
}

void ZlTestSeams::FailRenameLayerFiles(bool fail) {
    renameFails = fail;
}

void ZlTestSeams::FailReproject(bool fail) {
    reprojectFails = fail;
}

void ZlTestSeams::FailCreate(bool fail) {
    createFails = fail;
}

void ZlTestSeams::SetProgressObserver(std::function<void(double)> newObserver) {
    std::lock_guard<std::mutex> lock(observerMutex);
    observer = std::move(newObserver);
}

void ZlTestSeams::SetWriteObserver(std::function<void(uint32_t, uint32_t)> newObserver) {
    std::lock_guard<std::mutex> lock(observerMutex);
    writeObserver = std::move(newObserver);
}

void ZlTestSeams::Reset() {
    freeSpaceMode = FreeSpaceMode::Off;
    forcedFreeBytes = 0;
    renameFails = false;
    reprojectFails = false;
    createFails = false;
    // Each setter takes the mutex itself, and it is not recursive, so Reset must not hold it here.
    SetProgressObserver(nullptr);
    SetWriteObserver(nullptr);
}

bool ZlTestSeams::freeDiskSpaceOverride_(bool& fails, uint64_t& freeBytes) {
    // Read once, so both tests below judge the same mode even if another thread changes it
    // meanwhile.
    const FreeSpaceMode mode = freeSpaceMode;
    if (mode == FreeSpaceMode::Off) return false;
    fails = mode == FreeSpaceMode::Fail;
    // Also filled in when fails is true; the number has a meaning only when it is false.
    freeBytes = forcedFreeBytes;
    return true;
}

bool ZlTestSeams::renameFails_() {
    return renameFails;
}

bool ZlTestSeams::reprojectFails_() {
    return reprojectFails;
}

bool ZlTestSeams::createFails_() {
    return createFails;
}

void ZlTestSeams::observeProgress_(double fraction) {
    std::function<void(double)> current;
    {
        // The observer is copied under the lock and called after it is released, so it may itself
        // set or reset observers without a deadlock. One replaced in the meantime can still get
        // this last call.
        std::lock_guard<std::mutex> lock(observerMutex);
        current = observer;
    }
    if (current) current(fraction);
}

void ZlTestSeams::observeWrite_(uint32_t firstRow, uint32_t lastRow) {
    std::function<void(uint32_t, uint32_t)> current;
    {
        std::lock_guard<std::mutex> lock(observerMutex);
        current = writeObserver;
    }
    if (current) current(firstRow, lastRow);
}
