/*
 * Hands the user's text unchanged to the GDAL half for reading.
 */
#include "host/MapSystem.h"

#include "host/gdal/ZlGdalServices.h"

MapSystem MakeMapSystem(const std::string& userText) {
    return ZlGdalServices::get().makeMapSystem(userText);
}
