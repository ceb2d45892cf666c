// Pictures decoded on first use and decoded ahead in the background: the size is known at load,
// the pixels and the alpha mask are the ones a synchronous decode gives, whichever thread
// decodes them and however early they are asked for.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "GpuTestContext.h"
#include "QuadHelpers.h"
#include "TempDir.h"
#include "engine/base/Log.h"
#include "engine/core/Sprite.h"
#include "engine/render/PictureDecoder.h"
#include "engine/render/TextureCache.h"

namespace qe::test {
namespace {

// Translucent and transparent areas that differ from picture to picture.
Image patterned(int w, int h, int seed) {
    Image image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t a = uint8_t((x * 7 + y * 3 + seed * 11) % 5 == 0 ? 0 : (x * 13 + seed) % 256);
            image.setPixel(x, y, {uint8_t(x * 9 + seed), uint8_t(y * 5), uint8_t(seed * 40), a});
        }
    return image;
}

void expectSameMask(const AlphaMask* mask, const Image& straight) {
    ASSERT_NE(mask, nullptr);
    ASSERT_EQ(mask->width(), straight.width);
    ASSERT_EQ(mask->height(), straight.height);
    int wrong = 0;
    for (int y = 0; y < straight.height; ++y)
        for (int x = 0; x < straight.width; ++x)
            wrong += mask->covered(x, y) != (straight.pixel(x, y).a != 0);
    EXPECT_EQ(wrong, 0);
}

class PictureLoading : public GpuTest {
  protected:
    void SetUp() override {
        GpuTest::SetUp();
        resolver = [this](const std::string& name) { return dir.file(name); };
    }
    std::string write(const std::string& name, const Image& image) {
        EXPECT_TRUE(savePngFile(dir.file(name), image));
        return dir.file(name);
    }
    // The screen with `t` stretched over it.
    Image drawn(const TexturePtr& t) {
        backend().beginFrame();
        RenderQueue q;
        q.addQuad(t.get(), ShaderKind::Textured, BlendFunc::premultiplied(),
                  quadFor({0, 0, 768, 1024}));
        backend().execute(q);
        return backend().readScreen();
    }
    // Runs frames until nothing decodes ahead any more (or 20 s pass).
    void settle(TextureCache& cache) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (cache.decodingAhead() > 0 && std::chrono::steady_clock::now() < end) {
            cache.afterFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    TempDir dir;
    TextureCache::Resolver resolver;
};

// Before a render target draws a scene in a run that decodes nothing ahead, the pictures its
// visible sprites show are queued for the workers, each once; hidden ones and pictures that
// have their pixels are not. What is drawn then is each file's own picture.
TEST_F(PictureLoading, DecodeSoonQueuesOnlyWhatVisibleSpritesStillNeed) {
    const Image shown = patterned(24, 40, 1);
    write("shown.png", shown);
    write("hidden.png", patterned(24, 40, 3));
    write("under-hidden.png", patterned(24, 40, 4));
    write("drawn.png", patterned(24, 40, 2));
    TextureCache cache(resolver);
    cache.setDecodeAhead(false);
    auto root = Node::create();
    auto a = Sprite::create(cache.load("shown.png"));
    auto twin = Sprite::create(cache.load("shown.png"));
    auto hidden = Sprite::create(cache.load("hidden.png"));
    hidden->setVisible(false);
    auto folder = Node::create();
    folder->setVisible(false);
    folder->addChild(Sprite::create(cache.load("under-hidden.png")));
    auto done = Sprite::create(cache.load("drawn.png"));
    drawn(done->texture());
    root->addChild(a);
    root->addChild(twin);
    root->addChild(hidden);
    root->addChild(folder);
    root->addChild(done);

    EXPECT_EQ(cache.decodeSoon(*root), 1u);
    EXPECT_EQ(cache.decodeSoon(*root), 0u);
    EXPECT_FALSE(hidden->texture()->decoded());
    EXPECT_EQ(drawn(a->texture()).rgba, drawn(TextureCache::createTexture("same", shown)).rgba);
}

TEST_F(PictureLoading, SizeAtLoadPixelsAndMaskOnFirstUse) {
    Image picture = patterned(24, 40, 1);
    write("lazy.png", picture);
    TextureCache lazy(resolver);
    lazy.setDecodeAhead(false);
    TexturePtr t = lazy.load("lazy.png");
    EXPECT_EQ(t->size(), Size(24, 40));
    EXPECT_FALSE(t->decoded());
    EXPECT_EQ(t->glName, 0u);
    EXPECT_EQ(t->alphaMask, nullptr);
    EXPECT_FALSE(t->placeholder);

    // Reading the mask decodes it (and uploads it once).
    expectSameMask(t->mask(), picture);
    EXPECT_TRUE(t->decoded());
    uint32_t name = t->glName;
    EXPECT_NE(name, 0u);
    TexturePtr eager = TextureCache::createTexture("eager", picture);
    EXPECT_EQ(drawn(t).rgba, drawn(eager).rgba);
    EXPECT_EQ(t->glName, name);

    // Drawing is a first use too.
    TexturePtr other = TextureCache(resolver).load("lazy.png");
    EXPECT_FALSE(other->decoded());
    EXPECT_EQ(drawn(other).rgba, drawn(eager).rgba);
    EXPECT_TRUE(other->decoded());
}

// What a picture shows is measured where its pixels arrive: a sprite of a picture not decoded
// yet is trimmed and cut into parts as one of a decoded picture is, and one that is visited
// without drawing anything leaves the picture undecoded.
TEST_F(PictureLoading, CoverageArrivesWithThePixels) {
    // A frame round a transparent window, inside a transparent margin.
    Image frame(224, 224);
    for (int y = 0; y < 224; ++y)
        for (int x = 0; x < 224; ++x) {
            bool window = x >= 36 && x < 188 && y >= 36 && y < 188;
            bool margin = x < 8 || y < 8 || x >= 216 || y >= 216;
            frame.setPixel(x, y,
                           {200, uint8_t(x), uint8_t(y), uint8_t(window || margin ? 0 : 255)});
        }
    write("frame.png", frame);
    TexturePtr eager = TextureCache::createTexture("eager", frame);
    const PictureCoverage& want = eager->pictureCoverage();
    ASSERT_TRUE(want.known);
    ASSERT_FALSE(want.parts.empty());
    ASSERT_TRUE(want.shown == (PixelBox{8, 8, 216, 216}));

    auto sameCoverage = [&](const PictureCoverage& c) {
        EXPECT_TRUE(c.known);
        EXPECT_EQ(c.opaque, want.opaque);
        EXPECT_TRUE(c.shown == want.shown);
        EXPECT_TRUE(c.solid == want.solid);
        ASSERT_EQ(c.parts.size(), want.parts.size());
        for (size_t i = 0; i < c.parts.size(); ++i) EXPECT_TRUE(c.parts[i] == want.parts[i]);
    };
    auto queued = [](const TexturePtr& t, uint8_t opacity) {
        auto s = Sprite::create(t);
        s->setPosition({384, 512});
        s->setOpacity(opacity);
        RenderQueue q;
        s->visit(q, Affine::identity());
        std::vector<float> out;
        for (const Quad& quad : q.quads())
            for (const Vertex* v : {&quad.bl, &quad.br, &quad.tl, &quad.tr})
                out.insert(out.end(), {v->x, v->y, v->u, v->v});
        return out;
    };
    const std::vector<float> eagerQuads = queued(eager, 255);
    ASSERT_EQ(eagerQuads.size(), want.parts.size() * 16);

    TextureCache lazy(resolver);
    lazy.setDecodeAhead(false);
    TexturePtr t = lazy.load("frame.png");
    EXPECT_FALSE(t->coverage.known);
    EXPECT_TRUE(queued(t, 0).empty());
    EXPECT_FALSE(t->decoded());
    EXPECT_EQ(Sprite::create(t)->shownRect().size, Size(210, 210));
    EXPECT_TRUE(t->decoded());
    sameCoverage(t->coverage);
    EXPECT_EQ(queued(TextureCache(resolver).load("frame.png"), 255), eagerQuads);

    TextureCache ahead(resolver);
    ahead.setDecodeAhead(true);
    TexturePtr early = ahead.load("frame.png");
    settle(ahead);
    sameCoverage(early->pictureCoverage());
    EXPECT_EQ(queued(early, 255), eagerQuads);
}

// A header that reads over pixels that do not (or a file gone since): the picture keeps the
// header's size and becomes a placeholder when it is first used, with one warning.
TEST_F(PictureLoading, BrokenPixelsBehindAGoodHeaderBecomeAPlaceholderOfTheHeadersSize) {
    std::string path = write("cut.png", patterned(30, 20, 2));
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes.substr(0, 40);
    write("gone.png", patterned(8, 6, 3));
    for (bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "decoded ahead" : "decoded when drawn");
        TextureCache cache(resolver);
        cache.setDecodeAhead(ahead);
        LogCapture log;
        TexturePtr cut = cache.load("cut.png");
        TexturePtr gone = cache.load("gone.png");
        write("resized.png", patterned(12, 10, 4));
        TexturePtr resized = cache.load("resized.png");
        EXPECT_EQ(cut->size(), Size(30, 20));
        if (!ahead) {
            std::remove(dir.file("gone.png").c_str());
            // Another picture of another size under the same name: what shows and what it
            // covers are the placeholder's, not the new file's.
            write("resized.png", patterned(16, 16, 5));
            drawn(resized);
            EXPECT_TRUE(resized->placeholder);
            EXPECT_TRUE(resized->coverage.opaque);
            EXPECT_TRUE(resized->coverage.shown == (PixelBox{0, 0, 12, 10}));
        }
        drawn(cut);
        drawn(gone);
        EXPECT_TRUE(cut->placeholder);
        EXPECT_EQ(cut->size(), Size(30, 20));
        EXPECT_NE(cut->glName, 0u);
        EXPECT_EQ(gone->placeholder, !ahead);
        EXPECT_EQ(gone->size(), Size(8, 6));
        EXPECT_EQ(log.warnings(), ahead ? 1u : 3u);
        write("gone.png", patterned(8, 6, 3));
    }
}

// Pictures decoded ahead are the same as those decoded when needed, whether the background
// decode has finished, is running or has not started when they are asked for.
TEST_F(PictureLoading, DecodedAheadEqualsDecodedWhenNeededAtAnyMoment) {
    const int kPictures = 12;
    std::vector<Image> pictures;
    for (int i = 0; i < kPictures; ++i) {
        pictures.push_back(patterned(200 + i * 8, 160, i));
        write("p" + std::to_string(i) + ".png", pictures.back());
    }
    TextureCache reference(resolver);
    reference.setDecodeAhead(false);
    std::vector<Image> expected;
    for (int i = 0; i < kPictures; ++i)
        expected.push_back(drawn(reference.load("p" + std::to_string(i) + ".png")));

    // All finished first, then asked for.
    {
        TextureCache cache(resolver);
        std::vector<TexturePtr> loaded;
        for (int i = 0; i < kPictures; ++i)
            loaded.push_back(cache.load("p" + std::to_string(i) + ".png"));
        EXPECT_GT(cache.decodingAhead(), 0u);
        settle(cache);
        EXPECT_EQ(cache.decodingAhead(), 0u);
        for (int i = 0; i < kPictures; ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(loaded[size_t(i)]->decoded());  // uploaded by afterFrame alone
            expectSameMask(loaded[size_t(i)]->alphaMask.get(), pictures[size_t(i)]);
            EXPECT_EQ(drawn(loaded[size_t(i)]).rgba, expected[size_t(i)].rgba);
        }
    }
    // Asked for at once, newest first (most not started yet, some running), several rounds.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        TextureCache cache(resolver);
        std::vector<TexturePtr> loaded;
        for (int i = 0; i < kPictures; ++i)
            loaded.push_back(cache.load("p" + std::to_string(i) + ".png"));
        for (int i = kPictures - 1; i >= 0; --i) {
            if (i % 2) expectSameMask(loaded[size_t(i)]->mask(), pictures[size_t(i)]);
            EXPECT_EQ(drawn(loaded[size_t(i)]).rgba, expected[size_t(i)].rgba) << i;
            if (i == kPictures / 2) cache.afterFrame();
        }
        settle(cache);
        EXPECT_EQ(cache.decodingAhead(), 0u);
    }
    // Let go before their decode ends: nothing is uploaded for them, nothing is left behind.
    {
        TextureCache cache(resolver);
        for (int i = 0; i < kPictures; ++i) cache.load("p" + std::to_string(i) + ".png");
        size_t live = backend().liveTextures();
        cache.clear();
        settle(cache);
        EXPECT_EQ(backend().liveTextures(), live);
    }
}

TEST(PictureDecoderTest, TakesAJobWhateverItsStateAndRunsQueuedOnesWithoutWorkers) {
    TempDir dir;
    std::vector<Image> pictures;
    std::vector<std::string> paths;
    for (int i = 0; i < 16; ++i) {
        pictures.push_back(patterned(120, 90 + i, i));
        paths.push_back(dir.file("d" + std::to_string(i) + ".png"));
        ASSERT_TRUE(savePngFile(paths.back(), pictures.back()));
    }
    auto expectRight = [&](DecodedPicture d, int i) {
        ASSERT_TRUE(d.ok) << d.error;
        Image straight = pictures[size_t(i)];
        expectSameMask(d.mask.get(), straight);
        premultiplyAlpha(straight);
        EXPECT_EQ(d.pixels.rgba, straight.rgba) << i;
    };
    {
        PictureDecoder workers(3);
        EXPECT_EQ(workers.threads(), 3u);
        std::vector<PictureDecoder::JobPtr> jobs;
        for (const std::string& p : paths) jobs.push_back(workers.submit(p));
        for (int i = 15; i >= 0; --i) expectRight(PictureDecoder::take(jobs[size_t(i)]), i);
        // Taken once only.
        EXPECT_FALSE(PictureDecoder::take(jobs[0]).ok);
    }
    {
        PictureDecoder none(0);
        EXPECT_EQ(none.threads(), 0u);
        auto first = none.submit(paths[0]);
        auto second = none.submit(paths[1]);
        auto dropped = none.submit(paths[2]);
        dropped.reset();
        EXPECT_FALSE(PictureDecoder::ready(first));
        expectRight(PictureDecoder::take(second), 1);  // decoded by the caller
        EXPECT_TRUE(none.runOne());                    // the first; the second is taken
        EXPECT_TRUE(PictureDecoder::ready(first));
        EXPECT_FALSE(none.runOne());  // the dropped one is skipped
        expectRight(PictureDecoder::take(first), 0);
    }
    DecodedPicture missing = decodePictureFile(dir.file("none.png"));
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.error.empty());
}

// Kept in memory, a picture read again brings the mask and coverage measured when it was first
// decoded; a file changed since, by the game or by anyone, is measured anew.
TEST(PictureDecoderTest, AKeptPictureReadAgainBringsWhatWasMeasuredOfIt) {
    enum class Change { None, SavedAgain, RewrittenInPlace };
    const struct {
        const char* name;
        Change change;
        bool sameMask;  // the very mask of the first decode
    } cases[] = {{"unchanged", Change::None, true},
                 {"saved again by the game", Change::SavedAgain, false},
                 {"rewritten in place", Change::RewrittenInPlace, false}};
    auto sameCoverage = [](const PictureCoverage& a, const PictureCoverage& b) {
        EXPECT_TRUE(a.known && b.known);
        EXPECT_EQ(a.opaque, b.opaque);
        EXPECT_TRUE(a.shown == b.shown);
        EXPECT_TRUE(a.solid == b.solid);
        ASSERT_EQ(a.parts.size(), b.parts.size());
        for (size_t i = 0; i < a.parts.size(); ++i) EXPECT_TRUE(a.parts[i] == b.parts[i]);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("picture.png");
        // The second picture shows less of itself: another mask, another coverage.
        const Image first = patterned(40, 30, 1);
        Image second = patterned(40, 30, 2);
        for (int y = 0; y < 30; ++y)
            for (int x = 20; x < 40; ++x) second.setPixel(x, y, {0, 0, 0, 0});
        ASSERT_TRUE(savePngFile(path, first));
        keepRecentPictures(size_t(1) << 20);
        const DecodedPicture before = decodePictureFile(path);
        ASSERT_TRUE(before.ok);
        if (c.change == Change::SavedAgain) {
            ASSERT_TRUE(savePngFile(path, second));
        }
        if (c.change == Change::RewrittenInPlace) {
            std::vector<uint8_t> png;
            ASSERT_TRUE(encodePng(second, png));
            dir.write("picture.png", std::string(png.begin(), png.end()));
        }
        const DecodedPicture again = decodePictureFile(path);
        const size_t copied = recentPictureCounts().copied;
        keepRecentPictures(0);
        const DecodedPicture fresh = decodePictureFile(path);  // nothing kept: all measured now
        ASSERT_TRUE(again.ok && fresh.ok);
        EXPECT_EQ(copied, c.change == Change::RewrittenInPlace ? 0u : 1u);
        EXPECT_EQ(again.mask == before.mask, c.sameMask);
        expectSameMask(again.mask.get(), c.change == Change::None ? first : second);
        EXPECT_EQ(again.pixels.rgba, fresh.pixels.rgba);
        sameCoverage(again.coverage, fresh.coverage);
        EXPECT_EQ(again.coverage.shown.x1, c.change == Change::None ? 40 : 20);
    }
}

}  // namespace
}  // namespace qe::test
