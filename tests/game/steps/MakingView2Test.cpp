// The juice flavour of level two, driven by touches on the fixed-step clock: pages of fruits,
// a fruit dragged onto the bowl, the pour and the way on to the fruit cutting.
#include "steps/MakingView2.h"

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "engine/render/ProgressSprite.h"
#include "tests/game/GameTestSupport.h"
#include "toolkit/GeneratorClass.h"

using gametest::GameTest;
using gametest::near;
using gametest::pictureOf;

namespace {

// Points are in scene units with y growing upwards: the fruits wait at y 755, above the bowl at y
// 400, so a pour is a move downwards.
constexpr qe::Vec2 kBowl{384, 400};
constexpr qe::Vec2 kNextArrow{708, 740};
constexpr qe::Vec2 kPrevArrow{60, 740};
// Index i holds the place of fruit i + 1. Pages one and two use the same three places, so entries
// 0 to 2 equal entries 3 to 5; page three has two fruits, set 55 either side of x 384.
constexpr qe::Vec2 kFruitAt[8] = {{274, 755}, {384, 755}, {494, 755}, {274, 755},
                                  {384, 755}, {494, 755}, {329, 755}, {439, 755}};
// A release point far enough from the bowl that the copy's box does not cover the bowl's centre.
// Moved closer, it would turn the glide-back tests into pours.
constexpr qe::Vec2 kAway{600, 300};

class MakingView2Test : public GameTest {
  protected:
    MakingView2* view() { return layer<MakingView2>(); }
    qe::Node* hint() { return view()->getChildByTag(GeneratorClass::kHintTag); }

    void start() {
        LEVEL = 2;
        drv.run(MakingView2::createScene());
        ASSERT_NE(view(), nullptr);
        drv.advance(1.0);  // arrows and the first page are in
    }
    // The fruits of the page on show (scale > 0), in order.
    std::vector<int> shownFruits() {
        // Goes by scale and not by isVisible(), because the two mean different things here:
        // turning a page scales its fruits, while picking a fruit up hides it. A fruit in the hand
        // can therefore still count as on show.
        std::vector<int> shown;
        for (int i = 1; i <= MakingView2::kFruits; ++i)
            if (view()->fruit(i)->scale() > 0.f) shown.push_back(i);
        return shown;
    }
    // Picks up whatever fruit lies at `at`; the finger stays down.
    void pickAt(qe::Vec2 at) {
        drv.touchDown(at);
        drv.step();
    }
    // The pour starts during the move onto the bowl, so the final touchUp comes after it and
    // changes nothing. The stop at y 600 makes the copy arrive from above instead of jumping
    // there.
    void pourFruitAt(qe::Vec2 at) {
        pickAt(at);
        drv.touchMove({384, 600});
        drv.step();
        drv.touchMove(kBowl);
        drv.step();
        drv.touchUp(kBowl);
    }
    // Waits 0.55 s to outlast the half-second lock that a page turn sets; with a shorter wait the
    // next tap would be dropped.
    void tapArrow(qe::Vec2 arrow) {
        drv.tap(arrow);
        drv.advance(0.55);
    }
    // Counts the direct children with this name, so that a check for 1 also catches an effect that
    // was added twice.
    size_t particles(const std::string& name) {
        size_t n = 0;
        for (const auto& c : view()->children()) n += c->name() == name;
        return n;
    }
};

TEST_F(MakingView2Test, BuildingShowsTheFirstPageTheArrowsLateAndAHintToTheBowl) {
    // Builds the scene by hand because start() would run the clock for a second, and the first
    // checks need the state before any time has passed.
    LEVEL = 2;
    drv.run(MakingView2::createScene());
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(view()->page(), 1);
    EXPECT_TRUE(shownFruits().empty()) << "they grow in";
    EXPECT_FALSE(view()->draggedFruit()->isVisible()) << "nothing is in the hand yet";
    EXPECT_FLOAT_EQ(view()->juiceFill()->percentage(), 0.f);
    EXPECT_TRUE(view()->nextPageArrow()->isFlippedX());
    EXPECT_FALSE(view()->previousPageArrow()->isFlippedX());
    ASSERT_NE(hint(), nullptr);

    // The two waits bracket the entrance: at 0.45 s the arrows have no size and the hint is
    // hidden, at 1.05 s page one, both arrows and the hint are in.
    drv.advance(0.45);
    EXPECT_EQ(view()->nextPageArrow()->scale(), 0.f);
    EXPECT_FALSE(hint()->isVisible());
    drv.advance(0.6);
    EXPECT_EQ(shownFruits(), (std::vector<int>{1, 2, 3}));
    EXPECT_GT(view()->nextPageArrow()->scale(), 0.f);
    EXPECT_GT(view()->previousPageArrow()->scale(), 0.f);
    EXPECT_TRUE(hint()->isVisible());
    EXPECT_EQ(view()->nextButton()->scale(), 0.f);
    EXPECT_EQ(view()->stage(), MakingView2::Stage::Choosing);
}

TEST_F(MakingView2Test, ArrowsTurnThePagesAndWrapRound) {
    struct Turn {
        qe::Vec2 arrow;
        int page;  // after the tap
    };
    // Each row starts from the page the row before left, so the order matters: 1 to 2 to 3 and
    // round to 1, then back from 1 to 3, 2 and 1. Both wraps are crossed.
    const Turn turns[] = {{kNextArrow, 2}, {kNextArrow, 3}, {kNextArrow, 1},
                          {kPrevArrow, 3}, {kPrevArrow, 2}, {kPrevArrow, 1}};
    // Entry 0 is a filler, so that a page number can be used directly as the index.
    const std::vector<int> fruitsOf[4] = {{}, {1, 2, 3}, {4, 5, 6}, {7, 8}};
    start();
    // The flavour is a global that outlives a scene, so it is set to a known value here; the check
    // after the loop then shows that no arrow tap wrote to it.
    View2Flavour = 0;
    size_t taps = 0;
    for (const Turn& t : turns) {
        SCOPED_TRACE(t.page);
        tapArrow(t.arrow);
        EXPECT_EQ(view()->page(), t.page);
        EXPECT_EQ(shownFruits(), fruitsOf[t.page]);
        // The expected count goes up by one per row, so a turn that plays its sound twice, or not
        // at all, fails in its own row.
        EXPECT_EQ(started("panal_tap.mp3"), ++taps);
    }
    EXPECT_EQ(View2Flavour, 0) << "turning pages chooses nothing";
    EXPECT_GT(view()->nextPageArrow()->scale(), 0.f);
}

TEST_F(MakingView2Test, ASecondArrowTapInsideTheHalfSecondLockIsIgnored) {
    start();
    drv.tap(kNextArrow);
    EXPECT_EQ(view()->touchLock(), 1);
    drv.advance(0.3);
    drv.tap(kNextArrow);
    // Fruit 4 belongs to page two, the page just turned to, so it is the lock that this tap runs
    // into.
    drv.tap(kFruitAt[3]);
    EXPECT_EQ(view()->page(), 2);
    EXPECT_FALSE(view()->dragging());
    // Brings the time since the first tap to at least 0.55 s, just past the lock. The tap that
    // follows reaches page three from page two, which proves the one at 0.3 s was dropped and not
    // queued.
    drv.advance(0.25);
    EXPECT_EQ(view()->touchLock(), 0);
    drv.tap(kNextArrow);
    EXPECT_EQ(view()->page(), 3);
}

TEST_F(MakingView2Test, OnlyTheFruitOnShowAtAPlaceCanBePickedUp) {
    // Fruits 1 and 4 share a place; the one on another page has an empty box.
    start();
    pickAt(kFruitAt[0]);
    EXPECT_EQ(View2Flavour, 1);
    drv.touchUp(kFruitAt[0]);
    // Even a fruit let go at its own place goes through the return, which keeps the touch locked
    // for 0.7 s. Without this wait the arrow tap would be lost.
    drv.advance(0.75);
    tapArrow(kNextArrow);
    pickAt(kFruitAt[3]);
    EXPECT_EQ(View2Flavour, 4);
    EXPECT_EQ(pictureOf(view()->draggedFruit()), "V2_FB_4.png");
}

TEST_F(MakingView2Test, PickingUpAFruitTakesItsCopyAndTheJuiceOfItsColour) {
    start();
    // Six to the right of and five above the centre of fruit 3: still inside its box, but the copy
    // is expected under the finger and not at the fruit's own place.
    pickAt({500, 760});
    EXPECT_TRUE(view()->dragging());
    EXPECT_EQ(View2Flavour, 3);
    EXPECT_EQ(started("panal_tap.mp3"), 1u);
    EXPECT_EQ(hint(), nullptr);
    EXPECT_EQ(view()->touchLock(), 1);
    EXPECT_FALSE(view()->fruit(3)->isVisible());
    qe::Sprite* copy = view()->draggedFruit();
    EXPECT_EQ(pictureOf(copy), "V2_FB_3.png");
    EXPECT_TRUE(near(copy->position(), {500, 760}));
    EXPECT_FLOAT_EQ(copy->rotation(), 20.f);
    ASSERT_NE(view()->juiceFill()->sprite(), nullptr);
    EXPECT_EQ(pictureOf(view()->juiceFill()->sprite()), "V2_FC_3.png");
    drv.touchMove({300, 650});
    EXPECT_TRUE(near(copy->position(), {300, 650}));
}

TEST_F(MakingView2Test, TheFruitPoursTheMomentItsCopyCoversTheBowlCentre) {
    start();
    pickAt(kFruitAt[1]);
    // The copy is held at 20 degrees under the finger: the pour starts the moment its box
    // reaches down to the bowl's centre, whatever the picture's size.
    drv.touchMove({384, 600});
    drv.step();
    // The distance from the copy's position down to the lower edge of its tilted box. Were it 80,
    // the edge would meet the bowl's centre at y 480: at 480.5 it is half a unit short, at 479.5
    // half a unit past, and the pour must start between the two.
    const float reach = 600.f - view()->draggedFruit()->boundingBox().minY();
    drv.touchMove({384, kBowl.y + reach + 0.5f});
    drv.step();
    EXPECT_EQ(view()->stage(), MakingView2::Stage::Choosing);
    drv.touchMove({384, kBowl.y + reach - 0.5f});
    EXPECT_EQ(view()->stage(), MakingView2::Stage::Pouring);
    EXPECT_FALSE(view()->dragging());
    // The finger travels on after the pour has begun; the copy must no longer follow it and goes
    // to its pouring place instead.
    drv.touchMove({100, 100});
    drv.touchUp({100, 100});

    qe::Sprite* copy = view()->draggedFruit();
    drv.advance(0.2);
    EXPECT_TRUE(near(copy->position(), {220, 690})) << "the release after the pour does nothing";
    drv.advance(0.3);
    EXPECT_FLOAT_EQ(copy->rotation(), 90.f);
    EXPECT_EQ(copy->localZOrder(), 0);
    EXPECT_EQ(particles("FLPartical_2.plist"), 1u);
    ASSERT_FALSE(audio->effects().empty());
    // Relies on the water loop being the latest sound started at this point. The record is copied
    // because its id is needed again about five seconds later, when more sounds may have been
    // added.
    const qe::RecordingBackend::Effect loop = audio->effects().back();
    EXPECT_EQ(loop.file, "mix_water.mp3");
    EXPECT_TRUE(loop.loop);
    EXPECT_TRUE(shownFruits().empty());
    EXPECT_EQ(view()->nextPageArrow()->scale(), 0.f);
    EXPECT_EQ(view()->previousPageArrow()->scale(), 0.f);

    // The juice rises evenly from 1.0 s to 5.5 s, that is for 4.5 s. At 3.25 s it has had 2.25 s,
    // hence the 50 percent below.
    drv.advance(0.5);  // 1.0 s: the juice starts rising
    EXPECT_NEAR(view()->juiceFill()->percentage(), 0.f, 1e-3f);
    drv.advance(2.25);
    EXPECT_NEAR(view()->juiceFill()->percentage(), 50.f, 1.f);
    drv.advance(2.2);  // 5.45 s
    EXPECT_FALSE(audio->isPlaying(loop.id)) << "stopped 4.9 s after it began";
    EXPECT_EQ(view()->touchLock(), 1);
    EXPECT_EQ(started("eyedone.mp3"), 0u);
    // Crosses 5.5 s, where the full juice, the free touch, the new stage and the chime all arrive
    // together; at 5.45 s the lock was still on.
    drv.advance(0.1);
    EXPECT_FLOAT_EQ(view()->juiceFill()->percentage(), 100.f);
    EXPECT_EQ(view()->touchLock(), 0);
    EXPECT_EQ(view()->stage(), MakingView2::Stage::Poured);
    EXPECT_EQ(started("eyedone.mp3"), 1u);
    qe::Node* done = view()->getChildByName("Level_Comp.plist");
    ASSERT_NE(done, nullptr);
    EXPECT_TRUE(near(done->position(), kBowl));
    drv.advance(1.0);
    EXPECT_TRUE(near(copy->position(), {-300, 690}));
    EXPECT_FLOAT_EQ(copy->rotation(), 0.f);
    EXPECT_GT(view()->nextButton()->scale(), 0.f);
}

TEST_F(MakingView2Test, AfterThePourOnlyTheNextButtonLeadsOnToFruitCutting) {
    start();
    pourFruitAt(kFruitAt[2]);
    drv.advance(6.0);
    ASSERT_EQ(view()->touchLock(), 0);
    // The sounds so far include the pick-up, so the taps below are measured against this count and
    // not against zero.
    const size_t taps = started("panal_tap.mp3");
    for (qe::Vec2 p : {kNextArrow, kPrevArrow, kFruitAt[0], kFruitAt[1], kFruitAt[2]}) drv.tap(p);
    EXPECT_EQ(started("panal_tap.mp3"), taps);
    EXPECT_EQ(view()->page(), 1);
    EXPECT_EQ(View2Flavour, 3);

    drv.tap(view()->nextButton()->position());
    EXPECT_EQ(view()->exitCode(), 1);
    EXPECT_EQ(started("tapbutton.mp3"), 1u);
    drv.tap(view()->nextButton()->position());
    EXPECT_EQ(started("tapbutton.mp3"), 1u) << "a second tap does nothing";
    // The scene change is delayed: 0.35 s after the tap the old scene still runs, 0.45 s after it
    // the new one does.
    drv.advance(0.35);
    EXPECT_EQ(running(), "MakingView2");
    drv.advance(0.1);
    EXPECT_EQ(running(), "FruitCutting");
    EXPECT_EQ(View2Flavour, 3);
}

TEST_F(MakingView2Test, AFruitLetGoAwayFromTheBowlGlidesBackAndTheLastPickCounts) {
    start();
    pickAt(kFruitAt[2]);
    drv.touchMove(kAway);
    drv.step();
    drv.touchUp(kAway);
    EXPECT_FALSE(view()->dragging());
    EXPECT_EQ(view()->stage(), MakingView2::Stage::Choosing);
    // Picking a fruit up removes the hint, so finding one here means that the release has put it
    // back.
    ASSERT_NE(hint(), nullptr);

    drv.advance(0.3);
    drv.tap(kFruitAt[0]);
    EXPECT_FALSE(view()->dragging()) << "locked while it glides back";
    EXPECT_FALSE(view()->fruit(3)->isVisible());
    // The copy is back after 0.5 s, but the touch stays locked until the fruit shows at 0.7 s.
    drv.advance(0.3);
    EXPECT_EQ(view()->touchLock(), 1);
    EXPECT_FALSE(view()->fruit(3)->isVisible());
    // Now 0.75 s after the release, past the 0.7 s at which the fruit shows again and the lock
    // opens.
    drv.advance(0.15);
    qe::Sprite* copy = view()->draggedFruit();
    EXPECT_TRUE(near(copy->position(), kFruitAt[2])) << "it stays over its fruit";
    EXPECT_FLOAT_EQ(copy->rotation(), 0.f);
    EXPECT_TRUE(view()->fruit(3)->isVisible());
    EXPECT_EQ(view()->touchLock(), 0);
    // Letting go does not clear the flavour; it stays 3 until the pick of fruit 1 below replaces
    // it.
    EXPECT_EQ(View2Flavour, 3);
    drv.advance(0.3);
    EXPECT_TRUE(hint()->isVisible());

    pourFruitAt(kFruitAt[0]);
    EXPECT_EQ(view()->stage(), MakingView2::Stage::Pouring);
    EXPECT_EQ(View2Flavour, 1);
    drv.advance(0.6);
    EXPECT_EQ(particles("FLPartical_1.plist"), 1u);
}

TEST_F(MakingView2Test, ACopyLeftOverItsFruitGoesAwayWithItsPage) {
    start();
    pickAt(kFruitAt[0]);
    drv.touchUp(kAway);
    drv.advance(0.75);
    ASSERT_TRUE(near(view()->draggedFruit()->position(), kFruitAt[0]));
    tapArrow(kNextArrow);
    EXPECT_FALSE(view()->draggedFruit()->isVisible())
        << "fruit 4, at the same place, is not covered by a picture of fruit 1";
    // Fruit 1 has left with its page but keeps its visible flag, since paging works through the
    // scale. Left hidden, it would be missing when page one comes back.
    EXPECT_TRUE(view()->fruit(1)->isVisible());
}

TEST_F(MakingView2Test, TheLevelButtonWaitsForTheLockAndOpensTheExitPopup) {
    start();
    // Fetched before the popup is pushed, so that the checks below go on reading this layer
    // whatever lies on top of the stack.
    MakingView2* scene = view();
    pourFruitAt(kFruitAt[1]);
    drv.tap(scene->levelButton()->position());
    EXPECT_EQ(drv.director().stackSize(), 1u);
    // The pour holds the lock for 5.5 s, so the same tap that was dropped above is accepted after
    // this wait.
    drv.advance(5.6);
    drv.tap(scene->levelButton()->position());
    EXPECT_EQ(drv.director().stackSize(), 2u);
    EXPECT_EQ(host->count("imsHideBannerAds"), 1u);
    EXPECT_EQ(scene->exitCode(), 0) << "the level button sets no exit code";
}

TEST_F(MakingView2Test, ThePraiseChimeComesInTwoOfFiveDrawsAndEyedoneAlways) {
    start();
    const int calls = 500;
    for (int n = 0; n < calls; ++n) view()->ToolDoneSound(0.f);
    EXPECT_EQ(started("eyedone.mp3"), size_t(calls));
    const double share = double(startedWithPrefix("decosound_")) / calls;
    // Of 500 draws about 200 should bring the chime, and 165 to 235 are accepted. The spread of
    // such a count is about 11, so the margin is a little over three spreads; fewer calls would
    // need a wider one.
    EXPECT_NEAR(share, 0.4, 0.07);
}

}  // namespace
