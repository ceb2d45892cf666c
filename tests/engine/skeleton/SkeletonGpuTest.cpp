// The skeleton drawn by the GL renderer from a real page texture: regions come out upright,
// whether packed straight or turned a quarter, and the node's opacity fades them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../render/GpuTestContext.h"
#include "../render/QuadHelpers.h"
#include "engine/core/Director.h"
#include "engine/render/TextureCache.h"
#include "engine/skeleton/SkeletonNode.h"

namespace qe::test {
namespace {

constexpr Color4B kRed{255, 0, 0, 255};
constexpr Color4B kBlue{0, 0, 255, 255};

// A 64 x 32 page. "flat" (32 x 16 at 0, 0) is red above, blue below. "turned" is a 16 x 32
// picture, red above and blue below, packed a quarter turn counter-clockwise as 32 x 16 at
// (32, 0): its top half became the packed rectangle's left half.
Image page() {
    Image img(64, 32);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 32; ++x) img.setPixel(x, y, y < 8 ? kRed : kBlue);
        for (int x = 32; x < 64; ++x) img.setPixel(x, y, x < 48 ? kRed : kBlue);
    }
    return img;
}

const char* kAtlas =
    "\ngpu.png\nsize: 64,32\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
    "flat\n  rotate: false\n  xy: 0, 0\n  size: 32, 16\n"
    "turned\n  rotate: true\n  xy: 32, 0\n  size: 16, 32\n";

const char* kSkeleton = R"({
  "bones": [{"name": "root"}, {"name": "a", "parent": "root", "x": 200, "y": 512},
            {"name": "b", "parent": "root", "x": 568, "y": 512}],
  "slots": [{"name": "a", "bone": "a", "attachment": "flat"},
            {"name": "b", "bone": "b", "attachment": "turned"}],
  "skins": {"default": {"a": {"flat": {"width": 160, "height": 160}},
                        "b": {"turned": {"width": 160, "height": 160}}}}
})";

class SkeletonGpu : public GpuTest {
  protected:
    void SetUp() override {
        GpuTest::SetUp();
        cache = std::make_shared<TextureCache>();
        cache->addImage("gpu.png", page());
        Director::instance().setTextureSource(cache);
    }
    void TearDown() override { Director::instance().setTextureSource(nullptr); }
    std::shared_ptr<TextureCache> cache;
};

TEST_F(SkeletonGpu, RegionsComeOutUprightAndFadeWithTheNode) {
    auto node = SkeletonNode::createFromText(kSkeleton, kAtlas, "gpu.atlas");
    ASSERT_FALSE(node->isEmpty());
    RenderQueue q;
    node->visit(q, Affine::identity());
    backend().execute(q);
    Image screen = backend().readScreen();
    for (float x : {200.f, 568.f}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(atDesign(screen, x, 512 + 48), kRed);
        EXPECT_EQ(atDesign(screen, x, 512 - 48), kBlue);
        EXPECT_EQ(atDesign(screen, x, 512 + 96), (Color4B{0, 0, 0, 255}));  // outside
    }

    backend().beginFrame();
    node->setOpacity(128);
    node->visit(q, Affine::identity());
    backend().execute(q);
    screen = backend().readScreen();
    Color4B faded = atDesign(screen, 200, 512 + 48);
    EXPECT_NEAR(faded.r, 128, 2);
    EXPECT_EQ(faded.b, 0);
}

}  // namespace
}  // namespace qe::test
