#include "host/MapSystem.h"

#include "host/ZlGdalServices.h"

MapSystem MakeMapSystem(const std::string& userText) {
    return ZlGdalServices::get().makeMapSystem(userText);
}
