// Render targets: drawing into them, showing them, keep-matrix and virtual viewport (the
// one-pixel touch test set-up), read-back, alpha erasing and saving as PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "GpuTestContext.h"
#include "QuadHelpers.h"
#include "TempDir.h"
#include "engine/base/Log.h"
#include "engine/render/Image.h"
#include "engine/render/RenderTexture.h"

namespace qe::test {
namespace {

constexpr Color4B kRed{255, 0, 0, 255};
constexpr Color4B kGreen{0, 255, 0, 255};
constexpr Color4B kBlue{0, 0, 255, 255};
constexpr Color4B kClear{0, 0, 0, 0};

class RenderTargetGpu : public GpuTest {
  protected:
    void solid(RenderQueue& q, const Rect& r, Color4B c,
               BlendFunc blend = BlendFunc::premultiplied()) {
        q.addQuad(nullptr, ShaderKind::Solid, blend, quadFor(r, c));
    }
};

TEST_F(RenderTargetGpu, DrawsIntoTheTargetAndShowsItTheRightWayUp) {
    RenderTexturePtr rt = RenderTexture::create(64, 32);
    ASSERT_TRUE(rt);
    EXPECT_TRUE(rt->texture()->flippedY);
    EXPECT_EQ(rt->texture()->pixelWidth, 64);
    RenderQueue q;
    rt->beginWithClear(q, 0, 0, 1, 1);
    solid(q, {0, 0, 16, 8}, kRed);  // design units = target pixels: the bottom-left corner
    rt->end(q);
    solid(q, {0, 0, 768, 1024}, kGreen);  // after end: the screen again
    backend().execute(q);
    EXPECT_EQ(rt->readPixel(q, 1, 1), kRed);
    EXPECT_EQ(rt->readPixel(q, 15, 7), kRed);
    EXPECT_EQ(rt->readPixel(q, 16, 1), kBlue);
    EXPECT_EQ(rt->readPixel(q, 63, 31), kBlue);
    EXPECT_EQ(rt->readPixel(q, 64, 0), kClear);  // outside
    EXPECT_EQ(GLRenderBackend::readPixel(0, 0), kGreen);

    // Shown on the screen over (0, 0, 512, 256): 8 design units per target pixel, and the
    // red corner must appear at the bottom-left, not mirrored to the top.
    q.addQuad(rt->texture().get(), ShaderKind::Textured, BlendFunc::premultiplied(),
              quadFor({0, 0, 512, 256}, {255, 255, 255, 255}, true));
    backend().execute(q);
    Image screen = backend().readScreen();
    EXPECT_EQ(atDesign(screen, 20, 20), kRed);
    EXPECT_EQ(atDesign(screen, 20, 240), kBlue);
    EXPECT_EQ(atDesign(screen, 500, 20), kBlue);
    EXPECT_EQ(atDesign(screen, 600, 20), kGreen);
}

TEST_F(RenderTargetGpu, BeginWithoutClearKeepsWhatWasThere) {
    RenderTexturePtr rt = RenderTexture::create(8, 8);
    ASSERT_TRUE(rt);
    RenderQueue q;
    EXPECT_EQ(rt->readPixel(q, 3, 3), kClear);  // a new target starts transparent
    rt->beginWithClear(q, 1, 0, 0, 1);
    rt->end(q);
    rt->begin(q);
    solid(q, {4, 4, 4, 4}, kGreen);
    rt->end(q);
    EXPECT_EQ(rt->readPixel(q, 1, 1), kRed);
    EXPECT_EQ(rt->readPixel(q, 6, 6), kGreen);
}

TEST_F(RenderTargetGpu, NestedTargetsReturnToTheOneBelow) {
    RenderTexturePtr outer = RenderTexture::create(16, 16);
    RenderTexturePtr inner = RenderTexture::create(16, 16);
    ASSERT_TRUE(outer && inner);
    RenderQueue q;
    outer->beginWithClear(q, 0, 0, 0, 0);
    inner->beginWithClear(q, 0, 0, 0, 0);
    solid(q, {0, 0, 8, 16}, kRed);
    inner->end(q);
    solid(q, {8, 0, 8, 16}, kBlue);
    outer->end(q);
    backend().execute(q);
    EXPECT_EQ(inner->readPixel(q, 2, 2), kRed);
    EXPECT_EQ(inner->readPixel(q, 12, 2), kClear);
    EXPECT_EQ(outer->readPixel(q, 2, 2), kClear);
    EXPECT_EQ(outer->readPixel(q, 12, 2), kBlue);
    EXPECT_EQ(backend().targetDepth(), 0u);
}

// The pixel-exact touch test's set-up: a 1x1 target that keeps the screen's projection and acts
// as the bottom-left pixel of a design-sized framebuffer. Whatever covers design [0,1)x[0,1)
// decides the pixel.
TEST_F(RenderTargetGpu, OnePixelTargetWithKeptMatrixSeesTheDesignOrigin) {
    RenderTexturePtr rt = RenderTexture::create(1, 1);
    ASSERT_TRUE(rt);
    rt->setKeepMatrix(true);
    rt->setVirtualViewport({0, 0}, {0, 0, 768, 1024}, {0, 0, 768, 1024});
    struct Case {
        Rect quad;
        Color4B colour;
        Color4B expected;
    };
    const Case cases[] = {
        {{-50, -50, 100, 100}, kRed, kRed},                  // covers the origin
        {{0, 0, 1, 1}, kGreen, kGreen},                      // exactly the first design unit
        {{1.5f, 0, 100, 100}, kRed, kClear},                 // starts right of it
        {{-100, 2, 200, 100}, kBlue, kClear},                // above it
        {{-10, -10, 20, 20}, {0, 0, 0, 40}, {0, 0, 0, 40}},  // only alpha: still a hit
    };
    for (const Case& c : cases) {
        RenderQueue q;
        rt->beginWithClear(q, 0, 0, 0, 0);
        solid(q, c.quad, c.colour);
        rt->end(q);
        EXPECT_EQ(rt->readPixel(q, 0, 0), c.expected) << c.quad.origin.x << "," << c.quad.origin.y;
    }
    // The screen was not drawn on.
    EXPECT_EQ(GLRenderBackend::readPixel(0, 0), (Color4B{0, 0, 0, 255}));
}

TEST_F(RenderTargetGpu, TargetBegunInsideAClipIsNotClippedAndTheClipComesBack) {
    RenderTexturePtr rt = RenderTexture::create(16, 16);
    ASSERT_TRUE(rt);
    RenderQueue q;
    q.pushClip({0, 0, 8, 8});
    rt->beginWithClear(q, 0, 0, 1, 1);  // the whole target is cleared, not 8x8 of it
    solid(q, {0, 0, 16, 16}, kRed, BlendFunc{blend::One, blend::Zero});
    rt->end(q);
    solid(q, {0, 0, 768, 1024}, kGreen);  // the screen, clipped to 8x8 design units = 1 pixel
    q.popClip();
    backend().execute(q);
    EXPECT_EQ(rt->readPixel(q, 15, 15), kRed);
    EXPECT_EQ(GLRenderBackend::readPixel(0, 0), kGreen);
    EXPECT_EQ(GLRenderBackend::readPixel(1, 1), (Color4B{0, 0, 0, 255}));
}

TEST_F(RenderTargetGpu, ReadCommandInsideTheTargetSeesTheTargetAtItsPlace) {
    RenderTexturePtr rt = RenderTexture::create(4, 4);
    ASSERT_TRUE(rt);
    RenderQueue q;
    rt->beginWithClear(q, 0, 0, 0, 0);
    solid(q, {0, 0, 4, 4}, kBlue);
    auto read = q.readPixels({0, 0, 1, 1});
    solid(q, {0, 0, 4, 4}, kRed);
    rt->end(q);
    backend().execute(q);
    ASSERT_TRUE(read->done);
    EXPECT_EQ((Color4B{read->rgba[0], read->rgba[1], read->rgba[2], read->rgba[3]}), kBlue);
}

// Erasing: the brush's blend (ZERO, ONE_MINUS_SRC_ALPHA) removes what is under its opaque
// pixels. With every channel written the hole is fully transparent; with only alpha written
// the colour bytes stay, and the hole must still show nothing when the canvas is drawn.
TEST_F(RenderTargetGpu, AlphaEraseLeavesACleanHoleWithEitherColourMask) {
    TexturePtr brush = solidTexture({255, 255, 255, 255});
    const BlendFunc erase{blend::Zero, blend::OneMinusSrcAlpha};
    for (bool alphaOnly : {true, false}) {
        SCOPED_TRACE(alphaOnly ? "mask (0,0,0,1)" : "mask (1,1,1,1)");
        backend().beginFrame();
        RenderTexturePtr canvas = RenderTexture::create(96, 128);
        ASSERT_TRUE(canvas);
        RenderQueue q;
        canvas->beginWithClear(q, 0, 0, 0, 0);
        solid(q, {0, 0, 96, 128}, kGreen);
        canvas->end(q);
        canvas->begin(q);
        if (alphaOnly) q.setColorMask(false, false, false, true);
        q.addQuad(brush.get(), ShaderKind::Textured, erase, quadFor({40, 40, 20, 20}));
        q.setColorMask(true, true, true, true);
        canvas->end(q);
        Color4B hole = canvas->readPixel(q, 50, 50);
        EXPECT_EQ(hole.a, 0);
        if (!alphaOnly) {
            EXPECT_EQ(hole, kClear);
        }
        EXPECT_EQ(canvas->readPixel(q, 10, 10), kGreen);

        // Shown 1:1 over blue on the screen (design 768x1024 = 8 units per screen pixel).
        solid(q, {0, 0, 768, 1024}, kBlue);
        q.addQuad(canvas->texture().get(), ShaderKind::Textured, BlendFunc::premultiplied(),
                  quadFor({0, 0, 768, 1024}, {255, 255, 255, 255}, true));
        backend().execute(q);
        EXPECT_EQ(GLRenderBackend::readPixel(50, 50), kBlue);
        EXPECT_EQ(GLRenderBackend::readPixel(10, 10), kGreen);

        // Saved, the hole is transparent with no stray colour.
        TempDir dir;
        RenderTexture::setWritablePathResolver(
            [&](const std::string& name) { return dir.file(name); });
        ASSERT_TRUE(canvas->saveToFile(q, "bitten.png"));
        Image saved;
        ASSERT_TRUE(loadPngFile(dir.file("bitten.png"), saved));
        EXPECT_EQ(saved.pixel(50, 127 - 50), kClear);
        EXPECT_EQ(saved.pixel(10, 127 - 10), kGreen);
        RenderTexture::setWritablePathResolver(nullptr);
    }
}

TEST_F(RenderTargetGpu, SavedPictureReadsBackAsDrawn) {
    RenderTexturePtr rt = RenderTexture::create(40, 30);
    ASSERT_TRUE(rt);
    RenderQueue q;
    rt->beginWithClear(q, 0, 0, 0, 0);
    solid(q, {0, 0, 20, 30}, kRed);
    solid(q, {20, 0, 20, 15}, {0, 0, 128, 128});  // half-transparent blue, premultiplied
    rt->end(q);
    Image drawn = rt->readPixels(q);
    ASSERT_EQ(drawn.width, 40);
    TempDir dir;
    RenderTexture::setWritablePathResolver([&](const std::string& n) { return dir.file(n); });
    ASSERT_TRUE(rt->saveToFile(q, "screenshot1.png"));
    RenderTexture::setWritablePathResolver(nullptr);
    Image saved;
    ASSERT_TRUE(loadPngFile(dir.file("screenshot1.png"), saved));
    ASSERT_EQ(saved.width, 40);
    ASSERT_EQ(saved.height, 30);
    // The file holds straight alpha; premultiplied again it is what was drawn.
    EXPECT_EQ(saved.pixel(5, 29), kRed);                        // top-left of the picture
    EXPECT_EQ(saved.pixel(30, 29), (Color4B{0, 0, 255, 128}));  // bottom-right, straight
    EXPECT_EQ(saved.pixel(30, 0), kClear);                      // top-right: nothing drawn
    premultiplyAlpha(saved);
    int maxError = 0;
    double meanError = 0;
    ASSERT_TRUE(compareImages(drawn, saved, maxError, meanError));
    EXPECT_LE(maxError, 1);
}

TEST_F(RenderTargetGpu, SaveRefusesNamesThatLeaveTheWritableFolder) {
    RenderTexturePtr rt = RenderTexture::create(4, 4);
    ASSERT_TRUE(rt);
    RenderQueue q;
    TempDir dir;
    int asked = 0;
    RenderTexture::setWritablePathResolver([&](const std::string& n) {
        ++asked;
        return dir.file(n);
    });
    LogCapture log;
    for (const char* bad : {"", "../escape.png", "a/b.png", "/tmp/x.png", "..", "a\\b.png"})
        EXPECT_FALSE(rt->saveToFile(q, bad)) << bad;
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(log.warnings(), 6u);
    EXPECT_TRUE(rt->saveToFile(q, "ok.png"));
    RenderTexture::setWritablePathResolver(nullptr);
    EXPECT_FALSE(rt->saveToFile(q, "ok.png"));  // no writable folder known
}

TEST_F(RenderTargetGpu, ImpossibleSizesGiveNoTargetAndAWarning) {
    LogCapture log;
    EXPECT_FALSE(RenderTexture::create(0, 10));
    EXPECT_FALSE(RenderTexture::create(10, -1));
    EXPECT_FALSE(RenderTexture::create(1 << 20, 4));
    EXPECT_EQ(log.warnings(), 3u);
}

// A screenshot is saved while the child waits for the next scene, so the save uses a fast PNG
// level. Measured against encoding the same picture at the smallest-file level in the same run
// (the machine may be busy): the whole save, read-back and file included, takes less.
TEST_F(RenderTargetGpu, FullScreenSaveIsFasterThanASmallestFileEncode) {
    RenderTexturePtr rt = RenderTexture::create(768, 1024);
    ASSERT_TRUE(rt);
    RenderQueue q;
    rt->beginWithClear(q, 0, 0, 0, 0);
    for (int i = 0; i < 12; ++i)
        solid(q, {float(i * 60), float(i * 80), 300, 260},
              {uint8_t(20 * i), uint8_t(200 - 10 * i), 90, 255});
    rt->end(q);
    backend().execute(q);
    TempDir dir;
    RenderTexture::setWritablePathResolver([&](const std::string& n) { return dir.file(n); });
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::time_point since) {
        return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
    };
    double save = 1e9, reference = 1e9;
    Image picture = rt->readPixels();
    ASSERT_FALSE(picture.empty());
    for (int round = 0; round < 3; ++round) {
        auto start = Clock::now();
        ASSERT_TRUE(rt->saveToFile(q, "full.png"));
        save = std::min(save, ms(start));
        std::vector<uint8_t> bytes;
        start = Clock::now();
        ASSERT_TRUE(encodePng(picture, bytes, 9));
        reference = std::min(reference, ms(start));
    }
    RenderTexture::setWritablePathResolver(nullptr);
    std::printf(
        "768x1024 render target saved as PNG in %.1f ms; encoding at the smallest-file level %.1f "
        "ms\n",
        save, reference);
    // Under the sanitizers our own code runs several times slower than the uninstrumented libpng.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLAMON_SLOW_BUILD 1
#endif
#endif
#if !defined(QUILLAMON_SLOW_BUILD) && !defined(__SANITIZE_ADDRESS__) && defined(NDEBUG)
    EXPECT_LT(save, reference);
#endif
}

}  // namespace
}  // namespace qe::test
