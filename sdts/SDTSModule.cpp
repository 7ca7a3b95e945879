#include "sdts/SDTSModule.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/ConfinedDirectory.h"
#include "base/FileSystem.h"
#include "base/PathBytes.h"
#include "iso8211/sc_Record.h"
#include "iso8211/sio_Exception.h"
#include "iso8211/sio_Reader.h"
#include "sdts/ModuleDamage.h"
#include "sdts/SplitPath.h"

namespace fs = std::filesystem;

namespace sdts {

std::string ToFileSystemName(const std::wstring& path) {
    return base::WideToBytes(path);
}

std::string ModuleFileName(const std::wstring& path) {
    const SplitPathParts parts = SplitPath(path);
    return ToFileSystemName((parts.dir.empty() ? parts.drive : std::wstring()) + parts.fname +
                            parts.ext);
}

namespace {

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return base::FileSystem::current().status(path, st) && S_ISREG(st.st_mode);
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
            isRegularFile(candidate.string())) {
            matches.push_back(candidate);
        }
    }
    if (matches.empty()) return {};
    return *std::min_element(matches.begin(), matches.end());
}

// The offset the stream stands at, or -1.
int64_t positionOf(std::istream& in) {
    return in.fail() ? -1 : static_cast<int64_t>(in.tellg());
}

// Opens the module and hands every data record, in file order, to `visit` until it returns
// false. With `text`, the record's unconverted text form is decoded into *text before each
// visit. The records are examined as delivered: the decoding's success flag is not looked at,
// and a record that fails to decode holds what the one before left beyond the failure (one
// working record for each form). Gives why the reader stopped before the end of the file
// ("" when it did not, or when visit stopped it).
template <class Visit>
std::string forEachRecord(const std::wstring& fileName, Visit visit, sc_Record* text = nullptr) {
    ModuleFile file;
    if (!OpenModule(fileName, file)) throw CannotOpenModule(fileName, errno);
    std::istream& in = file.stream();
    const sio_8211ConverterDictionary dictionary;
    sio_8211Reader reader(in, &dictionary);
    // What the system failed to read is no damage of the module: it fails the lookup.
    const auto requireRead = [&] {
        if (file.readError()) {
            throw ModuleError(sio_Exception::read_error, "Error during reading data",
                              DescribeReadError(file.readError()), ModuleFileName(fileName),
                              file.readError());
        }
    };
    requireRead();
    if (in.fail()) return DescribeUnreadableStart(file);
    sc_Record record;
    long index = 0;
    int64_t start = positionOf(in);  // where the record the iterator reads next starts
    long broken = 0;
    int64_t brokenAt = -1;
    long undecoded = 0;
    for (sio_8211ForwardIterator it(reader); it; ++it) {
        ++index;
        if (!it.complete() && !broken) {
            broken = index;
            brokenAt = start;
        }
        const bool decoded = it.get(record);
        if (!decoded && it.complete() && !undecoded) undecoded = index;
        if (text) it.getAsText(*text);
        if (!visit(record)) return "";
        start = positionOf(in);
    }
    requireRead();
    if (broken) return DescribeBrokenRecord(file, static_cast<uint64_t>(brokenAt), broken);
    if (undecoded) {
        return "record " + std::to_string(undecoded) + " cannot be decoded by its field formats";
    }
    if (index == 0) {
        return "holds no data record: the file ends after its descriptive record, at byte " +
               std::to_string(file.size());
    }
    return "";
}

}  // namespace

std::string TrimTrailingBlanks(const std::string& text) {
    const std::size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

bool OpenModule(const std::wstring& fileName, ModuleFile& file) {
    std::string path = ToFileSystemName(fileName);
    struct stat named {};
    const bool examined = base::FileSystem::current().status(path, named);
    // Only a name that is not there, or not a regular file, is looked for in another case: a
    // name the system cannot examine is not taken for absent.
    if (!examined && errno != ENOENT) return false;
    if (!examined || !S_ISREG(named.st_mode)) {
        const fs::path other = findIgnoringCase(path);
        if (!other.empty()) path = other.string();
    }
    // Opened without waiting and checked to be a regular file through the descriptor: a file
    // swapped for a FIFO meanwhile is refused, not waited on.
    const int fd = base::ConfinedDirectory::openForReading(path);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
        ::close(fd);
        errno = error;
        return false;
    }
    // A regular file's reads never wait: back to blocking reads.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    file.open(fd, static_cast<uint64_t>(st.st_size));
    return true;
}

std::string OpenFailureReason(int error) {
    switch (error) {
        case EISDIR:
            return "is a directory";
        case ENXIO:
            return "is not a regular file (a FIFO, device or socket)";
        case EXDEV:
            return "is a link leading out of the directory the transfer is read in (an archive's "
                   "unpacked tree)";
        default:
            return SystemText(error);
    }
}

ModuleError CannotOpenModule(const std::wstring& fileName, int error) {
    return ModuleError(sio_Exception::cannot_open, "Couldn't open file ", OpenFailureReason(error),
                       ModuleFileName(fileName), error);
}

}  // namespace sdts

namespace {

using sdts::ModuleError;

// A not_found of the lookups: its message as the lookups give it, its detail in plain words.
[[noreturn]] void notFound(const std::string& message, const std::string& detail) {
    throw ModuleError(sio_Exception::not_found, message, detail, "");
}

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
            notFound("Field " + fieldName + " does not contain a subfield " + subfieldName,
                     "its field " + fieldName + " has no subfield " + subfieldName);
        }
        return true;
    });
    if (!found) {
        notFound("Field " + fieldName + " is not found in the file ",
                 "holds no field " + fieldName);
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
        notFound("Field " + fieldName + " is not found in the file ",
                 "holds no field " + fieldName + " with a subfield " + subfieldName);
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
        notFound("No subfields " + mnemonic + " are found in the file ",
                 "holds no field " + mnemonic);
    }
    return static_cast<int>(fieldVector.size());
}

// Record sources for the lookups: a module file read as the lookup goes (its damage, when the
// reader stopped early, kept in *damage), and a decoded module.
auto recordsOf(const std::wstring& fileName, std::string* damage) {
    return [&fileName, damage](auto visit) { *damage = sdts::forEachRecord(fileName, visit); };
}

auto recordsOf(const std::vector<sc_Record>& records) {
    return [&records](auto visit) {
        for (const sc_Record& record : records) {
            if (!visit(record)) return;
        }
    };
}

// A lookup on the module file fileName: its failure names the module, and says what damage
// stopped the reader where there was any.
template <class Lookup>
auto inFile(const std::wstring& fileName, Lookup lookup) {
    std::string damage;
    try {
        return lookup(recordsOf(fileName, &damage));
    } catch (const ModuleError& e) {
        if (!e.moduleFile().empty()) throw;
        throw ModuleError(e.type, e.message, damage.empty() ? e.detail() : damage,
                          sdts::ModuleFileName(fileName));
    }
}

}  // namespace

sdts::DecodedModule::DecodedModule(const std::wstring& fileName, Texts texts)
    : fileName_(ModuleFileName(fileName)) {
    const bool keepTexts = texts == Texts::kept;
    sc_Record text;
    damage_ = forEachRecord(
        fileName,
        [&](const sc_Record& record) {
            records_.push_back(record);
            if (keepTexts) texts_.push_back(text);
            return true;
        },
        keepTexts ? &text : nullptr);
}

sdts::ModuleError sdts::DecodedModule::blame(const sio_Exception& e) const {
    if (const auto* known = dynamic_cast<const ModuleError*>(&e)) {
        if (!known->moduleFile().empty()) return *known;
        return ModuleError(e.type, e.message, damage_.empty() ? known->detail() : damage_,
                           fileName_);
    }
    return ModuleError(e.type, e.message, damage_.empty() ? e.message : damage_, fileName_);
}

sc_Subfield getSubfieldByNames(const std::wstring& fileName, const std::string& fieldName,
                               const std::string& subfieldName) {
    return inFile(fileName,
                  [&](auto records) { return subfieldByNames(records, fieldName, subfieldName); });
}

sc_Subfield getSubfieldByNames(const std::vector<sc_Record>& records, const std::string& fieldName,
                               const std::string& subfieldName) {
    return subfieldByNames(recordsOf(records), fieldName, subfieldName);
}

int getSubfieldVectorByNames(const std::wstring& fileName, const std::string& fieldName,
                             const std::string& subfieldName,
                             std::vector<sc_Subfield>& subfieldVector) {
    return inFile(fileName, [&](auto records) {
        return subfieldVectorByNames(records, fieldName, subfieldName, subfieldVector);
    });
}

int getSubfieldVectorByNames(const std::vector<sc_Record>& records, const std::string& fieldName,
                             const std::string& subfieldName,
                             std::vector<sc_Subfield>& subfieldVector) {
    return subfieldVectorByNames(recordsOf(records), fieldName, subfieldName, subfieldVector);
}

int getFieldVectorByMnemonic(const std::wstring& fileName, const std::string& mnemonic,
                             std::vector<sc_Field>& fieldVector) {
    return inFile(fileName, [&](auto records) {
        return fieldVectorByMnemonic(records, mnemonic, fieldVector);
    });
}

int getFieldVectorByMnemonic(const std::vector<sc_Record>& records, const std::string& mnemonic,
                             std::vector<sc_Field>& fieldVector) {
    return fieldVectorByMnemonic(recordsOf(records), mnemonic, fieldVector);
}
