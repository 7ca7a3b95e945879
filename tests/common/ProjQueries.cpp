#include "tests/common/ProjQueries.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

struct sqlite3_stmt;

namespace {

std::atomic<uint64_t> steps{0};

}  // namespace

// Found before SQLite's own by the dynamic linker (the program exports it), for every library
// that calls it: PROJ is the only one in this program.
extern "C" int sqlite3_step(sqlite3_stmt* statement) {
    using Step = int (*)(sqlite3_stmt*);
    static const Step next = reinterpret_cast<Step>(dlsym(RTLD_NEXT, "sqlite3_step"));
    if (!next) {
        std::fputs("sqlite3_step: SQLite's own is not loaded\n", stderr);
        std::abort();
    }
    steps.fetch_add(1, std::memory_order_relaxed);
    return next(statement);
}

namespace host_test {

uint64_t ProjDatabaseQueries() {
    return steps.load(std::memory_order_relaxed);
}

}  // namespace host_test
