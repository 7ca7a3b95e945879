// The host's handle of a map's coordinate system: its geographic system.
#pragma once

#include <string>

#include "host/GeoCoorSys.h"

class CoorSys {
public:
    CoorSys() = default;
    explicit CoorSys(const GeoCoorSys& geo) : geo_(geo) {}

    const std::string& GetName() const { return geo_.GetName(); }
    const GeoCoorSys& GetGeoCoorSys() const { return geo_; }
    // The record the reprojection tool hands out (ReprojectionNet::CoorSysToU); owned here.
    GeoCoorSys* GetGeoCoorSysPtr() { return &geo_; }

private:
    GeoCoorSys geo_;
};
