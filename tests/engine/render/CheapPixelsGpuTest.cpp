// Sampling the nearest texel and copying pictures change no pixel: each case is drawn with the
// cheaper pixels and without (every quad filtered), the screens must be the same bytes, and the
// renderer must have taken the way the case expects (copied, sampled nearest or filtered). Each
// case draws two frames, with the cheaper pixels and then without.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "GpuTestContext.h"
#include "QuadHelpers.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/TextureCache.h"

namespace qe::test {
namespace {

// A w x h picture whose every texel differs from its neighbours, opaque or with a soft alpha.
TexturePtr picture(int w, int h, bool opaque, int shift = 0) {
    Image image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t a = opaque ? 255 : uint8_t(60 + (x * 37 + y * 11) % 190);
            image.setPixel(x, y,
                           {uint8_t((x * 23 + shift) % 256), uint8_t(y * 29 % 256),
                            uint8_t((x * 7 + y * 13) * 5 % 256), a});
        }
    return TextureCache::createTexture("picture", std::move(image));
}

// Over pixels [x, x + w) x [y, y + h) (one design unit a pixel), texels [tx, tx + tw) x
// [ty, ty + th) of a pw x ph picture, upright; a negative tw or th mirrors or turns it upside
// down.
Quad placed(float x, float y, float w, float h, float tx, float ty, float tw, float th, int pw,
            int ph, Color4B c = {255, 255, 255, 255}) {
    const float u0 = tx / float(pw), u1 = (tx + tw) / float(pw);
    const float vTop = ty / float(ph), vBottom = (ty + th) / float(ph);
    Quad q;
    q.bl = {x, y, c, u0, vBottom};
    q.br = {x + w, y, c, u1, vBottom};
    q.tl = {x, y + h, c, u0, vTop};
    q.tr = {x + w, y + h, c, u1, vTop};
    return q;
}

Quad turnedRight(Quad q) {
    // The same corners, the picture turned a quarter: bl takes tl's texture coordinates, ...
    Quad t = q;
    t.bl.u = q.br.u, t.bl.v = q.br.v;
    t.br.u = q.tr.u, t.br.v = q.tr.v;
    t.tr.u = q.tl.u, t.tr.v = q.tl.v;
    t.tl.u = q.bl.u, t.tl.v = q.bl.v;
    return t;
}

struct Paths {
    size_t copied, nearest, filtered, keptDrawn = 0;
};

class CheapPixelsGpu : public GpuTest {
  protected:
    void SetUp() override {
        GpuTest::SetUp();
        backend().endFrame();
        ASSERT_TRUE(backend().createOffscreenScreen(kScreenW, kScreenH));
        backend().setDesignSize({float(kScreenW), float(kScreenH)});
    }
    void TearDown() override {
        backend().setCheapPixels(true);
        backend().setFrameDamage(Damage{});
        backend().setWindowSize(kScreenW, kScreenH);
        GpuTest::TearDown();
    }
    // Draws the queue `fill` makes as a frame of its own, with or without the cheaper pixels;
    // the screen then, and how the frame's textured quads were filled.
    Image frame(const std::function<void(RenderQueue&)>& fill, bool cheap,
                GLRenderBackend::PixelPaths* paths = nullptr) {
        backend().setCheapPixels(cheap);
        RenderQueue q;
        fill(q);
        backend().beginFrame();
        backend().execute(q);
        if (paths) *paths = backend().pixelPaths();
        Image screen = backend().readScreen();
        backend().endFrame();
        return screen;
    }
    void expectSame(const std::function<void(RenderQueue&)>& fill, Paths expected) {
        GLRenderBackend::PixelPaths paths;
        Image cheap = frame(fill, true, &paths);
        Image plain = frame(fill, false);
        EXPECT_EQ(paths.copied, expected.copied);
        EXPECT_EQ(paths.nearest, expected.nearest);
        EXPECT_EQ(paths.filtered, expected.filtered);
        EXPECT_EQ(paths.keptDrawn, expected.keptDrawn);
        ASSERT_EQ(cheap.rgba.size(), plain.rgba.size());
        size_t differ = 0;
        for (size_t i = 0; i < cheap.rgba.size(); ++i) differ += cheap.rgba[i] != plain.rgba[i];
        EXPECT_EQ(differ, 0u) << "bytes that differ from the filtered drawing";
    }
    static void background(RenderQueue& q) {
        q.addQuad(nullptr, ShaderKind::Solid, BlendFunc::premultiplied(),
                  quadFor({0, 0, float(kScreenW), float(kScreenH)}, {40, 90, 160, 255}));
    }
};

TEST_F(CheapPixelsGpu, EachQuadTakesItsWayAndKeepsItsPixels) {
    TexturePtr opaque = picture(20, 14, true), soft = picture(20, 14, false);
    ASSERT_TRUE(opaque->pictureCoverage().opaque);
    struct Case {
        const char* name;
        const TexturePtr* texture;
        Quad quad;
        Paths paths;
        ColorMap map = {};  // a veil folded into the quad
    };
    const Color4B tint{200, 180, 255, 255}, half{128, 128, 128, 128};
    // What a veil of dark purple at alpha 140 makes of what is under it.
    ColorMap veiled;
    veiled.scale = 1.f - 140 / 255.f;
    veiled.add[0] = 14 / 255.f;
    veiled.add[1] = 7 / 255.f;
    veiled.add[2] = 17 / 255.f;
    const std::vector<Case> cases = {
        {"opaque, whole pixels", &opaque, placed(11, 17, 20, 14, 0, 0, 20, 14, 20, 14), {1, 0, 0}},
        {"part of the picture", &opaque, placed(30, 40, 9, 6, 5, 3, 9, 6, 20, 14), {1, 0, 0}},
        {"upside down", &opaque, placed(11, 17, 20, 14, 0, 14, 20, -14, 20, 14), {1, 0, 0}},
        {"partly off the screen",
         &opaque,
         placed(-7, 120, 20, 14, 0, 0, 20, 14, 20, 14),
         {1, 0, 0}},
        {"mirrored", &opaque, placed(11, 17, 20, 14, 20, 0, -20, 14, 20, 14), {0, 1, 0}},
        {"tinted", &opaque, placed(11, 17, 20, 14, 0, 0, 20, 14, 20, 14, tint), {0, 1, 0}},
        {"translucent", &opaque, placed(11, 17, 20, 14, 0, 0, 20, 14, 20, 14, half), {0, 1, 0}},
        {"soft picture", &soft, placed(11, 17, 20, 14, 0, 0, 20, 14, 20, 14), {0, 1, 0}},
        {"half a pixel over", &opaque, placed(11.5f, 17, 20, 14, 0, 0, 20, 14, 20, 14), {0, 0, 1}},
        {"half a texel over", &opaque, placed(11, 17, 19, 14, 0.5f, 0, 19, 14, 20, 14), {0, 0, 1}},
        {"twice the size", &opaque, placed(11, 17, 40, 28, 0, 0, 20, 14, 20, 14), {0, 0, 1}},
        {"turned a quarter",
         &opaque,
         turnedRight(placed(11, 17, 14, 20, 0, 0, 20, 14, 20, 14)),
         {0, 0, 1}},
        // Under a map it is sampled nearest where that is the same texel (copies are below).
        {"veiled opaque, mirrored",
         &opaque,
         placed(11, 17, 20, 14, 20, 0, -20, 14, 20, 14),
         {0, 1, 0},
         veiled},
        {"veiled soft picture",
         &soft,
         placed(11, 17, 20, 14, 0, 0, 20, 14, 20, 14),
         {0, 1, 0},
         veiled},
        {"veiled, twice the size",
         &opaque,
         placed(11, 17, 40, 28, 0, 0, 20, 14, 20, 14),
         {0, 0, 1},
         veiled},
        {"veiled, half a texel over",
         &soft,
         placed(11, 17, 19, 14, 0.5f, 0, 19, 14, 20, 14),
         {0, 0, 1},
         veiled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectSame(
            [&](RenderQueue& q) {
                background(q);
                q.addQuad(c.texture->get(), ShaderKind::Textured, BlendFunc::premultiplied(),
                          c.quad, c.map);
            },
            c.paths);
    }
}

// An opaque picture under a folded veil, one texel to a pixel, is copied and the veil drawn over
// it in one colour: the bytes of the veil drawn as it is (one veil of whole levels), or within
// rounding of them (veils over veils, whose map is no whole level). Elsewhere the map is drawn.
TEST_F(CheapPixelsGpu, AnOpaquePictureUnderAVeilIsCopiedThenVeiled) {
    TexturePtr opaque = picture(20, 14, true), soft = picture(20, 14, false);
    const Color4B dark{14, 7, 17, 140}, light{60, 60, 50, 60};
    auto mapOf = [](Color4B v) {
        ColorMap m;
        m.scale = 1.f - v.a / 255.f;
        for (int k = 0; k < 3; ++k) m.add[k] = (&v.r)[k] / 255.f;
        return m;
    };
    struct Case {
        const char* name;
        const TexturePtr* texture;
        Quad quad;
        std::vector<Color4B> veils;  // drawn over it in this order
        Paths paths;
        int tolerance;  // levels a channel may differ from the veils drawn as they are
    };
    const Quad whole = placed(11, 17, 20, 14, 0, 0, 20, 14, 20, 14);
    const std::vector<Case> cases = {
        {"whole pixels", &opaque, whole, {dark}, {1, 0, 0}, 0},
        {"upside down",
         &opaque,
         placed(11, 17, 20, 14, 0, 14, 20, -14, 20, 14),
         {dark},
         {1, 0, 0},
         0},
        {"two veils", &opaque, whole, {dark, light}, {1, 0, 0}, 1},
        {"mirrored", &opaque, placed(11, 17, 20, 14, 20, 0, -20, 14, 20, 14), {dark}, {0, 1, 0}, 1},
        {"tinted",
         &opaque,
         placed(11, 17, 20, 14, 0, 0, 20, 14, 20, 14, {200, 180, 255, 255}),
         {dark},
         {0, 1, 0},
         1},
        {"soft picture", &soft, whole, {dark}, {0, 1, 0}, 1},
        {"twice the size",
         &opaque,
         placed(11, 17, 40, 28, 0, 0, 20, 14, 20, 14),
         {dark},
         {0, 0, 1},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GLRenderBackend::PixelPaths paths;
        // Folded, the map is on the background too.
        Image folded = frame(
            [&](RenderQueue& q) {
                ColorMap m;
                for (Color4B v : c.veils) m = mapOf(v).after(m);
                q.addQuad(nullptr, ShaderKind::Solid, BlendFunc::premultiplied(),
                          quadFor({0, 0, float(kScreenW), float(kScreenH)}, {40, 90, 160, 255}), m);
                q.addQuad(c.texture->get(), ShaderKind::Textured, BlendFunc::premultiplied(),
                          c.quad, m);
            },
            true, &paths);
        Image drawn = frame(
            [&](RenderQueue& q) {
                background(q);
                q.addQuad(c.texture->get(), ShaderKind::Textured, BlendFunc::premultiplied(),
                          c.quad);
                for (Color4B v : c.veils)
                    q.addQuad(nullptr, ShaderKind::Solid, BlendFunc::premultiplied(),
                              quadFor({0, 0, float(kScreenW), float(kScreenH)}, v));
            },
            false);
        EXPECT_EQ(paths.copied, c.paths.copied);
        EXPECT_EQ(paths.nearest, c.paths.nearest);
        EXPECT_EQ(paths.filtered, c.paths.filtered);
        ASSERT_EQ(folded.rgba.size(), drawn.rgba.size());
        int worst = 0;
        for (size_t i = 0; i < folded.rgba.size(); ++i)
            worst = std::max(worst, std::abs(int(folded.rgba[i]) - int(drawn.rgba[i])));
        EXPECT_LE(worst, c.tolerance);
    }
}

TEST_F(CheapPixelsGpu, CopiesKeepToTheClipTheMaskTheDamageAndTheTarget) {
    TexturePtr opaque = picture(40, 50, true);
    const Quad whole = placed(10, 20, 40, 50, 0, 0, 40, 50, 40, 50);
    auto add = [&](RenderQueue& q, const Quad& quad) {
        q.addQuad(opaque.get(), ShaderKind::Textured, BlendFunc::premultiplied(), quad);
    };
    {
        SCOPED_TRACE("a clip in force");
        expectSame(
            [&](RenderQueue& q) {
                background(q);
                q.pushClip({25, 30, 14, 60});
                add(q, whole);
                q.popClip();
            },
            {1, 0, 0});
    }
    {
        SCOPED_TRACE("alpha only");
        expectSame(
            [&](RenderQueue& q) {
                background(q);
                q.setColorMask(false, false, false, true);
                add(q, whole);
                q.setColorMask(true, true, true, true);
            },
            {0, 1, 0});
    }
    {
        SCOPED_TRACE("a render target");
        RenderTexturePtr target = RenderTexture::create(48, 40);
        ASSERT_TRUE(target);
        const Quad inTarget = placed(5, -10, 40, 50, 0, 0, 40, 50, 40, 50);
        expectSame(
            [&](RenderQueue& q) {
                background(q);
                target->beginWithClear(q, 0.2f, 0.f, 0.f, 1.f);
                add(q, inTarget);
                target->end(q);
                q.addQuad(target->texture().get(), ShaderKind::Textured, BlendFunc::premultiplied(),
                          quadFor({50, 80, 48, 40}, {255, 255, 255, 255}, true));
            },
            {0, 2, 0});
    }
    {
        SCOPED_TRACE("a target smaller than its viewport");
        // As the touch test's one-pixel target: the screen's viewport over a 4 x 4 texture.
        RenderTexturePtr target = RenderTexture::create(4, 4);
        ASSERT_TRUE(target);
        target->setKeepMatrix(true);
        target->setVirtualViewport({0.f, 0.f}, {0.f, 0.f, float(kScreenW), float(kScreenH)},
                                   {0.f, 0.f, float(kScreenW), float(kScreenH)});
        expectSame(
            [&](RenderQueue& q) {
                background(q);
                target->beginWithClear(q, 0.f, 0.f, 0.f, 0.f);
                add(q, placed(1, 2, 40, 50, 0, 0, 40, 50, 40, 50));
                target->end(q);
                q.addQuad(target->texture().get(), ShaderKind::Textured, BlendFunc::premultiplied(),
                          quadFor({60, 90, 4, 4}, {255, 255, 255, 255}, true));
            },
            {0, 2, 0});
    }
    {
        SCOPED_TRACE("part of the screen redrawn");
        // The same frame before, then only two rectangles of the next one redrawn.
        auto damaged = [&](bool cheap) {
            backend().setFrameDamage(Damage{});
            frame([&](RenderQueue& q) { background(q); }, cheap);
            backend().setFrameDamage(Damage{false, {{0, 0, 18, 30}, {30, 60, 50, 6}}});
            GLRenderBackend::PixelPaths paths;
            Image screen = frame([&](RenderQueue& q) { add(q, whole); }, cheap, &paths);
            EXPECT_EQ(paths.copied, cheap ? 1u : 0u);
            return screen;
        };
        Image cheap = damaged(true), plain = damaged(false);
        EXPECT_TRUE(cheap.rgba == plain.rgba);
    }
}

TEST_F(CheapPixelsGpu, LargeScaledOpaqueQuadsAreDrawnOnceAndCopied) {
    TexturePtr opaque = picture(20, 14, true), other = picture(20, 14, true, 101);
    // Opaque only in [5, 25) x [4, 20), soft round it.
    Image image(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            bool inside = x >= 5 && x < 25 && y >= 4 && y < 20;
            image.setPixel(x, y, {uint8_t(x * 6), uint8_t(y * 8), 90, uint8_t(inside ? 255 : 100)});
        }
    TexturePtr atlas = TextureCache::createTexture("atlas", std::move(image));
    ASSERT_FALSE(atlas->pictureCoverage().opaque);
    struct Case {
        const char* name;
        const TexturePtr* texture;
        Quad quad;
        Paths paths;
    };
    const Quad scaled = placed(10, 20, 60, 70, 0, 0, 20, 14, 20, 14);
    const std::vector<Case> cases = {
        {"scaled, seen once", &opaque, scaled, {0, 0, 1}},
        {"the same again, kept", &opaque, scaled, {1, 0, 0, 1}},
        {"the same again, copied only", &opaque, scaled, {1, 0, 0, 0}},
        {"another picture in the same place", &other, scaled, {0, 0, 1}},
        {"that again", &other, scaled, {1, 0, 0, 1}},
        {"moved", &opaque, placed(11, 20, 60, 70, 0, 0, 20, 14, 20, 14), {0, 0, 1}},
        {"moved again", &opaque, placed(12, 20, 60, 70, 0, 0, 20, 14, 20, 14), {0, 0, 1}},
        {"an opaque part of a picture",
         &atlas,
         placed(0, 30, 48, 48, 8, 6, 8, 8, 40, 30),
         {0, 0, 1}},
        {"up to the opaque part's edge",
         &atlas,
         placed(0, 30, 60, 48, 5, 4, 20, 16, 40, 30),
         {0, 0, 1}},
        {"the opaque part, too late to keep",
         &atlas,
         placed(0, 30, 48, 48, 8, 6, 8, 8, 40, 30),
         {0, 0, 1}},
        {"that again", &atlas, placed(0, 30, 48, 48, 8, 6, 8, 8, 40, 30), {1, 0, 0, 1}},
        {"a soft part", &atlas, placed(0, 30, 64, 48, 0, 6, 16, 8, 40, 30), {0, 0, 1}},
        {"too small to keep", &opaque, placed(10, 20, 40, 28, 0, 0, 20, 14, 20, 14), {0, 0, 1}},
        {"tinted",
         &opaque,
         placed(10, 20, 60, 70, 0, 0, 20, 14, 20, 14, {200, 255, 255, 255}),
         {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectSame(
            [&](RenderQueue& q) {
                background(q);
                q.addQuad(c.texture->get(), ShaderKind::Textured, BlendFunc::premultiplied(),
                          c.quad);
            },
            c.paths);
    }
}

// The Director readies a scene's ways of drawing with quads of no area before it shows: each is
// drawn filtered and nearest, so neither way is first made when the scene's first frame needs it.
TEST_F(CheapPixelsGpu, AQuadOfNoAreaReadiesBothWaysOfSampling) {
    TexturePtr opaque = picture(20, 14, true);
    GLRenderBackend::PixelPaths paths;
    frame(
        [&](RenderQueue& q) {
            q.addQuad(opaque.get(), ShaderKind::Textured, BlendFunc::premultiplied(),
                      placed(11, 17, 0, 0, 0, 0, 20, 14, 20, 14));
        },
        true, &paths);
    EXPECT_EQ(backend().stats().drawCalls, 2u);
    EXPECT_EQ(paths.nearest, 1u);
    EXPECT_EQ(paths.filtered, 1u);
}

TEST_F(CheapPixelsGpu, AWindowsFramebufferIsDrawnNotCopied) {
    TexturePtr opaque = picture(20, 14, true);
    backend().setWindowSize(kScreenW, kScreenH);
    expectSame(
        [&](RenderQueue& q) {
            background(q);
            q.addQuad(opaque.get(), ShaderKind::Textured, BlendFunc::premultiplied(),
                      placed(11, 17, 20, 14, 0, 0, 20, 14, 20, 14));
        },
        {0, 1, 0});
}

}  // namespace
}  // namespace qe::test
