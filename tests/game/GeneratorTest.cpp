// The sprite factory, press feedback, pouring and hint hands, on a running scene.
#include <cmath>

#include "GameTestSupport.h"
#include "engine/core/Actions.h"
#include "toolkit/GeneratorClass.h"

using gametest::GameTest;

namespace {

// Drives Gen's sprite calls on a running scene: a test makes a sprite, advances the fixed-step
// clock to a chosen moment and reads the sprite's scale, position or rotation. SetUp runs the
// shared fixture first, because that sets the scale factors to 1, and then gives them unequal
// values. An expected number therefore tells which factor was used: 1.5 and 2 per axis, 1.2 for
// the launch value, 1.75 for the mean of the axes.
class GeneratorTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        SCALE_RATIO_X = 1.5f;
        SCALE_RATIO_Y = 2.0f;
        SCALE_RATIO = 1.2f;  // the launch value differs from the mean on such a screen
        scene = qe::Scene::create();
        drv.run(scene);
    }
    std::shared_ptr<qe::Scene> scene;
};

TEST_F(GeneratorTest, GetSpriteOverloadsPlaceScaleAndOrder) {
    qe::Sprite* ignored = nullptr;
    struct Case {
        const char* what;
        qe::Sprite* sprite;
        qe::Vec2 pos;
        int z;
        uint8_t opacity;
        float sx, sy;
        bool picture;
    };
    const qe::Vec2 p(30, 40);
    // All sprites are made here, before the checks, on one scene. Type 1 takes the launch factor
    // 1.2, type 2 takes 1.5 by 2, and types 0 and 5 keep scale 1. Opacity keeps its low eight
    // bits, so 456 reads back as 200.
    Case cases[] = {
        {"type 1 file",
         Gen.GetSprite(ignored, scene.get(), 1, "hand.png"),
         {0, 0},
         0,
         255,
         1.2f,
         1.2f,
         true},
        {"file only", Gen.GetSprite(ignored, scene.get(), "hand.png"), {0, 0}, 0, 255, 1, 1, true},
        {"type 2 pos", Gen.GetSprite(ignored, scene.get(), 2, "hand.png", p), p, 0, 255, 1.5f, 2.f,
         true},
        {"type 0 pos z", Gen.GetSprite(ignored, scene.get(), 0, "hand.png", p, 7), p, 7, 255, 1, 1,
         true},
        {"opacity low bits", Gen.GetSprite(ignored, scene.get(), 2, "hand.png", p, 3, 256 + 200), p,
         3, 200, 1.5f, 2.f, true},
        {"empty type 5", Gen.GetSprite(ignored, scene.get(), 5, p), p, 0, 255, 1, 1, false},
        {"empty type 2 z", Gen.GetSprite(ignored, scene.get(), 2, p, -4), p, -4, 255, 1.5f, 2.f,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.sprite, nullptr);
        EXPECT_EQ(c.sprite->parent(), scene.get());
        EXPECT_EQ(c.sprite->position(), c.pos);
        EXPECT_EQ(c.sprite->localZOrder(), c.z);
        EXPECT_EQ(c.sprite->opacity(), c.opacity);
        EXPECT_FLOAT_EQ(c.sprite->scaleX(), c.sx);
        EXPECT_FLOAT_EQ(c.sprite->scaleY(), c.sy);
        // A sprite made without a file has width 0, which is how the picture flag is checked.
        EXPECT_EQ(c.sprite->contentSize().width > 0, c.picture);
    }
    qe::Sprite* s = cases[0].sprite;
    EXPECT_EQ(Gen.GetCenter(s),
              qe::Vec2(s->contentSize().width * 0.5f, s->contentSize().height * 0.5f));
}

TEST_F(GeneratorTest, PressButtonBouncesOnTheMeanScaleAndZeroMakesItVanish) {
    qe::Sprite* b = Gen.GetSprite(nullptr, scene.get(), 2, "btn_next.png", {300, 300});
    Gen.PressButton(b, 1);
    drv.advance(0.2);
    // Halfway through, the bounce peaks at 110 percent of the mean scale: (1.5 + 2) * 0.5 * 1.1 =
    // 1.925. It settles at 1.75 on both axes, so the per-axis scale the sprite was made with is
    // lost.
    EXPECT_NEAR(b->scaleX(), 3.5f * 1.1f * 0.5f, 1e-4);
    drv.advance(0.2);
    EXPECT_FLOAT_EQ(b->scaleX(), 1.75f);
    EXPECT_FLOAT_EQ(b->scaleY(), 1.75f);

    Gen.PressButton(b, 0);
    drv.advance(0.2);
    // The overshoot is added to the target scale, so a press to 0 still passes through 0.1 * 1.75
    // = 0.175 before it reaches 0.
    EXPECT_NEAR(b->scaleX(), 3.5f * 0.1f * 0.5f, 1e-4);
    drv.advance(0.2);
    EXPECT_EQ(b->scaleX(), 0.f);
    EXPECT_EQ(b->parent(), scene.get());
    // The vanished button stays a child of the scene, but its box no longer contains even its own
    // position, so a hit test on the box misses it.
    EXPECT_FALSE(b->boundingBox().containsPoint(b->position()));
}

TEST_F(GeneratorTest, AttentionPulseUsesLaunchRatioAndPressStopsIt) {
    qe::Sprite* b = Gen.GetSprite(nullptr, scene.get(), 0, "btn_next.png", {300, 300});
    // Starting from 0 makes any scaling during the delay show up.
    b->setScale(0);
    Gen.PressButton(b, 1, 1.0f);
    drv.advance(1.0);
    EXPECT_EQ(b->scaleX(), 0.f) << "nothing happens during the delay";
    drv.advance(0.2);
    EXPECT_NEAR(b->scaleX(), 0.f, 1e-4) << "each round starts with a 0.2 s wait";
    drv.advance(0.2);
    EXPECT_NEAR(b->scaleX(), 1.1f * 1.2f, 1e-4);
    drv.advance(0.2);
    EXPECT_NEAR(b->scaleX(), 1.2f, 1e-4);
    drv.advance(0.4);
    // A round lasts 0.6 s: wait, grow to 1.32, shrink to 1.2. After the 1 s delay the peaks fall
    // at 1.4 s and 2.0 s, which is now.
    EXPECT_NEAR(b->scaleX(), 1.1f * 1.2f, 1e-4) << "and again";

    Gen.PressButton(b, 0);
    drv.advance(0.4);
    EXPECT_EQ(b->scaleX(), 0.f);
    drv.advance(3.0);
    EXPECT_EQ(b->scaleX(), 0.f) << "the pulse was stopped by the press";
    EXPECT_EQ(b->numberOfRunningActions(), 0u);
}

TEST_F(GeneratorTest, FillActionTipsHoldsAndLeaves) {
    struct Case {
        int direction;
        qe::Vec2 end;
        float tipped;
    };
    const qe::Vec2 target(400, 500);
    // The jug leaves sideways at the target's height, to x = -450 for direction 1 and x = 1575 for
    // -1. Direction 0 neither tips nor keeps the height: it ends at the origin.
    const Case cases[] = {
        {1, {-300 * 1.5f, 500}, 25}, {-1, {1050 * 1.5f, 500}, -25}, {0, {0, 0}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        qe::Sprite* jug = Gen.GetSprite(nullptr, scene.get(), 2, "hand.png", {100, 100});
        Gen.FillAction(jug, target, c.direction, 25);
        drv.advance(0.2);
        EXPECT_EQ(jug->position(), target);
        drv.advance(0.3);
        EXPECT_FLOAT_EQ(jug->rotation(), c.tipped);
        drv.advance(2.0);
        EXPECT_FLOAT_EQ(jug->rotation(), c.tipped) << "held while pouring";
        drv.advance(0.3);
        EXPECT_FLOAT_EQ(jug->rotation(), 0.f);
        drv.advance(0.7);
        EXPECT_EQ(jug->position(), c.end);
    }
}

TEST_F(GeneratorTest, MoveHintIsHiddenDuringItsDelayThenRepeatsTheDrag) {
    const qe::Vec2 from(100, 200), to(400, 200);
    qe::Sprite* hand = Gen.SetMoveInstruction(scene.get(), from, to, 2.0f);
    EXPECT_EQ(hand->tag(), GeneratorClass::kHintTag);
    EXPECT_EQ(hand->localZOrder(), 100);
    EXPECT_EQ(hand->anchorPoint(), qe::Vec2(0.4f, 0.9f));
    EXPECT_FLOAT_EQ(hand->scaleX(), 1.5f);
    EXPECT_FLOAT_EQ(hand->scaleY(), 2.0f);

    const qe::Rect screen(0, 0, 768, 1024);
    drv.advance(1.95);
    // Being invisible or being off the screen both count as hidden here.
    EXPECT_FALSE(hand->isVisible() && screen.intersectsRect(hand->boundingBox()));
    drv.advance(0.1);
    EXPECT_TRUE(hand->isVisible());
    EXPECT_TRUE(screen.containsPoint(hand->position()));
    drv.advance(0.65);  // the first drag ends 2.7 s in
    EXPECT_EQ(hand->position(), to);
    drv.advance(0.3);  // rest, then back to the start
    drv.advance(0.02);
    // At 3.02 s an x below 120 shows that the hand has restarted from 100 instead of resting at
    // 400.
    EXPECT_LT(hand->position().x, 120.f);
}

TEST_F(GeneratorTest, ScaleHintPulsesAtItsPoint) {
    qe::Sprite* hand = Gen.SetScaleInstruction(scene.get(), {300, 300}, 0.5f);
    drv.advance(0.5 + 0.3);
    EXPECT_EQ(hand->position(), qe::Vec2(300, 300));
    // The pulse multiplies each axis by 1.1, giving 1.65 by 2.2, so the hand keeps its
    // proportions.
    EXPECT_NEAR(hand->scaleX(), 1.5f * 1.1f, 1e-4);
    EXPECT_NEAR(hand->scaleY(), 2.0f * 1.1f, 1e-4);
    drv.advance(0.3);
    EXPECT_FLOAT_EQ(hand->scaleX(), 1.5f);
}

// A scene shows one hint hand at a time: a new one takes the place of the one shown (two hands
// looping together left the child two ways to go), and ClearInstruction takes it away.
TEST_F(GeneratorTest, ANewHintHandReplacesTheOneShownAndClearRemovesIt) {
    Gen.SetScaleInstruction(scene.get(), {300, 300}, 0);
    qe::Sprite* moving = Gen.SetMoveInstruction(scene.get(), {1, 1}, {2, 2}, 0);
    Gen.GetSprite(nullptr, scene.get(), 2, "hand.png");  // not a hint
    // Counts by tag, since getChildByTag returns one node and would not reveal a second hand.
    auto hands = [&] {
        int n = 0;
        for (auto& c : scene->children()) n += c->tag() == GeneratorClass::kHintTag;
        return n;
    };
    ASSERT_EQ(hands(), 1);
    EXPECT_EQ(scene->getChildByTag(GeneratorClass::kHintTag), moving);
    Gen.ClearInstruction(scene.get());
    EXPECT_EQ(hands(), 0);
    // Clearing with no hand shown must do nothing; the plain hand.png sprite remains as the one
    // child.
    Gen.ClearInstruction(scene.get());
    EXPECT_EQ(scene->childrenCount(), 1u);
}

}  // namespace
