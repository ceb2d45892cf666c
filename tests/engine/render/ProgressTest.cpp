// Bar-type progress sprites: the visible part of the picture by midpoint, change rate and
// percentage, the quad they queue, and the progressTo action driving them.
#include <gtest/gtest.h>

#include "engine/core/Actions.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "engine/render/ProgressSprite.h"
#include "engine/testing/TestDriver.h"

namespace qe::test {
namespace {

// A progress bar is checked in three stages: the rectangle it calculates, the quad it puts into a
// RenderQueue, and its percentage while an action runs. The textures are bare Texture objects with
// a name and a size but no pixels, since the tests look at numbers and never draw the queue.
// Midpoint, change rate and percentage have to be set before the rectangle is read or the bar is
// visited.
TexturePtr sizedTexture(int w, int h) {
    auto t = std::make_shared<Texture>();
    t->name = "bar";
    t->pixelWidth = w;
    t->pixelHeight = h;
    return t;
}

void expectRect(const Rect& r, const Rect& e) {
    EXPECT_NEAR(r.minX(), e.minX(), 1e-5f);
    EXPECT_NEAR(r.minY(), e.minY(), 1e-5f);
    EXPECT_NEAR(r.size.width, e.size.width, 1e-5f);
    EXPECT_NEAR(r.size.height, e.size.height, 1e-5f);
}

TEST(ProgressGeometry, VisiblePartAtZeroThirtySevenAndHundredPercent) {
    struct Case {
        const char* name;
        Vec2 midpoint, rate;
        float percent;
        Rect unit;
    };
    // In these values the midpoint is the point the bar grows from. Along an axis with rate 1 the
    // part starts at midpoint * (1 - percent / 100): 0.5 * 0.63 = 0.315 from the centre, and 1 *
    // 0.63 = 0.63 from the right. An axis with rate 0 is shown in full, from 0 to 1.
    const Case cases[] = {
        {"left to right 0", {0, 0.5f}, {1, 0}, 0, {0, 0, 0, 1}},
        {"left to right 37", {0, 0.5f}, {1, 0}, 37, {0, 0, 0.37f, 1}},
        {"left to right 100", {0, 0.5f}, {1, 0}, 100, {0, 0, 1, 1}},
        {"bottom up 0", {0.5f, 0}, {0, 1}, 0, {0, 0, 1, 0}},
        {"bottom up 37", {0.5f, 0}, {0, 1}, 37, {0, 0, 1, 0.37f}},
        {"bottom up 100", {0.5f, 0}, {0, 1}, 100, {0, 0, 1, 1}},
        {"bottom up, midpoint (0,0), 37", {0, 0}, {0, 1}, 37, {0, 0, 1, 0.37f}},
        {"right to left 37", {1, 0}, {1, 0}, 37, {0.63f, 0, 0.37f, 1}},
        {"from the centre 37", {0.5f, 0.5f}, {1, 1}, 37, {0.315f, 0.315f, 0.37f, 0.37f}},
        {"from the centre, x only, 37", {0.5f, 0.5f}, {1, 0}, 37, {0.315f, 0, 0.37f, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bar = ProgressSprite::create(Sprite::create(sizedTexture(200, 100)));
        bar->setMidpoint(c.midpoint);
        bar->setBarChangeRate(c.rate);
        bar->setPercentage(c.percent);
        expectRect(bar->visibleUnitRect(), c.unit);
        // The same part in the picture's own units: 37 % of a width of 200 is 74.
        expectRect(bar->visibleRect(), {c.unit.minX() * 200, c.unit.minY() * 100,
                                        c.unit.size.width * 200, c.unit.size.height * 100});
    }
}

TEST(ProgressGeometry, QueuesThePartOfThePictureItShows) {
    auto bar = ProgressSprite::create(Sprite::create(sizedTexture(200, 100)));
    bar->setMidpoint({0, 0});
    bar->setBarChangeRate({1, 0});
    bar->setPosition(300, 400);  // anchor at the centre: covers (200, 350)-(400, 450)
    EXPECT_EQ(bar->contentSize(), Size(200, 100));

    RenderQueue q;
    // The queue must stay empty here, because it is used again below, where exactly one quad is
    // expected.
    bar->setPercentage(0);
    bar->visit(q, Affine::identity());
    EXPECT_TRUE(q.emptyQueue());  // nothing to show at 0 %

    bar->setPercentage(37);
    bar->setOpacity(128);
    bar->visit(q, Affine::identity());
    ASSERT_EQ(q.quads().size(), 1u);
    const Quad& quad = q.quads()[0];
    EXPECT_FLOAT_EQ(quad.bl.x, 200);
    EXPECT_FLOAT_EQ(quad.bl.y, 350);
    // The left edge at 200 plus 37 % of 200 gives 274. The texture is cut at the same share, u =
    // 0.37, so the picture is uncovered and not squeezed.
    EXPECT_FLOAT_EQ(quad.br.x, 274);
    EXPECT_FLOAT_EQ(quad.tr.y, 450);
    EXPECT_FLOAT_EQ(quad.bl.u, 0);
    EXPECT_FLOAT_EQ(quad.br.u, 0.37f);
    EXPECT_FLOAT_EQ(quad.bl.v, 1);  // bottom row of the picture
    EXPECT_FLOAT_EQ(quad.tl.v, 0);
    EXPECT_EQ(quad.bl.color, (Color4B{128, 128, 128, 128}));  // premultiplied opacity
}

TEST(ProgressGeometry, PercentageIsClampedAndABarWithoutPictureDrawsNothing) {
    auto bar = ProgressSprite::create(Sprite::create());
    EXPECT_EQ(bar->contentSize(), Size(0, 0));
    // The first entry names std::pair because the loop takes its element type from it; bare braces
    // alone would give it none.
    for (auto [in, out] : {std::pair{-5.f, 0.f}, {150.f, 100.f}, {42.f, 42.f}}) {
        bar->setPercentage(in);
        EXPECT_FLOAT_EQ(bar->percentage(), out);
    }
    RenderQueue q;
    bar->visit(q, Affine::identity());
    EXPECT_TRUE(q.emptyQueue());
    // Given a picture later, it takes its size.
    bar->sprite()->setTexture(sizedTexture(30, 60));
    // The new size is read after a visit, so the bar may wait until then to take it over. The
    // percentage is still 42 from the loop above, which leaves something to draw.
    bar->visit(q, Affine::identity());
    EXPECT_EQ(bar->contentSize(), Size(30, 60));
    EXPECT_EQ(q.quads().size(), 1u);
}

TEST(ProgressGeometry, ProgressToDrivesThePercentage) {
    TestDriver drv;
    auto scene = Scene::create();
    auto bar = ProgressSprite::create(Sprite::create(sizedTexture(10, 10)));
    scene->addChild(bar);
    drv.run(scene);
    bar->setPercentage(20);
    bar->runAction(progressTo(2.0f, 100));
    drv.advance(1.0);
    // From 20 to 100 in two seconds is 40 per second, so one second gives 60. The tolerance of 1
    // allows for 0.025 seconds of difference in the stepping.
    EXPECT_NEAR(bar->percentage(), 60, 1.0);
    drv.advance(1.0);
    EXPECT_FLOAT_EQ(bar->percentage(), 100);
    // Time past the end of the action must not carry the bar beyond its target.
    drv.advance(0.5);
    EXPECT_FLOAT_EQ(bar->percentage(), 100);
}

}  // namespace
}  // namespace qe::test
