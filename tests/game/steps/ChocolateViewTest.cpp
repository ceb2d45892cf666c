// Chocolate coating in its three levels, driven by touches on the fixed-step clock.
#include "steps/ChocolateView.h"

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "tests/game/GameTestSupport.h"
#include "toolkit/GeneratorClass.h"

using gametest::GameTest;
using gametest::pictureOf;

namespace {

// The pan's place on the stove, where chocolate is dropped and the spoon stirs. For dipping the
// pan moves to kPanAside, so touches aimed here belong to the melting part only.
constexpr qe::Vec2 kPan{384, 370};
constexpr qe::Vec2 kSpoonRest{600, 630};
constexpr qe::Vec2 kCandyRest{600, 330};
constexpr qe::Vec2 kPanAside{180, 330};
constexpr qe::Vec2 kStirNext{700, 850};
// The finger position whose dip probe (210 left, 160 below) lands on the pan set aside.
constexpr qe::Vec2 kDipFinger{390, 490};

// Compares x and y separately, with eps itself excluded, so the accepted area is a square around
// the point and not a circle.
bool near(qe::Vec2 a, qe::Vec2 b, float eps = 0.01f) {
    return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps;
}

// Helpers that carry the scene through its fixed order: start, turnKnob, dropChocolate, stir, and
// readyToDip for the whole way up to the dip. They assert the state they leave behind, so a broken
// earlier step is reported there and not as a puzzling failure later.
class ChocolateViewTest : public GameTest {
  protected:
    ChocolateView* view() { return layer<ChocolateView>(); }
    qe::Node* hint() { return view()->getChildByTag(GeneratorClass::kHintTag); }
    // The knob is a child of the stove, so its position is in the stove's own coordinates and must
    // be converted before a touch can be aimed at it.
    qe::Vec2 knobPoint() {
        return view()->stove()->convertToWorldSpace(view()->knob()->position());
    }
    // Options count from 1: 1 to 3 are on page one and 4 to 6 on page two. Places are shared
    // between pages, so the page shown decides which option a touch here picks.
    qe::Vec2 optionPoint(int i) { return view()->option(i)->position(); }

    void start(int level = 1) {
        // Set before the scene is created, since the candy already has its level's pictures when
        // start() returns.
        LEVEL = level;
        gametest::chooseCandy();
        drv.run(ChocolateView::createScene());
        ASSERT_NE(view(), nullptr);
    }
    void turnKnob() {
        // Waits out the opening lock. The knob would answer sooner, but the options and arrows
        // would not. The second wait covers the turn, which ends with ready() true.
        drv.advance(1.0);
        drv.tap(knobPoint());
        drv.advance(1.0);
        ASSERT_TRUE(view()->ready());
    }
    // Option i (of the page shown) into the pan.
    void dropChocolate(int i) {
        drv.touchDown(optionPoint(i));
        drv.step();
        ASSERT_TRUE(view()->draggingChocolate());
        drv.touchMove(kPan);
        drv.step();
        drv.touchUp(kPan);
        ASSERT_FALSE(view()->draggingChocolate());
    }
    // Needs the spoon at rest and the lock open, which is about 7 s after the chocolate went into
    // the pan.
    void stir() {
        drv.touchDown(kSpoonRest);
        drv.step();
        ASSERT_TRUE(view()->draggingSpoon());
        drv.touchMove(kPan);
        drv.step();
        drv.touchUp(kPan);
    }
    // From the start to the candy waiting beside the pan.
    void readyToDip(int level = 1, int chocolate = 2) {
        start(level);
        turnKnob();
        dropChocolate(chocolate);
        // The chocolate softens and the spoon comes in during this time; the lock opens 7 s after
        // the drop.
        drv.advance(7.0);
        stir();
        // Melting ends at 7 s and the button shows by 7.75 s, but touches stay locked until 8 s.
        drv.advance(8.0);
        drv.tap(kStirNext);
        drv.advance(3.0);
        ASSERT_EQ(view()->touchLock(), 0);
        ASSERT_TRUE(near(view()->candy()->position(), kCandyRest));
    }
};

TEST_F(ChocolateViewTest, NothingIsPickedBeforeTheKnobTurnsAndTheKnobTurnsOnce) {
    start();
    drv.advance(0.5);
    ASSERT_EQ(view()->touchLock(), 1);
    drv.advance(0.55);
    ASSERT_EQ(view()->touchLock(), 0);
    // The lock is open here, so what stops these taps is that the knob has not been turned:
    // ready() is a condition of its own beside the lock.
    drv.tap(optionPoint(2));
    drv.tap(view()->rightArrow()->position());
    EXPECT_FALSE(view()->draggingChocolate());
    EXPECT_EQ(view()->pageAndStage(), ChocolateView::kPageOne);
    // The sum is zero only if neither the pick-up sound nor the arrow sound was played.
    EXPECT_EQ(started("panal_tap.mp3") + started("tapbutton.mp3"), 0u);
    EXPECT_EQ(ChocoNO, 1);

    drv.tap(knobPoint());
    // The opacity changes at the tap, before the turn has had time to run, so it shows that the
    // tap was accepted.
    EXPECT_EQ(view()->knob()->opacity(), 254);
    EXPECT_EQ(hint(), nullptr);
    drv.advance(0.5);
    drv.tap(optionPoint(2));
    EXPECT_FALSE(view()->draggingChocolate()) << "still turning";
    EXPECT_FALSE(view()->greenLit()->isVisible());
    drv.advance(0.55);
    EXPECT_FLOAT_EQ(view()->knob()->rotation(), 180.f);
    EXPECT_TRUE(view()->greenLit()->isVisible());
    EXPECT_TRUE(view()->ready());
    ASSERT_NE(hint(), nullptr);

    drv.tap(knobPoint());
    // The knob is already at 180 degrees; a second turn would show up as a running action.
    EXPECT_EQ(view()->knob()->numberOfRunningActions(), 0u) << "a second turn does not start";
}

TEST_F(ChocolateViewTest, KnobIgnoresTheTouchLock) {
    start();
    drv.advance(0.5);
    ASSERT_EQ(view()->touchLock(), 1);
    // Tapped halfway through the opening, while the lock still holds back the options and arrows.
    drv.tap(knobPoint());
    EXPECT_EQ(view()->knob()->opacity(), 254);
    drv.advance(1.05);
    EXPECT_TRUE(view()->ready());
}

TEST_F(ChocolateViewTest, ArrowsSwitchPagesAndOnlyTheShownPageCanBePicked) {
    start();
    turnKnob();
    drv.tap(view()->rightArrow()->position());
    EXPECT_EQ(started("tapbutton.mp3"), 1u);
    EXPECT_EQ(view()->pageAndStage(), ChocolateView::kPageTwo);
    drv.advance(0.25);
    drv.tap(view()->leftArrow()->position());
    // The count staying at 1 shows that the second arrow tap, 0.25 s into the page change, was
    // ignored.
    EXPECT_EQ(started("tapbutton.mp3"), 1u) << "locked while the page changes";
    drv.advance(0.3);
    // The hidden page is scaled to 0, not made invisible, so scale is what tells the pages apart.
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(view()->option(i)->scale(), 0.f) << i;
    for (int i = 4; i <= 6; ++i) EXPECT_FLOAT_EQ(view()->option(i)->scale(), 1.f) << i;

    // Options 1 and 4 share a place; page two shows 4.
    EXPECT_FALSE(view()->dragPiece()->isVisible()) << "nothing carried yet";
    drv.touchDown(optionPoint(1));
    // The pick is complete on the press, with no frame in between: the chosen number, the carried
    // piece and the candy's coat all change together.
    EXPECT_EQ(view()->chosenOption(), 4);
    EXPECT_EQ(ChocoNO, 4);
    EXPECT_EQ(pictureOf(view()->dragPiece()), "C_P_4.png");
    EXPECT_TRUE(view()->dragPiece()->isVisible());
    EXPECT_EQ(pictureOf(view()->coat()), "V1_C_2_4.png");
    // The option on the plate is made transparent while dragPiece() stands in for it under the
    // finger.
    EXPECT_EQ(view()->option(4)->opacity(), 0);
    // Released on its own plate and not over the pan, so it goes back. The 0.7 s let the glide end
    // before the arrow is tapped.
    drv.touchUp(optionPoint(1));
    drv.advance(0.7);

    drv.tap(view()->leftArrow()->position());
    drv.advance(0.5);
    EXPECT_EQ(view()->pageAndStage(), ChocolateView::kPageOne);
    EXPECT_FLOAT_EQ(view()->option(1)->scale(), 1.f);
    EXPECT_EQ(view()->option(4)->scale(), 0.f);
}

TEST_F(ChocolateViewTest, ChocolateLetGoGlidesBackAndKeepsTheLastPick) {
    start();
    turnKnob();
    drv.touchDown(optionPoint(3));
    drv.step();
    drv.touchMove({500, 560});
    drv.step();
    drv.touchUp({500, 560});
    EXPECT_FALSE(view()->draggingChocolate());
    drv.advance(0.3);
    drv.tap(optionPoint(1));
    EXPECT_EQ(ChocoNO, 3) << "locked while it glides back";
    // The glide takes about 0.7 s. At 0.65 s the plate still looks empty, and 0.05 s later the
    // carried piece is hidden and the option is opaque again.
    drv.advance(0.35);
    EXPECT_EQ(view()->option(3)->opacity(), 0);
    drv.advance(0.05);
    EXPECT_FALSE(view()->dragPiece()->isVisible()) << "back on its plate";
    EXPECT_EQ(view()->option(3)->opacity(), 255);
    EXPECT_EQ(view()->touchLock(), 0);
    // Letting go does not undo the pick: the number and the coat's picture keep the last option
    // touched until another one is pressed.
    EXPECT_EQ(ChocoNO, 3);
    EXPECT_EQ(pictureOf(view()->coat()), "V1_C_2_3.png");

    drv.touchDown(optionPoint(1));
    EXPECT_EQ(ChocoNO, 1);
}

TEST_F(ChocolateViewTest, ChocolateMeltsWhileTheSpoonStirs) {
    start();
    turnKnob();
    dropChocolate(2);
    EXPECT_EQ(started("put_tool.mp3"), 1u);
    EXPECT_FALSE(view()->dragPiece()->isVisible()) << "in the pan";
    drv.advance(0.5);
    EXPECT_EQ(pictureOf(view()->panContent()), "new_pan_mixter2_2.png");
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(view()->option(i)->scale(), 0.f) << i;
    EXPECT_EQ(view()->rightArrow()->scale(), 0.f);
    drv.advance(3.0);
    EXPECT_EQ(pictureOf(view()->panContent()), "new_pan_mixter2_5.png");
    drv.advance(3.05);
    EXPECT_TRUE(near(view()->spoon()->position(), kSpoonRest));
    // The spoon is at rest by 6.55 s, but the lock is held until 7 s, so being in place does not
    // yet mean it can be picked up.
    EXPECT_EQ(view()->touchLock(), 1);
    drv.advance(0.45);
    ASSERT_EQ(view()->touchLock(), 0);

    // Let go away from the pan: back in 0.7 s.
    drv.touchDown(kSpoonRest);
    drv.step();
    drv.touchMove({650, 500});
    drv.step();
    drv.touchUp({650, 500});
    drv.advance(0.7);
    EXPECT_TRUE(near(view()->spoon()->position(), kSpoonRest));
    ASSERT_EQ(view()->touchLock(), 0);

    stir();
    EXPECT_EQ(view()->pageAndStage(), ChocolateView::kMelted);
    // The newest effect, so it must be read right after stir(), before another sound starts.
    const qe::RecordingBackend::Effect& loop = audio->effects().back();
    EXPECT_EQ(loop.file, "MIx_sound.mp3");
    EXPECT_TRUE(loop.loop);
    // Copied because the later checks ask about this sound after further effects have been played.
    const qe::SoundId loopId = loop.id;
    drv.advance(0.25);
    EXPECT_EQ(pictureOf(view()->spoon()), "C_Spoon_1.png");
    // rfind with position 0 looks only at the start of the text, so 0 means the name begins with
    // this prefix. The number at the end is left open because melting is under way.
    EXPECT_EQ(pictureOf(view()->panContent()).rfind("new_pan_mixter2_", 0), 0u);

    drv.advance(6.7);  // 6.95 s
    EXPECT_EQ(view()->getChildByName("Level_Comp.plist"), nullptr);
    drv.advance(0.1);  // melt done at 7 s
    EXPECT_EQ(pictureOf(view()->panContent()), "new_pan_mixter2_9.png");
    // The picture sequence has ended on its last image instead of starting over.
    EXPECT_EQ(view()->panContent()->numberOfRunningActions(), 0u);
    ASSERT_NE(view()->getChildByName("Level_Comp.plist"), nullptr);
    EXPECT_TRUE(near(view()->getChildByName("Level_Comp.plist")->position(), kPan));
    EXPECT_EQ(started("particle_sound.mp3"), 1u);
    EXPECT_EQ(startedWithPrefix("vac_snd_"), 1u);
    EXPECT_TRUE(audio->isPlaying(loopId));
    // From 7.05 s to 7.25 s. The melt is done at 7 s, but the spoon and its looping sound go on
    // until 7.2 s.
    drv.advance(0.2);
    EXPECT_FALSE(audio->isPlaying(loopId)) << "stirring stops at 7.2 s";
    EXPECT_EQ(pictureOf(view()->spoon()), "C_Spoon.png");

    EXPECT_EQ(view()->stirDoneNext()->scale(), 0.f);
    drv.advance(0.5);  // 7.75 s
    EXPECT_GT(view()->stirDoneNext()->scale(), 0.f);
    drv.tap(kStirNext);
    EXPECT_EQ(started("tapbutton.mp3"), 0u) << "locked until 8 s";
    drv.advance(0.3);
    drv.tap(kStirNext);
    EXPECT_EQ(started("tapbutton.mp3"), 1u);
    drv.advance(3.0);
    EXPECT_TRUE(near(view()->pan()->position(), kPanAside));
    EXPECT_TRUE(near(view()->candy()->position(), kCandyRest));
    EXPECT_FLOAT_EQ(view()->candy()->scale(), 0.8f);
    // The stove has left the screen to the left, which makes room for the pan at kPanAside.
    EXPECT_LT(view()->stove()->position().x, 0.f);
    EXPECT_EQ(started("closecamera.mp3"), 1u);
}

TEST_F(ChocolateViewTest, FollowingTheDipHintDipsTheCandy) {
    readyToDip();
    qe::Node* hand = view()->getChildByTag(101);
    ASSERT_NE(hand, nullptr);
    // Watch the hand until it rests at the end of its path.
    qe::Vec2 last = hand->position();
    int still = 0;
    bool moved = false;
    // Ends once the hand has set off from the candy and then kept still for five frames, or after
    // 120 frames. If it first waits ten frames on the candy, still reaches 10, but moved is false
    // and the loop goes on; the first movement then sets moved and puts still back to 0.
    for (int frame = 0; frame < 120 && !(moved && still >= 5); ++frame) {
        drv.step();
        qe::Vec2 now = hand->position();
        if (near(now, last)) {
            ++still;
        } else {
            // Judged by the position before the movement, so the hand must leave from within 40 of
            // the candy; arriving there from elsewhere does not count.
            moved = moved || near(last, kCandyRest, 40.f);
            still = 0;
        }
        last = now;
    }
    ASSERT_TRUE(moved) << "the hand never left the candy";
    // Repeats the hand's path with a finger, from the candy to where the hand came to rest.
    drv.drag(kCandyRest, last, 20);
    EXPECT_EQ(view()->pageAndStage(), ChocolateView::kHeld) << "the hint's path must dip the candy";
}

TEST_F(ChocolateViewTest, DipIsJudgedByTheProbeAndAnUndippedCandyMustBeGrabbedAgain) {
    readyToDip();
    // The candy's own box covers the pan here, but the probe below-left of the finger does not.
    drv.touchDown(kCandyRest);
    drv.step();
    EXPECT_EQ(view()->pageAndStage(), ChocolateView::kHeld);
    // The first of the two was the chocolate dropping into the pan in readyToDip().
    EXPECT_EQ(started("put_tool.mp3"), 2u);
    // With the finger on the pan at (180, 330), the probe is at (180 - 210, 330 - 160) = (-30,
    // 170), which misses it.
    drv.touchMove(kPanAside);
    drv.step();
    // Makes sure the case is a real one: the candy covers the pan's centre, and still there is no
    // dip.
    ASSERT_TRUE(view()->candy()->boundingBox().containsPoint(view()->pan()->position()));
    EXPECT_TRUE(view()->draggingCandy());
    drv.touchUp(kPanAside);
    // An undipped release takes the stage back from kHeld to kMelted, so kHeld remaining after a
    // release is the sign of a dip.
    EXPECT_EQ(view()->pageAndStage(), ChocolateView::kMelted);
    drv.advance(0.7);
    EXPECT_TRUE(near(view()->candy()->position(), kCandyRest));
    EXPECT_FLOAT_EQ(view()->candy()->rotation(), 0.f);

    drv.touchDown(kCandyRest);
    drv.step();
    drv.touchMove(kDipFinger);
    // The dip is decided in the move and ends the drag there; the release that follows changes
    // nothing.
    EXPECT_FALSE(view()->draggingCandy());
    drv.touchUp(kDipFinger);
    EXPECT_EQ(view()->pageAndStage(), ChocolateView::kHeld);

    drv.advance(0.95);
    // The coat thickens in three steps about a second apart, 80, 170 and 255, each read shortly
    // before the next one is due.
    EXPECT_EQ(view()->coat()->opacity(), 80);
    drv.advance(1.0);
    EXPECT_EQ(view()->coat()->opacity(), 170);
    drv.advance(1.0);
    EXPECT_EQ(view()->coat()->opacity(), 255);
    drv.advance(1.1);  // 4.05 s
    EXPECT_LT(view()->pan()->position().x, 0.f);
    EXPECT_EQ(view()->nextButton()->scale(), 0.f);

    // The next button and the closing effects belong to the end of the candy's return to the
    // middle, so they are checked only now; at 4.05 s the button was still at scale 0.
    drv.advance(0.5);  // 4.55 s
    EXPECT_TRUE(near(view()->candy()->position(), {384, 400}));
    EXPECT_FLOAT_EQ(view()->candy()->rotation(), 0.f);
    EXPECT_FLOAT_EQ(view()->candy()->scale(), 1.f);
    EXPECT_EQ(startedWithPrefix("decosound_"), 1u);
    EXPECT_EQ(started("eyedone.mp3"), 1u);
    ASSERT_NE(view()->getChildByName("FullPartical.plist"), nullptr);
    EXPECT_TRUE(near(view()->getChildByName("FullPartical.plist")->position(), {384, 430}));
    ASSERT_GT(view()->nextButton()->scale(), 0.f);
    drv.tap(view()->nextButton()->position());
    EXPECT_EQ(view()->exitCode(), 1);
    drv.advance(0.45);
    EXPECT_EQ(running(), "LoadingScreen");
    // DecorationViewTest sets the same value before it opens the loading screen, which then goes
    // on to DecorationView.
    EXPECT_EQ(RScene, 2);
    EXPECT_EQ(is_rect_load, 1);
    EXPECT_EQ(ChocoNO, 2);
}

// One level's expected pictures: the candy itself, the parts attached to it, and the coat once
// option 3 is picked.
struct CandyCase {
    int level;
    std::string candy;
    // The coat comes last, so it is drawn over the other part. It starts with the picture for
    // option 1, the value ChocoNO has before any pick.
    std::vector<std::string> children;  // in draw order
    std::string coatAfterPickingThree;
};

void PrintTo(const CandyCase& c, std::ostream* os) {
    *os << "level " << c.level;
}

class ChocolateViewLevels : public ChocolateViewTest,
                            public ::testing::WithParamInterface<CandyCase> {};

TEST_P(ChocolateViewLevels, CandyAndCoatFollowTheLevel) {
    const CandyCase& c = GetParam();
    start(c.level);
    EXPECT_EQ(pictureOf(view()->candy()), c.candy);
    std::vector<std::string> children;
    // The whole list is compared, so a missing, added or reordered part fails the test.
    for (const auto& n : view()->candy()->children())
        children.push_back(pictureOf(dynamic_cast<qe::Sprite*>(n.get())));
    EXPECT_EQ(children, c.children);
    // The coat is there from the start but fully transparent; dipping is what makes it show.
    EXPECT_EQ(view()->coat()->opacity(), 0);
    turnKnob();
    // The press alone must change the coat, so nothing is dragged or released here.
    drv.touchDown(optionPoint(3));
    EXPECT_EQ(pictureOf(view()->coat()), c.coatAfterPickingThree);
    EXPECT_EQ(ChocoNO, 3);
}

// The three levels name their pictures differently, but picking option 3 leads to a coat ending in
// _3 in each. The lambda builds the names Level1 to Level3.
INSTANTIATE_TEST_SUITE_P(
    ChocolateView, ChocolateViewLevels,
    ::testing::Values(
        CandyCase{1, "V1_S_2_3.png", {"V1_S_2_0.png", "V1_C_2_1.png"}, "V1_C_2_3.png"},
        CandyCase{2, "V2_Candy_5.png", {"V2_Set_Fruit_3.png", "V2_C_1.png"}, "V2_C_3.png"},
        CandyCase{3, "V3_Candy_4.png", {"V3_Stick_6.png", "V3_C_1.png"}, "V3_C_3.png"}),
    [](const auto& info) { return "Level" + std::to_string(info.param.level); });

}  // namespace
