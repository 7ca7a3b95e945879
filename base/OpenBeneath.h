// Opening a file by a name resolved beneath a directory: the descriptor-relative opener under
// FileSystem::openBeneath. Whatever the name holds (".." components, absolute symbolic links,
// links to links, links through links to directories), the resolution never leaves the
// directory: openat2(2) with RESOLVE_BENEATH where the kernel has it, else a walk from the
// directory's descriptor that opens each component with O_NOFOLLOW and follows the links it
// meets by their text, refusing a ".." that would climb above the start and an absolute target.
#pragma once

#include <string>

namespace base {

// Opens relative beneath the directory open at directory with flags (O_RDONLY, O_NONBLOCK, ...;
// O_CLOEXEC is always added); its descriptor, or -1 with errno: EXDEV when the name leads
// outside the directory, ELOOP after 40 links, what openat(2) says otherwise. An empty name, or
// one that comes back to the directory itself, is the directory (opened with flags).
int OpenBeneath(int directory, const std::string& relative, int flags);

}  // namespace base
