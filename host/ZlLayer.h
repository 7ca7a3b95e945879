// A layer of the host's map: one store and the files it lives in.
#pragma once

#include <string>

class ZlLayer {
public:
    virtual ~ZlLayer();
    ZlLayer(const ZlLayer&) = delete;
    ZlLayer& operator=(const ZlLayer&) = delete;

    // The layer's main file.
    virtual std::wstring getFileName() const = 0;

    // Closes and frees layer with its store; null is allowed.
    static void ReleaseLayer(ZlLayer* layer);

    // Moves the files of a closed layer from source to target: the main file and the side
    // files GDAL may keep beside it (source + ".aux.xml", ".ovr", ".ovr.aux.xml", ".msk",
    // ".msk.aux.xml"). What is at the target is replaced, and target side files the source
    // lacks are deleted, so none describes the old file. Moves across volumes by copying.
    // The optional outputs: flag is set to whether existing target files were replaced,
    // progress to 100 when done, description to the target path. False when source is
    // missing or the main file cannot be moved (nothing then changed), or when a side file
    // cannot be moved. Moving a file onto itself does nothing and succeeds.
    static bool RenameLayerFiles(const std::wstring& source, const std::wstring& target, bool* flag,
                                 double* progress, std::wstring* description);

    // Deletes the main file at path and the side files GDAL may keep beside it (those that
    // RenameLayerFiles moves). True when none of them is left.
    static bool DeleteLayerFiles(const std::wstring& path);

protected:
    ZlLayer() = default;
};
