// The pixel-exact touch test on a real GPU (headless EGL, Mesa's software rasteriser).
#include "toolkit/PerfectTouchTest.h"

#include <gtest/gtest.h>

#include <string>

#include "FinishingGpu.h"
#include "engine/core/Layer.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"

namespace {

using finishing_test::GpuFixture;
using PerfectTouchTest::TouchTest;
const auto ReadBack = PerfectTouchTest::TouchTestByReadBack;

// A w x h picture filled with one straight-alpha colour.
qe::TexturePtr solid(const std::string& name, int w, int h, qe::Color4B c) {
    qe::Image image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, c);
    return qe::TextureCache::createTexture(name, image);
}

class PerfectTouch : public GpuFixture {};

// The candy of level one: a rounded bar whose box corners are transparent.
TEST_F(PerfectTouch, CandyPixelsDecideNotItsBox) {
    auto candy = qe::Sprite::create("V1_S_1_3.png");
    ASSERT_FALSE(candy->texture()->placeholder);
    qe::Size s = candy->contentSize();
    ASSERT_GT(s.width, 100.f);
    struct Case {
        const char* what;
        qe::Vec2 point;
        bool hit;
    } cases[] = {
        {"middle of the candy", {s.width * 0.5f, s.height * 0.5f}, true},
        {"transparent top-left corner of the box", {2.f, s.height - 3.f}, false},
        {"transparent top-right corner of the box", {s.width - 3.f, s.height - 3.f}, false},
        {"left of the picture", {-20.f, s.height * 0.5f}, false},
        {"above the picture", {s.width * 0.5f, s.height + 20.f}, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(candy->boundingBox().size.width > 0.f);
        EXPECT_EQ(TouchTest(candy.get(), c.point), c.hit) << c.what;
    }
}

TEST_F(PerfectTouch, AnyNonZeroByteCountsWhateverTheColour) {
    struct Case {
        const char* what;
        qe::Color4B colour;
        bool hit;
    } cases[] = {
        {"opaque black", {0, 0, 0, 255}, true},
        {"opaque white", {255, 255, 255, 255}, true},
        {"faint red", {255, 0, 0, 8}, true},
        {"fully transparent", {255, 255, 255, 0}, false},
    };
    for (const Case& c : cases) {
        auto sprite = qe::Sprite::create(solid(c.what, 16, 16, c.colour));
        EXPECT_EQ(TouchTest(sprite.get(), {8.f, 8.f}), c.hit) << c.what;
    }
}

TEST_F(PerfectTouch, HiddenSpriteIsNeverHit) {
    auto sprite = qe::Sprite::create(solid("opaque", 16, 16, {10, 20, 30, 255}));
    sprite->setVisible(false);
    EXPECT_FALSE(TouchTest(sprite.get(), {8.f, 8.f}));
    sprite->setVisible(true);
    EXPECT_TRUE(TouchTest(sprite.get(), {8.f, 8.f}));
}

// A point that misses the sprite's own picture but lies on a visible child is a hit; a hidden
// child does not count.
TEST_F(PerfectTouch, VisibleChildrenCount) {
    auto parent = qe::Sprite::create(solid("parent", 20, 20, {200, 0, 0, 255}));
    auto child = qe::Sprite::create(solid("child", 10, 10, {0, 200, 0, 255}));
    child->setPosition(45.f, 10.f);  // centre, in the parent's space: covers x 40..50
    qe::Sprite* c = child.get();
    parent->addChild(child);
    EXPECT_TRUE(TouchTest(parent.get(), {45.f, 10.f}));
    EXPECT_FALSE(TouchTest(parent.get(), {30.f, 10.f}));
    c->setVisible(false);
    EXPECT_FALSE(TouchTest(parent.get(), {45.f, 10.f}));
}

// The sprite sits in a running scene, turned and scaled, under a moved parent: afterwards its
// anchor, position, rotation and scale are what they were, and the next frame draws it where it
// stood.
TEST_F(PerfectTouch, SpriteIsPutBackAsItWas) {
    auto scene = qe::Scene::create();
    auto layer = qe::Layer::create();
    layer->setPosition(30.f, 40.f);
    auto sprite = qe::Sprite::create(solid("placed", 40, 40, {0, 0, 255, 255}));
    sprite->setAnchorPoint({0.25f, 0.75f});
    sprite->setPosition(300.f, 500.f);
    sprite->setRotation(30.f);
    sprite->setScale(1.5f, 0.5f);
    qe::Sprite* s = sprite.get();
    layer->addChild(sprite);
    scene->addChild(layer);
    driver().run(scene);
    driver().step();
    qe::Vec2 world = s->convertToWorldSpace({20.f, 20.f});
    qe::Rect box = s->boundingBox();

    EXPECT_TRUE(TouchTest(s, {20.f, 20.f}));
    EXPECT_TRUE(ReadBack(s, {20.f, 20.f}));

    EXPECT_EQ(s->anchorPoint(), qe::Vec2(0.25f, 0.75f));
    EXPECT_EQ(s->position(), qe::Vec2(300.f, 500.f));
    EXPECT_EQ(s->rotation(), 30.f);
    EXPECT_EQ(s->scaleX(), 1.5f);
    EXPECT_EQ(s->scaleY(), 0.5f);
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(s->parent(), layer.get());
    EXPECT_EQ(s->boundingBox().origin, box.origin);
    qe::Image screen = frame();
    qe::Color4B drawn = at(screen, world.x, world.y);
    EXPECT_GT(drawn.b, 200) << "the sprite is drawn where it stood";
}

// The point is in the sprite's own coordinates whatever its scale: a half-covered picture
// drawn twice as large is hit on its covered half only.
TEST_F(PerfectTouch, ScaledSpriteIsSampledAtTheGivenNodePoint) {
    qe::Image image(20, 20);  // left half opaque, right half transparent
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 10; ++x) image.setPixel(x, y, {255, 255, 0, 255});
    auto sprite = qe::Sprite::create(qe::TextureCache::createTexture("half", image));
    sprite->setScale(2.f);
    EXPECT_TRUE(TouchTest(sprite.get(), {5.f, 10.f}));
    EXPECT_FALSE(TouchTest(sprite.get(), {15.f, 10.f}));
}

// Each read-back clears the target and the pixel read: a hit leaves nothing behind for the next
// call on another sprite, and a miss does not stick either.
TEST_F(PerfectTouch, CallsInARowAreIndependent) {
    auto opaque = qe::Sprite::create(solid("opaque", 16, 16, {255, 255, 255, 255}));
    auto clear = qe::Sprite::create(solid("clear", 16, 16, {0, 0, 0, 0}));
    EXPECT_TRUE(ReadBack(opaque.get(), {8.f, 8.f}));
    EXPECT_FALSE(ReadBack(clear.get(), {8.f, 8.f}));
    EXPECT_TRUE(ReadBack(opaque.get(), {8.f, 8.f}));
    EXPECT_FALSE(ReadBack(opaque.get(), {40.f, 8.f}));
    EXPECT_TRUE(ReadBack(opaque.get(), {1.f, 15.f}));
    ASSERT_TRUE(PerfectTouchTest::shared()._helperNode);
    EXPECT_TRUE(PerfectTouchTest::shared()._helperNode->getPixelRead());
}

// The target and the read-back node are held by the engine: a fresh start lets go of them (the
// target's GL texture is deleted while the renderer is there) and the next call makes new ones.
TEST_F(PerfectTouch, AFreshStartLetsGoOfTheTargetAndTheNextCallMakesANewOne) {
    auto opaque = qe::Sprite::create(solid("opaque", 16, 16, {255, 255, 255, 255}));
    ASSERT_TRUE(ReadBack(opaque.get(), {8.f, 8.f}));
    ASSERT_TRUE(PerfectTouchTest::shared()._sharedRenderTexture);
    const size_t live = backend().liveTextures();
    gametest::freshGame();
    EXPECT_FALSE(PerfectTouchTest::shared()._sharedRenderTexture);
    EXPECT_FALSE(PerfectTouchTest::shared()._helperNode);
    EXPECT_LT(backend().liveTextures(), live) << "the target's texture is deleted";
    // The fixture's director again, on the fresh engine.
    driver().setUpDirector();
    director().setRenderBackend(finishing_test::gpu().backend);
    director().setTextureSource(finishing_test::gpu().textures);
    EXPECT_TRUE(ReadBack(opaque.get(), {8.f, 8.f}));
    EXPECT_TRUE(PerfectTouchTest::shared()._sharedRenderTexture);
}

// A test in the middle of a touch handler leaves the frame that follows as it would have been.
TEST_F(PerfectTouch, FollowingFrameIsUntouched) {
    auto scene = qe::Scene::create();
    auto sprite = qe::Sprite::create(solid("red", 64, 64, {255, 0, 0, 255}));
    sprite->setPosition(100.f, 100.f);
    qe::Sprite* s = sprite.get();
    scene->addChild(sprite);
    driver().run(scene);
    driver().step();
    qe::Image before = frame();
    EXPECT_TRUE(TouchTest(s, {10.f, 10.f}));
    EXPECT_TRUE(ReadBack(s, {10.f, 10.f}));
    qe::Image after = frame();
    int maxError = 0;
    double meanError = 0;
    ASSERT_TRUE(qe::compareImages(before, after, maxError, meanError));
    EXPECT_EQ(maxError, 0);
}

// A 40 x 40 picture (node coordinates, y up): the bottom-left quarter opaque, the bottom-right
// quarter translucent (alpha 60), the top half transparent but for an opaque dot covering
// x 30..34, y 31..35.
qe::Image quarters() {
    qe::Image image(40, 40);
    for (int row = 0; row < 40; ++row)
        for (int x = 0; x < 40; ++x) {
            int y = 39 - row;  // node row
            qe::Color4B c{0, 0, 0, 0};
            if (y < 20) c = x < 20 ? qe::Color4B{255, 0, 0, 255} : qe::Color4B{0, 0, 255, 60};
            if (x >= 30 && x < 35 && y >= 31 && y < 36) c = {0, 255, 0, 255};
            image.setPixel(x, row, c);
        }
    return image;
}

// The answers of the read-back test, kept as a table for every way a sprite can be placed.
TEST_F(PerfectTouch, TableOfPlacements) {
    qe::TexturePtr picture = qe::TextureCache::createTexture("quarters", quarters());
    enum class Setup {
        Plain,
        Scaled,
        FlippedX,
        FlippedY,
        TurnedAndStretched,
        HalfOpacity,
        Invisible,
        ScaleZero,
        TurnedChild,
        FadedChild
    };
    struct Case {
        const char* what;
        Setup setup;
        qe::Vec2 point;
        bool hit;
    } cases[] = {
        {"opaque quarter", Setup::Plain, {10, 10}, true},
        {"translucent quarter", Setup::Plain, {30, 10}, true},
        {"transparent half", Setup::Plain, {10, 30}, false},
        {"opaque dot", Setup::Plain, {32, 33}, true},
        {"beside the dot", Setup::Plain, {27, 33}, false},
        {"left of the picture", Setup::Plain, {-5, 10}, false},
        {"above the picture", Setup::Plain, {10, 45}, false},
        {"right of the picture", Setup::Plain, {45, 10}, false},
        {"scaled: opaque", Setup::Scaled, {10, 10}, true},
        {"scaled: transparent", Setup::Scaled, {10, 30}, false},
        {"scaled: dot", Setup::Scaled, {33, 32}, true},
        {"flipped x: translucent under an opaque point", Setup::FlippedX, {10, 10}, true},
        {"flipped x: dot mirrored", Setup::FlippedX, {7, 33}, true},
        {"flipped x: dot's old place", Setup::FlippedX, {32, 33}, false},
        {"flipped y: top now opaque", Setup::FlippedY, {10, 30}, true},
        {"flipped y: bottom now transparent", Setup::FlippedY, {10, 10}, false},
        {"flipped y: dot mirrored", Setup::FlippedY, {32, 6}, true},
        {"turned and stretched: opaque", Setup::TurnedAndStretched, {10, 10}, true},
        {"turned and stretched: transparent", Setup::TurnedAndStretched, {10, 30}, false},
        {"half opacity: opaque", Setup::HalfOpacity, {10, 10}, true},
        {"half opacity: translucent", Setup::HalfOpacity, {30, 10}, true},
        {"half opacity: transparent", Setup::HalfOpacity, {10, 30}, false},
        {"opacity 0", Setup::Invisible, {10, 10}, false},
        {"scale 0", Setup::ScaleZero, {10, 10}, false},
        {"turned child: its opaque quarter", Setup::TurnedChild, {60, 30}, true},
        {"turned child: its transparent half", Setup::TurnedChild, {80, 30}, false},
        {"turned child: the parent still counts", Setup::TurnedChild, {10, 10}, true},
        {"faded child: not drawn", Setup::FadedChild, {60, 30}, false},
    };
    for (const Case& c : cases) {
        auto sprite = qe::Sprite::create(picture);
        if (c.setup == Setup::Scaled) sprite->setScale(2.f);
        if (c.setup == Setup::FlippedX) sprite->setFlippedX(true);
        if (c.setup == Setup::FlippedY) sprite->setFlippedY(true);
        if (c.setup == Setup::TurnedAndStretched) {
            sprite->setRotation(30.f);
            sprite->setScale(1.5f, 0.5f);
        }
        if (c.setup == Setup::HalfOpacity) sprite->setOpacity(128);
        if (c.setup == Setup::Invisible) sprite->setOpacity(0);
        if (c.setup == Setup::ScaleZero) sprite->setScale(0.f);
        if (c.setup == Setup::TurnedChild || c.setup == Setup::FadedChild) {
            // Centred at (70, 20) of the parent, turned a quarter clockwise: its node point
            // (10, 10) lands on (60, 30) and (10, 30) on (80, 30).
            auto child = qe::Sprite::create(picture);
            child->setPosition(70.f, 20.f);
            child->setRotation(90.f);
            if (c.setup == Setup::FadedChild) child->setOpacity(0);
            sprite->addChild(child);
        }
        EXPECT_EQ(TouchTest(sprite.get(), c.point), c.hit) << c.what;
        EXPECT_EQ(PerfectTouchTest::TouchTestByReadBack(sprite.get(), c.point), c.hit) << c.what;
    }
}

TEST_F(PerfectTouch, NullSpriteIsNoHit) {
    EXPECT_FALSE(TouchTest(nullptr, {0.f, 0.f}));
}

}  // namespace
