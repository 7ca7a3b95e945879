// How many threads of work the process can run at once: the CPUs it may run on (its affinity
// mask, as taskset or a container's cpuset sets it) bounded by the CPU quota of its control
// group (cgroup v2 cpu.max, v1 cpu.cfs_quota_us / cpu.cfs_period_us, of its own group and
// every group above it), rounded up. The worker pool and the program's -j default take it.
//
// Nothing is left behind; a file that cannot be read or parsed counts as no limit.
#pragma once

#include <string>

namespace base {

// Threads for work that keeps every usable core busy: the smaller of the affinity mask's CPUs
// and the quota; at least 1.
unsigned UsableCores();

// The quota alone, in whole cores rounded up; 0 when no group limits the process. root is
// put before every path read (/proc/self/cgroup, /proc/self/mountinfo and the groups' files),
// so that a test can lay out a tree of its own; "" for the system's.
unsigned QuotaCores(const std::string& root = std::string());

}  // namespace base
