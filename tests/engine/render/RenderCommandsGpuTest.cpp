// The typed render commands on the GPU, each checked against pixels known from what was drawn,
// and the renderer as the one owner of GL state and GL objects.
#include <gtest/gtest.h>

#include "GpuTestContext.h"
#include "QuadHelpers.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/TextureCache.h"

namespace qe::test {
namespace {

constexpr Color4B kRed{255, 0, 0, 255};
constexpr Color4B kGreen{0, 255, 0, 255};
constexpr Color4B kBlue{0, 0, 255, 255};
constexpr Color4B kWhite{255, 255, 255, 255};
constexpr Color4B kBlack{0, 0, 0, 255};
constexpr Color4B kClear{0, 0, 0, 0};

class RenderCommandsGpu : public GpuTest {
  protected:
    void solid(RenderQueue& q, const Rect& r, Color4B c,
               BlendFunc blend = BlendFunc::premultiplied()) {
        q.addQuad(nullptr, ShaderKind::Solid, blend, quadFor(r, c));
    }
    static Color4B at(const PixelRead& read, int x, int yFromBottom) {
        int y = read.rect.height - 1 - yFromBottom;
        size_t i = (size_t(y) * size_t(read.rect.width) + size_t(x)) * 4;
        return {read.rgba[i], read.rgba[i + 1], read.rgba[i + 2], read.rgba[i + 3]};
    }
};

// Two targets, one inside the other, each with a clip; the reads inside each target see that
// target, and every pop gives back the target, viewport and clip that were there before.
TEST_F(RenderCommandsGpu, NestedTargetsAndClipsRestoreWhatWasBelow) {
    RenderTexturePtr outer = RenderTexture::create(32, 32);
    RenderTexturePtr inner = RenderTexture::create(8, 8);
    ASSERT_TRUE(outer && inner);
    RenderQueue q;
    q.pushClip({0, 0, 384, 1024});  // the screen's left half
    outer->beginWithClear(q, 0, 0, 1, 1);
    q.pushClip({0, 0, 16, 32});  // the outer target's left half (one unit = one pixel)
    solid(q, {0, 0, 32, 32}, kRed);
    inner->beginWithClear(q, 0, 1, 0, 1);  // begun inside a clip: cleared and drawn whole
    solid(q, {4, 0, 4, 8}, kWhite);        // right half of the inner target
    auto innerRead = q.readPixels({0, 0, 8, 8});
    inner->end(q);
    solid(q, {0, 0, 32, 4}, kGreen);  // back in the outer target, still clipped to its left
    auto outerRead = q.readPixels({0, 0, 32, 32});
    q.popClip();
    solid(q, {0, 28, 32, 4}, kWhite);  // unclipped in the outer target now
    outer->end(q);
    solid(q, {0, 0, 768, 1024}, kGreen);  // the screen again, clipped to its left half
    q.popClip();
    solid(q, {700, 960, 68, 64}, kRed);  // unclipped
    backend().execute(q);
    EXPECT_EQ(backend().targetDepth(), 0u);
    EXPECT_EQ(backend().clipDepth(), 0u);

    ASSERT_TRUE(innerRead->done && outerRead->done);
    EXPECT_EQ(at(*innerRead, 1, 1), kGreen);
    EXPECT_EQ(at(*innerRead, 6, 6), kWhite);
    EXPECT_EQ(at(*outerRead, 2, 2), kGreen);
    EXPECT_EQ(at(*outerRead, 2, 10), kRed);
    EXPECT_EQ(at(*outerRead, 20, 2), kBlue);  // the green strip stayed in the clip
    EXPECT_EQ(at(*outerRead, 20, 10), kBlue);
    EXPECT_EQ(outer->readPixel(q, 20, 30), kWhite);
    EXPECT_EQ(outer->readPixel(q, 20, 10), kBlue);
    Image screen = backend().readScreen();
    EXPECT_EQ(atDesign(screen, 100, 500), kGreen);
    EXPECT_EQ(atDesign(screen, 600, 500), kBlack);
    EXPECT_EQ(atDesign(screen, 740, 1000), kRed);
}

// A colour mask set inside a target stays in force across a nested target's push and pop, and
// a clear of a target clears every channel whatever the mask.
TEST_F(RenderCommandsGpu, ColourMaskHoldsAcrossTargetsAndClearIgnoresIt) {
    RenderTexturePtr a = RenderTexture::create(4, 4);
    RenderTexturePtr b = RenderTexture::create(4, 4);
    ASSERT_TRUE(a && b);
    RenderQueue q;
    a->beginWithClear(q, 0, 0, 0, 0);
    q.setColorMask(false, false, true, true);
    b->beginWithClear(q, 1, 0, 0, 1);  // cleared red although red is masked
    solid(q, {0, 0, 4, 4}, {0, 255, 255, 255}, BlendFunc{blend::One, blend::Zero});
    b->end(q);
    solid(q, {0, 0, 4, 4}, {255, 255, 255, 255}, BlendFunc{blend::One, blend::Zero});
    q.setColorMask(true, true, true, true);
    a->end(q);
    backend().execute(q);
    EXPECT_EQ(backend().colorMask(), ColorMask{});
    EXPECT_EQ(b->readPixel(q, 1, 1), (Color4B{255, 0, 255, 255}));  // blue written, not green
    EXPECT_EQ(a->readPixel(q, 1, 1), (Color4B{0, 0, 255, 255}));    // blue and alpha only
}

// The fault behind garbled fades: a picture uploaded between two draws of another one must not
// leave the renderer thinking the first is still bound.
TEST_F(RenderCommandsGpu, UploadsAndNewTargetsDoNotConfuseTheBoundTexture) {
    TexturePtr red = solidTexture(kRed);
    RenderQueue q;
    q.addQuad(red.get(), ShaderKind::Textured, BlendFunc::premultiplied(),
              quadFor({0, 0, 384, 1024}));
    backend().execute(q);
    TexturePtr green = solidTexture(kGreen);  // binds green to upload it
    q.addQuad(red.get(), ShaderKind::Textured, BlendFunc::premultiplied(),
              quadFor({384, 0, 384, 512}));
    backend().execute(q);
    RenderTexturePtr target = RenderTexture::create(4, 4);  // binds its texture and framebuffer
    ASSERT_TRUE(target);
    q.addQuad(red.get(), ShaderKind::Textured, BlendFunc::premultiplied(),
              quadFor({384, 512, 384, 512}));
    backend().execute(q);
    Image screen = backend().readScreen();
    EXPECT_EQ(atDesign(screen, 100, 100), kRed);
    EXPECT_EQ(atDesign(screen, 500, 100), kRed);
    EXPECT_EQ(atDesign(screen, 500, 900), kRed);
    EXPECT_EQ(target->readPixel(q, 0, 0), kClear);  // and nothing landed in the new target
}

// A queue holds the textures it will draw: the cache's drop-unused keeps a queued one, and
// dropping every other holder before the queue runs still draws the picture; the GL texture
// goes once the queue is done with it.
TEST_F(RenderCommandsGpu, QueuedTexturesLiveUntilDrawn) {
    TextureCache cache;
    TexturePtr blue = cache.addImage("blue.png", solidImage(4, 4, kBlue));
    RenderTexturePtr target = RenderTexture::create(4, 4);
    ASSERT_TRUE(target);
    const size_t before = backend().liveTextures();
    RenderQueue q;
    q.addQuad(blue.get(), ShaderKind::Textured, BlendFunc::premultiplied(),
              quadFor({0, 0, 768, 1024}));
    target->beginWithClear(q, 1, 0, 0, 1);
    target->end(q);
    q.addQuad(target->texture().get(), ShaderKind::Textured, BlendFunc::premultiplied(),
              quadFor({0, 0, 384, 512}, kWhite, true));
    blue.reset();
    target.reset();
    cache.removeUnusedTextures();
    EXPECT_TRUE(cache.contains("blue.png"));  // a queued draw is a use
    cache.clear();
    EXPECT_EQ(backend().liveTextures(), before);
    backend().execute(q);
    Image screen = backend().readScreen();
    EXPECT_EQ(atDesign(screen, 600, 600), kBlue);
    EXPECT_EQ(atDesign(screen, 100, 100), kRed);
    EXPECT_EQ(backend().liveTextures(), before - 2);
}

// Shutting a renderer down deletes the GL objects still held elsewhere; their holders keep a
// texture without a GL name, and letting go of it later makes no GL call.
TEST_F(RenderCommandsGpu, ShutdownDeletesWhatIsStillHeld) {
    GLRenderBackend second;
    ASSERT_TRUE(second.init(kScreenW, kScreenH));
    TexturePtr picture = second.createTexture("held", solidImage(2, 2, kRed));
    TexturePtr target = second.createRenderTarget("held-target", 2, 2);
    ASSERT_TRUE(picture && target);
    EXPECT_NE(picture->glName, 0u);
    EXPECT_NE(target->glFramebuffer, 0u);
    EXPECT_EQ(second.liveTextures(), 2u);
    second.shutdown();
    EXPECT_EQ(second.liveTextures(), 0u);
    EXPECT_EQ(picture->glName, 0u);
    EXPECT_EQ(target->glName, 0u);
    EXPECT_EQ(target->glFramebuffer, 0u);
    EXPECT_EQ(GLRenderBackend::active(), nullptr);
    picture.reset();
    target.reset();
    // The shared renderer of these tests is active again once initialised anew.
    ASSERT_TRUE(backend().init(kScreenW, kScreenH));
    EXPECT_EQ(GLRenderBackend::active(), &backend());
}

}  // namespace
}  // namespace qe::test
