// Redrawing only the changed rectangles over the kept picture gives, frame after frame, the
// picture a whole redraw gives: moving quads inside and across a clip, a translucent quad, a
// turned one, and a render target drawn into during a frame and between frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "GpuTestContext.h"
#include "QuadHelpers.h"
#include "engine/render/KeptScreen.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/TextureCache.h"

namespace qe::test {
namespace {

Quad turned(float cx, float cy, float half, float degrees, Color4B c) {
    const float a = degrees * 3.14159265f / 180.f, ca = std::cos(a) * half, sa = std::sin(a) * half;
    Quad q;
    q.bl = {cx - ca + sa, cy - sa - ca, c, 0.f, 1.f};
    q.br = {cx + ca + sa, cy + sa - ca, c, 1.f, 1.f};
    q.tl = {cx - ca - sa, cy - sa + ca, c, 0.f, 0.f};
    q.tr = {cx + ca - sa, cy + sa + ca, c, 1.f, 0.f};
    return q;
}

class KeptScreenGpu : public GpuTest {
  protected:
    // Draws `q` whole, or only where it differs from the last frame over the kept picture, and
    // reads the screen back.
    auto present(KeptScreen& kept, RenderQueue& q, bool whole) {
        if (whole)
            backend().setFrameDamage(Damage{});
        else
            kept.beforeRender(q);
        backend().beginFrame();
        backend().execute(q);
        backend().endFrame();
        return backend().readScreen();
    }
};

TEST_F(KeptScreenGpu, PartRedrawEqualsWholeRedraw) {
    backend().endFrame();
    RenderTexturePtr target = RenderTexture::create(16, 16);
    ASSERT_TRUE(target);
    TexturePtr picture = solidTexture({200, 100, 50, 255});
    std::vector<PixelRect> copied;
    KeptScreen kept;
    // The pbuffer is the back buffer here; nothing needs copying out.
    ASSERT_TRUE(kept.attach(backend(), kScreenW, kScreenH,
                            [&copied](const PixelRect& r) { copied.push_back(r); }));

    auto frame = [&](RenderQueue& q, int t) {
        q.addQuad(picture.get(), ShaderKind::Textured, BlendFunc::premultiplied(),
                  quadFor({0, 0, 768, 1024}, {120, 120, 120, 255}));
        // Moving beside the clip's edge, where the clipped quad would show unclipped.
        q.addQuad(nullptr, ShaderKind::Solid, BlendFunc::premultiplied(),
                  quadFor({420, 110.f + 8.f * float(t), 50, 50}, {255, 0, 0, 255}));
        q.pushClip({0, 0, 384, 1024});
        q.addQuad(nullptr, ShaderKind::Solid, BlendFunc::premultiplied(),
                  quadFor({300.f + 16.f * float(t), 100, 200, 100}, {0, 255, 0, 255}));
        q.popClip();
        q.addQuad(nullptr, ShaderKind::Solid, BlendFunc::premultiplied(),
                  quadFor({100.f + 24.f * float(t), 500, 150, 150}, {0, 0, 128, 128}));
        q.addQuad(picture.get(), ShaderKind::Textured, BlendFunc::premultiplied(),
                  turned(500, 800, 60, 10.f * float(t), {255, 255, 255, 255}));
        if (t == 2) {
            target->beginWithClear(q, 0.f, 0.f, 1.f, 1.f);
            target->end(q);
        }
        q.addQuad(target->sprite()->texture().get(), ShaderKind::Textured,
                  BlendFunc::premultiplied(),
                  quadFor({600, 100, 96, 96}, {255, 255, 255, 255}, true));
    };
    auto draw = [&](int t, bool whole) {
        RenderQueue q;
        frame(q, t);
        return present(kept, q, whole);
    };

    for (int t = 0; t < 6; ++t) {
        SCOPED_TRACE(t);
        if (t == 4) {
            // Drawn into between frames, outside any frame's queue.
            RenderQueue between;
            target->beginWithClear(between, 1.f, 0.f, 0.f, 1.f);
            target->end(between);
            backend().execute(between);
        }
        copied.clear();
        Image part = draw(t, false);
        if (t > 0) {
            EXPECT_FALSE(kept.lastDamage().full) << "a small change redraws in part";
            kept.present();
            EXPECT_EQ(copied.size(), kept.lastDamage().rects.size());
        }
        Image whole = draw(t, true);
        ASSERT_EQ(part.rgba.size(), whole.rgba.size());
        size_t differ = 0;
        for (size_t i = 0; i < part.rgba.size(); i += 4)
            if (part.rgba[i] != whole.rgba[i] || part.rgba[i + 1] != whole.rgba[i + 1] ||
                part.rgba[i + 2] != whole.rgba[i + 2])
                ++differ;
        EXPECT_EQ(differ, 0u) << "pixels differing from a whole redraw";
        // The kept picture is the whole redraw's from here on: the next frame starts from it as
        // the window's would.
    }
    backend().beginFrame();
}

// With a composed base under the changed rectangles (the quads below a light turning every
// frame, one of them moving for a while and coming back), every frame is the picture a whole
// redraw gives, in the back buffer and offscreen, and the base is copied in most frames.
TEST_F(KeptScreenGpu, ComposedBaseGivesTheWholeRedrawsPicture) {
    Image gradient(8, 8), veil(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            gradient.setPixel(x, y, {uint8_t(30 * x), uint8_t(30 * y), 90, 255});
            veil.setPixel(x, y, {uint8_t(8 * x), 0, uint8_t(8 * y), uint8_t(8 * (x + y))});
        }
    TexturePtr back = TextureCache::createTexture("back", gradient);
    TexturePtr front = TextureCache::createTexture("front", veil);
    TexturePtr cloud = solidTexture({250, 250, 250, 200});
    struct Mode {
        const char* name;
        bool inBackBuffer;
    };
    for (const Mode& mode : {Mode{"back buffer", true}, Mode{"offscreen", false}}) {
        SCOPED_TRACE(mode.name);
        backend().endFrame();
        KeptScreen kept;
        ASSERT_EQ(kept.attach(backend(), kScreenW, kScreenH,
                              mode.inBackBuffer ? KeptScreen::CopyToWindow([](const PixelRect&) {})
                                                : KeptScreen::CopyToWindow()),
                  true);
        int composed = 0, copied = 0;
        const int frames = DamageTracker::kPoorFrames + 30;
        for (int t = 0; t < frames; ++t) {
            SCOPED_TRACE(t);
            auto draw = [&](bool whole) {
                RenderQueue q;
                // Translucent over the clear colour: drawn again over the base, it would show.
                q.addQuad(back.get(), ShaderKind::Textured, BlendFunc::premultiplied(),
                          quadFor({0, 0, 768, 1024}, {180, 180, 180, 180}));
                const bool away = t > frames - 20 && t < frames - 10;
                q.addQuad(cloud.get(), ShaderKind::Textured, BlendFunc::premultiplied(),
                          quadFor({away ? 420.f : 300.f, 700, 150, 100}));
                q.addQuad(front.get(), ShaderKind::Textured, BlendFunc::premultiplied(),
                          quadFor({0, 0, 768, 500}));
                q.addQuad(back.get(), ShaderKind::Textured, BlendFunc::premultiplied(),
                          turned(400, 300, 120, 7.f * float(t), {200, 200, 200, 200}));
                return present(kept, q, whole);
            };
            Image part = draw(false);
            if (kept.lastDamage().composeBase) ++composed;
            if (!kept.lastDamage().baseRects.empty()) ++copied;
            if (mode.inBackBuffer) kept.present();
            Image whole = draw(true);
            ASSERT_EQ(part.rgba.size(), whole.rgba.size());
            EXPECT_TRUE(part.rgba == whole.rgba) << "differs from a whole redraw";
        }
        EXPECT_EQ(composed, 1);
        EXPECT_GE(copied, 25) << "the base is copied in the frames after it was made";
        backend().setWindowSize(kScreenW, kScreenH);
        backend().beginFrame();
    }
}

// A picture whose pixels reach the GPU on its first draw: the frame after the upload shows it in
// the part redraw, and the renderer reports the upload like a made texture.
TEST_F(KeptScreenGpu, PictureUploadedOnFirstUseShowsInThePartRedraw) {
    backend().endFrame();
    TexturePtr back = solidTexture({40, 40, 40, 255});
    TexturePtr lazy = backend().createEmptyTexture("lazy", 4, 4);
    ASSERT_TRUE(lazy);
    KeptScreen kept;
    ASSERT_TRUE(kept.attach(backend(), kScreenW, kScreenH, [](const PixelRect&) {}));
    auto draw = [&](bool whole) {
        RenderQueue q;
        q.addQuad(back.get(), ShaderKind::Textured, BlendFunc::premultiplied(),
                  quadFor({0, 0, 768, 1024}, {255, 255, 255, 255}));
        q.addQuad(lazy.get(), ShaderKind::Textured, BlendFunc::premultiplied(),
                  quadFor({200, 300, 160, 160}, {255, 255, 255, 255}));
        return present(kept, q, whole);
    };
    draw(false);
    draw(false);
    EXPECT_TRUE(kept.lastDamage().none()) << "nothing changed while the picture had no pixels";

    ASSERT_TRUE(backend().upload(*lazy, solidImage(4, 4, {0, 200, 0, 255})));
    const ChangedTextures changed = backend().takeChangedTextures();
    EXPECT_NE(std::find(changed.textures.begin(), changed.textures.end(), lazy->glName),
              changed.textures.end())
        << "an upload is reported as a changed texture";
    Image part = draw(false);
    EXPECT_FALSE(kept.lastDamage().none());
    EXPECT_EQ(atDesign(part, 280, 380), (Color4B{0, 200, 0, 255}));
    Image whole = draw(true);
    EXPECT_EQ(part.rgba, whole.rgba);
    backend().beginFrame();
}

// A damaged rectangle that opaque quads fill first is left uncleared at the frame's start: an
// empty frame shows what was there before in it and the clear colour in the others.
TEST_F(KeptScreenGpu, RectanglesFilledByOpaqueQuadsAreNotCleared) {
    backend().endFrame();
    backend().setFrameDamage(Damage{});
    backend().setClearColor({1.f, 0.f, 0.f, 1.f});
    backend().beginFrame();
    backend().endFrame();
    Damage damage{false, {{0, 0, 40, 40}, {50, 60, 20, 20}}};
    damage.opaqueBase = {{0, 0, 40, 40}};
    backend().setFrameDamage(damage);
    backend().setClearColor({0.f, 0.f, 1.f, 1.f});
    backend().beginFrame();
    backend().endFrame();
    EXPECT_EQ(GLRenderBackend::readPixel(20, 20), (Color4B{255, 0, 0, 255}));
    EXPECT_EQ(GLRenderBackend::readPixel(60, 70), (Color4B{0, 0, 255, 255}));
    EXPECT_EQ(GLRenderBackend::readPixel(90, 120), (Color4B{255, 0, 0, 255})) << "not damaged";
    backend().setClearColor({0.f, 0.f, 0.f, 1.f});
    backend().setFrameDamage(Damage{});
    backend().beginFrame();
}

}  // namespace
}  // namespace qe::test
