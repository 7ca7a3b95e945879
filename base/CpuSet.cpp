#include "base/CpuSet.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace base {

namespace {

// CPUs in the calling thread's affinity mask; 0 when it cannot be read. The mask is grown
// until it holds every CPU the kernel knows.
unsigned affinityCpus() {
    for (int cpus = 1024; cpus <= (1 << 20); cpus *= 2) {
        cpu_set_t* set = CPU_ALLOC(cpus);
        if (!set) return 0;
        const size_t size = CPU_ALLOC_SIZE(cpus);
        CPU_ZERO_S(size, set);
        const int result = sched_getaffinity(0, size, set);
        const int count = result == 0 ? CPU_COUNT_S(size, set) : 0;
        CPU_FREE(set);
        if (result == 0) return static_cast<unsigned>(count);
        if (errno != EINVAL) return 0;
    }
    return 0;
}

std::vector<std::string> lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

std::string firstLine(const std::string& path) {
    const std::vector<std::string> all = lines(path);
    return all.empty() ? std::string() : all.front();
}

// A mountinfo field with its octal escapes (\040 for a space) undone.
std::string unescaped(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (std::all_of(digits.begin(), digits.end(),
                            [](char c) { return c >= '0' && c <= '7'; })) {
                out += static_cast<char>(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

bool hasOption(const std::string& list, const std::string& option) {
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');)
        if (item == option) return true;
    return false;
}

// A cgroup hierarchy: where it is mounted and which of its groups it shows there.
struct Mount {
    std::string root;   // the group seen at the mount point
    std::string point;  // the mount point
};

// The cgroup2 mount (v2) or the cgroup mount carrying the cpu controller (v1).
bool findMount(const std::string& root, bool v2, Mount& out) {
    for (const std::string& line : lines(root + "/proc/self/mountinfo")) {
        std::stringstream in(line);
        std::vector<std::string> fields;
        for (std::string f; in >> f;)
            fields.push_back(f);
        const auto dash = std::find(fields.begin(), fields.end(), "-");
        // ID, parent, device, root, mount point, options..., "-", type, source, super options.
        if (fields.size() < 5 || dash == fields.end() || fields.end() - dash < 4) continue;
        const std::string& type = dash[1];
        const std::string& superOptions = dash[3];
        if (v2 ? type != "cgroup2" : type != "cgroup" || !hasOption(superOptions, "cpu")) {
            continue;
        }
        out.root = unescaped(fields[3]);
        out.point = unescaped(fields[4]);
        return true;
    }
    return false;
}

// The cores one group's limit allows, rounded up; 0 for none.
unsigned limitOf(const std::string& group, bool v2) {
    long long quota = -1;
    long long period = 0;
    if (v2) {
        std::stringstream in(firstLine(group + "/cpu.max"));
        std::string max;
        if (!(in >> max >> period) || max == "max") return 0;
        std::stringstream(max) >> quota;
    } else {
        std::stringstream(firstLine(group + "/cpu.cfs_quota_us")) >> quota;
        std::stringstream(firstLine(group + "/cpu.cfs_period_us")) >> period;
    }
    if (quota <= 0 || period <= 0) return 0;
    return static_cast<unsigned>(std::min<long long>((quota + period - 1) / period, 1 << 20));
}

// The tightest limit of the process's group and the groups above it, up to the mount's.
unsigned hierarchyLimit(const std::string& root, bool v2) {
    Mount mount;
    if (!findMount(root, v2, mount)) return 0;
    std::string path;
    for (const std::string& line : lines(root + "/proc/self/cgroup")) {
        // "0::/user.slice/..." (v2) or "4:cpu,cpuacct:/docker/..." (v1).
        const size_t first = line.find(':');
        const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        if (v2 ? line.compare(0, first, "0") == 0 && controllers.empty()
               : hasOption(controllers, "cpu")) {
            path = line.substr(second + 1);
            break;
        }
    }
    if (path.empty()) return 0;
    // The group as seen under the mount point: its path less the mount's own root.
    std::string relative;
    if (mount.root != "/" && path.compare(0, mount.root.size(), mount.root) == 0) {
        relative = path.substr(mount.root.size());
    } else if (mount.root == "/") {
        relative = path;
    }
    while (!relative.empty() && relative.back() == '/')
        relative.pop_back();
    unsigned tightest = 0;
    for (;;) {
        const unsigned limit = limitOf(root + mount.point + relative, v2);
        if (limit != 0) tightest = tightest == 0 ? limit : std::min(tightest, limit);
        if (relative.empty()) break;
        relative.erase(relative.rfind('/'));
    }
    return tightest;
}

}  // namespace

unsigned QuotaCores(const std::string& root) {
    const unsigned v2 = hierarchyLimit(root, true);
    const unsigned v1 = hierarchyLimit(root, false);
    if (v2 == 0 || v1 == 0) return std::max(v1, v2);
    return std::min(v1, v2);
}

unsigned UsableCores() {
    unsigned cores = affinityCpus();
    if (cores == 0) cores = std::thread::hardware_concurrency();
    const unsigned quota = QuotaCores();
    if (quota != 0 && (cores == 0 || quota < cores)) cores = quota;
    return std::max(cores, 1u);
}

}  // namespace base
