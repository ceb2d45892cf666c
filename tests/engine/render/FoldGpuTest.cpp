// A veil folded into the quads under it gives the screen it gives drawn as it is, within
// rounding: folding computes the colour once in the shader where drawing blends it twice in
// eight bits, so a channel may differ by a level or two.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <vector>

#include "GpuTestContext.h"
#include "QuadHelpers.h"
#include "engine/core/Sprite.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/TextureCache.h"

namespace qe::test {
namespace {

class FoldGpu : public GpuTest {};

constexpr int kTolerance = 2;  // levels of a channel

std::shared_ptr<Sprite> sprite(const TexturePtr& t, float x, float y, float sx, float sy,
                               uint8_t opacity = 255) {
    auto s = Sprite::create(t);
    s->setPosition({x, y});
    s->setScaleX(sx);
    s->setScaleY(sy);
    s->setOpacity(opacity);
    return s;
}

TEST_F(FoldGpu, FoldedVeilsGiveTheScreenDrawnOnes) {
    TexturePtr back = pictureOf(16, 16, [](int x, int y) {
        return Color4B{uint8_t(x * 16), uint8_t(y * 16), uint8_t(200 - x * 5), 255};
    });
    TexturePtr blob = pictureOf(16, 16, [](int x, int y) {
        int dx = x - 8, dy = y - 8;
        return Color4B{250, uint8_t(x * 15), 40, uint8_t(dx * dx + dy * dy < 40 ? 180 : 0)};
    });
    TexturePtr shadow = pictureOf(4, 4, [](int, int) { return Color4B{60, 30, 70, 76}; });
    TexturePtr white = pictureOf(4, 4, [](int, int) { return Color4B{255, 255, 255, 255}; });
    ASSERT_TRUE(shadow->coverage.uniform && white->coverage.uniform);
    ASSERT_FALSE(back->coverage.uniform);

    // A render target holding the blob: its quads keep their colours, its sprite is mapped.
    RenderTexturePtr target = RenderTexture::create(32, 32);
    ASSERT_TRUE(target);
    {
        RenderQueue q;
        target->beginWithClear(q, 0, 0, 0, 0);
        sprite(blob, 16, 16, 2, 2)->visit(q, Affine::identity());
        target->end(q);
        backend().execute(q);
    }
    target->setPosition({600, 300});
    target->setScale(6);

    struct Case {
        const char* what;
        bool background;  // an opaque picture under all; else the screen's black
        bool whiteOnTop;  // a flash over the whole screen last
    } cases[] = {
        {"a shadow and a flash over a background", true, true},
        {"a shadow over the screen's black", false, false},
        {"a flash over the screen's black (a clear put in)", false, true},
    };
    for (const Case& c : cases) {
        auto draw = [&](bool fold) {
            backend().beginFrame();
            RenderQueue q;
            if (c.background) sprite(back, 384, 512, 48, 64)->visit(q, Affine::identity());
            sprite(blob, 300, 700, 20, 18)->visit(q, Affine::identity());
            q.pushClip(Rect(100, 100, 300, 300));
            sprite(blob, 250, 250, 20, 20, 200)->visit(q, Affine::identity());
            q.popClip();
            auto straight = sprite(blob, 500, 800, 12, 10);
            straight->setBlendFunc(BlendFunc::straight());
            straight->visit(q, Affine::identity());
            target->visit(q, Affine::identity());
            // Next to the blob above the shadow once the shadow is folded: two maps, two draws.
            sprite(blob, 200, 450, 8, 8)->visit(q, Affine::identity());
            sprite(shadow, 384, 512, 192, 256)->visit(q, Affine::identity());
            sprite(blob, 400, 500, 10, 10)->visit(q, Affine::identity());  // above the shadow
            if (c.whiteOnTop) sprite(white, 384, 512, 192, 256, 200)->visit(q, Affine::identity());
            const size_t quads = q.quads().size();
            const Color4F base{0, 0, 0, 1};
            const size_t folded = fold ? q.foldVeils({768, 1024}, 0, &base) : 0;
            EXPECT_EQ(q.quads().size(), quads - folded);
            backend().execute(q);
            Image screen = backend().readScreen();
            backend().endFrame();
            return std::make_pair(screen, folded);
        };
        auto [plain, none] = draw(false);
        auto [folded, count] = draw(true);
        EXPECT_EQ(count, c.whiteOnTop ? 2u : 1u) << c.what;
        ASSERT_EQ(plain.rgba.size(), folded.rgba.size());
        int worst = 0, differ = 0;
        for (size_t i = 0; i < plain.rgba.size(); ++i) {
            if (i % 4 == 3) continue;  // the screen's alpha is not shown
            int d = std::abs(int(plain.rgba[i]) - int(folded.rgba[i]));
            worst = std::max(worst, d);
            differ += d != 0;
        }
        EXPECT_LE(worst, kTolerance) << c.what << ": " << differ << " channels differ";
        RecordProperty(c.what, worst);
    }
}

// A dimmed screen with a panel over it, as the exit popup draws, through the folding and culling
// the Director does and the renderer's cheaper ways (the background copied and veiled in one
// colour, the panel's opaque middle copied, the rest sampled nearest or filtered), against the
// same sprites drawn as they are, every quad filtered.
TEST_F(FoldGpu, ADimmedScreenWithAPanelGivesTheScreenDrawnAsItIs) {
    backend().endFrame();
    ASSERT_TRUE(backend().createOffscreenScreen(kScreenW, kScreenH));
    backend().setDesignSize({float(kScreenW), float(kScreenH)});
    TexturePtr back = pictureOf(kScreenW, kScreenH, [](int x, int y) {
        return Color4B{uint8_t(x * 2), uint8_t(y * 2), uint8_t(200 - x), 255};
    });
    TexturePtr dim = pictureOf(4, 4, [](int, int) { return Color4B{14, 7, 17, 140}; });
    // Transparent round an opaque middle, with a soft edge between.
    auto panelOf = [](int w, int h) {
        return pictureOf(w, h, [w, h](int x, int y) {
            const int in = std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y));
            const uint8_t a = in < 3 ? 0 : in == 3 ? 120 : 255;
            const auto level = [a](int v) { return uint8_t(v * a / 255); };
            return Color4B{level(250 - x * 3), level(120 + y * 2), level(60 + (x + y) % 9 * 10), a};
        });
    };
    TexturePtr panel = panelOf(60, 40), button = panelOf(20, 12);
    ASSERT_TRUE(dim->coverage.uniform);
    ASSERT_FALSE(panel->coverage.solid.empty());

    for (bool fading : {false, true}) {
        SCOPED_TRACE(fading ? "under a fade" : "steady");
        auto draw = [&](bool cheap) {
            backend().setCheapPixels(cheap);
            backend().beginFrame();
            RenderQueue q;
            sprite(back, 48, 64, 1, 1)->visit(q, Affine::identity());
            sprite(dim, 48, 64, 24, 32)->visit(q, Affine::identity());
            sprite(panel, 48, 60, 1, 1)->visit(q, Affine::identity());  // a texel to a pixel
            sprite(button, 30, 95, 1.5f, 1.5f)->visit(q, Affine::identity());
            if (fading)
                q.addQuad(nullptr, ShaderKind::Solid, BlendFunc::premultiplied(),
                          quadFor({0, 0, float(kScreenW), float(kScreenH)}, {0, 0, 0, 100}));
            size_t folded = 0;
            if (cheap) {
                const Color4F base{0, 0, 0, 1};
                folded = q.foldVeils({float(kScreenW), float(kScreenH)}, 0, &base);
                q.cullHidden({float(kScreenW), float(kScreenH)});
            }
            backend().execute(q);
            const GLRenderBackend::PixelPaths paths = backend().pixelPaths();
            Image screen = backend().readScreen();
            backend().endFrame();
            return std::make_tuple(screen, folded, paths);
        };
        auto [plain, none, plainPaths] = draw(false);
        auto [cheap, folded, paths] = draw(true);
        EXPECT_EQ(folded, fading ? 2u : 1u);
        // The background copied in the pieces round the panel's middle, and that middle.
        EXPECT_EQ(paths.copied, 5u);    // the four pieces round the panel's middle, and it
        EXPECT_EQ(paths.nearest, 4u);   // the panel's soft rim
        EXPECT_EQ(paths.filtered, 1u);  // the scaled button
        ASSERT_EQ(plain.rgba.size(), cheap.rgba.size());
        int worst = 0, differ = 0;
        for (size_t i = 0; i < plain.rgba.size(); ++i) {
            if (i % 4 == 3) continue;  // the screen's alpha is not shown
            const int d = std::abs(int(plain.rgba[i]) - int(cheap.rgba[i]));
            worst = std::max(worst, d);
            differ += d != 0;
        }
        EXPECT_LE(worst, kTolerance) << differ << " channels differ";
        RecordProperty(fading ? "worst under a fade" : "worst steady", worst);
    }
    backend().setCheapPixels(true);
}

}  // namespace
}  // namespace qe::test
