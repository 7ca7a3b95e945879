// Decoding a steady stream of same-shaped records allocates nothing: this program replaces
// the global allocation functions with counting ones, switched on around the measured calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>

#include "common/RealData.h"
#include "common/TempDir.h"
#include "iso8211/sc_Record.h"
#include "iso8211/sio_8211Converter.h"
#include "iso8211/sio_Reader.h"
#include "tests/iso8211/ModuleBuilder.h"
#include "tests/iso8211/Mutations.h"

namespace {

// The three counters are constant-initialised, so they are ready even when another object's static
// initialisation calls operator new before main. Counting starts switched off, which keeps the
// test framework's own allocations out of the numbers.
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
// Holds the biggest single request seen while counting. It is kept by allocate(), not by
// allocateAligned().
std::atomic<std::size_t> largest{0};

// Does the work of the plain forms of operator new: counts the request if counting is on, then
// takes the memory from malloc.
void* allocate(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) {
        ++allocations;
        if (size > largest.load(std::memory_order_relaxed)) largest = size;
    }
    // malloc(0) may return null, which would look like exhausted memory here, so an empty request
    // asks for one byte.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t align) {
    if (counting.load(std::memory_order_relaxed)) ++allocations;
    const std::size_t a = static_cast<std::size_t>(align);
    // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up:
    // 20 bytes at alignment 16 become (20 + 15) / 16 * 16 = 32.
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}

}  // namespace

// The replacements must stand at global scope to take effect for the whole program, library code
// included.
void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
// The nothrow forms share the counting path and turn its bad_alloc into the null pointer their
// callers expect.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t a) {
    return allocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a) {
    return allocateAligned(size, a);
}
// Every delete form ends in free, which releases memory from both malloc and aligned_alloc. All
// forms are replaced together so that no block goes back to a different allocator than the one it
// came from.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

namespace {

// get and advance add up the allocations of the measured records; records counts all of them, the
// unmeasured first two included.
struct Counts {
    long get = 0;
    long advance = 0;
    int records = 0;
};

// Walks the module; from the third record on (the first two set up the record shape and,
// in reuse mode, switch the iterator over to bare field areas) counts what get and ++
// allocate.
Counts walk(std::istream& in, const sio_8211ConverterDictionary& dictionary) {
    sio_8211Reader reader(in, &dictionary);
    sc_Record record;
    Counts counts;
    for (sio_8211ForwardIterator it(reader); it;) {
        // records holds the number already finished, so the third record is the first measured
        // one; a module of 40 gives 38 measurements.
        const bool measured = counts.records >= 2;
        // The counter starts from zero for each call, and counting is on around that call alone.
        // get and ++ are measured apart, so a failure tells which of them allocates.
        allocations = 0;
        counting = measured;
        it.get(record);
        counting = false;
        if (measured) counts.get += allocations;

        allocations = 0;
        counting = measured;
        ++it;
        counting = false;
        if (measured) counts.advance += allocations;
        ++counts.records;
    }
    return counts;
}

// The dictionaries hold this converter's address, so it lives at namespace scope and outlasts
// every reader that uses them.
const sio_8211Converter_BI16 bi16;

}  // namespace

TEST(SteadyDecoding, GeneratedCellModulesAllocateNothing) {
    const sio_8211ConverterDictionary dictionary = {{"ELEVATION", &bi16}};
    sdts_test::TempDir dir;
    for (bool reuse : {true, false}) {
        const auto path = dir / (reuse ? "reuse.DDF" : "plain.DDF");
        {
            std::ofstream out(path, std::ios::binary);
            sdts_test::writeCellModule(
                out, 40, 300, [](int32_t r, int32_t c) { return static_cast<int16_t>(r + c); },
                reuse);
        }
        // The module is opened again only after the block above has closed the output file, so all
        // its bytes are on disk.
        std::ifstream in(path, std::ios::binary);
        const Counts counts = walk(in, dictionary);
        // The record count guards the zeros below: a walk that stopped after two records would
        // measure nothing and report no allocations either.
        EXPECT_EQ(counts.records, 40);
        EXPECT_EQ(counts.get, 0) << "reuse " << reuse;
        EXPECT_EQ(counts.advance, 0) << "reuse " << reuse;
    }
}

TEST(SteadyDecoding, RealCellModuleAllocatesNothing) {
    REQUIRE_REAL_TRANSFER();
    const sio_8211ConverterDictionary dictionary = {{"ELEVATION", &bi16}};
    std::ifstream in(sdts_test::realModule("CEL0"), std::ios::binary);
    const Counts counts = walk(in, dictionary);
    // As above, the exact count proves that the walk reached the end of the module.
    EXPECT_EQ(counts.records, 471);
    EXPECT_EQ(counts.get, 0);
    EXPECT_EQ(counts.advance, 0);
}

TEST(HostileBytes, NoAllocationBeyondWhatTheModuleHolds) {
    // Lengths and positions in damaged leaders and directories may claim up to 99999 bytes or
    // more; no single allocation may exceed a small multiple of the module's size.
    const sio_8211ConverterDictionary dictionary = {{"ELEVATION", &bi16}};
    std::size_t worst = 0;
    std::size_t moduleSize = 0;
    // Damaged format controls make the parser report "parse error"; keep the log clean.
    testing::internal::CaptureStderr();
    for (bool reuse : {true, false}) {
        const std::string original = sdts_test::sampleCellModule(reuse);
        moduleSize = std::max(moduleSize, original.size());
        for (const std::string& bytes : sdts_test::mutations(original, 2000)) {
            std::istringstream in(bytes, std::ios::in | std::ios::binary);
            // The peak is reset for each damaged module, and worst keeps the highest over all of
            // them and both modes.
            largest = 0;
            // Counting covers the reader's construction, the decoding and the destruction of both
            // objects, since the inner block ends before it is switched off.
            counting = true;
            {
                sio_8211Reader reader(in, &dictionary);
                sc_Record record;
                // The result of get is ignored: a damaged record may well fail to decode, and only
                // the size of the requests matters here.
                for (sio_8211ForwardIterator it(reader); it; ++it)
                    it.get(record);
            }
            counting = false;
            worst = std::max(worst, largest.load());
        }
    }
    testing::internal::GetCapturedStderr();
    // The limit grows with the module: for one of 1000 bytes it is 64000, below the 99999 that a
    // damaged length can claim.
    EXPECT_LE(worst, 64 * moduleSize);
}

// A control for the tests above: if the replaced operators were not in use, their zeros would mean
// nothing. Growing an empty record to three fields has to show up in the counter.
TEST(SteadyDecoding, TheCounterSeesAllocations) {
    allocations = 0;
    counting = true;
    sc_Record record;
    record.resize(3);
    counting = false;
    EXPECT_GT(allocations.load(), 0);
}
