// The apple scene of level three, driven by touches on the fixed-step clock: five peeler
// strokes, the halving cut, the two quarter cuts in either order, the pieces into the bowl.
#include "steps/AppleView.h"

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "tests/game/GameTestSupport.h"
#include "toolkit/GeneratorClass.h"

using gametest::GameTest;
using gametest::near;

namespace {

// The panel's place once it has slid in. Picking up the peeler means pressing here, and a peeler
// let go early glides back to this point.
constexpr qe::Vec2 kPanel{370, 685};
constexpr qe::Vec2 kKnifeHome{670, 200};
// In stroke order: kTarget[k] completes a stroke only while cutStep() is k + 1, so entry 4 does
// nothing while the first stroke is due.
constexpr qe::Vec2 kTarget[5] = {{436, 540}, {401, 521}, {381, 458}, {383, 387}, {406, 318}};
// Finger points whose knife probe meets each cut line (the probe sits off the finger).
constexpr qe::Vec2 kHalvingFinger{444, 300};  // probe at (384, 400), the dotted line
// With the knife turned to -90 degrees, its probe sits 100 left of and 60 below the finger, which
// is the upright offset (-60, 100) turned along with it. The finger at (350, 440) therefore puts
// the probe at (250, 380), and (610, 450) puts it at (510, 390). Index 0 is the left half, 1 the
// right.
constexpr qe::Vec2 kQuarterFinger[2] = {{350, 440}, {610, 450}};  // probe on each mark

// Helpers that bring the scene to a given stage, each starting where the one before it ends:
// start, then peelAll, then cut for the halving and for each quarter. They return void because the
// ASSERT macros need that; a failed ASSERT ends only the helper, not the test that called it.
class AppleViewTest : public GameTest {
  protected:
    // Looked up on each call instead of being kept, so the pointer follows the scene that is
    // running. The other accessors go through it without a null check, which is why start()
    // asserts it first.
    AppleView* view() { return layer<AppleView>(); }
    const AppleView::Parts& parts() { return view()->parts(); }
    // Null when no hint is shown, so tests compare it with nullptr to see that a touch has removed
    // the hint.
    qe::Node* hint() { return view()->getChildByTag(GeneratorClass::kHintTag); }

    // Positions of the view's direct children with this name, in the order of children(). Tests
    // compare the whole vector, so a changed draw order or an extra burst fails them as well as a
    // wrong place. Empty when there is no match.
    std::vector<qe::Vec2> particlesAt(const std::string& name) {
        std::vector<qe::Vec2> at;
        for (const auto& c : view()->children())
            if (c->name() == name) at.push_back(c->position());
        return at;
    }

    void start() {
        LEVEL = 3;
        drv.run(AppleView::createScene());
        ASSERT_NE(view(), nullptr);
        drv.advance(0.8);  // the peeler panel has slid in
    }
    // Peeler picked up from its panel and moved to `to`; the finger stays down.
    void peelTo(qe::Vec2 to) {
        // A frame runs after the press and another after the move, so the scene updates between
        // touches. The release is left to the caller because a stroke is decided by the move, and
        // some tests look at the state before the finger is up.
        drv.touchDown(kPanel);
        drv.step();
        drv.touchMove(to);
        drv.step();
    }
    // Does the five strokes in their due order and ends with the knife at home and the dotted line
    // shown, 3 s after the last stroke: 2 s in the loop and 1 s after it.
    void peelAll() {
        for (int k = 0; k < 5; ++k) {
            peelTo(kTarget[k]);
            drv.touchUp(kTarget[k]);
            // Outlasts the 2 s lock that follows a stroke; with a shorter wait the next press on
            // the panel would be ignored.
            drv.advance(2.0);
        }
        drv.advance(1.0);  // knife home, dotted line shown
        ASSERT_EQ(view()->stage(), AppleView::Stage::Halving);
    }
    // Knife picked up at home and moved to `to`; the finger stays down.
    void knifeTo(qe::Vec2 to) {
        // Works only with the knife at rest and the touch lock open, so a call must come after the
        // waits in peelAll() or cut().
        drv.touchDown(kKnifeHome);
        drv.step();
        drv.touchMove(to);
        drv.step();
    }
    // One complete cut. The 1.5 s wait matches the halving, where the cut marks appear and the
    // lock opens about 1.5 s after the cut; the quarter cuts are given the same time.
    void cut(qe::Vec2 finger) {
        knifeTo(finger);
        drv.touchUp(finger);
        drv.advance(1.5);
    }
    void cutAll() {
        peelAll();
        cut(kHalvingFinger);
        cut(kQuarterFinger[0]);
        cut(kQuarterFinger[1]);
        // Cutting the right half last gives the done button a delay of 2.2 s, and it starts
        // growing 0.2 s later, at 2.4 s. The 1.5 s in cut() and these 1.2 s make 2.7 s, so the
        // button can be tapped when this returns.
        drv.advance(1.2);
        ASSERT_GT(view()->doneButton()->scale(), 0.f);
    }
};

TEST_F(AppleViewTest, PanelSlidesInAndTheFirstStrokeIsHinted) {
    drv.run(AppleView::createScene());
    ASSERT_NE(view(), nullptr);
    // Read before any time has passed: the panel waits 1000 above its place, the knife above the
    // screen and the bowl to the left of it.
    EXPECT_TRUE(near(parts().peelerPanel->position(), {370, 1685}));
    EXPECT_TRUE(near(parts().knife->position(), {670, 1300}));
    EXPECT_TRUE(near(parts().bowlFront->position(), {-200, 300}));
    EXPECT_EQ(view()->touchLock(), 0);
    drv.advance(0.8);
    EXPECT_TRUE(near(parts().peelerPanel->position(), kPanel));
    ASSERT_NE(hint(), nullptr);
    drv.advance(0.05);
    EXPECT_TRUE(hint()->isVisible());
    // The tolerance of 30 allows for the hand having already begun its drag in the frames since it
    // appeared.
    EXPECT_TRUE(near(hint()->position(), kPanel, 30.f)) << "the drag starts at the panel";
    for (const auto* piece : {parts().dotLine, parts().halfBase[0], parts().upper[1]})
        EXPECT_FALSE(piece->isVisible());
}

TEST_F(AppleViewTest, StrokesAreDecidedDuringTheMoveAndOnlyTheDueOneCounts) {
    start();
    drv.touchDown(kPanel);
    drv.step();
    EXPECT_TRUE(view()->peelerActive());
    EXPECT_EQ(view()->touchLock(), 1);
    EXPECT_FALSE(parts().peelerPanel->isVisible());
    EXPECT_EQ(started("panal_tap.mp3"), 1u);
    EXPECT_EQ(hint(), nullptr);

    // The finger crosses a later target first. That must leave cutStep() at 1, or a child could
    // peel the strokes out of order.
    drv.touchMove(kTarget[4]);  // stroke 5's target
    drv.step();
    EXPECT_EQ(view()->cutStep(), 1);
    // No step follows this move, so the checks below pass only if the touch handler itself decides
    // the stroke.
    drv.touchMove(kTarget[0]);
    EXPECT_EQ(view()->cutStep(), 2) << "done at once, before the release";
    EXPECT_FALSE(view()->peelerActive());
    // The finger is still down after the stroke is done. The rest of its move and its release must
    // not reach the peeler, which is already on its way out to the right.
    drv.touchMove({100, 100});
    drv.touchUp({100, 100});
    EXPECT_EQ(parts().strip[0]->localZOrder(), 1);

    drv.advance(0.55);
    EXPECT_EQ(started("potato_clean.mp3"), 1u);
    drv.advance(1.0);
    EXPECT_TRUE(near(parts().peeler->position(), kTarget[0] + qe::Vec2{600, 0}))
        << "the release after the stroke does not bring the peeler back";
    // About 1.55 s after the stroke, so still inside the lock; the 0.5 s that follow carry the
    // clock past its end.
    drv.tap(kPanel);
    EXPECT_FALSE(view()->peelerActive()) << "locked for 2 s after a stroke";
    drv.advance(0.5);
    // The strip has dropped 700, from y 440 to -260, which is below the screen.
    EXPECT_TRUE(near(parts().strip[0]->position(), {384, 440 - 700}));
    EXPECT_TRUE(parts().peelerPanel->isVisible());
    EXPECT_EQ(view()->touchLock(), 0);
    peelTo(kTarget[1]);
    EXPECT_EQ(view()->cutStep(), 3);
}

// A release without a stroke costs a 0.7 s glide home, during which the lock is held, and leaves
// cutStep() unchanged.
TEST_F(AppleViewTest, PeelerLetGoEarlyGlidesBackAndTheSameStrokeIsDue) {
    start();
    peelTo({600, 800});
    drv.touchUp({600, 800});
    EXPECT_FALSE(view()->peelerActive());
    EXPECT_EQ(view()->touchLock(), 1);
    drv.advance(0.35);
    // The glide is checked at half of its 0.7 s. The middle between (600, 800) and the panel at
    // (370, 685) is x 970 / 2 = 485 and y 1485 / 2 = 742.5.
    EXPECT_TRUE(near(parts().peeler->position(), {485, 742.5f}, 2.f)) << "half way home";
    drv.tap(kPanel);
    EXPECT_FALSE(view()->peelerActive());
    // Still the one sound of the first pick-up, so the tap during the glide did not pick the
    // peeler up again.
    EXPECT_EQ(started("panal_tap.mp3"), 1u);
    drv.advance(0.35);
    EXPECT_FALSE(parts().peeler->isVisible()) << "home in its panel, which shows instead";
    EXPECT_TRUE(parts().peelerPanel->isVisible());
    EXPECT_EQ(view()->touchLock(), 0);
    EXPECT_EQ(view()->cutStep(), 1);
    ASSERT_NE(hint(), nullptr);

    peelTo(kTarget[0]);
    EXPECT_EQ(view()->cutStep(), 2);
}

TEST_F(AppleViewTest, FifthStrokeSendsThePanelAwayAndBringsTheKnifeAndTheDottedLine) {
    start();
    // Repeats the strokes of peelAll() by hand, without the wait after the fifth, so that the
    // moment right after it can be checked.
    for (int k = 0; k < 5; ++k) {
        peelTo(kTarget[k]);
        drv.touchUp(kTarget[k]);
        if (k < 4) drv.advance(2.0);
    }
    EXPECT_EQ(view()->stage(), AppleView::Stage::Halving);
    // The step count starts again at 1 for the new stage.
    EXPECT_EQ(view()->cutStep(), 1);
    EXPECT_FALSE(parts().peelerPanel->isVisible()) << "out of reach for good";
    drv.advance(2.05);
    EXPECT_EQ(started("potato_clean.mp3"), 5u);
    EXPECT_EQ(particlesAt("Level_Comp.plist"), (std::vector<qe::Vec2>{{388, 402}}));
    EXPECT_EQ(startedWithPrefix("vac_snd_"), 1u);
    EXPECT_EQ(view()->touchLock(), 0);
    drv.tap(kPanel);
    EXPECT_EQ(started("panal_tap.mp3"), 5u) << "the panel is out of reach for good";
    EXPECT_FALSE(parts().dotLine->isVisible());
    // From 2.05 s to 3.05 s after the last stroke. The knife comes down in this second, and the
    // dotted line shows only once it is home.
    drv.advance(1.0);
    EXPECT_TRUE(near(parts().knife->position(), kKnifeHome));
    EXPECT_TRUE(parts().dotLine->isVisible());
    for (const auto* strip : parts().strip) EXPECT_LT(strip->position().y, 0.f);
}

TEST_F(AppleViewTest, KnifeCaughtWhileComingDownStaysInTheHandAndIsNotTurned) {
    start();
    for (int k = 0; k < 5; ++k) {
        peelTo(kTarget[k]);
        drv.touchUp(kTarget[k]);
        if (k < 4) drv.advance(2.0);
    }
    // The descent from y 1300 to 200 lies between about 2 s and 3 s after the last stroke, so at
    // 2.7 s the knife is still moving. The two bounds below make sure it is caught in flight.
    drv.advance(2.7);  // the knife is half way down
    const qe::Vec2 caught = parts().knife->position();
    ASSERT_LT(caught.y, 900.f);
    ASSERT_GT(caught.y, 300.f);
    drv.touchDown(caught);
    drv.step();
    EXPECT_TRUE(view()->knifeActive());
    drv.touchMove({600, 500});
    // Several frames, not one: a descent still running would pull the knife away from the finger
    // in this time.
    drv.step(6);
    EXPECT_TRUE(near(parts().knife->position(), {600, 500})) << "the finger holds it";
    EXPECT_FLOAT_EQ(parts().knife->rotation(), 0.f) << "upright until the apple is halved";
    // Upright, the probe is 60 left of and 100 above the finger: 600 - 60 = 540 and 500 + 100 =
    // 600.
    EXPECT_TRUE(near(parts().probe->position(), {540, 600}));
    drv.touchUp({600, 500});
    drv.advance(0.75);
    EXPECT_TRUE(near(parts().knife->position(), kKnifeHome));
    EXPECT_TRUE(parts().dotLine->isVisible());
    ASSERT_NE(hint(), nullptr) << "the hint still leads to the dotted line";
    knifeTo(kHalvingFinger);
    EXPECT_EQ(view()->stage(), AppleView::Stage::Quarters);
}

TEST_F(AppleViewTest, HalvingIsTestedThroughTheProbeAboveAndLeftOfTheFinger) {
    start();
    peelAll();
    // The knife's own box over the line cuts nothing: the probe is elsewhere.
    knifeTo({384, 400});
    EXPECT_TRUE(view()->knifeActive());
    // The knife lies on the dotted line at (384, 400), but its probe is at (324, 500), so the
    // apple stays whole.
    EXPECT_TRUE(near(parts().probe->position(), {324, 500}));
    EXPECT_TRUE(parts().dotLine->isVisible());
    drv.touchMove(kHalvingFinger);
    EXPECT_FALSE(view()->knifeActive());
    EXPECT_EQ(view()->stage(), AppleView::Stage::Quarters);
    EXPECT_EQ(started("Cuttur.mp3"), 1u);
    // The knife is drawn between the back and the front of the apple, so that it seems to pass
    // through it.
    EXPECT_EQ(parts().appleBack->localZOrder(), 1);
    EXPECT_EQ(parts().knife->localZOrder(), 2);
    EXPECT_EQ(parts().appleFront->localZOrder(), 3);
    drv.touchUp(kHalvingFinger);

    // The checks follow the cut in time: at 1.05 s the line is gone, at 1.35 s the halves have
    // replaced the whole apple, and at 1.5 s the marks appear and the lock opens.
    drv.advance(1.05);
    EXPECT_FALSE(parts().dotLine->isVisible());
    EXPECT_TRUE(parts().appleFront->isVisible());
    drv.advance(0.3);
    EXPECT_FALSE(parts().appleBack->isVisible());
    EXPECT_FALSE(parts().appleFront->isVisible());
    for (int side = 0; side < 2; ++side) {
        EXPECT_TRUE(parts().halfBase[side]->isVisible());
        EXPECT_TRUE(parts().upper[side]->isVisible());
        EXPECT_TRUE(parts().lower[side]->isVisible());
        EXPECT_FALSE(parts().cutMark[side]->isVisible());
    }
    EXPECT_EQ(view()->touchLock(), 1);
    drv.advance(0.15);
    EXPECT_TRUE(parts().cutMark[0]->isVisible());
    EXPECT_TRUE(parts().cutMark[1]->isVisible());
    EXPECT_EQ(view()->touchLock(), 0);
    EXPECT_TRUE(near(parts().knife->position(), kKnifeHome));
}

TEST_F(AppleViewTest, QuarterKnifeLiesAcrossAndTurnsBackWhenLetGo) {
    start();
    peelAll();
    cut(kHalvingFinger);
    // Puts the turned probe at (300, 240), away from either mark, so the release below counts as
    // letting go and not as a cut.
    knifeTo({400, 300});
    drv.advance(0.3);
    EXPECT_FLOAT_EQ(parts().knife->rotation(), -90.f);
    EXPECT_TRUE(near(parts().probe->position(), {300, 240}));
    drv.touchUp({400, 300});
    EXPECT_EQ(view()->cutStep(), 1);
    // Half of the 0.7 s glide; the knife has left home, and a tap there must not pick it up.
    drv.advance(0.35);
    drv.tap(kKnifeHome);
    EXPECT_FALSE(view()->knifeActive()) << "locked while it glides back";
    drv.advance(0.35);
    EXPECT_FLOAT_EQ(parts().knife->rotation(), 0.f);
    EXPECT_TRUE(near(parts().knife->position(), kKnifeHome));
    EXPECT_EQ(view()->touchLock(), 0);
    ASSERT_NE(hint(), nullptr);
    drv.advance(0.02);
    EXPECT_TRUE(hint()->isVisible());
    EXPECT_TRUE(near(hint()->position(), kKnifeHome, 30.f)) << "from the knife to a mark";

    knifeTo(kQuarterFinger[0]);
    EXPECT_EQ(view()->cutStep(), 2);
}

// The name tells which half is cut last, while first is the index of the half cut first, so
// LeftLast has first = 1.
struct OrderCase {
    const char* name;
    int first;
    // Seconds from the second quarter cut to the done button's attention pulse.
    float doneDelay;
};

// GoogleTest finds this overload by argument type and prints the case's name in failure messages
// instead of its raw bytes.
void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.name;
}

class AppleViewOrder : public AppleViewTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(AppleViewOrder, HalvesCutInEitherOrderThenTheDoneButton) {
    const OrderCase& c = GetParam();
    const int second = 1 - c.first;
    start();
    peelAll();
    cut(kHalvingFinger);

    knifeTo(kQuarterFinger[c.first]);
    EXPECT_EQ(view()->cutStep(), 2);
    EXPECT_EQ(parts().upper[c.first]->localZOrder(), 1);
    EXPECT_EQ(parts().lower[c.first]->localZOrder(), 3);
    drv.touchUp(kQuarterFinger[c.first]);
    // Taken after the cut but before time runs on, so the 15 checked below is the distance the
    // piece moves as the cut opens.
    const qe::Vec2 upperStart = parts().upper[c.first]->position();
    drv.advance(1.5);
    EXPECT_FALSE(parts().cutMark[c.first]->isVisible());
    EXPECT_TRUE(parts().cutMark[second]->isVisible());
    EXPECT_TRUE(near(parts().upper[c.first]->position(), upperStart + qe::Vec2{0, 15}))
        << "the cut opens";
    EXPECT_FLOAT_EQ(parts().knife->rotation(), 0.f);
    EXPECT_EQ(view()->stage(), AppleView::Stage::Quarters);

    knifeTo(kQuarterFinger[second]);
    EXPECT_EQ(view()->cutStep(), 3);
    EXPECT_EQ(view()->stage(), AppleView::Stage::Bowl);
    // During a cut the pieces of a half lie at different depths, 1 and 3; after the last one all
    // four are level again.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(parts().upper[i]->localZOrder(), 1);
        EXPECT_EQ(parts().lower[i]->localZOrder(), 1);
    }
    drv.touchUp(kQuarterFinger[second]);
    EXPECT_EQ(started("Cuttur.mp3"), 3u);

    // The attention pulse starts growing 0.2 s after its delay.
    drv.advance(1.55);
    EXPECT_EQ(started("eyedone.mp3"), 1u);
    // Draw order: the done effect (z 10) comes before the bursts (z 20).
    EXPECT_EQ(particlesAt("Level_Comp.plist"), (std::vector<qe::Vec2>{{384, 300}, {388, 402}}))
        << "the done effect at the board";
    drv.advance(0.25);
    // At 1.55 + 0.25 = 1.8 s after the last cut. A delay of 1.5 s starts the growth at 1.7 s, so
    // the button shows; a delay of 2.2 s starts it at 2.4 s, so it does not yet. By 2.5 s it shows
    // in either case.
    EXPECT_EQ(view()->doneButton()->scale() > 0.f, c.doneDelay < 1.6f);
    drv.advance(0.7);
    EXPECT_GT(view()->doneButton()->scale(), 0.f);
    EXPECT_TRUE(near(parts().knife->position(), {970, 200})) << "the knife leaves";
    EXPECT_EQ(view()->nextButton()->scale(), 0.f);
}

// The lambda makes the case's name part of the test's name; GoogleTest needs these to be unique
// and free of spaces.
INSTANTIATE_TEST_SUITE_P(AppleView, AppleViewOrder,
                         ::testing::Values(OrderCase{"LeftLast", 1, 1.5f},
                                           OrderCase{"RightLast", 0, 2.2f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppleViewTest, DoneButtonTipsThePiecesIntoTheBowlAndNextLeadsToTheBlender) {
    start();
    cutAll();
    const qe::Sprite* done = view()->doneButton();
    drv.tap(done->position());
    EXPECT_EQ(view()->stage(), AppleView::Stage::Next);
    EXPECT_EQ(view()->touchLock(), 1);
    EXPECT_EQ(started("tapbutton.mp3"), 1u);
    drv.tap(done->position());
    EXPECT_EQ(started("tapbutton.mp3"), 1u) << "a second tap does nothing";

    // The tipping is sampled as it runs: the board is raised at 1.05 s, the bowl is in place by
    // 1.65 s, the half bases are gone by 2.05 s, and the quarters lie in the bowl by 2.75 s.
    drv.advance(1.05);
    EXPECT_TRUE(near(parts().board->position(), {384, 700}));
    EXPECT_TRUE(parts().halfBase[0]->isVisible());
    EXPECT_EQ(started("closecamera.mp3"), 1u);
    drv.advance(0.6);
    EXPECT_TRUE(near(parts().bowlBase->position(), {384, 300}));
    drv.advance(0.4);
    EXPECT_FALSE(parts().halfBase[0]->isVisible());
    EXPECT_FALSE(parts().halfBase[1]->isVisible());
    EXPECT_EQ(started("CandleBlow.mp3"), 0u);
    drv.advance(0.7);
    EXPECT_EQ(started("CandleBlow.mp3"), 1u);
    // Upper and lower of the left half, then of the right. places and turns below are listed in
    // the same order.
    const qe::Sprite* quarters[4] = {parts().upper[0], parts().lower[0], parts().upper[1],
                                     parts().lower[1]};
    const qe::Vec2 places[4] = {{289, 253}, {415, 274}, {491, 243}, {395, 278}};
    // Rotation is not reduced to one turn: 420 is a full turn plus 60, so a piece that stopped at
    // 60 would fail.
    const float turns[4] = {420, 440, 310, 290};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(near(quarters[i]->position(), places[i])) << i;
        EXPECT_FLOAT_EQ(quarters[i]->rotation(), turns[i]) << i;
        EXPECT_FLOAT_EQ(quarters[i]->scale(), 0.6f) << i;
    }
    EXPECT_EQ(particlesAt("Level_Comp.plist").size(), 3u);
    EXPECT_EQ(done->scale(), 0.f);
    EXPECT_GT(parts().board->boundingBox().minX(), 768.f)
        << "the emptied board is put away, not left in front of the window";

    EXPECT_EQ(view()->nextButton()->scale(), 0.f);
    drv.advance(0.25);
    ASSERT_GT(view()->nextButton()->scale(), 0.f);
    drv.tap(view()->nextButton()->position());
    EXPECT_EQ(view()->exitCode(), 1);
    drv.advance(0.45);
    EXPECT_EQ(running(), "MixerView");
}

TEST_F(AppleViewTest, BackKeyAndLevelButtonOpenTheExitPopup) {
    start();
    drv.pressBack();
    // The popup is a second scene on the director's stack, with the apple scene kept beneath it.
    EXPECT_EQ(drv.director().stackSize(), 2u);
    EXPECT_EQ(started("tapbutton.mp3"), 1u);
    EXPECT_EQ(host->count("imsHideBannerAds"), 1u);
}

TEST_F(AppleViewTest, LevelButtonIsIgnoredWhileAToolIsBusy) {
    start();
    // A finished stroke holds the lock for 2 s, so the first tap on the level button falls within
    // it and the second one after it.
    peelTo(kTarget[0]);
    drv.touchUp(kTarget[0]);
    drv.tap(view()->levelButton()->position());
    EXPECT_EQ(drv.director().stackSize(), 1u);
    drv.advance(2.0);
    drv.tap(view()->levelButton()->position());
    EXPECT_EQ(drv.director().stackSize(), 2u);
}

}  // namespace
