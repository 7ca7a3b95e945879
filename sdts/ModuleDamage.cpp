/*
 * Explains a failed module read in one sentence by going back to the 24 leader bytes of the record
 * at fault and comparing the length they claim with the file size. The two record describers first
 * report a system error the module file has stored, then test one cause after another and end with
 * a general damage text, so the order of the tests decides the message. Bytes are fetched through
 * the descriptor, apart from the module's stream and window, so a failure here does not show up in
 * readError().
 */
#include "sdts/ModuleDamage.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "base/FileSystem.h"
#include "sdts/ModuleFile.h"

namespace sdts {

namespace {

constexpr std::size_t kLeaderBytes = 24;

// The file's bytes from offset, up to count.
std::string bytesAt(const ModuleFile& file, uint64_t offset, std::size_t count) {
    // The result can be shorter than count: a read cut off by the end of the file gives what was
    // there, a failed one gives an empty string. Callers must check the size before using fixed
    // positions.
    std::vector<char> buffer(count);
    const long long got =
        base::FileSystem::current().readAt(file.descriptor(), buffer.data(), count, offset);
    return got > 0 ? std::string(buffer.data(), static_cast<std::size_t>(got)) : std::string();
}

bool allDigits(const std::string& text, std::size_t from, std::size_t count) {
    if (text.size() < from + count) return false;
    for (std::size_t i = from; i < from + count; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

// Printable ASCII and white space only: the start of a text file (the old native DEM format,
// a README, an HTML error page saved under the module's name).
bool isText(const std::string& bytes) {
    if (bytes.empty()) return false;
    for (unsigned char c : bytes) {
        if (!(std::isprint(c) || c == '\n' || c == '\r' || c == '\t')) return false;
    }
    return true;
}

// Whether a descriptive record's leader can begin with these bytes: a record length of five
// digits, the leader identifier 'L', a base address of five digits (as far as they go).
bool couldBeLeader(const std::string& b) {
    // Positions past the end of b count as matching, so a file of just "00600" passes and is later
    // described as cut short, not as a foreign format.
    const auto digitsSoFar = [&](std::size_t from, std::size_t count) {
        for (std::size_t i = from; i < from + count && i < b.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(b[i]))) return false;
        }
        return true;
    };
    return digitsSoFar(0, 5) && (b.size() <= 6 || b[6] == 'L') && digitsSoFar(12, 5);
}

std::string number(uint64_t n) {
    return std::to_string(n);
}

}  // namespace

std::string SystemText(int error) {
    std::string text = std::strerror(error);
    // Only the first letter is lowered, so the text can follow a colon while names inside it keep
    // their case.
    if (!text.empty())
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

std::string DescribeReadError(int error) {
    return "cannot be read: " + SystemText(error);
}

std::string NotIso8211Reason(const ModuleFile& file) {
    if (file.size() == 0) return "empty file (0 bytes)";
    const std::string leader = bytesAt(file, 0, kLeaderBytes);
    if (couldBeLeader(leader)) return "";
    return std::string("not an ISO 8211 file (its first bytes are ") +
           (isText(leader) ? "text)" : "not an ISO 8211 leader)");
}

std::string DescribeUnreadableStart(const ModuleFile& file) {
    if (file.readError()) return DescribeReadError(file.readError());
    const uint64_t size = file.size();
    const std::string notModule = NotIso8211Reason(file);
    if (!notModule.empty()) return notModule;
    const std::string leader = bytesAt(file, 0, kLeaderBytes);
    if (leader.size() < kLeaderBytes) {
        return "cut short: the file holds " + number(size) + " of its leader's " +
               number(kLeaderBytes) + " bytes";
    }
    // The conversion cannot throw: a full leader that passed couldBeLeader starts with five
    // digits.
    const uint64_t claimed = std::stoull(leader.substr(0, 5));
    if (claimed > size) {
        return "its descriptive record claims " + number(claimed) + " bytes, the file has " +
               number(size);
    }
    return "its descriptive record cannot be read (its directory or field descriptions are "
           "damaged)";
}

std::string DescribeBrokenRecord(const ModuleFile& file, uint64_t offset, long index) {
    if (file.readError()) return DescribeReadError(file.readError());
    const std::string record = "record " + std::to_string(index);
    const uint64_t size = file.size();
    if (offset >= size) return record + " is missing: the file ends at byte " + number(size);
    const std::string leader = bytesAt(file, offset, kLeaderBytes);
    // Fewer than five bytes fail this test and fall through to the cut-short message. With offset
    // 300, size 400 and a claim of 214, the record would end at 514, so the claim is reported.
    if (allDigits(leader, 0, 5)) {
        const uint64_t claimed = std::stoull(leader.substr(0, 5));
        if (offset + claimed > size) {
            return record + " claims " + number(claimed) + " bytes from byte " + number(offset) +
                   ", past the end of the file at byte " + number(size);
        }
    }
    if (leader.size() < kLeaderBytes) {
        return record + " is cut short: the file ends at byte " + number(size) +
               ", within its leader";
    }
    return record + " (from byte " + number(offset) +
           ") cannot be read: its leader, directory or fields are damaged";
}

}  // namespace sdts
