// The renderer's byte order chosen from the driver's extensions, and the swap of red and blue.

#include "engine/render/TexelOrder.h"

#include <gtest/gtest.h>

#include <vector>

namespace qe::test {
namespace {

// Exercises three helpers on plain strings and bytes, with no renderer running. One looks for an
// extension name in a space-separated list, one picks a byte order from that list and two further
// inputs, and one exchanges the first and third byte of each four-byte pixel. The first two run
// from tables, where a failure prints its row's inputs.
TEST(TexelOrder, TheExtensionIsFoundOnlyByItsWholeName) {
    struct Case {
        const char* extensions;
        bool found;
    };
    // The sixth row puts a longer name that contains the wanted one ahead of the real one, so a
    // search that gives up after its first partial match fails here.
    const Case cases[] = {
        {"GL_EXT_texture_format_BGRA8888", true},
        {"GL_OES_rgb8_rgba8 GL_EXT_texture_format_BGRA8888 GL_EXT_read_format_bgra", true},
        {"GL_OES_rgb8_rgba8 GL_EXT_texture_format_BGRA8888", true},
        {"GL_EXT_texture_format_BGRA8888x GL_OES_rgb8_rgba8", false},
        {"GL_XEXT_texture_format_BGRA8888", false},
        {"GL_EXT_texture_format_BGRA8888x GL_EXT_texture_format_BGRA8888", true},
        {"GL_EXT_read_format_bgra", false},
        {"", false},
        {nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hasBgraExtension(c.extensions), c.found)
            << (c.extensions ? c.extensions : "null");
}

TEST(TexelOrder, BgraOnlyWhenAskedForAndTheDriverCanDrawIt) {
    const char* with = "GL_OES_rgb8_rgba8 GL_EXT_texture_format_BGRA8888";
    const char* without = "GL_OES_rgb8_rgba8";
    struct Case {
        const char* extensions;
        bool drawable;
        const char* wanted;
        TexelOrder order;
    };
    // Bgra needs all three inputs to agree, as in the first row. Each other row spoils just one of
    // them, and an unknown word such as "BGRA8" counts as not asked.
    const Case cases[] = {
        {with, true, "bgra", TexelOrder::Bgra},  {with, true, nullptr, TexelOrder::Rgba},
        {with, true, "rgba", TexelOrder::Rgba},  {with, true, "BGRA8", TexelOrder::Rgba},
        {with, false, "bgra", TexelOrder::Rgba}, {without, true, "bgra", TexelOrder::Rgba},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseTexelOrder(c.extensions, c.drawable, c.wanted), c.order)
            << c.extensions << " drawable " << c.drawable << " wanted "
            << (c.wanted ? c.wanted : "null");
}

TEST(TexelOrder, RedAndBlueSwapAlphaAndGreenStay) {
    const std::vector<uint8_t> rgba = {1, 2, 3, 4, 250, 0, 7, 128, 9, 8, 255, 0};
    const std::vector<uint8_t> bgra = {3, 2, 1, 4, 7, 0, 250, 128, 255, 8, 9, 0};
    // 99 occurs nowhere in the expected bytes, so a byte left unwritten shows up.
    std::vector<uint8_t> out(rgba.size(), 99);
    swapRedBlue(rgba.data(), out.data(), 3);
    EXPECT_EQ(out, bgra);
    // In place, and only as many pixels as asked.
    std::vector<uint8_t> inPlace = rgba;
    // The count is in pixels: 2 changes the first 8 bytes and must leave 9, 8, 255, 0 alone.
    swapRedBlue(inPlace.data(), inPlace.data(), 2);
    EXPECT_EQ(std::vector<uint8_t>(inPlace.begin(), inPlace.begin() + 8),
              std::vector<uint8_t>(bgra.begin(), bgra.begin() + 8));
    EXPECT_EQ(std::vector<uint8_t>(inPlace.begin() + 8, inPlace.end()),
              std::vector<uint8_t>(rgba.begin() + 8, rgba.end()));
}

}  // namespace
}  // namespace qe::test
