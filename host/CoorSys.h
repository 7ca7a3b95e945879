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

    // How a reprojection into this system resamples: ReprojectionNet::kNearest .. kAverage,
    // or -1 (the default) for bilinear. Read by the host's reprojection; the system itself
    // does not depend on it.
    int GetResamplingMethod() const { return resamplingMethod_; }
    void SetResamplingMethod(int method) { resamplingMethod_ = method; }
    // The cell size a reprojection into this system makes, in the system's units (degrees
    // or metres), x and y; 0 (the default) leaves it to the warper's own choice.
    double GetResolutionX() const { return resolutionX_; }
    double GetResolutionY() const { return resolutionY_; }
    void SetResolution(double x, double y) {
        resolutionX_ = x;
        resolutionY_ = y;
    }

    // Whether a reprojection into this system may shift the datum by an operation of unknown
    // accuracy (PROJ's ballpark); false (the default) refuses it.
    bool GetAllowBallpark() const { return allowBallpark_; }
    void SetAllowBallpark(bool allow) { allowBallpark_ = allow; }

private:
    GeoCoorSys geo_;
    int resamplingMethod_ = -1;
    double resolutionX_ = 0.0;
    double resolutionY_ = 0.0;
    bool allowBallpark_ = false;
};
