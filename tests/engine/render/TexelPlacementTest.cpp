// Where a quad lands one texel per pixel: a table of placements on a target, each with the
// pixels it covers and the texel under its first pixel, or none.
#include "engine/render/TexelPlacement.h"

#include <gtest/gtest.h>

#include <vector>

namespace qe {
namespace {

// Checks by arithmetic alone, with no drawing, where quads fall on a target's pixels and which
// texels they use. The target helper pairs a viewport in pixels with a projection over a design
// rectangle, so both scale and offset enter the result. The quad helper supplies corners and
// texture coordinates, and texelPlacement turns the two into covered pixels plus a starting texel.
// The second test covers the companion question of whether a box of texels is wholly opaque, and
// which box a quad samples.
RenderTargetState target(int x, int y, int w, int h, Rect design) {
    RenderTargetState t;
    t.viewport[0] = x, t.viewport[1] = y, t.viewport[2] = w, t.viewport[3] = h;
    t.projection = Projection::ortho(design);
    return t;
}

// bl, br, tl, tr at these design points with these texture coordinates (u, v per corner).
Quad quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1) {
    // The bottom corners take v1 and the top ones v0, so with v running from 0 to 1 the picture's
    // row 0 is at the top and its last row at the bottom.
    Quad q;
    q.bl = {x0, y0, {}, u0, v1};
    q.br = {x1, y0, {}, u1, v1};
    q.tl = {x0, y1, {}, u0, v0};
    q.tr = {x1, y1, {}, u1, v0};
    return q;
}

TEST(TexelPlacement, ATableOfPlacements) {
    // One design unit is one pixel here, so quad coordinates can be read directly as pixels.
    const RenderTargetState pixels = target(0, 0, 96, 128, {0, 0, 96, 128});
    struct Case {
        const char* name;
        RenderTargetState on;
        Quad q;
        bool exact;
        PixelRect covered;
        int texelX, texelY;
        bool mirroredX, rowsDown;
    };
    // A 20 x 14 picture.
    const float u = 1.f / 20, v = 1.f / 14;
    // Swapping u on the bottom edge alone makes it run from 1 to 0 there and from 0 to 1 along the
    // top. That is no plain mirroring, so the placement must be refused.
    Quad turned = quad(11, 17, 31, 31, 0, 0, 1, 1);
    std::swap(turned.bl.u, turned.br.u);
    // The texel belongs to the bottom-left covered pixel, hence row 13 of 14 when upright and
    // column 19 of 20 when mirrored. "part of it" spans texel rows 3 to 9, so its lowest row is 8.
    // At eight units a pixel, 88 / 8 = 11 and (248 - 88) / 8 = 20. "past the picture's edge" is
    // still one texel a pixel (24 for 24), but columns 20 to 23 do not exist.
    const std::vector<Case> cases = {
        {"upright",
         pixels,
         quad(11, 17, 31, 31, 0, 0, 1, 1),
         true,
         {11, 17, 20, 14},
         0,
         13,
         false,
         true},
        {"mirrored",
         pixels,
         quad(11, 17, 31, 31, 1, 0, 0, 1),
         true,
         {11, 17, 20, 14},
         19,
         13,
         true,
         true},
        {"upside down",
         pixels,
         quad(11, 17, 31, 31, 0, 1, 1, 0),
         true,
         {11, 17, 20, 14},
         0,
         0,
         false,
         false},
        {"placed right to left",
         pixels,
         quad(31, 17, 11, 31, 0, 0, 1, 1),
         true,
         {11, 17, 20, 14},
         19,
         13,
         true,
         true},
        {"part of it",
         pixels,
         quad(30, 40, 39, 46, 5 * u, 3 * v, 14 * u, 9 * v),
         true,
         {30, 40, 9, 6},
         5,
         8,
         false,
         true},
        {"eight units a pixel",
         target(0, 0, 96, 128, {0, 0, 768, 1024}),
         quad(88, 136, 248, 248, 0, 0, 1, 1),
         true,
         {11, 17, 20, 14},
         0,
         13,
         false,
         true},
        {"a viewport off the corner",
         target(10, 20, 96, 128, {0, 0, 96, 128}),
         quad(11, 17, 31, 31, 0, 0, 1, 1),
         true,
         {21, 37, 20, 14},
         0,
         13,
         false,
         true},
        {"half a pixel over",
         pixels,
         quad(11.5f, 17, 31.5f, 31, 0, 0, 1, 1),
         false,
         {},
         0,
         0,
         false,
         false},
        {"twice the size", pixels, quad(11, 17, 51, 45, 0, 0, 1, 1), false, {}, 0, 0, false, false},
        {"past the picture's edge",
         pixels,
         quad(11, 17, 35, 31, 0, 0, 1.2f, 1),
         false,
         {},
         0,
         0,
         false,
         false},
        {"turned", pixels, turned, false, {}, 0, 0, false, false},
        {"no area", pixels, quad(11, 17, 11, 31, 0, 0, 0, 1), false, {}, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TexelPlacement at = texelPlacement(c.q, 20, 14, c.on);
        ASSERT_EQ(at.exact, c.exact);
        // A refused placement is checked by its flag alone; the remaining columns of those rows
        // are filler.
        if (!c.exact) continue;
        EXPECT_EQ(at.pixels, c.covered);
        EXPECT_EQ(at.texelX, c.texelX);
        EXPECT_EQ(at.texelY, c.texelY);
        EXPECT_EQ(at.mirroredX, c.mirroredX);
        EXPECT_EQ(at.rowsDown, c.rowsDown);
    }
}

TEST(TexelPlacement, OpaqueTexelsUnderAQuad) {
    // 8 x 4: row 0 opaque in [1, 4) and [5, 8), row 1 in [0, 8), rows 2 and 3 in [2, 6).
    const char* rows[4] = {".###.###", "########", "..####..", "..####.."};
    // Colour bytes stay 0 and only the fourth byte of each pixel is set, so opacity has to come
    // from alpha.
    std::vector<uint8_t> rgba(8 * 4 * 4, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) rgba[size_t(y * 8 + x) * 4 + 3] = rows[y][x] == '#' ? 255 : 0;
    const OpaqueTexels texels(rgba.data(), 8, 4);
    struct Case {
        PixelBox box;
        bool opaque;
    };
    // Boxes are half-open: {1, 0, 4, 1} stops before the gap in column 4, and {1, 0, 5, 1}
    // includes it. A box reaching past the last row ({2, 2, 6, 5}) or with no width ({3, 3, 3, 4})
    // is not opaque.
    const std::vector<Case> cases = {
        {{1, 0, 4, 1}, true},  {{1, 0, 5, 1}, false}, {{5, 0, 8, 2}, true},
        {{2, 1, 6, 4}, true},  {{2, 1, 7, 4}, false}, {{0, 1, 8, 2}, true},
        {{0, 0, 1, 1}, false}, {{2, 2, 6, 5}, false}, {{3, 3, 3, 4}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.box.x0 << "," << c.box.y0 << " " << c.box.x1 << "," << c.box.y1);
        EXPECT_EQ(texels.allOpaque(c.box), c.opaque);
    }
    // What a quad samples: its corners' texels and half a texel round them, clamped.
    const Quad q = quad(0, 0, 10, 10, 2.f / 8, 1.f / 4, 6.f / 8, 3.f / 4);
    // In texels the quad spans 2 to 6 by 1 to 3. Half a texel more gives 1.5 to 6.5 by 0.5 to 3.5,
    // which rounds outward to {1, 0, 7, 4}.
    EXPECT_EQ(sampledTexels(q, 8, 4), (PixelBox{1, 0, 7, 4}));
    EXPECT_EQ(sampledTexels(quad(0, 0, 10, 10, 0, 0, 1, 1), 8, 4), (PixelBox{0, 0, 8, 4}));
}

}  // namespace
}  // namespace qe
