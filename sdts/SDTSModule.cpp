#include "sdts/SDTSModule.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/PathBytes.h"
#include "iso8211/sc_Record.h"
#include "iso8211/sio_Exception.h"
#include "iso8211/sio_Reader.h"

namespace fs = std::filesystem;

namespace sdts {

std::string ToFileSystemName(const std::wstring& path) {
    return base::WideToBytes(path);
}

namespace {

bool isRegularFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

bool equalIgnoringAsciiCase(const std::string& a, const std::string& b) {
    const auto lower = [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

// The file of `wanted`'s directory whose name equals wanted's ignoring case; empty if none.
fs::path findIgnoringCase(const fs::path& wanted) {
    const std::string name = wanted.filename().string();
    if (name.empty()) return {};
    const fs::path dir = wanted.has_parent_path() ? wanted.parent_path() : fs::path(".");
    std::vector<fs::path> matches;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path candidate = it->path();
        if (equalIgnoringAsciiCase(candidate.filename().string(), name) &&
            isRegularFile(candidate)) {
            matches.push_back(candidate);
        }
    }
    if (matches.empty()) return {};
    return *std::min_element(matches.begin(), matches.end());
}

// Opens the module and hands every data record, in file order, to `visit` until it returns
// false. With `text`, the record's unconverted text form is decoded into *text before each
// visit. The records are examined as delivered: the decoding's success flag is not looked at,
// and a record that fails to decode holds what the one before left beyond the failure (one
// working record for each form).
template <class Visit>
void forEachRecord(const std::wstring& fileName, Visit visit, sc_Record* text = nullptr) {
    std::ifstream in;
    if (!OpenModule(fileName, in)) {
        throw sio_Exception(sio_Exception::cannot_open, "Couldn't open file ");
    }
    const sio_8211ConverterDictionary dictionary;
    sio_8211Reader reader(in, &dictionary);
    sc_Record record;
    for (sio_8211ForwardIterator it(reader); it; ++it) {
        it.get(record);
        if (text) it.getAsText(*text);
        if (!visit(record)) return;
    }
}

}  // namespace

std::string TrimTrailingBlanks(const std::string& text) {
    const std::size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

bool OpenModule(const std::wstring& fileName, std::ifstream& stream) {
    fs::path path(ToFileSystemName(fileName));
    if (!isRegularFile(path)) {
        const fs::path other = findIgnoringCase(path);
        if (!other.empty()) path = other;
    }
    if (!isRegularFile(path)) return false;
    // Opened without waiting and checked again to be a regular file, then read through the
    // descriptor's own name: a file swapped for a FIFO meanwhile is refused, not waited on.
    // (Where the system does not name descriptors, by its path.)
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (regular) {
        stream.open("/proc/self/fd/" + std::to_string(fd), std::ios::in | std::ios::binary);
        if (!stream.is_open()) stream.open(path, std::ios::in | std::ios::binary);
    }
    ::close(fd);
    return regular && stream.is_open() && stream.good();
}

}  // namespace sdts

namespace {

// The lookups, on records handed out by `forEach(visit)`, which calls visit(record) for each
// record in file order until visit returns false.
template <class ForEach>
sc_Subfield subfieldByNames(ForEach forEach, const std::string& fieldName,
                            const std::string& subfieldName) {
    // Only the first field of the name is searched.
    bool found = false;
    sc_Subfield result;
    forEach([&](const sc_Record& record) {
        for (const sc_Field& field : record) {
            if (field.getName() != fieldName) continue;
            for (const sc_Subfield& subfield : field) {
                if (subfield.getMnemonic() == subfieldName) {
                    result = subfield;
                    found = true;
                    return false;
                }
            }
            throw sio_Exception(
                sio_Exception::not_found,
                "Field " + fieldName + " does not contain a subfield " + subfieldName);
        }
        return true;
    });
    if (!found) {
        throw sio_Exception(sio_Exception::not_found,
                            "Field " + fieldName + " is not found in the file ");
    }
    return result;
}

template <class ForEach>
int subfieldVectorByNames(ForEach forEach, const std::string& fieldName,
                          const std::string& subfieldName,
                          std::vector<sc_Subfield>& subfieldVector) {
    forEach([&](const sc_Record& record) {
        for (const sc_Field& field : record) {
            if (field.getName() != fieldName) continue;
            for (const sc_Subfield& subfield : field) {
                if (subfield.getMnemonic() == subfieldName) subfieldVector.push_back(subfield);
            }
        }
        return true;
    });
    if (subfieldVector.empty()) {
        throw sio_Exception(sio_Exception::not_found,
                            "Field " + fieldName + " is not found in the file ");
    }
    return static_cast<int>(subfieldVector.size());
}

template <class ForEach>
int fieldVectorByMnemonic(ForEach forEach, const std::string& mnemonic,
                          std::vector<sc_Field>& fieldVector) {
    forEach([&](const sc_Record& record) {
        for (const sc_Field& field : record) {
            if (field.getMnemonic() == mnemonic) fieldVector.push_back(field);
        }
        return true;
    });
    if (fieldVector.empty()) {
        throw sio_Exception(sio_Exception::not_found,
                            "No subfields " + mnemonic + " are found in the file ");
    }
    return static_cast<int>(fieldVector.size());
}

// Record sources for the lookups: a module file read as the lookup goes, and a decoded module.
auto recordsOf(const std::wstring& fileName) {
    return [&fileName](auto visit) { sdts::forEachRecord(fileName, visit); };
}

auto recordsOf(const std::vector<sc_Record>& records) {
    return [&records](auto visit) {
        for (const sc_Record& record : records) {
            if (!visit(record)) return;
        }
    };
}

}  // namespace

sdts::DecodedModule::DecodedModule(const std::wstring& fileName, Texts texts) {
    const bool keepTexts = texts == Texts::kept;
    sc_Record text;
    forEachRecord(
        fileName,
        [&](const sc_Record& record) {
            records_.push_back(record);
            if (keepTexts) texts_.push_back(text);
            return true;
        },
        keepTexts ? &text : nullptr);
}

sc_Subfield getSubfieldByNames(const std::wstring& fileName, const std::string& fieldName,
                               const std::string& subfieldName) {
    return subfieldByNames(recordsOf(fileName), fieldName, subfieldName);
}

sc_Subfield getSubfieldByNames(const std::vector<sc_Record>& records, const std::string& fieldName,
                               const std::string& subfieldName) {
    return subfieldByNames(recordsOf(records), fieldName, subfieldName);
}

int getSubfieldVectorByNames(const std::wstring& fileName, const std::string& fieldName,
                             const std::string& subfieldName,
                             std::vector<sc_Subfield>& subfieldVector) {
    return subfieldVectorByNames(recordsOf(fileName), fieldName, subfieldName, subfieldVector);
}

int getSubfieldVectorByNames(const std::vector<sc_Record>& records, const std::string& fieldName,
                             const std::string& subfieldName,
                             std::vector<sc_Subfield>& subfieldVector) {
    return subfieldVectorByNames(recordsOf(records), fieldName, subfieldName, subfieldVector);
}

int getFieldVectorByMnemonic(const std::wstring& fileName, const std::string& mnemonic,
                             std::vector<sc_Field>& fieldVector) {
    return fieldVectorByMnemonic(recordsOf(fileName), mnemonic, fieldVector);
}

int getFieldVectorByMnemonic(const std::vector<sc_Record>& records, const std::string& mnemonic,
                             std::vector<sc_Field>& fieldVector) {
    return fieldVectorByMnemonic(recordsOf(records), mnemonic, fieldVector);
}
