/*
 * Counts outputs finished and outputs dropped, in one record for the whole process, and turns the
 * counts into a closing sentence. Kept, Removed and Summary each work under the record's mutex, so
 * a summary takes its counts and names from one moment.
 */
#include "tools/staging/RunRecord.h"

#include <mutex>

namespace run_record {

namespace {

struct Record {
    std::mutex mutex;
    size_t kept = 0;
    size_t removed = 0;
    // The last name is enough: Summary names a file only when its count is 1, and the last is then
    // the only one.
    std::string lastKept;
    std::string lastRemoved;
};

Record& record() {
    static Record instance;
    return instance;
}

std::string count(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

void Kept(const std::filesystem::path& output) {
    Record& r = record();
    const std::lock_guard<std::mutex> lock(r.mutex);
    ++r.kept;
    r.lastKept = output.string();
}

void Removed(const std::filesystem::path& output) {
    Record& r = record();
    const std::lock_guard<std::mutex> lock(r.mutex);
    ++r.removed;
    r.lastRemoved = output.string();
}

std::string Summary() {
    Record& r = record();
    const std::lock_guard<std::mutex> lock(r.mutex);
    if (r.kept == 0 && r.removed == 0) return "nothing was written";
    if (r.kept == 0) {
        return r.removed == 1
                   ? "the unfinished output was removed"
                   : "the " + std::to_string(r.removed) + " unfinished outputs were removed";
    }
    const std::string kept = r.kept == 1
                                 ? r.lastKept + " is complete and stays"
                                 : count(r.kept, "complete output stays", "complete outputs stay");
    if (r.removed == 0) return kept;
    // Both files are named only for one of each; o.tif kept and 2 removed gives "o.tif is complete
    // and stays; the 2 unfinished were removed".
    if (r.kept == 1 && r.removed == 1) {
        return kept + "; the unfinished " + r.lastRemoved + " was removed";
    }
    return kept + "; " +
           (r.removed == 1 ? std::string("the unfinished one was removed")
                           : "the " + std::to_string(r.removed) + " unfinished were removed");
}

}  // namespace run_record
