// Counts the statements SQLite runs for PROJ in its database (proj.db): every look-up of an EPSG
// code, an alias, a datum or a transformation. test_host and bench_crs define and export
// sqlite3_step, so PROJ's calls reach it first; it counts them and hands them on to SQLite's own.
#pragma once

#include <cstdint>

namespace host_test {

// Statements stepped so far by all threads of the process.
uint64_t ProjDatabaseQueries();

}  // namespace host_test
