// What a grid file says about itself besides its cells: dataset metadata items (name, value, in
// the order given, a later item of the same name replacing an earlier one), the band's
// description and its unit type. Recorded by the store and written with its file (the COG
// writer takes it whole); carried over to a reprojected or mosaicked grid, and read from a
// transfer by the plug-in's TransferGrid. Plain values; nothing can fail.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct ZlGridMetadata {
    std::vector<std::pair<std::string, std::string>> items;
    std::string bandDescription;
    std::string unitType;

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
