// The render module's nodes on the GPU, used the way scenes use them: a render target as a node
// and through the Director's queue (eating canvas, one-pixel touch test), progress bars and
// particle systems drawn from files.
#include <gtest/gtest.h>

#include <fstream>

#include "GpuTestContext.h"
#include "QuadHelpers.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/ProgressSprite.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/TextureCache.h"

namespace qe::test {
namespace {

constexpr Color4B kRed{255, 0, 0, 255};
constexpr Color4B kGreen{0, 255, 0, 255};
constexpr Color4B kBlack{0, 0, 0, 255};

class NodesGpu : public GpuTest {
  protected:
    void SetUp() override {
        GpuTest::SetUp();
        Director& d = Director::instance();
        d.setDesignResolution(768, 1024);
        // The backend lives for the whole process; the Director only borrows it here.
        d.setRenderBackend(std::shared_ptr<RenderBackend>(&backend(), [](RenderBackend*) {}));
        cache = std::make_shared<TextureCache>();
        d.setTextureSource(cache);
    }
    Image drawToScreen(Node& root) {
        RenderQueue q;
        root.visit(q, Affine::identity());
        backend().execute(q);
        return backend().readScreen();
    }
    std::shared_ptr<TextureCache> cache;
};

class RenderTextureNodeGpu : public NodesGpu {};
class ProgressGpu : public NodesGpu {};
class ParticleGpu : public NodesGpu {};

TEST_F(RenderTextureNodeGpu, CanvasFilledThroughTheDirectorQueueShowsAsANode) {
    RenderTexturePtr canvas = RenderTexture::create(96, 128);
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->contentSize(), Size(96, 128));
    auto picture = Sprite::create(solidTexture(kRed, 16, 16));
    picture->setPosition(24, 32);  // centred on (24, 32): covers (16, 24)-(32, 40)
    canvas->beginWithClear(0, 0, 0, 0);
    picture->visit();
    canvas->end();
    renderQueueNow();
    EXPECT_EQ(canvas->readPixel(20, 30), kRed);
    EXPECT_EQ(canvas->readPixel(40, 30), (Color4B{0, 0, 0, 0}));

    // Placed at the design centre and scaled to cover the design space: canvas pixel (20, 30)
    // shows at screen pixel (20, 30) (8 design units per screen pixel).
    auto root = Node::create();
    canvas->setPosition(384, 512);
    canvas->setScale(8.f);
    root->addChild(canvas);
    Image screen = drawToScreen(*root);
    EXPECT_EQ(screen.pixel(20, 127 - 30), kRed);
    EXPECT_EQ(screen.pixel(40, 127 - 30), kBlack);
    // A separate sprite of the same texture shows it upright too.
    auto shown = canvas->sprite();
    shown->setAnchorPoint({0, 0});
    shown->setScale(8.f);
    auto root2 = Node::create();
    root2->addChild(shown);
    backend().beginFrame();
    EXPECT_EQ(drawToScreen(*root2).pixel(20, 127 - 30), kRed);
}

// The one-pixel touch test as the toolkit builds it: a sprite moved so that the point of
// interest sits on the design origin, drawn into a 1x1 target that keeps the screen's
// projection, with a read command queued after it.
class TouchProbe {
  public:
    TouchProbe() {
        target_ = RenderTexture::create(1, 1);
        target_->setKeepMatrix(true);
        target_->setVirtualViewport({0, 0}, {0, 0, 768, 1024}, {0, 0, 768, 1024});
    }
    bool hit(Sprite& sprite, Vec2 point) {
        Vec2 anchor = sprite.anchorPoint(), position = sprite.position();
        target_->beginWithClear(0, 0, 0, 0);
        sprite.setAnchorPoint({0, 0});
        sprite.setPosition(-point.x, -point.y);
        sprite.visit();
        auto read = Director::instance().renderQueue().readPixels({0, 0, 1, 1});
        sprite.setAnchorPoint(anchor);
        sprite.setPosition(position);
        target_->end();
        renderQueueNow();
        EXPECT_TRUE(read->done);
        for (uint8_t byte : read->rgba)
            if (byte) return true;
        return false;
    }

  private:
    RenderTexturePtr target_;
};

TEST_F(RenderTextureNodeGpu, OnePixelTouchProbeSeesOpaquePixelsOfTheSpriteAndItsChildren) {
    Image half(40, 20);  // left half opaque blue, right half transparent
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) half.setPixel(x, y, {0, 0, 255, 255});
    auto candy = Sprite::create(TextureCache::createTexture("candy", half));
    candy->setPosition(300, 300);
    auto sprinkle = Sprite::create(solidTexture({0, 0, 0, 30}, 4, 4));
    sprinkle->setPosition(34, 10);  // over the transparent half
    candy->addChild(sprinkle);
    TouchProbe probe;
    struct Case {
        Vec2 point;
        bool hit;
    };
    const Case cases[] = {
        {{5, 5}, true},    {{19, 19}, true}, {{25, 5}, false}, {{34, 10}, true},
        {{38, 18}, false}, {{-3, 5}, false}, {{5, 25}, false}, {{5, 5}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(probe.hit(*candy, c.point), c.hit) << c.point.x << "," << c.point.y;
    EXPECT_EQ(candy->position(), Vec2(300, 300));
    EXPECT_EQ(candy->anchorPoint(), Vec2(0.5f, 0.5f));
    candy->setVisible(false);
    EXPECT_FALSE(probe.hit(*candy, {5, 5}));
    // The screen was not touched by any of it.
    EXPECT_EQ(GLRenderBackend::readPixel(40, 40), kBlack);
}

// The eating scene's bite: a canvas filled once from a picture, then erased under the brush with
// only alpha written, all through the Director's queue; the next frame shows a clean hole.
TEST_F(RenderTextureNodeGpu, BiteThroughTheDirectorQueueLeavesACleanHoleInTheNextFrame) {
    auto scene = Scene::create();
    auto background = Sprite::create(solidTexture({0, 0, 255, 255}, 8, 8));
    background->setAnchorPoint({0, 0});
    background->setScale(96.f, 128.f);
    scene->addChild(background);
    RenderTexturePtr canvas = RenderTexture::create(768, 1024);
    ASSERT_TRUE(canvas);
    canvas->setPosition(384, 512);
    scene->addChild(canvas, 3);
    auto source = Sprite::create(solidTexture(kGreen, 8, 8));
    source->setScale(96.f, 128.f);
    source->setPosition(384, 512);
    canvas->begin();
    source->visit();
    canvas->end();
    EXPECT_TRUE(Director::instance().renderQueue().emptyQueue());  // end() drew it already

    auto brush = Sprite::create(solidTexture({255, 255, 255, 255}, 8, 8));
    brush->setBlendFunc({blend::Zero, blend::OneMinusSrcAlpha});
    brush->setScale(10.f);  // 80 x 80 design units
    brush->setPosition(200, 300);
    renderQueueNow();
    canvas->begin();
    Director::instance().renderQueue().setColorMask(false, false, false, true);
    brush->visit();
    Director::instance().renderQueue().setColorMask(true, true, true, true);
    canvas->end();
    EXPECT_EQ(canvas->readPixel(200, 300).a, 0);
    EXPECT_EQ(canvas->readPixel(600, 800), kGreen);

    Director::instance().runWithScene(scene);
    Director::instance().drawFrame();
    Image screen = backend().readScreen();
    EXPECT_EQ(atDesign(screen, 200, 300), (Color4B{0, 0, 255, 255}));  // the background
    EXPECT_EQ(atDesign(screen, 600, 800), kGreen);
}

TEST_F(ProgressGpu, BarDrawsOnlyItsVisiblePart) {
    auto bar = ProgressSprite::create(Sprite::create(solidTexture(kGreen, 16, 16)));
    bar->setAnchorPoint({0, 0});
    bar->setScale(48.f, 64.f);  // covers the design space
    bar->setMidpoint({0, 0});
    bar->setBarChangeRate({1, 0});
    bar->setPercentage(37);
    auto root = Node::create();
    root->addChild(bar);
    Image screen = drawToScreen(*root);
    // 37 % of 96 pixels = 35.5
    EXPECT_EQ(screen.pixel(0, 64), kGreen);
    EXPECT_EQ(screen.pixel(34, 64), kGreen);
    EXPECT_EQ(screen.pixel(36, 64), kBlack);
    EXPECT_EQ(screen.pixel(95, 64), kBlack);
    bar->setMidpoint({0.5f, 0});
    bar->setBarChangeRate({0, 1});
    backend().beginFrame();
    screen = drawToScreen(*root);
    EXPECT_EQ(screen.pixel(90, 127), kGreen);       // bottom row
    EXPECT_EQ(screen.pixel(90, 127 - 46), kGreen);  // 37 % of 128 = 47.4
    EXPECT_EQ(screen.pixel(90, 127 - 48), kBlack);
}

TEST_F(ParticleGpu, FileWithEmbeddedTextureDrawsItsParticles) {
    auto system =
        ParticleSystem::create(std::string(QUILLAMON_RENDER_TEST_DATA) + "/embedded_red.plist");
    ASSERT_TRUE(system->texture());
    EXPECT_FALSE(system->texture()->placeholder);
    // Its picture is uploaded when first drawn.
    EXPECT_EQ(system->texture()->glName, 0u);
    EXPECT_EQ(system->texture()->size(), Size(8, 8));
    system->setPosition(384, 512);
    for (int i = 0; i < 10; ++i) system->update(1.f / 60.f);
    ASSERT_GT(system->particleCount(), 1u);
    auto root = Node::create();
    root->addChild(system);
    Image screen = drawToScreen(*root);
    EXPECT_NE(system->texture()->glName, 0u);
    EXPECT_EQ(backend().stats().drawCalls, 1u);
    // Size 64 design units at the centre: 8 screen pixels, the picture's 1-pixel clear border
    // scaled to one screen pixel.
    EXPECT_EQ(atDesign(screen, 384, 512), kRed);
    EXPECT_EQ(atDesign(screen, 384 + 20, 512 - 20), kRed);
    EXPECT_EQ(atDesign(screen, 384 + 40, 512), kBlack);
}

TEST_F(ParticleGpu, MissingPictureDrawsThePlaceholderAfterOneWarning) {
    std::string path = "/tmp/quillamon-particles-missing-picture.plist";
    std::ofstream(path) << "<plist><dict><key>maxParticles</key><integer>5</integer>"
                           "<key>particleLifespan</key><real>5</real>"
                           "<key>startParticleSize</key><real>400</real>"
                           "<key>finishParticleSize</key><real>400</real>"
                           "<key>textureFileName</key><string>nope.png</string></dict></plist>";
    LogCapture log;
    auto system = ParticleSystem::create(path);
    std::remove(path.c_str());
    ASSERT_TRUE(system->texture());
    EXPECT_TRUE(system->texture()->placeholder);
    EXPECT_EQ(log.warnings(), 1u);
    system->setPosition(384, 512);
    system->update(0.5f);
    auto root = Node::create();
    root->addChild(system);
    Image screen = drawToScreen(*root);
    int magenta = 0;
    for (int y = 40; y < 88; ++y)
        for (int x = 24; x < 72; ++x) {
            Color4B c = screen.pixel(x, y);
            magenta += c.r > 200 && c.g < 60 && c.b > 200;
        }
    EXPECT_GT(magenta, 200);
}

}  // namespace
}  // namespace qe::test
