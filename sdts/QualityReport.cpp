#include "sdts/QualityReport.h"

#include <cctype>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "iso8211/sio_Exception.h"
#include "sdts/SDTSModule.h"

namespace sdts {

namespace {

// A module's COMT texts joined by "\n", its fields found by their tag (the module's name);
// "" when it cannot be read.
std::string commentsOf(const std::wstring& fileName, const std::string& tag) {
    try {
        const DecodedModule module(fileName);
        std::string joined;
        bool first = true;
        for (const sc_Record& record : module.records()) {
            for (const sc_Field& field : record) {
                if (field.getMnemonic() != tag) continue;
                for (const sc_Subfield& subfield : field) {
                    std::string text;
                    if (subfield.getMnemonic() != "COMT" || !subfield.getA(text)) continue;
                    if (!first) joined += '\n';
                    joined += text;
                    first = false;
                }
            }
        }
        return joined;
    } catch (const ModuleError& e) {
        if (e.systemFailed()) throw;  // there, but unread: not to be taken for absent
        return {};
    } catch (const sio_Exception&) {
        return {};
    }
}

std::string upperCase(std::string_view text) {
    std::string out(text);
    // Characters are replaced one for one, so a position found in the result is valid in the
    // original too; edgeMatchIn relies on this. The unsigned char cast is needed because toupper
    // is undefined for negative values other than EOF.
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool isSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool isDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Position after the blanks from `at`.
size_t skipSpaces(const std::string& text, size_t at) {
    while (at < text.size() && isSpace(text[at]))
        ++at;
    return at;
}

// The number at `at` (after blanks), and where it ends; false when none starts there.
bool numberAt(const std::string& text, size_t& at, double& value) {
    at = skipSpaces(text, at);
    if (at >= text.size()) return false;
    const char* start = text.c_str() + at;
    char* end = nullptr;
    value = std::strtod(start, &end);
    if (end == start) return false;
    // Moves only past what strtod consumed, so for "0.5, 1" the position ends on the comma, where
    // the caller's next check expects it.
    at += static_cast<size_t>(end - start);
    return true;
}

// The digits of the first "DEM LEVEL" in `text` followed, after blanks, hyphens or a colon,
// by a number; "" when none.
std::string demLevelIn(const std::string& text) {
    const std::string upper = upperCase(text);
    for (size_t at = upper.find("DEM LEVEL"); at != std::string::npos;
         at = upper.find("DEM LEVEL", at + 1)) {
        // 9 is the length of "DEM LEVEL". In "DEM LEVEL-1" the hyphen is skipped and "1" returned;
        // an occurrence with no digit after it, such as "DEM LEVELS", sends the search on to the
        // next.
        size_t p = at + 9;
        while (p < upper.size() && (isSpace(upper[p]) || upper[p] == '-' || upper[p] == ':'))
            ++p;
        size_t end = p;
        while (end < upper.size() && isDigit(upper[end]))
            ++end;
        if (end > p) return upper.substr(p, end - p);
    }
    return {};
}

// The z of every "(x,y,z) is (X, Y, Z)" in `text`, preferring the one said of the DEM data.
std::optional<double> verticalRmseIn(const std::string& text) {
    const std::string upper = upperCase(text);
    std::optional<double> first;
    size_t previous = 0;
    for (size_t at = upper.find("(X,"); at != std::string::npos; at = upper.find("(X,", at + 1)) {
        // "(x, y, z)" with any blanks, then "is (", three numbers separated by commas, ")".
        size_t p = at + 3;
        // Steps p past the blanks and the word on a match. At the end of the text the comparison
        // simply fails, as p never exceeds the size.
        const auto expect = [&](std::string_view word) {
            p = skipSpaces(upper, p);
            if (upper.compare(p, word.size(), word) != 0) return false;
            p += word.size();
            return true;
        };
        double x = 0, y = 0, z = 0;
        if (!expect("Y") || !expect(",") || !expect("Z") || !expect(")") || !expect("IS") ||
            !expect("(") || !numberAt(upper, p, x) || !expect(",") || !numberAt(upper, p, y) ||
            !expect(",") || !numberAt(upper, p, z) || !expect(")")) {
            continue;
        }
        // Looks for "DEM DATA" only between the end of the last complete statement and this one,
        // so the words introducing an earlier statement are not credited to a later one. A match
        // returns at once; otherwise the first z found is kept as the fallback.
        if (upper.substr(previous, at - previous).find("DEM DATA") != std::string::npos) return z;
        if (!first) first = z;
        previous = p;
    }
    return first;
}

// "West 1, North 3, East 3, South 3" from "EDGE MATCH STATUS: West(1), North(3), ...".
std::string edgeMatchIn(const std::string& text) {
    const std::string upper = upperCase(text);
    const size_t at = upper.find("EDGE MATCH STATUS");
    if (at == std::string::npos) return {};
    // 17 is the length of "EDGE MATCH STATUS". The position comes from the upper-case copy, but
    // parsing goes on in the original so that the side names keep their case.
    size_t p = skipSpaces(text, at + 17);
    if (p < text.size() && text[p] == ':') ++p;
    std::string out;
    for (;;) {
        p = skipSpaces(text, p);
        const size_t nameStart = p;
        while (p < text.size() && std::isalpha(static_cast<unsigned char>(text[p])))
            ++p;
        const std::string side = text.substr(nameStart, p - nameStart);
        p = skipSpaces(text, p);
        // A malformed entry ends the list but keeps the sides already collected: "West(1), North"
        // gives "West 1".
        if (side.empty() || p >= text.size() || text[p] != '(') break;
        const size_t codeStart = skipSpaces(text, p + 1);
        size_t codeEnd = codeStart;
        while (codeEnd < text.size() && isDigit(text[codeEnd]))
            ++codeEnd;
        p = skipSpaces(text, codeEnd);
        if (codeEnd == codeStart || p >= text.size() || text[p] != ')') break;
        out += (out.empty() ? "" : ", ") + side + " " + text.substr(codeStart, codeEnd - codeStart);
        p = skipSpaces(text, p + 1);
        if (p >= text.size() || text[p] != ',') break;
        ++p;
    }
    return out;
}

}  // namespace

void ParseQualityFacts(QualityReport& report) {
    // All three facts are overwritten, so nothing from an earlier parse survives a change of the
    // texts.
    report.demLevel = demLevelIn(report.lineage);
    if (report.demLevel.empty()) report.demLevel = demLevelIn(report.positionalAccuracy);
    report.verticalRmse = verticalRmseIn(report.positionalAccuracy);
    report.edgeMatch = edgeMatchIn(report.logicalConsistency);
}

QualityReport ReadQualityReport(const std::wstring& pathAndBase) {
    QualityReport report;
    const std::pair<const wchar_t*, std::string*> modules[] = {
        {L"DQHL", &report.lineage},           {L"DQPA", &report.positionalAccuracy},
        {L"DQAA", &report.attributeAccuracy}, {L"DQLC", &report.logicalConsistency},
        {L"DQCG", &report.completeness},
    };
    for (const auto& [module, text] : modules) {
        // The module name serves as both file suffix and field tag; its letters are plain ASCII,
        // so narrowing them one by one loses nothing.
        const std::wstring name = module;
        *text = commentsOf(pathAndBase + name + L".DDF", std::string(name.begin(), name.end()));
    }
    // Must follow the loop, since the facts are read from the texts it fills.
    ParseQualityFacts(report);
    return report;
}

}  // namespace sdts
