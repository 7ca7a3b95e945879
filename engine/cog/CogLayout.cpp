/*
 * Builds all the bytes of a TIFF file that come before its tile data, from the tiles' final sizes.
 * The constructor has build_ lay the head out as classic TIFF, BigTIFF or first one and then the
 * other, because the wider entries move every position. build_ collects each directory's fields,
 * assigns positions, derives the tile offsets from the head's end and then writes everything in
 * that same order. The tile data must follow the head in the order tileOrder gives, or the offsets
 * would point at the wrong tiles.
 */
#include "engine/cog/CogLayout.h"

#include <cstdio>
#include <cstring>

#include "engine/cog/TileCodec.h"

namespace engine {

namespace {

// The TIFF standard's codes for value types; kLong8 exists in BigTIFF alone.
enum Type : uint16_t { kAscii = 2, kShort = 3, kLong = 4, kDouble = 12, kLong8 = 16 };

// Marks the two fields whose values are known only after the head's size is, and which of the two
// each is.
enum class Array { None, Offsets, Counts };

// A directory entry in the making. count is in values, not bytes; a payload too long for the
// entry's value slot is written at position instead.
struct Field {
    uint16_t tag = 0;
    uint16_t type = 0;
    uint64_t count = 0;
    std::vector<uint8_t> payload;  // little-endian values; filled later for the tile arrays
    Array array = Array::None;
    uint64_t position = 0;  // of the payload, when it does not fit the entry
};

size_t typeSize(uint16_t type) {
    switch (type) {
        case kShort:
            return 2;
        case kLong:
            return 4;
        case kDouble:
        case kLong8:
            return 8;
        default:
            return 1;
    }
}

// Low byte first whatever the machine's own order, to match the II mark at the start of the file.
void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put64(std::vector<uint8_t>& out, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Takes the smaller type that holds the value: 65535 is stored as a SHORT of 2 bytes, 65536 as a
// LONG of 4. The value must fit in 32 bits.
Field number(uint16_t tag, uint64_t value) {
    Field f;
    f.tag = tag;
    f.count = 1;
    if (value <= 0xFFFF) {
        f.type = kShort;
        put16(f.payload, static_cast<uint16_t>(value));
    } else {
        f.type = kLong;
        put32(f.payload, static_cast<uint32_t>(value));
    }
    return f;
}

Field doubles(uint16_t tag, const std::vector<double>& values) {
    Field f;
    f.tag = tag;
    f.type = kDouble;
    f.count = values.size();
    for (double v : values) {
        // The shifts in put64 need an integer, so the double's bit pattern is copied into one.
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        put64(f.payload, bits);
    }
    return f;
}

Field text(uint16_t tag, const std::string& value) {
    Field f;
    f.tag = tag;
    f.type = kAscii;
    // TIFF counts the closing NUL as part of an ASCII value.
    f.count = value.size() + 1;
    f.payload.assign(value.begin(), value.end());
    f.payload.push_back(0);
    return f;
}

// Leaves the payload empty; until it is filled, count and type alone give the array's size.
Field array(uint16_t tag, uint16_t type, uint64_t count, Array kind) {
    Field f;
    f.tag = tag;
    f.type = type;
    f.count = count;
    f.array = kind;
    return f;
}

// TIFF wants directories and values to start at even positions: 191 becomes 192, 192 stays.
uint64_t evenUp(uint64_t position) {
    return position + (position & 1);
}

}  // namespace

std::string CogLayout::ghostArea() {
    // The final space is GDAL's too: it is counted in the size.
    const std::string body =
        "LAYOUT=IFDS_BEFORE_DATA\n"
        "BLOCK_ORDER=ROW_MAJOR\n"
        "BLOCK_LEADER=SIZE_AS_UINT4\n"
        "BLOCK_TRAILER=LAST_4_BYTES_REPEATED\n"
        "KNOWN_INCOMPATIBLE_EDITION=NO\n"
        " ";
    char first[64];
    // The size covers the body alone, 140 bytes. Six fixed digits keep this line at 43 bytes
    // whatever the number, which makes 183 in all.
    std::snprintf(first, sizeof first, "GDAL_STRUCTURAL_METADATA_SIZE=%06u bytes\n",
                  static_cast<unsigned>(body.size()));
    return first + body;
}

// Runs from the smallest overview to the full resolution, level 0. With 4 tiles in level 0 and 1
// in level 1 the order is (1,0), (0,0), (0,1), (0,2), (0,3). Testing before decrementing lets the
// unsigned index end at 0 and copes with no levels.
std::vector<std::pair<uint32_t, uint32_t>> CogLayout::tileOrder(const std::vector<Level>& levels) {
    std::vector<std::pair<uint32_t, uint32_t>> order;
    for (size_t l = levels.size(); l-- > 0;) {
        for (size_t t = 0; t < levels[l].tileSizes.size(); ++t) {
            order.emplace_back(static_cast<uint32_t>(l), static_cast<uint32_t>(t));
        }
    }
    return order;
}

CogLayout::CogLayout(uint32_t tileWidth, uint32_t tileHeight, const std::vector<Level>& levels,
                     const GeoTags& tags, Format format) {
    uint64_t size = 0;
    if (format == Format::Big) {
        big_ = true;
    } else {
        head_ = build_(false, tileWidth, tileHeight, levels, tags, size);
        // Classic offsets have 32 bits, and whether they suffice shows only in the file size, so
        // the automatic choice needs a classic layout first.
        big_ = format == Format::Automatic && needsBigTiff(size);
    }
    // Replaces both the head and the size, so fileSize_ belongs to the layout that is kept.
    if (big_) head_ = build_(true, tileWidth, tileHeight, levels, tags, size);
    fileSize_ = size;
}

// Takes the variant as a parameter because big_ is not settled yet when the classic attempt runs.
// There must be at least one level, since the header points at the first directory.
std::vector<uint8_t> CogLayout::build_(bool big, uint32_t tileWidth, uint32_t tileHeight,
                                       const std::vector<Level>& levels, const GeoTags& tags,
                                       uint64_t& fileSize) const {
    const uint16_t offsetType = big ? kLong8 : kLong;
    const size_t inlineBytes = big ? 8 : 4;
    // Tag and type take 2 bytes each, then count and value take 4 each in classic TIFF (12 in all)
    // or 8 each in BigTIFF (20). The link to the next directory is as wide as a value.
    const size_t entryBytes = big ? 20 : 12;
    const size_t countBytes = big ? 8 : 2;

    // The fields of each directory, in increasing tag order.
    std::vector<std::vector<Field>> ifds(levels.size());
    for (size_t l = 0; l < levels.size(); ++l) {
        const Level& level = levels[l];
        std::vector<Field>& f = ifds[l];
        if (l > 0) {
            // Built by hand because TIFF defines this field as LONG, while number() would store 1
            // as a SHORT.
            Field subfile;
            subfile.tag = 254;
            subfile.type = kLong;
            subfile.count = 1;
            put32(subfile.payload, 1);  // reduced-resolution image
            f.push_back(subfile);
        }
        f.push_back(number(256, level.width));
        f.push_back(number(257, level.height));
        f.push_back(number(258, 32));  // BitsPerSample
        f.push_back(number(259, 8));   // Compression: DEFLATE
        f.push_back(number(262, 1));   // Photometric: MinIsBlack
        f.push_back(number(277, 1));   // SamplesPerPixel
        f.push_back(number(284, 1));   // PlanarConfig: contiguous
        f.push_back(number(317, 3));   // Predictor: floating point
        f.push_back(number(322, tileWidth));
        f.push_back(number(323, tileHeight));
        f.push_back(array(324, offsetType, level.tileSizes.size(), Array::Offsets));
        f.push_back(array(325, offsetType, level.tileSizes.size(), Array::Counts));
        f.push_back(number(339, 3));  // SampleFormat: IEEE floating point
        // The georeferencing and metadata go to the full resolution alone; the no-data text below
        // goes to every level. New fields must be inserted by rising tag number, as TIFF requires.
        if (l == 0) {
            if (!tags.pixelScale.empty()) f.push_back(doubles(33550, tags.pixelScale));
            if (!tags.tiepoint.empty()) f.push_back(doubles(33922, tags.tiepoint));
            if (!tags.transformation.empty()) f.push_back(doubles(34264, tags.transformation));
            if (!tags.keyDirectory.empty()) {
                Field keys;
                keys.tag = 34735;
                keys.type = kShort;
                keys.count = tags.keyDirectory.size();
                for (uint16_t v : tags.keyDirectory)
                    put16(keys.payload, v);
                f.push_back(keys);
            }
            if (!tags.keyDoubles.empty()) f.push_back(doubles(34736, tags.keyDoubles));
            if (!tags.keyAscii.empty()) f.push_back(text(34737, tags.keyAscii));
            if (!tags.gdalMetadata.empty()) f.push_back(text(42112, tags.gdalMetadata));
        }
        if (!tags.noData.empty()) f.push_back(text(42113, tags.noData));
    }

    // Positions: header and ghost area, each directory followed by its values, then the tile
    // arrays of all directories, then the data.
    const std::string ghost = ghostArea();
    // The ghost area follows the header directly: 8 + 183 = 191 puts the first directory at 192 in
    // classic TIFF, 16 + 183 = 199 puts it at 200 in BigTIFF.
    uint64_t position = evenUp((big ? 16 : 8) + ghost.size());
    std::vector<uint64_t> ifdPositions(levels.size());
    for (size_t l = 0; l < ifds.size(); ++l) {
        ifdPositions[l] = position;
        // A classic directory of 14 fields takes 2 + 14 * 12 + 4 = 174 bytes, and its longer
        // values start right behind it.
        position += countBytes + ifds[l].size() * entryBytes + inlineBytes;
        for (Field& field : ifds[l]) {
            if (field.array != Array::None) continue;
            // Short values stay in the entry. A text of six characters and its NUL, 7 bytes, goes
            // outside in classic TIFF but fits a BigTIFF entry.
            if (field.payload.size() <= inlineBytes) continue;
            field.position = position;
            position = evenUp(position + field.payload.size());
        }
    }
    for (auto& fields : ifds) {
        for (Field& field : fields) {
            if (field.array == Array::None) continue;
            // The payload is still empty, so the size comes from the count. A level of one tile
            // needs no array outside: its offset and its size fit their entries.
            const uint64_t bytes = field.count * typeSize(field.type);
            if (bytes <= inlineBytes) continue;
            field.position = position;
            position += bytes;
        }
    }
    const uint64_t dataStart = position;

    // Tile offsets, in the order the data follows.
    std::vector<std::vector<uint64_t>> offsets(levels.size());
    for (size_t l = 0; l < levels.size(); ++l)
        offsets[l].resize(levels[l].tileSizes.size());
    uint64_t cursor = dataStart;
    for (const auto& [l, t] : tileOrder(levels)) {
        // An offset points at the tile's own bytes, past the leader. With a leader and trailer of
        // 4 bytes each, as the ghost area declares, a tile of 50 bytes at cursor 1000 gets offset
        // 1004 and the next leader starts at 1058.
        offsets[l][t] = cursor + TileCodec::kLeaderBytes;
        cursor += levels[l].tileSizes[t] + TileCodec::kLeaderBytes + TileCodec::kTrailerBytes;
    }
    fileSize = cursor;
    for (size_t l = 0; l < levels.size(); ++l) {
        for (Field& field : ifds[l]) {
            if (field.array == Array::None) continue;
            // The counts are the tile sizes as given, without leader and trailer.
            const std::vector<uint64_t>& values =
                field.array == Array::Offsets ? offsets[l] : levels[l].tileSizes;
            for (uint64_t v : values) {
                if (big) {
                    put64(field.payload, v);
                } else {
                    put32(field.payload, static_cast<uint32_t>(v));
                }
            }
        }
    }

    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(dataStart));
    out.push_back('I');
    out.push_back('I');
    if (big) {
        // BigTIFF's version number, followed by the width of its offsets in bytes and a reserved
        // zero.
        put16(out, 43);
        put16(out, 8);
        put16(out, 0);
        put64(out, ifdPositions[0]);
    } else {
        put16(out, 42);
        put32(out, static_cast<uint32_t>(ifdPositions[0]));
    }
    out.insert(out.end(), ghost.begin(), ghost.end());
    // Fills with zeros up to a planned position. The target must not lie behind what is written,
    // as resize would then cut bytes off, so the writing below has to keep the order in which
    // positions were assigned.
    auto padTo = [&out](uint64_t target) { out.resize(static_cast<size_t>(target), 0); };
    for (size_t l = 0; l < ifds.size(); ++l) {
        padTo(ifdPositions[l]);
        if (big) {
            put64(out, ifds[l].size());
        } else {
            put16(out, static_cast<uint16_t>(ifds[l].size()));
        }
        for (const Field& field : ifds[l]) {
            put16(out, field.tag);
            put16(out, field.type);
            if (big) {
                put64(out, field.count);
            } else {
                put32(out, static_cast<uint32_t>(field.count));
            }
            // The tile arrays have their payloads by now, so this test agrees with the one made
            // from their counts. Shorter values are padded at the end: the SHORT 8 becomes 08 00
            // 00 00 in a classic entry.
            if (field.payload.size() <= inlineBytes) {
                std::vector<uint8_t> value = field.payload;
                value.resize(inlineBytes, 0);
                out.insert(out.end(), value.begin(), value.end());
            } else if (big) {
                put64(out, field.position);
            } else {
                put32(out, static_cast<uint32_t>(field.position));
            }
        }
        // A zero link ends the chain of directories.
        const uint64_t next = l + 1 < ifds.size() ? ifdPositions[l + 1] : 0;
        if (big) {
            put64(out, next);
        } else {
            put32(out, static_cast<uint32_t>(next));
        }
        for (const Field& field : ifds[l]) {
            // Skips exactly the fields that got no position in the first planning loop.
            if (field.array != Array::None || field.payload.size() <= inlineBytes) continue;
            padTo(field.position);
            out.insert(out.end(), field.payload.begin(), field.payload.end());
        }
    }
    for (const auto& fields : ifds) {
        for (const Field& field : fields) {
            if (field.array == Array::None || field.payload.size() <= inlineBytes) continue;
            padTo(field.position);
            out.insert(out.end(), field.payload.begin(), field.payload.end());
        }
    }
    // Ends the head exactly where the first tile's leader belongs, even when the last value left
    // an odd length.
    padTo(dataStart);
    return out;
}

}  // namespace engine
