// TEST-ONLY switches that make host services fail or report chosen values, so the callers'
// failure paths can be exercised without a full disk or a broken coordinate system. They are
// process-wide and off by default; Reset() turns them all off. Production code never sets them.
#pragma once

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
    // SpatialAPI::Create returns false without creating the file.
    static void FailCreate(bool fail);
    // Called with each progress value (0..1) that the pyramid builder and the reprojection
    // receive from GDAL, and that the COG writer reaches while it writes its file, before they
    // look at the stop flag; lets a test stop them midway.
    static void SetProgressObserver(std::function<void(double)> observer);
    // Called after each rectangle SpatialAPI::UpdateRect has written, with its first and last
    // row; lets a test look at its caller between blocks (or stop it there).
    static void SetWriteObserver(std::function<void(uint32_t firstRow, uint32_t lastRow)> observer);
    static void Reset();

    // Read by the host services; not for other use.
    static bool freeDiskSpaceOverride_(bool& fails, uint64_t& freeBytes);
    static bool renameFails_();
    static bool reprojectFails_();
    static bool createFails_();
    static void observeProgress_(double fraction);
    static void observeWrite_(uint32_t firstRow, uint32_t lastRow);
};
