// The texture cache: loading by name through the resolver, premultiplying once, placeholders for
// missing and broken pictures, and dropping unused textures.
#include <gtest/gtest.h>

#include <fstream>

#include "GpuTestContext.h"
#include "QuadHelpers.h"
#include "TempDir.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Sprite.h"
#include "engine/render/TextureCache.h"
#include "engine/testing/FreshEngine.h"

namespace qe::test {
namespace {

// Runs texture loading against real PNG files and the real renderer. Tests write pictures into a
// temporary folder, the fixture's resolver maps names to paths there, and the cache hands back
// textures that can be drawn over the whole screen and read back. Each test gets its own folder
// and cache, but the placeholder-size callback and the Director's texture source are process-wide,
// so tests that set them must also put them back.
class TextureGpu : public GpuTest {
  protected:
    void SetUp() override {
        GpuTest::SetUp();
        // Opening the file is the existence test; a name that cannot be opened resolves to an
        // empty path, which is how the missing pictures below arise.
        cache.setResolver([this](const std::string& name) {
            std::string path = dir.file(name);
            return std::ifstream(path).good() ? path : std::string();
        });
    }
    // A failed ASSERT leaves only this helper; the calling test carries on.
    void writePng(const std::string& name, const Image& image) {
        ASSERT_TRUE(savePngFile(dir.file(name), image));
    }
    // The picture is stretched over the full design area, so x and y pick a proportional point in
    // it. Nothing is cleared first: a translucent picture is blended with what the screen already
    // holds.
    Color4B drawAndRead(const TexturePtr& t, float x, float y) {
        RenderQueue q;
        q.addQuad(t.get(), ShaderKind::Textured, BlendFunc::premultiplied(),
                  quadFor({0, 0, 768, 1024}));
        backend().execute(q);
        return atDesign(backend().readScreen(), x, y);
    }
    TempDir dir;
    TextureCache cache;
};

TEST_F(TextureGpu, LoadsByNameOnceAndPremultiplies) {
    Image picture = solidImage(6, 4, {255, 0, 0, 128});
    // An opaque blue corner makes the picture non-uniform. The point read later, (700, 100), is
    // near the bottom right, far from this top-left texel, so no blue may appear there.
    picture.setPixel(0, 0, {0, 0, 255, 255});
    writePng("half.png", picture);
    TexturePtr t = cache.load("half.png");
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->placeholder);
    EXPECT_TRUE(t->premultiplied);
    EXPECT_EQ(t->size(), Size(6, 4));
    EXPECT_EQ(cache.load("half.png"), t);  // cached
    // Over black with (ONE, ONE_MINUS_SRC_ALPHA): 255 * 128/255 red, alpha blended to opaque.
    Color4B c = drawAndRead(t, 700, 100);
    EXPECT_NE(t->glName, 0u);  // uploaded when first drawn
    // Premultiplied once, red is 128. Skipping the step would give 255, and doing it twice about
    // 64.
    EXPECT_NEAR(c.r, 128, 1);
    EXPECT_EQ(c.g, 0);
    EXPECT_EQ(c.b, 0);
}

TEST_F(TextureGpu, MissingAndBrokenPicturesGiveOneWarningAndACheckerPlaceholder) {
    // This file starts with a valid PNG signature and fails only further in, while text.png fails
    // at the signature. Each temporary stream closes at the end of its statement, so the bytes are
    // on disk before the load.
    std::ofstream(dir.file("broken.png")) << "\x89PNG\r\n\x1a\n but not really";
    std::ofstream(dir.file("text.png")) << "hello";
    LogCapture log;
    for (const char* name : {"missing.png", "broken.png", "text.png"}) {
        SCOPED_TRACE(name);
        // Clearing per name makes the count below one warning for each picture, not for the loop.
        log.clear();
        TexturePtr t = cache.load(name);
        cache.load(name);
        cache.removeUnusedTextures();  // a second real load must not warn again either
        TexturePtr again = cache.load(name);
        ASSERT_TRUE(t && again);
        EXPECT_TRUE(t->placeholder);
        EXPECT_EQ(t->size(), Size(64, 64));
        EXPECT_EQ(log.warnings(), 1u);
    }
    TexturePtr t = cache.load("missing.png");
    // Magenta and black squares of 8 texels; the quad covers the screen (96x128 pixels).
    Image screen;
    RenderQueue q;
    q.addQuad(t.get(), ShaderKind::Textured, BlendFunc::premultiplied(),
              quadFor({0, 0, 768, 1024}));
    backend().execute(q);
    screen = backend().readScreen();
    // Every third pixel both ways gives 32 x 43 = 1376 samples, roughly half of each colour. A
    // limit of 300 leaves room for samples on blended edges, which count as neither.
    int magenta = 0, black = 0;
    for (int y = 0; y < screen.height; y += 3)
        for (int x = 0; x < screen.width; x += 3) {
            Color4B c = screen.pixel(x, y);
            magenta += c.r > 200 && c.g < 50 && c.b > 200;
            black += c.r < 50 && c.g < 50 && c.b < 50;
        }
    EXPECT_GT(magenta, 300);
    EXPECT_GT(black, 300);
}

// A missing picture keeps the size the asset pipeline gave it, so its sprite's box (what the
// game taps and drops on) does not shrink to the checker's 64 x 64.
TEST_F(TextureGpu, PlaceholderTakesThePicturesKnownSize) {
    std::ofstream(dir.file("broken.png")) << "\x89PNG\r\n\x1a\n but not really";
    // The callback returns true when it knows a size and has filled in w and h; false leaves the
    // default 64 x 64.
    TextureCache::setPlaceholderSizes([](const std::string& name, int& w, int& h) {
        if (name == "missing.png" || name == "broken.png") {
            w = 560;
            h = 620;
            return true;
        }
        if (name == "absurd.png") {
            w = 100000;
            h = 5;
            return true;
        }
        return false;
    });
    LogCapture log;
    EXPECT_EQ(cache.load("missing.png")->size(), Size(560, 620));
    EXPECT_EQ(cache.load("broken.png")->size(), Size(560, 620));
    EXPECT_EQ(cache.load("unlisted.png")->size(), Size(64, 64));
    EXPECT_EQ(cache.load("absurd.png")->size(), Size(64, 64));  // no giant allocation
    EXPECT_TRUE(cache.load("missing.png")->placeholder);
    // The callback is static, shared by all caches, and would otherwise stay in force for later
    // tests.
    TextureCache::setPlaceholderSizes(nullptr);
}

TEST_F(TextureGpu, WithoutAResolverTheNameIsThePath) {
    writePng("direct.png", solidImage(3, 5, {1, 2, 3, 255}));
    // A separate cache is needed because the fixture's one already has a resolver.
    TextureCache plain;
    TexturePtr t = plain.load(dir.file("direct.png"));
    EXPECT_FALSE(t->placeholder);
    EXPECT_EQ(t->size(), Size(3, 5));
}

TEST_F(TextureGpu, RemoveUnusedDropsOnlyWhatTheCacheAloneHolds) {
    writePng("a.png", solidImage(2, 2, {9, 9, 9, 255}));
    writePng("b.png", solidImage(2, 2, {9, 9, 9, 255}));
    // Holding this pointer is what keeps a.png through the clean-up; the results of the next two
    // loads are discarded, leaving the cache as their sole owner.
    TexturePtr kept = cache.load("a.png");
    cache.load("b.png");
    cache.load("gone.png");
    // The placeholder for gone.png takes up an entry like a loaded picture.
    EXPECT_EQ(cache.size(), 3u);
    cache.removeUnusedTextures();
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_TRUE(cache.contains("a.png"));
    EXPECT_EQ(cache.load("a.png"), kept);
    // b.png is read from disk again, so a real picture must come back.
    TexturePtr reloaded = cache.load("b.png");
    EXPECT_FALSE(reloaded->placeholder);
}

TEST_F(TextureGpu, AddImageReplacesAndEmptyImagesBecomePlaceholders) {
    // The test keeps the first texture alive, so the second cannot match merely by reusing its
    // address.
    TexturePtr first = cache.addImage("embedded", solidImage(4, 4, {1, 1, 1, 255}));
    TexturePtr second = cache.addImage("embedded", solidImage(8, 2, {1, 1, 1, 255}));
    EXPECT_EQ(cache.find("embedded"), second);
    EXPECT_EQ(second->size(), Size(8, 2));
    LogCapture log;
    // An image without pixels still yields a usable texture, never null, along with a warning.
    TexturePtr empty = cache.addImage("nothing", Image());
    EXPECT_TRUE(empty->placeholder);
    EXPECT_EQ(log.warnings(), 1u);
    (void)first;
}

TEST_F(TextureGpu, UncachedLoadSeesAFileRewrittenUnderTheSameName) {
    writePng("1screenshot1.png", solidImage(4, 4, {255, 0, 0, 255}));
    TexturePtr first = TextureCache::loadFileUncached(dir.file("1screenshot1.png"));
    // Size and colour both change, so a stale result would show in either the size or the drawn
    // pixel.
    writePng("1screenshot1.png", solidImage(6, 2, {0, 255, 0, 255}));
    TexturePtr second = TextureCache::loadFileUncached(dir.file("1screenshot1.png"));
    // The earlier texture is a separate object and keeps its old size after the rewrite.
    EXPECT_EQ(first->size(), Size(4, 4));
    EXPECT_EQ(second->size(), Size(6, 2));
    EXPECT_EQ(drawAndRead(second, 100, 100), (Color4B{0, 255, 0, 255}));
    LogCapture log;
    TexturePtr missing = TextureCache::loadFileUncached(dir.file("screenshot9.png"));
    EXPECT_TRUE(missing->placeholder);
    EXPECT_EQ(log.warnings(), 1u);
}

TEST_F(TextureGpu, DirectorWideRemoveUnusedReachesTheInstalledCache) {
    auto shared =
        std::make_shared<TextureCache>([this](const std::string& name) { return dir.file(name); });
    writePng("pic.png", solidImage(2, 2, {1, 2, 3, 255}));
    Director::instance().setTextureSource(shared);
    // The sprite is a temporary that dies at the end of this statement, so the cache is left as
    // the texture's only holder.
    Sprite::create("pic.png");  // loaded through the Director, then dropped
    EXPECT_EQ(shared->size(), 1u);
    // The free function is given no cache; it has to find the installed one through the Director.
    removeUnusedTextures();
    EXPECT_EQ(shared->size(), 0u);
    qe::testing::freshEngine();
    removeUnusedTextures();  // the default source is not a cache: nothing happens
}

}  // namespace
}  // namespace qe::test
