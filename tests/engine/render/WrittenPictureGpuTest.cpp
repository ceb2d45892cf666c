// A decoded picture whose upload waits for its first use (the photo a run may never show):
// nothing is done for it until it is drawn or its mask read, and then it is the texture an
// eager upload gives.
#include <gtest/gtest.h>

#include "GpuTestContext.h"
#include "QuadHelpers.h"
#include "engine/core/Sprite.h"
#include "engine/render/TextureCache.h"

namespace qe::test {
namespace {

Image translucent(int w, int h) {
    Image image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y,
                           {uint8_t(x * 11), uint8_t(y * 7), 90,
                            uint8_t(x < 3 ? 0 : (x * 29 + y * 13) % 256)});
    return image;
}

class WrittenPicture : public GpuTest {
  protected:
    Image drawn(const TexturePtr& t) {
        backend().beginFrame();
        RenderQueue q;
        q.addQuad(t.get(), ShaderKind::Textured, BlendFunc::premultiplied(),
                  quadFor({0, 0, 768, 1024}));
        backend().execute(q);
        return backend().readScreen();
    }
};

TEST_F(WrittenPicture, UploadedOnlyWhenFirstDrawnOrItsMaskRead) {
    enum class FirstUse { Drawn, MaskRead };
    const Image picture = translucent(30, 20);
    const TexturePtr eager = TextureCache::createTexture("eager", picture);
    for (FirstUse use : {FirstUse::Drawn, FirstUse::MaskRead}) {
        SCOPED_TRACE(use == FirstUse::Drawn ? "drawn" : "mask read");
        TexturePtr t = TextureCache::createTextureWhenUsed("photo", picture);
        EXPECT_EQ(t->size(), Size(30, 20));
        // Visited without drawing anything (opacity 0), it stays as it was made.
        auto hidden = Sprite::create(t);
        hidden->setOpacity(0);
        RenderQueue q;
        hidden->visit(q, Affine::identity());
        EXPECT_FALSE(t->decoded());
        EXPECT_EQ(t->glName, 0u);
        EXPECT_EQ(t->alphaMask, nullptr);

        if (use == FirstUse::MaskRead) {
            const AlphaMask* mask = t->mask();
            ASSERT_NE(mask, nullptr);
            EXPECT_FALSE(mask->covered(1, 5));
            EXPECT_EQ(mask->covered(10, 5), picture.pixel(10, 5).a != 0);
        }
        EXPECT_EQ(drawn(t).rgba, drawn(eager).rgba);
        EXPECT_TRUE(t->decoded());
        EXPECT_NE(t->glName, 0u);
        EXPECT_TRUE(t->premultiplied);
        const PictureCoverage& c = t->pictureCoverage();
        EXPECT_TRUE(c.known);
        EXPECT_TRUE(c.shown == eager->pictureCoverage().shown);
    }
}

}  // namespace
}  // namespace qe::test
