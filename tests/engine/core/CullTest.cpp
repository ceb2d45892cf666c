// What a picture covers (measured from its pixels), what a sprite trims to, and what the render
// queue leaves out as hidden: cases that must be left out or trimmed, and cases that must not.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/FillMeter.h"
#include "engine/core/PictureCoverage.h"
#include "engine/core/RenderQueue.h"
#include "engine/core/Sprite.h"

using namespace qe;

namespace {

const Size kScreen{768, 1024};

// RGBA pixels of w x h, every alpha `a`, then `set` pixels changed.
struct Pixels {
    int w, h;
    std::vector<uint8_t> rgba;
    Pixels(int width, int height, uint8_t a) : w(width), h(height), rgba(size_t(w * h) * 4, a) {}
    void alpha(int x0, int y0, int x1, int y1, uint8_t a) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) rgba[(size_t(y) * size_t(w) + size_t(x)) * 4 + 3] = a;
    }
    PictureCoverage coverage() const { return measureCoverage(rgba.data(), w, h); }
};

TEST(PictureCoverage, ShownBoundsAndOpaqueRectangle) {
    {
        Pixels p(8, 6, 255);
        PictureCoverage c = p.coverage();
        EXPECT_TRUE(c.known && c.opaque);
        EXPECT_EQ(c.shown, (PixelBox{0, 0, 8, 6}));
        EXPECT_EQ(c.solid, (PixelBox{0, 0, 8, 6}));
    }
    {
        Pixels p(10, 8, 0);  // a band at rows 2..4, one pixel of it only half opaque
        p.alpha(0, 2, 10, 5, 255);
        p.alpha(9, 2, 10, 3, 128);
        PictureCoverage c = p.coverage();
        EXPECT_FALSE(c.opaque);
        EXPECT_EQ(c.shown, (PixelBox{0, 2, 10, 5}));
        EXPECT_EQ(c.solid, (PixelBox{0, 2, 9, 5}));  // 9 x 3 pixels, more than 10 x 2
    }
    {
        Pixels p(4, 4, 0);
        PictureCoverage c = p.coverage();
        EXPECT_TRUE(c.known);
        EXPECT_TRUE(c.shown.empty());
        EXPECT_TRUE(c.solid.empty());
    }
    {
        Pixels p(6, 5, 0);  // one faint pixel: shown, nothing solid
        p.alpha(4, 1, 5, 2, 1);
        PictureCoverage c = p.coverage();
        EXPECT_EQ(c.shown, (PixelBox{4, 1, 5, 2}));
        EXPECT_TRUE(c.solid.empty());
    }
    EXPECT_FALSE(measureCoverage(nullptr, 4, 4).known);
}

TEST(PictureCoverage, LargestSolidRectangleOfAFrameWithAWindow) {
    Pixels p(20, 16, 255);
    p.alpha(4, 0, 16, 6, 0);  // a window at the top, open to the top edge
    PictureCoverage c = p.coverage();
    EXPECT_EQ(c.solid, (PixelBox{0, 6, 20, 16}));
    EXPECT_EQ(c.shown, (PixelBox{0, 0, 20, 16}));
}

void framePartsHoldWhatItShows(const PixelBox& window) {
    Pixels p(256, 256, 255);
    p.alpha(window.x0, window.y0, window.x1, window.y1, 0);
    PictureCoverage c = p.coverage();
    ASSERT_FALSE(c.parts.empty());
    long long area = 0;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            bool near = false;  // shown, or next to a shown pixel
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < p.w && ny < p.h &&
                        p.rgba[(size_t(ny) * size_t(p.w) + size_t(nx)) * 4 + 3])
                        near = true;
                }
            int holders = 0;
            for (const PixelBox& b : c.parts)
                holders += x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1;
            if (near) {
                EXPECT_EQ(holders, 1) << x << "," << y;
            }
            EXPECT_LE(holders, 1) << x << "," << y;
        }
    for (const PixelBox& b : c.parts) area += b.area();
    EXPECT_LE(area, 256 * 256 - 128 * 128);  // at least the window's inner 128 x 128 is left out
}

// A frame round a transparent window is drawn as the rectangles round the window; each shown
// pixel and its neighbours lie in exactly one of them, and none reaches into the window's
// inner tiles. The windows' edges fall inside the 16-pixel tiles and on either side of their
// borders, where a shown pixel's neighbour lies in the next tile.
TEST(PictureCoverage, PartsOfAFrameLeaveOutItsWindow) {
    const PixelBox windows[] = {{40, 40, 216, 216}, {48, 48, 208, 208}, {47, 49, 209, 207}};
    for (const PixelBox& window : windows) {
        SCOPED_TRACE(::testing::Message() << window.x0 << "," << window.y0);
        framePartsHoldWhatItShows(window);
    }

    // A picture shown all over, or in one small spot, has no parts: one rectangle does.
    EXPECT_TRUE(Pixels(256, 256, 255).coverage().parts.empty());
    Pixels spot(256, 256, 0);
    spot.alpha(100, 100, 110, 110, 255);
    EXPECT_TRUE(spot.coverage().parts.empty());
}

TexturePtr picture(const Pixels& p) {
    auto t = std::make_shared<Texture>();
    t->pixelWidth = p.w;
    t->pixelHeight = p.h;
    t->coverage = p.coverage();
    return t;
}

TEST(SpriteTrim, DrawsOnlyTheShownPixelsWithAPixelOfMargin) {
    Pixels p(100, 80, 0);
    p.alpha(20, 30, 60, 40, 255);  // shown: x 20..60, y 30..40 from the top
    TexturePtr t = picture(p);
    struct Case {
        const char* what;
        BlendFunc blend;
        Rect textureRect;  // empty: the whole picture
        Rect shown;
    } cases[] = {
        {"normal blend", BlendFunc::premultiplied(), Rect(), Rect(19, 29, 42, 12)},
        {"additive", BlendFunc::additive(), Rect(), Rect(19, 29, 42, 12)},
        {"within a texture rect", BlendFunc::premultiplied(), Rect(40, 0, 60, 80),
         Rect(40, 29, 21, 12)},
        {"a rect of nothing but transparent pixels", BlendFunc::premultiplied(),
         Rect(70, 0, 30, 80), Rect()},
        // A blend that darkens under a transparent pixel must draw all of it.
        {"multiply", {blend::DstColor, blend::Zero}, Rect(), Rect(0, 0, 100, 80)},
        {"copy", {blend::One, blend::Zero}, Rect(), Rect(0, 0, 100, 80)},
    };
    for (const Case& c : cases) {
        auto s = Sprite::create(t);
        s->setBlendFunc(c.blend);
        if (!c.textureRect.empty()) s->setTextureRect(c.textureRect);
        Rect r = s->shownRect();
        EXPECT_EQ(r.origin, c.shown.origin) << c.what;
        EXPECT_EQ(r.size, c.shown.size) << c.what;
    }
    auto untouched = Sprite::create(std::make_shared<Texture>());  // nothing measured
    untouched->setTextureRect(Rect(0, 0, 10, 10));
    EXPECT_EQ(untouched->shownRect().size, (Size{10, 10}));
}

// The trimmed quad puts every texture coordinate where the whole quad has it, flipped or not.
TEST(SpriteTrim, TrimmedQuadKeepsTheMappingFlippedOrNot) {
    Pixels p(100, 80, 0);
    p.alpha(20, 30, 60, 40, 255);
    TexturePtr t = picture(p);
    for (bool fx : {false, true})
        for (bool fy : {false, true}) {
            auto s = Sprite::create(t);
            s->setFlippedX(fx);
            s->setFlippedY(fy);
            Affine m = Affine::identity();
            Quad whole = s->makeQuad(m), part = s->makeQuad(m, s->shownRect());
            // Along x: u at a position of the part equals u interpolated on the whole.
            auto uAt = [&](float x) {
                return whole.bl.u +
                       (x - whole.bl.x) / (whole.br.x - whole.bl.x) * (whole.br.u - whole.bl.u);
            };
            auto vAt = [&](float y) {
                return whole.bl.v +
                       (y - whole.bl.y) / (whole.tl.y - whole.bl.y) * (whole.tl.v - whole.bl.v);
            };
            for (const Vertex* v : {&part.bl, &part.br, &part.tl, &part.tr}) {
                EXPECT_NEAR(v->u, uAt(v->x), 1e-5) << fx << fy;
                EXPECT_NEAR(v->v, vAt(v->y), 1e-5) << fx << fy;
            }
            EXPECT_NEAR(std::fabs(part.br.x - part.bl.x), 42.f, 1e-4);
            EXPECT_NEAR(std::fabs(part.tl.y - part.bl.y), 12.f, 1e-4);
        }
}

Vertex at(float x, float y, float u, float v, uint8_t a = 255) {
    return {x, y, {a, a, a, a}, u, v};
}

// An unturned, unflipped rectangle showing the whole texture.
Quad rect(float x0, float y0, float x1, float y1, uint8_t a = 255) {
    return {at(x0, y0, 0, 1, a), at(x1, y0, 1, 1, a), at(x0, y1, 0, 0, a), at(x1, y1, 1, 0, a)};
}

struct Fixture {
    TexturePtr opaque, translucent, frame, target;
    Fixture() {
        opaque = picture(Pixels(16, 16, 255));
        translucent = picture(Pixels(16, 16, 200));
        Pixels f(100, 100, 255);
        f.alpha(0, 0, 100, 40, 0);  // transparent top 40 rows, opaque below
        frame = picture(f);
        target = std::make_shared<Texture>();
        target->pixelWidth = target->pixelHeight = 16;
        target->flippedY = true;
    }
};

// What is left of quad 0 (drawn first, under) after cullHidden, when `cover` is drawn after it.
TEST(RenderCull, WhatHidesAQuadAndWhatDoesNot) {
    Fixture fx;
    const Quad under = rect(100, 100, 200, 200);
    const Quad full = rect(0, 0, 768, 1024);
    auto turned = [](Quad q) {  // the same area, its corners taken round by one
        Quad r = q;
        r.bl = q.br;
        r.br = q.tr;
        r.tr = q.tl;
        r.tl = q.bl;
        return r;
    };
    auto flippedX = [](Quad q) {
        std::swap(q.bl.u, q.br.u);
        std::swap(q.tl.u, q.tr.u);
        return q;
    };
    enum Setup { Plain, CoverClipped, CoverMasked, CoverInTarget, ReadBetween, UnderClipped };
    struct Case {
        const char* what;
        const Texture* texture;  // null: a solid colour
        BlendFunc blend;
        Quad cover;
        Setup setup;
        bool hidden;
    } cases[] = {
        {"opaque picture over it", fx.opaque.get(), BlendFunc::premultiplied(), full, Plain, true},
        {"solid colour over it", nullptr, BlendFunc::premultiplied(), full, Plain, true},
        {"straight blend at full opacity", fx.opaque.get(), BlendFunc::straight(), full, Plain,
         true},
        {"exactly its size", fx.opaque.get(), BlendFunc::premultiplied(), rect(100, 100, 200, 200),
         Plain, true},
        {"opaque part of a frame over it", fx.frame.get(), BlendFunc::premultiplied(),
         rect(0, 0, 768, 1024), Plain, true},  // the frame's opaque part is y 0..~614
        {"under an unclipped cover, itself clipped", fx.opaque.get(), BlendFunc::premultiplied(),
         full, UnderClipped, true},
        {"translucent picture", fx.translucent.get(), BlendFunc::premultiplied(), full, Plain,
         false},
        {"cover at partial opacity", fx.opaque.get(), BlendFunc::premultiplied(),
         rect(0, 0, 768, 1024, 254), Plain, false},
        {"solid colour at partial opacity", nullptr, BlendFunc::premultiplied(),
         rect(0, 0, 768, 1024, 128), Plain, false},
        {"additive blend", fx.opaque.get(), BlendFunc::additive(), full, Plain, false},
        {"multiply blend", fx.opaque.get(), {blend::DstColor, blend::Zero}, full, Plain, false},
        {"render target texture", fx.target.get(), BlendFunc::premultiplied(), full, Plain, false},
        {"nothing measured", fx.target.get() ? nullptr : nullptr, BlendFunc::premultiplied(),
         rect(0, 0, 50, 50), Plain, false},  // a solid too small to cover it
        {"smaller than it", fx.opaque.get(), BlendFunc::premultiplied(), rect(110, 100, 200, 200),
         Plain, false},
        {"turned", fx.opaque.get(), BlendFunc::premultiplied(), turned(full), Plain, false},
        {"flipped", fx.opaque.get(), BlendFunc::premultiplied(), flippedX(full), Plain, false},
        {"cover clipped", fx.opaque.get(), BlendFunc::premultiplied(), full, CoverClipped, false},
        {"cover under a colour mask", fx.opaque.get(), BlendFunc::premultiplied(), full,
         CoverMasked, false},
        {"cover drawn into a render target", fx.opaque.get(), BlendFunc::premultiplied(), full,
         CoverInTarget, false},
        {"screen read between them", fx.opaque.get(), BlendFunc::premultiplied(), full, ReadBetween,
         false},
        {"transparent part of a frame over it", fx.frame.get(), BlendFunc::premultiplied(),
         rect(0, -700, 768, 324), Plain, false},  // its opaque rows end below y 100
    };
    for (const Case& c : cases) {
        RenderQueue queue;
        if (c.setup == UnderClipped) queue.pushClip(Rect(0, 0, 400, 400));
        queue.addQuad(fx.translucent.get(), ShaderKind::Textured, BlendFunc::premultiplied(),
                      under);
        if (c.setup == UnderClipped) queue.popClip();
        if (c.setup == ReadBetween) queue.readPixels({0, 0, 1, 1});
        if (c.setup == CoverClipped) queue.pushClip(Rect(0, 0, 768, 1024));
        if (c.setup == CoverMasked) queue.setColorMask(true, true, true, false);
        if (c.setup == CoverInTarget) queue.pushTarget({}, nullptr);
        queue.addQuad(c.texture, c.texture ? ShaderKind::Textured : ShaderKind::Solid, c.blend,
                      c.cover);
        if (c.setup == CoverInTarget) queue.popTarget();
        if (c.setup == CoverClipped) queue.popClip();
        const size_t culled = queue.cullHidden(kScreen);
        EXPECT_EQ(culled, c.hidden ? 1u : 0u) << c.what;
        // The cover may come back as its own opaque part and the rest round it: count the
        // quads of the one under (within its square) alone.
        size_t underQuads = 0;
        for (const RenderCommand& cmd : queue.commands()) {
            if (cmd.kind != RenderCommand::Kind::Quads || cmd.quads.texture != fx.translucent.get())
                continue;
            for (size_t i = 0; i < cmd.quads.quadCount; ++i) {
                const Quad& q = queue.quads()[cmd.quads.firstQuad + i];
                underQuads += q.bl.x >= 100 && q.tr.x <= 200 && q.bl.y >= 100 && q.tr.y <= 200;
            }
        }
        EXPECT_EQ(underQuads, c.hidden ? 0u : 1u) << c.what;
    }
}

TEST(RenderCull, QuadsOffTheScreenAreLeftOutAndInsideTargetsKept) {
    Fixture fx;
    RenderQueue queue;
    const Texture* t = fx.translucent.get();
    queue.addQuad(t, ShaderKind::Textured, BlendFunc::premultiplied(), rect(-200, 0, -1, 100));
    queue.addQuad(t, ShaderKind::Textured, BlendFunc::premultiplied(), rect(768, 0, 900, 100));
    queue.addQuad(t, ShaderKind::Textured, BlendFunc::premultiplied(), rect(-10, -10, 1, 1));
    queue.pushTarget({}, nullptr);  // a target's own space is not the screen's
    queue.addQuad(t, ShaderKind::Textured, BlendFunc::premultiplied(), rect(-200, 0, -1, 100));
    queue.popTarget();
    EXPECT_EQ(queue.cullHidden(kScreen), 2u);
    ASSERT_EQ(queue.quads().size(), 2u);
    EXPECT_EQ(queue.quads()[0].br.x, 1.f);
}

// A quad partly under the opaque part of a later one keeps only the rectangle left showing,
// its texture coordinates where they were; the fill counts only that.
TEST(RenderCull, TrimsWhatIsPartlyCovered) {
    Fixture fx;
    RenderQueue queue;
    queue.addQuad(fx.translucent.get(), ShaderKind::Textured, BlendFunc::premultiplied(),
                  rect(0, 0, 768, 1024));
    // The frame's opaque rows are 40..99 of 100, one in from the transparent ones: y from 0 to
    // 59 / 100 * 1024.
    queue.addQuad(fx.frame.get(), ShaderKind::Textured, BlendFunc::premultiplied(),
                  rect(0, 0, 768, 1024));
    EXPECT_EQ(queue.cullHidden(kScreen), 0u);
    // The one under, then the frame as its transparent top and its opaque part.
    ASSERT_EQ(queue.quads().size(), 3u);
    const Quad& q = queue.quads()[0];
    const float cut = 59.f / 100.f * 1024.f;
    EXPECT_NEAR(q.bl.y, cut, 1e-3);
    EXPECT_EQ(q.tl.y, 1024.f);
    EXPECT_EQ(q.bl.x, 0.f);
    EXPECT_EQ(q.br.x, 768.f);
    EXPECT_NEAR(q.bl.v, 1.f - 59.f / 100.f, 1e-6);  // v = 1 at the bottom, 0 at the top
    EXPECT_EQ(q.tl.v, 0.f);
    EXPECT_NEAR(screensFilled(queue, 0, kScreen), 1.0 + (1024 - cut) / 1024, 1e-4);

    // Turned quads under it are never trimmed (only left out when wholly covered).
    RenderQueue turned;
    Quad t = rect(0, 0, 768, 1024);
    t.tl.x = 1;
    turned.addQuad(fx.translucent.get(), ShaderKind::Textured, BlendFunc::premultiplied(), t);
    turned.addQuad(fx.frame.get(), ShaderKind::Textured, BlendFunc::premultiplied(),
                   rect(0, 0, 768, 1024));
    turned.cullHidden(kScreen);
    EXPECT_EQ(turned.quads()[0].bl.y, 0.f);
}

// Leaving quads out keeps the commands' order and merges runs that come together again.
TEST(RenderCull, CommandsAroundALeftOutQuad) {
    Fixture fx;
    RenderQueue queue;
    const Texture* a = fx.translucent.get();
    queue.addQuad(a, ShaderKind::Textured, BlendFunc::premultiplied(), rect(10, 10, 20, 20));
    queue.addQuad(fx.opaque.get(), ShaderKind::Textured, BlendFunc::premultiplied(),
                  rect(500, 500, 510, 510));
    queue.addQuad(a, ShaderKind::Textured, BlendFunc::premultiplied(), rect(30, 30, 40, 40));
    queue.addQuad(nullptr, ShaderKind::Solid, BlendFunc::premultiplied(), rect(400, 400, 600, 600));
    EXPECT_EQ(queue.cullHidden(kScreen), 1u);
    ASSERT_EQ(queue.commands().size(), 2u);
    EXPECT_EQ(queue.commands()[0].quads.texture, a);
    EXPECT_EQ(queue.commands()[0].quads.quadCount, 2u);
    EXPECT_TRUE(queue.commands()[1].quads.opaque);
    EXPECT_FALSE(queue.commands()[0].quads.opaque);

    // Commands before the first one asked for stay as they are.
    RenderQueue kept;
    kept.addQuad(a, ShaderKind::Textured, BlendFunc::premultiplied(), rect(10, 10, 20, 20));
    kept.addQuad(nullptr, ShaderKind::Solid, BlendFunc::premultiplied(), rect(0, 0, 768, 1024));
    EXPECT_EQ(kept.cullHidden(kScreen, 1), 0u);
    EXPECT_EQ(kept.quads().size(), 2u);
}

TEST(RenderCull, OpaqueFlagOfCommands) {
    Fixture fx;
    struct Case {
        const char* what;
        const Texture* texture;
        BlendFunc blend;
        uint8_t alpha;
        bool opaque;
    } cases[] = {
        {"opaque picture", fx.opaque.get(), BlendFunc::premultiplied(), 255, true},
        {"solid colour", nullptr, BlendFunc::premultiplied(), 255, true},
        {"at partial opacity", fx.opaque.get(), BlendFunc::premultiplied(), 200, false},
        {"translucent picture", fx.translucent.get(), BlendFunc::premultiplied(), 255, false},
        {"additive", fx.opaque.get(), BlendFunc::additive(), 255, false},
        {"render target", fx.target.get(), BlendFunc::premultiplied(), 255, false},
    };
    for (const Case& c : cases) {
        RenderQueue queue;
        queue.addQuad(c.texture, c.texture ? ShaderKind::Textured : ShaderKind::Solid, c.blend,
                      rect(0, 0, 10, 10, c.alpha));
        EXPECT_EQ(queue.commands()[0].quads.opaque, c.opaque) << c.what;
    }
    RenderQueue mixed;  // one translucent quad in the run: the whole run blends
    mixed.addQuad(fx.opaque.get(), ShaderKind::Textured, BlendFunc::premultiplied(),
                  rect(0, 0, 1, 1));
    mixed.addQuad(fx.opaque.get(), ShaderKind::Textured, BlendFunc::premultiplied(),
                  rect(0, 0, 1, 1, 100));
    EXPECT_FALSE(mixed.commands()[0].quads.opaque);
}

}  // namespace

namespace {

Quad rectQuad(float x0, float y0, float x1, float y1) {
    const Color4B white{255, 255, 255, 255};
    return {
        {x0, y0, white, 0, 1}, {x1, y0, white, 1, 1}, {x0, y1, white, 0, 0}, {x1, y1, white, 1, 0}};
}

}  // namespace

// A render target's coverage follows what is queued into it: the bounds of what was drawn since
// its last transparent clear, upright (row 0 at the top) like a picture's.
TEST(TargetCoverage, BoundsOfWhatWasDrawnSinceTheLastClear) {
    enum Before { Empty, Known, Unknown };
    struct Case {
        const char* what;
        Before before;     // Known: shown {0, 0, 10, 10} (the top-left corner)
        bool clearOnPush;  // with clearAlpha
        float clearAlpha;
        bool keepProjection;
        bool clearInside;  // a transparent clear after the first quad
        bool pop;          // false: the queue is cleared before the pop
        bool known;
        PixelBox shown;
    } cases[] = {
        {"nothing drawn", Empty, true, 0, false, false, true, true, {}},
        // Rows 20 to 50.5 from the bottom: 20 to 51 in whole pixels, 29 to 60 from the top.
        {"a quad, cropped to the target",
         Empty,
         true,
         0,
         false,
         false,
         true,
         true,
         {10, 29, 100, 60}},
        {"drawn onto what it held", Known, false, 0, false, false, true, true, {0, 0, 100, 60}},
        {"cleared first", Known, true, 0, false, false, true, true, {10, 29, 100, 60}},
        {"cleared to a colour", Empty, true, 0.5f, false, false, true, true, {0, 0, 100, 80}},
        {"a projection the queue does not know",
         Empty,
         true,
         0,
         true,
         false,
         true,
         true,
         {0, 0, 100, 80}},
        {"cleared between two quads", Empty, true, 0, false, true, true, true, {0, 70, 5, 80}},
        {"held what is not known", Unknown, false, 0, false, false, true, false, {}},
        {"its pop never queued", Empty, true, 0, false, false, false, false, {}},
    };
    for (const Case& c : cases) {
        auto t = std::make_shared<Texture>();
        t->pixelWidth = 100;
        t->pixelHeight = 80;
        t->flippedY = true;
        t->coverage.known = c.before != Unknown;
        if (c.before == Known) t->coverage.shown = {0, 0, 10, 10};
        TargetCommand target;
        target.state.viewport[2] = 100;
        target.state.viewport[3] = 80;
        target.state.projection = Projection::ortho({0, 0, 100, 80});
        target.clear = c.clearOnPush;
        target.clearColor = {0, 0, 0, c.clearAlpha};
        target.keepProjection = c.keepProjection;
        RenderQueue q;
        q.pushTarget(target, t);
        EXPECT_FALSE(t->coverage.known) << c.what;  // not known while it is pushed
        if (c.what != std::string("nothing drawn"))
            q.addQuad(nullptr, ShaderKind::Solid, BlendFunc::premultiplied(),
                      rectQuad(10, 20, 130, 50.5f));
        if (c.clearInside) {
            q.clear(Color4F{0, 0, 0, 0});
            q.addQuad(nullptr, ShaderKind::Solid, BlendFunc::premultiplied(),
                      rectQuad(-3, 0, 5, 10));
        }
        if (c.pop)
            q.popTarget();
        else
            q.clear();
        EXPECT_EQ(t->coverage.known, c.known) << c.what;
        EXPECT_EQ(t->coverage.shown, c.shown) << c.what;
    }
}

// Commands dropped before they ran (a frame measured, not drawn) leave the target not known.
TEST(TargetCoverage, DroppedCommandsForgetIt) {
    auto t = std::make_shared<Texture>();
    t->pixelWidth = t->pixelHeight = 16;
    t->coverage.known = true;
    TargetCommand target;
    target.clear = true;
    RenderQueue q;
    q.addQuad(nullptr, ShaderKind::Solid, BlendFunc::premultiplied(), rectQuad(0, 0, 4, 4));
    q.pushTarget(target, t);
    q.popTarget();
    EXPECT_TRUE(t->coverage.known);
    q.truncate(1);
    EXPECT_FALSE(t->coverage.known);
}

// The rectangle of a target known to be opaque: what opaque clears and quads fill, less what a
// blend that lowers alpha touches; a sprite of the target hides what lies under it there.
TEST(TargetCoverage, OpaqueRectangle) {
    Pixels opaquePixels(4, 4, 255);
    TexturePtr opaque = picture(opaquePixels);
    const BlendFunc erase{blend::Zero, blend::OneMinusSrcAlpha};
    enum Extra { None, Clipped, AlphaMasked };
    struct Draw {
        const Texture* texture;
        BlendFunc blend;
        Quad quad;
    };
    const Quad left = rectQuad(0, 0, 30, 80);
    struct Case {
        const char* what;
        float clearAlpha;
        std::vector<Draw> draws;
        Extra extra;
        PixelBox solid;  // upright
        bool opaque;
    } cases[] = {
        {"an opaque picture, whole pixels only",
         0,
         {{opaque.get(), BlendFunc::premultiplied(), rectQuad(10, 20.5f, 50.5f, 60)}},
         None,
         {10, 20, 50, 59},
         false},
        {"cleared opaque", 1, {}, None, {0, 0, 100, 80}, true},
        {"cleared opaque, then erased at the left",
         1,
         {{nullptr, erase, left}},
         None,
         {30, 0, 100, 80},
         false},
        {"cleared opaque, then a translucent quad",
         1,
         {{nullptr, BlendFunc::premultiplied(), rectQuad(0, 0, 30, 80)}},
         None,
         {0, 0, 100, 80},
         true},
        {"cleared opaque, then the straight blend",
         1,
         {{nullptr, BlendFunc::straight(), left}},
         None,
         {30, 0, 100, 80},
         false},
        {"two opaque quads side by side",
         0,
         {{opaque.get(), BlendFunc::premultiplied(), rectQuad(0, 0, 40, 80)},
          {opaque.get(), BlendFunc::premultiplied(), rectQuad(40, 0, 100, 80)}},
         None,
         {0, 0, 100, 80},
         true},
        {"an opaque quad under a clip",
         0,
         {{opaque.get(), BlendFunc::premultiplied(), rectQuad(0, 0, 100, 80)}},
         Clipped,
         {},
         false},
        {"an opaque quad that writes no alpha",
         0,
         {{opaque.get(), BlendFunc::premultiplied(), rectQuad(0, 0, 100, 80)}},
         AlphaMasked,
         {},
         false},
    };
    for (const Case& c : cases) {
        auto t = std::make_shared<Texture>();
        t->pixelWidth = 100;
        t->pixelHeight = 80;
        t->flippedY = true;
        TargetCommand target;
        target.state.viewport[2] = 100;
        target.state.viewport[3] = 80;
        target.state.projection = Projection::ortho({0, 0, 100, 80});
        target.clear = true;
        target.clearColor = {0, 0, 0, c.clearAlpha};
        RenderQueue q;
        q.pushTarget(target, t);
        if (c.extra == Clipped) q.pushClip(Rect(0, 0, 100, 80));
        if (c.extra == AlphaMasked) q.setColorMask(true, true, true, false);
        for (const Draw& d : c.draws)
            q.addQuad(d.texture, d.texture ? ShaderKind::Textured : ShaderKind::Solid, d.blend,
                      [&] {
                          Quad half = d.quad;  // translucent where drawn without a picture
                          if (!d.texture)
                              for (Vertex* v : {&half.bl, &half.br, &half.tl, &half.tr})
                                  v->color = {100, 100, 100, 100};
                          return half;
                      }());
        if (c.extra == AlphaMasked) q.setColorMask(true, true, true, true);
        if (c.extra == Clipped) q.popClip();
        q.popTarget();
        EXPECT_EQ(t->coverage.solid, c.solid) << c.what;
        EXPECT_EQ(t->coverage.opaque, c.opaque) << c.what;
    }
}

// A target's opaque rectangle hides what lies under a sprite of it, unless the queue draws into
// the target again later (then what it shows is not what its coverage says when culled).
TEST(RenderCull, AnOpaqueTargetHidesWhatIsUnderIt) {
    for (bool drawnLater : {false, true}) {
        auto t = std::make_shared<Texture>();
        t->pixelWidth = 768;
        t->pixelHeight = 1024;
        t->flippedY = true;
        t->coverage.known = t->coverage.opaque = true;
        t->coverage.shown = t->coverage.solid = {0, 0, 768, 1024};
        auto back = std::make_shared<Texture>();
        back->pixelWidth = back->pixelHeight = 4;
        RenderQueue q;
        q.addQuad(back.get(), ShaderKind::Textured, BlendFunc::premultiplied(),
                  rectQuad(100, 100, 200, 200));
        Quad shown = rectQuad(0, 0, 768, 1024);  // upright: v runs the other way
        std::swap(shown.bl.v, shown.tl.v);
        std::swap(shown.br.v, shown.tr.v);
        q.addQuad(t.get(), ShaderKind::Textured, BlendFunc::premultiplied(), shown);
        if (drawnLater) {
            q.pushTarget({}, t);
            q.popTarget();
        }
        EXPECT_EQ(q.cullHidden(kScreen), drawnLater ? 0u : 1u) << drawnLater;
    }
}

// A quad with an opaque cover inside it, touching none of its sides, is drawn as the pieces
// round the cover; a cover too small to be worth it leaves it whole.
TEST(RenderCull, PiecesRoundACoverInside) {
    for (float side : {300.f, 100.f}) {
        auto back = std::make_shared<Texture>();
        back->pixelWidth = back->pixelHeight = 4;
        RenderQueue q;
        q.addQuad(back.get(), ShaderKind::Textured, BlendFunc::premultiplied(),
                  rectQuad(0, 0, 768, 1024));
        q.addQuad(nullptr, ShaderKind::Solid, BlendFunc::premultiplied(),
                  rectQuad(200, 300, 200 + side, 300 + side));
        const bool split = side == 300.f;
        EXPECT_EQ(q.cullHidden(kScreen), split ? 1u : 0u) << side;
        const RenderCommand& under = q.commands()[0];
        ASSERT_EQ(under.quads.quadCount, split ? 4u : 1u) << side;
        double area = 0;
        for (size_t i = 0; i < under.quads.quadCount; ++i)
            area += clippedQuadArea(q.quads()[under.quads.firstQuad + i], kScreen);
        EXPECT_DOUBLE_EQ(area, 768.0 * 1024 - (split ? side * side : 0)) << side;
    }
}

namespace {

struct Area {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return !(x1 > x0) || !(y1 > y0); }
};

// A translucent picture with a large opaque part of its own is drawn as that part (a command of
// its own, with blending off) and the rest round it (blended); everything else stays whole.
TEST(RenderCull, ATranslucentPictureSplitsRoundItsOwnOpaquePart) {
    Pixels p(100, 100, 0);
    p.alpha(10, 10, 90, 90, 255);  // an opaque middle in a transparent rim
    TexturePtr panel = picture(p);
    Pixels b(100, 100, 255);
    b.alpha(0, 0, 100, 30, 100);  // soft top rows, opaque below to the picture's edge
    TexturePtr bottom = picture(b);
    TexturePtr back = picture(Pixels(16, 16, 255));
    Fixture fx;
    ColorMap dimmed;
    dimmed.scale = 0.5f;
    enum Setup { Plain, Clipped, Masked, InTarget, Mapped };
    struct Case {
        const char* what;
        const Texture* texture;
        BlendFunc blend;
        Quad quad;
        Setup setup;
        size_t rim;   // quads round the opaque part; no split when the part is none
        Area middle;  // the opaque part drawn apart (empty: no split)
    };
    auto flippedX = [](Quad q) {
        std::swap(q.bl.u, q.br.u);
        std::swap(q.tl.u, q.tr.u);
        return q;
    };
    Quad turned = rect(100, 100, 500, 500);
    turned.tl.x = 101;
    const BlendFunc pm = BlendFunc::premultiplied();
    // 4 pixels a texel; one texel in from the opaque texels 10..89: 11..89 -> 144..456.
    const Area inPanel{144, 144, 456, 456};
    const Case cases[] = {
        {"large opaque part", panel.get(), pm, rect(100, 100, 500, 500), Plain, 4, inPanel},
        {"straight blend", panel.get(), BlendFunc::straight(), rect(100, 100, 500, 500), Plain, 4,
         inPanel},
        {"under a folded veil", panel.get(), pm, rect(100, 100, 500, 500), Mapped, 4, inPanel},
        // Rows 31..99 of 100 from the top, the picture's own bottom edge clamps.
        {"opaque to its edge",
         bottom.get(),
         pm,
         rect(0, 0, 768, 1024),
         Plain,
         1,
         {0, 0, 768, 69.f / 100.f * 1024.f}},
        {"part too small", panel.get(), pm, rect(100, 100, 200, 200), Plain, 0, {}},
        {"translucent all over", fx.translucent.get(), pm, rect(100, 100, 500, 500), Plain, 0, {}},
        {"wholly opaque", fx.opaque.get(), pm, rect(100, 100, 500, 500), Plain, 0, {}},
        {"partial opacity", panel.get(), pm, rect(100, 100, 500, 500, 254), Plain, 0, {}},
        {"additive", panel.get(), BlendFunc::additive(), rect(100, 100, 500, 500), Plain, 0, {}},
        {"turned", panel.get(), pm, turned, Plain, 0, {}},
        {"flipped", panel.get(), pm, flippedX(rect(100, 100, 500, 500)), Plain, 0, {}},
        {"clipped", panel.get(), pm, rect(100, 100, 500, 500), Clipped, 0, {}},
        {"under a colour mask", panel.get(), pm, rect(100, 100, 500, 500), Masked, 0, {}},
        {"inside a render target", panel.get(), pm, rect(100, 100, 500, 500), InTarget, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenderQueue q;
        q.addQuad(back.get(), ShaderKind::Textured, pm, rect(0, 0, 768, 1024));
        if (c.setup == Clipped) q.pushClip(Rect(0, 0, 768, 1024));
        if (c.setup == Masked) q.setColorMask(true, true, true, false);
        if (c.setup == InTarget) q.pushTarget({}, nullptr);
        q.addQuad(c.texture, ShaderKind::Textured, c.blend, c.quad,
                  c.setup == Mapped ? dimmed : ColorMap{});
        if (c.setup == InTarget) q.popTarget();
        if (c.setup == Masked) q.setColorMask(true, true, true, true);
        if (c.setup == Clipped) q.popClip();
        q.cullHidden(kScreen);
        std::vector<const RenderCommand*> own;
        double area = 0;  // of its quads: no pixel drawn twice or left out
        for (const RenderCommand& cmd : q.commands()) {
            if (cmd.kind != RenderCommand::Kind::Quads || cmd.quads.texture != c.texture) continue;
            own.push_back(&cmd);
            for (size_t i = 0; i < cmd.quads.quadCount; ++i)
                area += clippedQuadArea(q.quads()[cmd.quads.firstQuad + i], kScreen);
        }
        EXPECT_NEAR(area, clippedQuadArea(c.quad, kScreen), 1e-2);
        if (c.middle.empty()) {
            ASSERT_EQ(own.size(), 1u);
            EXPECT_EQ(own[0]->quads.quadCount, 1u);
            continue;
        }
        ASSERT_EQ(own.size(), 2u);
        EXPECT_FALSE(own[0]->quads.opaque);
        EXPECT_EQ(own[0]->quads.quadCount, c.rim);
        ASSERT_TRUE(own[1]->quads.opaque);
        ASSERT_EQ(own[1]->quads.quadCount, 1u);
        for (const RenderCommand* cmd : own)
            EXPECT_EQ(cmd->quads.map, c.setup == Mapped ? dimmed : ColorMap{});
        const Quad& m = q.quads()[own[1]->quads.firstQuad];
        EXPECT_NEAR(m.bl.x, c.middle.x0, 1e-3);
        EXPECT_NEAR(m.bl.y, c.middle.y0, 1e-3);
        EXPECT_NEAR(m.tr.x, c.middle.x1, 1e-3);
        EXPECT_NEAR(m.tr.y, c.middle.y1, 1e-3);
        // Its texture coordinates follow: the same texel under each corner as before.
        auto u = [&](float x) { return (x - c.quad.bl.x) / (c.quad.br.x - c.quad.bl.x); };
        auto v = [&](float y) { return 1.f - (y - c.quad.bl.y) / (c.quad.tl.y - c.quad.bl.y); };
        EXPECT_NEAR(m.bl.u, u(m.bl.x), 1e-5);
        EXPECT_NEAR(m.tr.u, u(m.tr.x), 1e-5);
        EXPECT_NEAR(m.bl.v, v(m.bl.y), 1e-5);
        EXPECT_NEAR(m.tr.v, v(m.tr.y), 1e-5);
    }
}

}  // namespace

namespace {

// The opaque part drawn apart stays a command of its own when the same picture comes next.
TEST(RenderCull, AnOwnOpaquePartIsNotExtendedByTheNextQuad) {
    Pixels p(100, 100, 0);
    p.alpha(10, 10, 90, 90, 255);
    TexturePtr panel = picture(p);
    RenderQueue q;
    q.addQuad(panel.get(), ShaderKind::Textured, BlendFunc::premultiplied(),
              rect(100, 100, 500, 500));
    q.addQuad(panel.get(), ShaderKind::Textured, BlendFunc::premultiplied(),
              rect(600, 600, 650, 650));  // too small to split
    q.cullHidden(kScreen);
    ASSERT_EQ(q.commands().size(), 3u);
    EXPECT_FALSE(q.commands()[0].quads.opaque);
    EXPECT_TRUE(q.commands()[1].quads.opaque);
    EXPECT_EQ(q.commands()[1].quads.quadCount, 1u);
    EXPECT_FALSE(q.commands()[2].quads.opaque);
}

}  // namespace
