// Base of the host's raster stores: the store's file and its coordinate system.
#pragma once

#include <string>

#include "host/GeoCoorSys.h"
#include "host/PrjCoorSys.h"

class BaseSpatialAPI {
public:
    BaseSpatialAPI();
    // Ends the store (see the derived store for what is written then).
    virtual ~BaseSpatialAPI();
    BaseSpatialAPI(const BaseSpatialAPI&) = delete;
    BaseSpatialAPI& operator=(const BaseSpatialAPI&) = delete;

    // Record the coordinate system: the projected system when one is recorded, otherwise the
    // geographic one; null clears that part, and with both null no system is written. The
    // store writes the recorded system with its file.
    void putCoorSystem(const GeoCoorSys* geo);
    void putProjection(const PrjCoorSys* prj);

    // The store's file path; "" before the file is created.
    std::wstring getFileName() const;

    // Host-internal: the store's file path in UTF-8 ("" before it is created) and the definition of
    // the recorded system ("" for none).
    const std::string& path() const { return path_; }
    const std::string& recordedCrs() const;
    // The recorded system's display name (CoorSysDisplayName; "" for none).
    std::string recordedCrsName() const;

protected:
    std::string path_;

private:
    GeoCoorSys geo_;
    PrjCoorSys prj_;
};
