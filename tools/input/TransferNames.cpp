/*
 * Classifies file names by their endings alone, ignoring case, and supplies the module lists that
 * go with them. SplitModuleName works from the end of the name, since only the prefix varies in
 * length.
 */
#include "tools/input/TransferNames.h"

#include "sdts/TransferModules.h"
#include "tools/base/TextFormat.h"

namespace {

constexpr size_t kModuleNameLength = 4;

bool hasModuleExtension(const std::string& fileName) {
    // The size test also guards the subtraction, which would wrap around for a shorter name.
    return fileName.size() >= 4 && UpperCase(fileName.substr(fileName.size() - 4)) == ".DDF";
}

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// "8821CEL0.DDF" loses its last four characters, then "CEL0" is cut off the end and "8821"
// remains. "CEL0.DDF" is accepted with an empty prefix. Both outputs keep the case of the file
// name and are left untouched when the result is false.
bool SplitModuleName(const std::string& fileName, std::string& prefix, std::string& module) {
    if (!hasModuleExtension(fileName)) return false;
    const std::string base = fileName.substr(0, fileName.size() - 4);
    if (base.size() < kModuleNameLength) return false;
    prefix = base.substr(0, base.size() - kModuleNameLength);
    module = base.substr(base.size() - kModuleNameLength);
    return true;
}

const std::vector<std::string>& RequiredModules() {
    static const std::vector<std::string> modules(sdts::kImportedModules.begin(),
                                                  sdts::kImportedModules.end());
    return modules;
}

const std::vector<std::string>& ReadModules() {
    // Built once, on the first call, with the required modules ahead of the descriptive ones.
    static const std::vector<std::string> modules = [] {
        std::vector<std::string> all = RequiredModules();
        all.insert(all.end(), sdts::kDescriptiveModules.begin(), sdts::kDescriptiveModules.end());
        return all;
    }();
    return modules;
}

bool IsArchiveName(const std::filesystem::path& path) {
    const std::string name = LowerCase(path.filename().string());
    return endsWith(name, ".tar.gz") || endsWith(name, ".tgz") || endsWith(name, ".tar") ||
           endsWith(name, ".zip");
}
