/*
 * Turns metadata lists into the GDAL_METADATA text and answers requests for GeoKeys. metadataXml()
 * sorts each list with sortedItems() and hands the entries to appendItem(), which escapes them
 * through escapeInto(). HostEncoding puts both services behind the ZlCogEncoding interface; its
 * geoKeys() asks the zl_systems tables first and goes to the GDAL half when they give no answer.
 */
#include "host/ZlGeoTiffConventions.h"

#include <strings.h>

#include <algorithm>

#include "host/ZlKnownSystems.h"
#include "host/gdal/ZlGdalServices.h"

namespace zl_geotiff {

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
                out += quotes ? "&quot;" : "\"";
                break;
            default:
                // The cast matters where char is signed: the bytes of a UTF-8 sequence would be
                // negative there, fall below 0x20 and be dropped.
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
                    break;
                }
                out += c;
        }
    }
}

// GDAL keeps metadata lists sorted by key, case-insensitively, the last value of a key winning.
ZlMetadataItems sortedItems(const ZlMetadataItems& items) {
    ZlMetadataItems sorted;
    for (const auto& item : items) {
        auto same = std::find_if(sorted.begin(), sorted.end(), [&](const auto& s) {
            return strcasecmp(s.first.c_str(), item.first.c_str()) == 0;
        });
        // A repeated key keeps its first spelling and takes the later value: a=1 followed by A=2
        // leaves a=2.
        if (same != sorted.end()) {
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
    // A value a<b becomes a&lt;b in the first pass and a&amp;lt;b in the second. The first pass
    // has already replaced the quotes, so the second meets none.
    escapeInto(xmlEscaped(value), false, xml);
    xml += "</Item>\n";
}

class HostEncoding : public ZlCogEncoding {
public:
    bool geoKeys(const std::string& definition, int verticalCode, ZlGeoKeys& out) const override {
        // No system records no keys, with or without a vertical one.
        if (definition.empty()) return zl_systems::geoKeys(0, 0, out);
        const int code = zl_systems::codeOf(definition);
        // The test for 0 is needed because zl_systems::geoKeys() succeeds with empty keys for code
        // 0, and a WKT definition, for which codeOf() gives 0, would then be recorded as no
        // system. An unknown vertical code also makes the call return false and leads to the GDAL
        // half.
        if (code != 0 && zl_systems::geoKeys(code, verticalCode, out)) return true;
        return ZlGdalServices::get().cogEncoding().geoKeys(definition, verticalCode, out);
    }
    std::string metadataXml(const ZlMetadataItems& datasetItems, const ZlMetadataItems& bandItems,
                            const std::string& unitType,
                            const std::string& description) const override {
        // Qualified, since the plain name would find this member and recurse.
        return zl_geotiff::metadataXml(datasetItems, bandItems, unitType, description);
    }
};

}  // namespace

std::string xmlEscaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    escapeInto(text, true, out);
    return out;
}

std::string metadataXml(const ZlMetadataItems& datasetItems, const ZlMetadataItems& bandItems,
                        const std::string& unitType, const std::string& description) {
    std::string xml;
    for (const auto& [name, value] : sortedItems(datasetItems))
        appendItem(xml, name, value, false, nullptr);
    for (const auto& [name, value] : sortedItems(bandItems))
        appendItem(xml, name, value, true, nullptr);
    if (!unitType.empty()) appendItem(xml, "UNITTYPE", unitType, true, "unittype");
    if (!description.empty()) appendItem(xml, "DESCRIPTION", description, true, "description");
    if (xml.empty()) return {};
    return "<GDALMetadata>\n" + xml + "</GDALMetadata>\n";
}

const ZlCogEncoding& cogEncoding() {
    // Built on the first call; the language makes that initialization happen once even when
    // threads race.
    static const HostEncoding encoding;
    return encoding;
}

}  // namespace zl_geotiff
