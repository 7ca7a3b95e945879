// TEST-ONLY switches that make host services fail or report chosen values, so the callers'
// failure paths can be exercised without a full disk or a broken reprojection, and observers
// that let a test look at (or stop) a running import between its steps. They are process-wide
// and off by default; Reset() turns them all off. Production never sets them: where a host
// service consults them it makes one atomic pointer load, finds null and goes on; no lock is
// taken and nothing is copied. Faults that exist for real (a missing or unwritable
// destination, a file-size limit) are tested as such, not through a switch.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

class ZlTestSeams {
public:
    // ZlSystem::GetFreeDiskSpace reports freeBytes (and succeeds) ...
    static void ForceFreeDiskSpace(uint64_t freeBytes);
    // ... or fails.
    static void FailFreeDiskSpace();
    // ZlLayer::RenameLayerFiles fails (returns false) without touching any file.
    static void FailRenameLayerFiles(bool fail);
    // ReprojectionNet::Reproject returns null at once, writing nothing.
    static void FailReproject(bool fail);
    // Called with each progress fraction (0..1) that SpatialAPI::MakePyramide reports for its
    // levels, that the reprojection reaches after each band of rows it warps and writes, and
    // that the COG writer reaches while it writes its file, before each of them looks at the
    // stop flag; lets a test stop them midway.
    static void SetProgressObserver(std::function<void(double)> observer);
    // Called after each rectangle SpatialAPI::UpdateRect has written, with its first and last
    // row; lets a test look at its caller between blocks (or stop it there).
    static void SetWriteObserver(std::function<void(uint32_t firstRow, uint32_t lastRow)> observer);
    // Turns every switch off. Like the setters, safe while host services run: each of them sees
    // either the old or the new state of all the switches.
    static void Reset();

    // Read by the host services; not for other use.
    static bool freeDiskSpaceOverride_(bool& fails, uint64_t& freeBytes) {
        const Switches* s = switches_();
        if (!s || s->freeSpace == FreeSpace::Real) return false;
        fails = s->freeSpace == FreeSpace::Fail;
        freeBytes = s->forcedFreeBytes;
        return true;
    }
    static bool renameFails_() {
        const Switches* s = switches_();
        return s && s->renameFails;
    }
    static bool reprojectFails_() {
        const Switches* s = switches_();
        return s && s->reprojectFails;
    }
    static void observeProgress_(double fraction) {
        const Switches* s = switches_();
        if (s && s->progressObserver) s->progressObserver(fraction);
    }
    static void observeWrite_(uint32_t firstRow, uint32_t lastRow) {
        const Switches* s = switches_();
        if (s && s->writeObserver) s->writeObserver(firstRow, lastRow);
    }

private:
    enum class FreeSpace { Real, Forced, Fail };
    // One state of all the switches. A setter publishes a new one and never changes one that
    // was published, so a service that loaded it reads it without a lock.
    struct Switches {
        FreeSpace freeSpace = FreeSpace::Real;
        uint64_t forcedFreeBytes = 0;
        bool renameFails = false;
        bool reprojectFails = false;
        std::function<void(double)> progressObserver;
        std::function<void(uint32_t, uint32_t)> writeObserver;
    };
    // Null while every switch is off: all that production ever sees.
    static const Switches* switches_() { return current.load(std::memory_order_acquire); }
    static void change_(const std::function<void(Switches&)>& edit);

    static std::atomic<const Switches*> current;
};
