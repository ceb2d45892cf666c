// The quick PNG reader against libpng: the same pixels for every picture of the game and for
// made pictures of every filter and shape; whatever it does not take goes to libpng.
#include "engine/render/PngCodec.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace qe::test {
namespace {

using Bytes = std::vector<uint8_t>;

// PNG files are put together in memory, byte by byte, so that the pixels they must decode to are
// known beforehand. Made invents the pixels, filters the rows, compresses them and wraps them with
// chunk and header; the tests then bend such files by changing, cutting or inserting bytes. Each
// file goes through the quick reader and libpng, and in the refusal test through decodePng as
// well, which has to agree with libpng. The last test compares the two readers on the pictures in
// the asset directory.
void put32(Bytes& out, uint32_t v) {
    // Highest byte first, as PNG stores its numbers: 0x01020304 is appended as 1, 2, 3, 4.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

void chunk(Bytes& png, const char* type, const Bytes& body) {
    put32(png, uint32_t(body.size()));
    // Taken after the length is written, because a chunk's CRC covers its type and body but not
    // its length field.
    const size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), body.begin(), body.end());
    put32(png, uint32_t(crc32(0, png.data() + start, uInt(png.size() - start))));
}

// Every chunk's CRC made right again after a change inside it.
Bytes withRightCrcs(Bytes b) {
    // The walk starts behind the 8-byte signature. Twelve bytes are the smallest chunk: length,
    // type and CRC around an empty body.
    for (size_t pos = 8; pos + 12 <= b.size();) {
        const uint32_t length = uint32_t(b[pos]) << 24 | uint32_t(b[pos + 1]) << 16 |
                                uint32_t(b[pos + 2]) << 8 | b[pos + 3];
        // The loop condition guarantees that twelve bytes are left, so the subtraction cannot
        // wrap. A length that points past the end stops the walk, and the rest of the bytes stay
        // as they were.
        if (length > b.size() - pos - 12) break;
        const uint32_t crc = uint32_t(crc32(0, b.data() + pos + 4, uInt(length + 4)));
        for (int i = 0; i < 4; ++i) b[pos + 8 + length + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
        pos += 12 + length;
    }
    return b;
}

// Gives the 13 bytes of an IHDR body. The two fixed zeros are the compression and filter methods,
// for which PNG defines no other value.
Bytes header(uint32_t w, uint32_t h, uint8_t depth, uint8_t colourType, uint8_t interlace = 0) {
    Bytes b;
    put32(b, w);
    put32(b, h);
    b.insert(b.end(), {depth, colourType, 0, 0, interlace});
    return b;
}

// A picture of made-up pixels whose rows are filtered with the filters given in turn.
struct Made {
    int width, height, channels;
    Bytes pixels;  // unfiltered rows, `channels` bytes a pixel
    Bytes rgba;    // what it decodes to

    Made(int w, int h, int ch, uint32_t seed) : width(w), height(h), channels(ch) {
        for (int i = 0; i < w * h * ch; ++i) {
            // Unsigned arithmetic wraps in a defined way, so one seed gives the same picture on
            // each run and platform.
            seed = seed * 1664525u + 1013904223u;
            // Runs of near values, as in drawn pictures, with a jump now and then.
            pixels.push_back(uint8_t(i % 7 == 0 ? seed >> 24 : (seed >> 29) + i / 5));
        }
        for (int p = 0; p < w * h; ++p) {
            for (int c = 0; c < 3; ++c) rgba.push_back(pixels[size_t(p * ch + c)]);
            // Three-channel pictures carry no alpha, and both readers are expected to fill it in
            // as 255.
            rgba.push_back(ch == 4 ? pixels[size_t(p * ch + 3)] : 255);
        }
    }

    Bytes filtered(const std::vector<uint8_t>& filters) const {
        const int stride = width * channels;
        Bytes out;
        for (int y = 0; y < height; ++y) {
            // The filter list repeats down the picture: with {3, 4}, rows 0, 2 and 4 use filter 3
            // and rows 1 and 3 use filter 4. Each row is written as its filter number followed by
            // stride bytes, so a 7 x 5 picture of four channels gives 5 * 29 = 145 bytes.
            const uint8_t f = filters[size_t(y) % filters.size()];
            out.push_back(f);
            for (int i = 0; i < stride; ++i) {
                // Neighbours to the left of the picture or above it count as 0. The values come
                // from the unfiltered pixels, which are what a decoder has already restored when
                // it reaches this byte.
                auto at = [&](int yy, int ii) -> int {
                    return yy < 0 || ii < 0 ? 0 : pixels[size_t(yy * stride + ii)];
                };
                // Left means the same channel of the previous pixel, so the step back is channels
                // bytes and not one.
                const int x = at(y, i), a = at(y, i - channels), b = at(y - 1, i),
                          c = at(y - 1, i - channels);
                // Filter 0 keeps this prediction of 0, and so does a number outside 1 to 4. A row
                // asked for with filter 5 is therefore raw bytes behind the number 5, which the
                // "unknown filter" case relies on.
                int pred = 0;
                if (f == 1) pred = a;
                if (f == 2) pred = b;
                if (f == 3) pred = (a + b) / 2;
                if (f == 4) {
                    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b),
                              pc = std::abs(p - c);
                    // Ties go to a, then b, then c, and a decoder must break them in the same
                    // order. With a = 8, b = 11, c = 10, p is 9 and the distances are 1, 2 and 1,
                    // so a is taken although c is just as near.
                    pred = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                }
                // The difference is kept modulo 256. For x = 3 and a prediction of 5 the byte is
                // 254, and adding 5 again gives 259, which is 3 in a byte.
                out.push_back(uint8_t(x - pred));
            }
        }
        return out;
    }

    // The file, its image data cut into `idatChunks` pieces, `extra` chunks before it.
    Bytes png(const std::vector<uint8_t>& filters, int idatChunks = 1,
              const std::vector<std::pair<const char*, Bytes>>& extra = {}) const {
        Bytes raw = filtered(filters);
        // This is the room needed in the worst case. compress2 sets size to the length really
        // used, and the resize below drops the tail so that it does not end up in an IDAT.
        uLongf size = compressBound(uLong(raw.size()));
        Bytes z(size);
        EXPECT_EQ(compress2(z.data(), &size, raw.data(), uLong(raw.size()), 9), Z_OK);
        z.resize(size);
        Bytes file = {137, 80, 78, 71, 13, 10, 26, 10};
        chunk(file, "IHDR", header(uint32_t(width), uint32_t(height), 8, channels == 4 ? 6 : 2));
        for (const auto& e : extra) chunk(file, e.first, e.second);
        // The + 1 keeps the pieces from outnumbering idatChunks, though there may be fewer: 9
        // bytes in 3 make pieces of 4, 4 and 1, but 10 bytes in 5 make only four pieces, 3, 3, 3
        // and 1.
        const size_t piece = z.size() / size_t(idatChunks) + 1;
        for (size_t at = 0; at < z.size(); at += piece)
            chunk(file, "IDAT",
                  Bytes(z.begin() + long(at), z.begin() + long(std::min(z.size(), at + piece))));
        chunk(file, "IEND", {});
        return file;
    }
};

TEST(PngQuick, EveryFilterShapeAndLayoutDecodesToItsPixels) {
    struct Case {
        int w, h, channels;
        std::vector<uint8_t> filters;
        int idatChunks;
    };
    // The shapes aim at the borders. A picture one pixel wide has no left neighbour in any row,
    // and lists starting with 2, 3 or 4 use the row above where there is none.
    const Case cases[] = {
        {1, 1, 4, {0}, 1},          {1, 6, 3, {4, 3, 2, 1, 0}, 1}, {7, 5, 4, {1, 2, 3, 4, 0}, 1},
        {7, 5, 3, {2, 3, 4, 1}, 2}, {33, 9, 4, {3, 4}, 3},         {33, 9, 3, {4}, 1},
        {64, 4, 4, {1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " channels " << c.channels
                                          << " first filter " << int(c.filters[0]));
        const Made made(c.w, c.h, c.channels, uint32_t(c.w * 31 + c.h));
        // Neither extra chunk may affect the pixels: the quick reader has to step over both of
        // them and still take the file.
        const Bytes file = made.png(c.filters, c.idatChunks,
                                    {{"bKGD", {0, 1, 0, 2, 0, 3}}, {"tEXt", {'a', 0, 'b'}}});
        Image quick, reference;
        ASSERT_TRUE(decodePngQuick(file.data(), file.size(), quick, 8192));
        ASSERT_TRUE(decodePngLibpng(file.data(), file.size(), reference, nullptr, 8192));
        EXPECT_EQ(quick.width, c.w);
        EXPECT_EQ(quick.height, c.h);
        // Both readers are held against the known pixels and not just against each other, so a
        // mistake they shared would show too.
        EXPECT_EQ(quick.rgba, made.rgba);
        EXPECT_EQ(reference.rgba, made.rgba);
    }
}

// What the quick reader does not take, libpng answers: decodePng gives libpng's result either way.
TEST(PngQuick, WhatItDoesNotTakeGoesToLibpng) {
    const Made made(9, 4, 4, 7);
    const Bytes good = made.png({1, 4, 2, 3});
    auto with = [&](const std::vector<std::pair<const char*, Bytes>>& extra) {
        return made.png({1, 4, 2, 3}, 1, extra);
    };
    // The CRC is left as it was, so a changed byte also makes its chunk's CRC wrong. withRightCrcs
    // is applied on top where the damage should get past that check.
    auto changed = [&](size_t at, uint8_t value) {
        Bytes b = good;
        b[at] = value;
        return b;
    };
    // The IHDR body starts at byte 16; its CRC is at 29; the first IDAT's body at 41.
    auto withHeader = [&](Bytes body) {
        // Bytes 0 to 7 are the signature and the IHDR chunk takes 25 more, so the old file is
        // picked up again at byte 33. chunk writes a matching CRC, which leaves the header fields
        // as the thing to refuse; the image data still belongs to the 9 x 4 picture.
        Bytes b(good.begin(), good.begin() + 8);
        chunk(b, "IHDR", body);
        b.insert(b.end(), good.begin() + 33, good.end());
        return b;
    };
    Bytes idatAfterText = made.png({1}, 2);
    {
        // Move a tEXt chunk between the two IDATs.
        Bytes t;
        chunk(t, "tEXt", {'k', 0, 'v'});
        size_t second = 33;
        // The first IDAT starts at 33, as this file has no extra chunks. Adding its length and the
        // 12 bytes around its body gives the start of the second: a length of 60 would give 33 +
        // 72 = 105.
        second += 12 + (uint32_t(idatAfterText[second]) << 24 | idatAfterText[second + 1] << 16 |
                        idatAfterText[second + 2] << 8 | idatAfterText[second + 3]);
        idatAfterText.insert(idatAfterText.begin() + long(second), t.begin(), t.end());
    }
    // A text chunk (right after IHDR) whose length says 100 MB.
    Bytes claimingMore = with({{"tEXt", {'k', 0, 'v'}}});
    // Byte 33 is the highest byte of the chunk's length, so 3 becomes 0x06000003, or 100663299
    // bytes.
    claimingMore[33] = 0x06;
    Bytes trailing = good;
    trailing.insert(trailing.end(), {1, 2, 3});
    struct Case {
        const char* name;
        Bytes file;
        bool quick;                 // taken by the quick reader
        // Null means that decodePng must pass on libpng's message word for word.
        const char* own = nullptr;  // the reason given instead of libpng's
    };
    // Byte 45 is the fifth byte of the compressed stream, behind its two-byte zlib header. Cutting
    // 20 bytes removes the 12-byte IEND, the IDAT's CRC and the last 4 bytes of its data, while
    // cutting 12 removes just the IEND.
    const Case cases[] = {
        {"good", good, true},
        {"bytes after IEND", trailing, true},
        {"wrong IHDR CRC", changed(29, uint8_t(good[29] ^ 1)), false},
        {"damaged image data", changed(45, uint8_t(good[45] ^ 0x55)), false},
        {"damaged image data, right CRCs", withRightCrcs(changed(45, uint8_t(good[45] ^ 0x55))),
         false},
        {"unknown filter", made.png({1, 5}), false},
        {"cut short", Bytes(good.begin(), good.end() - 20), false,
         "the picture's data is cut short"},
        {"a chunk claiming 100 MB", claimingMore, false, "the picture's data is cut short"},
        {"no IEND", Bytes(good.begin(), good.end() - 12), false},
        {"gamma", with({{"gAMA", {0, 0, 0x3a, 0x98}}}), false},
        {"colour space", with({{"sRGB", {0}}}), false},
        {"transparency key", Made(5, 3, 3, 9).png({0}, 1, {{"tRNS", {0, 1, 0, 2, 0, 3}}}), false},
        {"IDAT, tEXt, IDAT", idatAfterText, false},
        {"16 bits", withHeader(header(9, 4, 16, 6)), false},
        {"interlaced", withHeader(header(9, 4, 8, 6, 1)), false},
        {"grey", withHeader(header(9, 4, 8, 0)), false},
        {"zero wide", withHeader(header(0, 4, 8, 6)), false},
        {"not a PNG", Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image quick, reference, decoded;
        std::string why, libpngWhy;
        EXPECT_EQ(decodePngQuick(c.file.data(), c.file.size(), quick, 8192), c.quick);
        const bool libpngOk =
            decodePngLibpng(c.file.data(), c.file.size(), reference, &libpngWhy, 8192);
        EXPECT_EQ(decodePng(c.file.data(), c.file.size(), decoded, &why), libpngOk);
        // Checked after refusals as well: decodePng must leave the same width and pixels behind as
        // libpng does when it fails.
        EXPECT_EQ(decoded.width, reference.width);
        EXPECT_EQ(decoded.rgba, reference.rgba);
        EXPECT_EQ(why, c.own ? std::string(c.own) : libpngWhy);
        if (c.quick) {
            // The files marked as quick both hold the picture of made, so its pixels are the right
            // answer for either.
            EXPECT_EQ(quick.rgba, made.rgba);
        }
    }
    // Larger than allowed: neither reader takes it.
    Image out;
    // The same bytes were accepted with a limit of 8192, so it is the limit of 8 that has to turn
    // the 9 x 4 picture away.
    EXPECT_FALSE(decodePngQuick(good.data(), good.size(), out, 8));
    EXPECT_FALSE(decodePng(good.data(), good.size(), out, nullptr, 8));
}

// Every picture the game ships is one the quick reader takes, with libpng's pixels.
TEST(PngQuick, EveryPictureOfTheGameAsLibpngDecodesIt) {
    DIR* dir = ::opendir(QUILLAMON_TEST_ASSET_DIR);
    ASSERT_NE(dir, nullptr);
    int pictures = 0;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".png") != 0) continue;
        SCOPED_TRACE(name);
        Image quick, reference;
        std::string why;
        FILE* f = std::fopen((std::string(QUILLAMON_TEST_ASSET_DIR) + "/" + name).c_str(), "rb");
        ASSERT_NE(f, nullptr);
        Bytes bytes;
        uint8_t buf[65536];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
            bytes.insert(bytes.end(), buf, buf + n);
        std::fclose(f);
        // libpng goes first and gives its reason, so an unreadable asset is not mistaken for one
        // that the quick reader refuses.
        ASSERT_TRUE(decodePngLibpng(bytes.data(), bytes.size(), reference, &why, 8192)) << why;
        ASSERT_TRUE(decodePngQuick(bytes.data(), bytes.size(), quick, 8192));
        EXPECT_EQ(quick.width, reference.width);
        EXPECT_EQ(quick.height, reference.height);
        EXPECT_TRUE(quick.rgba == reference.rgba);
        ++pictures;
    }
    ::closedir(dir);
    // Guards against passing on a wrong or half-built asset directory.
    EXPECT_GT(pictures, 300);
}

}  // namespace
}  // namespace qe::test
