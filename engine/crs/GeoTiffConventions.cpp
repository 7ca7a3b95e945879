/*
 * Builds the metadata text by appending one line per item and adds the enclosing element only if
 * something was appended. Each list is sorted and freed of repeated names first; then come dataset
 * items, band items, unit type and description. Both rounds of escaping go through escapeInto,
 * which also drops control characters.
 */
#include "engine/crs/GeoTiffConventions.h"

#include <strings.h>

#include <algorithm>

namespace engine {

namespace {

void escapeInto(const std::string& text, bool quotes, std::string& out) {
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                // A quote would end an attribute value early, but is harmless in element text.
                out += quotes ? "&quot;" : "\"";
                break;
            default:
                // The cast matters where char is signed: UTF-8 bytes above 0x7F would be negative,
                // pass for control characters and be lost.
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
                    break;
                }
                out += c;
        }
    }
}

// GDAL keeps metadata lists sorted by key, case-insensitively, the last value of a key winning.
MetadataItems sortedItems(const MetadataItems& items) {
    MetadataItems sorted;
    for (const auto& item : items) {
        auto same = std::find_if(sorted.begin(), sorted.end(), [&](const auto& s) {
            return strcasecmp(s.first.c_str(), item.first.c_str()) == 0;
        });
        if (same != sorted.end()) {
            // Only the value is replaced, so the first spelling of the name stays: Unit=1 followed
            // by UNIT=2 leaves Unit=2.
            same->second = item.second;
        } else {
            sorted.push_back(item);
        }
    }
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return strcasecmp(a.first.c_str(), b.first.c_str()) < 0;
    });
    return sorted;
}

// One <Item> line as GDAL's XML writer lays it out: attributes escaped with their quotes,
// the text (the value escaped once already) escaped again but for quotes.
void appendItem(std::string& xml, const std::string& name, const std::string& value, bool band,
                const char* role) {
    xml += "  <Item name=\"";
    escapeInto(name, true, xml);
    xml += '"';
    if (band) xml += " sample=\"0\"";
    if (role) {
        xml += " role=\"";
        xml += role;
        xml += '"';
    }
    xml += '>';
    // The value a&b becomes a&amp;b in XmlEscaped and a&amp;amp;b here. Quotes are already
    // entities by now, so the second round only meets their ampersands.
    escapeInto(XmlEscaped(value), false, xml);
    xml += "</Item>\n";
}

}  // namespace

std::string XmlEscaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    escapeInto(text, true, out);
    return out;
}

std::string MetadataXml(const MetadataItems& datasetItems, const MetadataItems& bandItems,
                        const std::string& unitType, const std::string& description) {
    std::string xml;
    for (const auto& [name, value] : sortedItems(datasetItems))
        appendItem(xml, name, value, false, nullptr);
    for (const auto& [name, value] : sortedItems(bandItems))
        appendItem(xml, name, value, true, nullptr);
    // These two follow the sorted items and take no part in the sorting, so a band item named
    // UNITTYPE does not replace this one.
    if (!unitType.empty()) appendItem(xml, "UNITTYPE", unitType, true, "unittype");
    if (!description.empty()) appendItem(xml, "DESCRIPTION", description, true, "description");
    if (xml.empty()) return {};
    return "<GDALMetadata>\n" + xml + "</GDALMetadata>\n";
}

}  // namespace engine
