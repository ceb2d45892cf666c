// Leaving out what is hidden, trimming to what shows and drawing opaque pictures without
// blending change no pixel: the same sprites drawn with all of it and with none of it (their
// pictures' coverage forgotten) give the same screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "GpuTestContext.h"
#include "QuadHelpers.h"
#include "engine/core/Sprite.h"
#include "engine/render/TextureCache.h"

namespace qe::test {
namespace {

class CullGpu : public GpuTest {};

// A w x h picture: colour from the position, alpha from `alpha(x, y)`.
template <class Alpha>
TexturePtr picture(int w, int h, Alpha alpha) {
    Image image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y,
                           {uint8_t(x * 255 / w), uint8_t(y * 255 / h), uint8_t(90 + x % 7 * 20),
                            alpha(x, y)});
    return TextureCache::createTexture("picture", std::move(image));
}

TEST_F(CullGpu, HiddenTrimmedAndOpaqueDrawingChangesNoPixel) {
    // Mostly transparent, a soft blob off centre (like the water band).
    TexturePtr blob = picture(32, 32, [](int x, int y) {
        int dx = x - 20, dy = y - 12;
        int d = dx * dx + dy * dy;
        return uint8_t(d < 25 ? 255 : d < 40 ? 120 : 0);
    });
    // A frame: opaque with a transparent window at the top and a soft edge round it.
    TexturePtr frame = picture(32, 32, [](int x, int y) {
        if (y < 12 && x > 6 && x < 26) return uint8_t(y == 11 || x == 7 || x == 25 ? 100 : 0);
        return uint8_t(255);
    });
    TexturePtr back = picture(16, 16, [](int, int) { return uint8_t(255); });
    // A larger frame drawn as the parts round its window, with a soft inner edge.
    TexturePtr window = picture(224, 224, [](int x, int y) {
        bool inside = x >= 36 && x < 188 && y >= 36 && y < 188;
        bool edge = inside && (x == 36 || x == 187 || y == 36 || y == 187);
        return uint8_t(edge ? 90 : inside ? 0 : 255);
    });
    ASSERT_FALSE(window->coverage.parts.empty());
    ASSERT_TRUE(blob->coverage.known && frame->coverage.known && back->coverage.opaque);
    ASSERT_FALSE(frame->coverage.solid.empty());

    auto sprite = [](const TexturePtr& t, float x, float y, float sx, float sy, float degrees = 0,
                     bool flip = false, uint8_t opacity = 255) {
        auto s = Sprite::create(t);
        s->setPosition({x, y});
        s->setScaleX(sx);
        s->setScaleY(sy);
        s->setRotation(degrees);
        s->setFlippedX(flip);
        s->setOpacity(opacity);
        return s;
    };
    std::vector<std::shared_ptr<Sprite>> sprites = {
        sprite(back, 384, 512, 48, 64),                 // the whole screen
        sprite(blob, 300, 700, 20, 18),                 // under the frame's window
        sprite(blob, 500, 300, 13.3f, 11.1f, 0, true),  // under the frame's opaque part
        sprite(blob, 384, 520, 9.7f, 10.3f, 33),        // turned, across the edge
        sprite(back, 200, 200, 5, 5),                   // wholly under the frame
        sprite(frame, 384, 512, 24, 32),                // over all of it
        sprite(back, 600, 900, 6, 4, 0, false, 128),    // translucent on top
        sprite(window, 690, 512, 6, 5),  // in parts, a texel to a screen pixel or more
        sprite(window, 500, 200, -0.9f, 1.2f, 0, true),  // in parts, mirrored and flipped
        sprite(window, 200, 400, 0.7f, 0.8f, 20),        // turned: one trimmed quad
        sprite(blob, 100, 950, 7, 7),
    };
    auto draw = [&](bool measured) {
        std::vector<PictureCoverage> kept;
        for (const TexturePtr& t : {blob, frame, back, window}) {
            kept.push_back(t->coverage);
            if (!measured) t->coverage = PictureCoverage();
        }
        backend().beginFrame();
        RenderQueue q;
        for (auto& s : sprites) s->visit(q, Affine::identity());
        size_t culled = measured ? q.cullHidden({768, 1024}) : 0;
        backend().execute(q);
        Image screen = backend().readScreen();
        backend().endFrame();
        int i = 0;
        for (const TexturePtr& t : {blob, frame, back, window}) t->coverage = kept[size_t(i++)];
        return std::make_pair(screen, culled);
    };
    auto [reference, none] = draw(false);
    auto [drawn, culled] = draw(true);
    EXPECT_EQ(none, 0u);
    EXPECT_GE(culled, 2u);  // the back picture under the frame and the blob under its opaque part
    ASSERT_EQ(reference.width, drawn.width);
    ASSERT_EQ(reference.rgba.size(), drawn.rgba.size());
    int worst = 0, differ = 0;
    for (size_t i = 0; i < drawn.rgba.size(); ++i) {
        int d = std::abs(int(drawn.rgba[i]) - int(reference.rgba[i]));
        worst = std::max(worst, d);
        differ += d != 0;
    }
    EXPECT_EQ(worst, 0) << differ << " channels differ";
}

}  // namespace
}  // namespace qe::test
