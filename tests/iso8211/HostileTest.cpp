// Whatever the bytes, reading ends, stays inside its buffers (checked by the sanitizer
// builds) and reports trouble only through the stream state.
#include <gtest/gtest.h>

#include <sstream>

#include "iso8211/sc_Record.h"
#include "iso8211/sio_8211Converter.h"
#include "iso8211/sio_Reader.h"
#include "tests/iso8211/Mutations.h"

TEST(HostileBytes, DamagedModulesEndTheIteration) {
    const sio_8211Converter_BI16 bi16;
    const sio_8211ConverterDictionary dictionary = {{"ELEVATION", &bi16}};
    // Damaged format controls make the parser report "parse error" on every module.
    testing::internal::CaptureStderr();
    for (bool reuse : {true, false}) {
        const std::string original = sdts_test::sampleCellModule(reuse);
        int cleanEnds = 0;
        for (const std::string& bytes : sdts_test::mutations(original, 3000)) {
            std::istringstream in(bytes, std::ios::in | std::ios::binary);
            sio_8211Reader reader(in, &dictionary);
            sc_Record record;
            std::size_t steps = 0;
            for (sio_8211ForwardIterator it(reader); it; ++it) {
                it.get(record);
                // Every record read takes at least one byte of the stream.
                ASSERT_LE(++steps, bytes.size());
            }
            if (!in.bad() && !in.fail()) ++cleanEnds;
            // A done iterator stays done and can still be asked for its record.
            sio_8211ForwardIterator it(reader);
            while (it)
                ++it;
            ++it;
            EXPECT_TRUE(it.done());
            it.get(record);
        }
        EXPECT_LT(cleanEnds, 3000) << "the damage is seen";
    }
    testing::internal::GetCapturedStderr();
}
