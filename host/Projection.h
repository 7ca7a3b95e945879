// The host's handle of a map's projection: its projected system.
#pragma once

#include <string>

#include "host/PrjCoorSys.h"

class Projection {
public:
    Projection() = default;
    explicit Projection(const PrjCoorSys& prj) : prj_(prj) {}

    const std::string& GetName() const { return prj_.GetName(); }
    const PrjCoorSys& GetPrjCoorSys() const { return prj_; }
    // The record the reprojection tool hands out (ReprojectionNet::ProjectionToU); owned here.
    PrjCoorSys* GetPrjCoorSysPtr() { return &prj_; }

private:
    PrjCoorSys prj_;
};
