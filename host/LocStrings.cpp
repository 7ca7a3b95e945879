/*
 * Holds the plug-in's texts in one map, built on the first call and shared by reference
 * afterwards. Lookups are case-sensitive, so a key must be spelled exactly as here, such as
 * "taskdescription" with a small d.
 */
#include "host/LocStrings.h"

const std::map<std::string, std::string>& LocStrings() {
    static const std::map<std::string, std::string> table = {
        {"SDTS_DEM_Grid", "SDTS DEM Grid (*.ddf)"},
        {"caption", "Grd Import"},
        {"description", "Importing Grid SDTS DEM files"},
        {"hint", "Grd Import"},
        {"not_enough_space",
         "There is not enough space on the disk to allocate file of this size."},
        {"taskDescription_reprojection", "Reprojecting Data..."},
        {"taskdescription", "SDTS DEM data importing..."},
    };
    return table;
}
