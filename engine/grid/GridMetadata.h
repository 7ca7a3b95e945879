// What a grid file says about itself besides its cells: dataset metadata items (name, value, in
// the order given, a later item of the same name replacing an earlier one), the band's
// description, its unit type and the vertical system its heights are on (the vertical part of
// the file's coordinate system). Recorded by the store and written with its file (the COG
// writer takes it whole); carried over to a reprojected or mosaicked grid, whose horizontal
// system may change while its heights keep their system, and read from a transfer by the
// plug-in's TransferGrid. Plain values; nothing can fail.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace engine {

struct GridMetadata {
    std::vector<std::pair<std::string, std::string>> items;
    std::string bandDescription;
    std::string unitType;
    int verticalSystem = 0;  // EPSG code (VerticalSystemCode); 0 for none

    // Records name = value, replacing an item of that name; an empty value removes it.
    void set(const std::string& name, const std::string& value) {
        for (auto it = items.begin(); it != items.end(); ++it) {
            if (it->first == name) {
                if (value.empty()) {
                    items.erase(it);
                } else {
                    it->second = value;
                }
                return;
            }
        }
        if (!value.empty()) items.emplace_back(name, value);
    }
    // The value of an item; "" when there is none.
    std::string get(const std::string& name) const {
        for (const auto& item : items) {
            if (item.first == name) return item.second;
        }
        return {};
    }
};

}  // namespace engine
