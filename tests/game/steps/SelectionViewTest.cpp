// Shape selection and pouring, driven by touches and keys on the fixed-step clock.
#include "steps/SelectionView.h"

#include <cmath>
#include <ostream>

#include "engine/render/ProgressSprite.h"
#include "tests/game/GameTestSupport.h"
#include "toolkit/GeneratorClass.h"

using gametest::GameTest;

namespace {

// Drives the SelectionView scene by stepped time, taps, drags and the back key, and checks what it
// shows, plays and where it leads. The scene moves from arriving shapes to a chosen shape, a jug
// that can be taken, pouring, and then an exit. Choices are locked out while shapes move, so the
// tests wait 2.5 s before choosing and about 4 s more before taking the jug. The choice lands in
// the global View1Shape, which the tests read beside the scene's own stage, lock and exit code.
constexpr qe::Vec2 kJugRest{160, 320};

bool near(qe::Vec2 a, qe::Vec2 b) {
    return std::fabs(a.x - b.x) < 0.01f && std::fabs(a.y - b.y) < 0.01f;
}

class SelectionViewTest : public GameTest {
  protected:
    SelectionView* view() { return layer<SelectionView>(); }
    void start() {
        drv.run(SelectionView::createScene());
        ASSERT_NE(view(), nullptr);
    }
    // Looks the hint up anew on each call, because picking the jug up removes it and letting go
    // early brings one back; null means no hint is present.
    qe::Node* hint() { return view()->getChildByTag(GeneratorClass::kHintTag); }
    // Shapes in, then shape n chosen; returns when the jug can be taken.
    void chooseAndWait(int n) {
        // The 2.5 s wait has to come first: until then the lock is on and the tap would be
        // ignored.
        start();
        drv.advance(2.5);
        drv.tap(SelectionView::shapeShownPoint(n));
        ASSERT_EQ(View1Shape, n);
        drv.advance(4.0);
        ASSERT_EQ(view()->touchLock(), 0);
    }
    // Picks the jug up and moves it onto the mould without letting go.
    void dragJugOntoMould() {
        // No touchUp follows, since reaching the mould during the move is what starts the pour. A
        // test that wants the release sends it itself.
        drv.touchDown(kJugRest);
        drv.step();
        drv.touchMove(SelectionView::mouldWaitPoint(View1Shape));
        drv.step();
    }
};

TEST_F(SelectionViewTest, ShapesSlideInWhileTapsAreIgnoredAndThePromptIsReadThreeTimes) {
    start();
    EXPECT_EQ(view()->touchLock(), 1);
    // Stops 0.1 s short of the end of the slide. The taps aim at where the shapes are now, so it
    // is the lock that rejects them and not a miss.
    drv.advance(2.4);
    // Shape 3 is still moving in and the lock is on: nothing is chosen.
    drv.tap(view()->shape(3)->position());
    drv.tap(view()->shape(2)->position());
    EXPECT_EQ(View1Shape, 1);
    EXPECT_EQ(view()->stage(), SelectionView::Stage::ShapesArriving);
    EXPECT_EQ(started("panal_tap.mp3"), 0u);
    drv.advance(0.1);
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(near(view()->shape(n)->position(), SelectionView::shapeShownPoint(n))) << n;
    // The loop compares the scene with its own shapeShownPoint, so these two lines pin that
    // function to actual coordinates.
    EXPECT_TRUE(near(SelectionView::shapeShownPoint(1), {134, 517}));
    EXPECT_TRUE(near(SelectionView::shapeShownPoint(3), {632, 518}));
    EXPECT_EQ(started("closecamera.mp3"), 3u);
    EXPECT_EQ(view()->touchLock(), 0);
}

// One run of the parameterised test: the shape to choose and the percentage at which its fill
// stands when pouring begins.
struct ShapeCase {
    int shape;
    float fillStart;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing parameter as "shape 2"
// instead of raw bytes.
void PrintTo(const ShapeCase& c, std::ostream* os) {
    *os << "shape " << c.shape;
}

class SelectionViewShapes : public SelectionViewTest,
                            public ::testing::WithParamInterface<ShapeCase> {};

// For shape 2 the mould must use V1_Shape_2_1.png and the fill V1_S_2_2.png, with the fill running
// from 27 to 100.
TEST_P(SelectionViewShapes, ChosenShapeDressesTheMouldAndFillsFromItsOwnStart) {
    const ShapeCase c = GetParam();
    start();
    drv.advance(2.5);
    drv.tap(SelectionView::shapeShownPoint(c.shape));
    EXPECT_EQ(View1Shape, c.shape);
    EXPECT_EQ(started("panal_tap.mp3"), 1u);
    EXPECT_EQ(view()->touchLock(), 1);
    const std::string n = std::to_string(c.shape);
    EXPECT_EQ(view()->mould()->texture()->name, "V1_Shape_" + n + "_1.png");
    EXPECT_EQ(view()->fill()->sprite()->texture()->name, "V1_S_" + n + "_2.png");

    // Another shape tapped while the lock is on changes nothing.
    drv.advance(0.3);
    // Picks a shape that differs from the chosen one: 3 gives 1, while 1 and 2 give 3.
    const int other = c.shape == 3 ? 1 : 3;
    drv.tap(view()->shape(other)->position());
    EXPECT_EQ(View1Shape, c.shape);

    drv.advance(3.75);
    EXPECT_TRUE(near(view()->mould()->position(), SelectionView::mouldWaitPoint(c.shape)));
    EXPECT_TRUE(near(view()->jug()->position(), kJugRest));
    EXPECT_EQ(view()->prompt()->scale(), 0.f);
    // The chosen shape leaves past the left edge with the others, as the mould now stands in for
    // it.
    for (int j = 1; j <= 3; ++j) EXPECT_LT(view()->shape(j)->position().x, 0.f) << "shape " << j;
    ASSERT_NE(hint(), nullptr);
    EXPECT_EQ(view()->touchLock(), 0);
    EXPECT_EQ(started("closecamera.mp3"), 4u)
        << "three while arriving, one at 2.5 s after the choice";

    dragJugOntoMould();
    EXPECT_EQ(view()->stage(), SelectionView::Stage::Pouring);
    // Read straight after the move, before the pour has had time to raise the percentage.
    EXPECT_FLOAT_EQ(view()->fill()->percentage(), c.fillStart);
    drv.advance(2.5);
    EXPECT_FLOAT_EQ(view()->fill()->percentage(), 100.f);
}

INSTANTIATE_TEST_SUITE_P(SelectionView, SelectionViewShapes,
                         ::testing::Values(ShapeCase{1, 26}, ShapeCase{2, 27}, ShapeCase{3, 31}),
                         [](const auto& info) {
                             // Test names may not contain spaces, so this gives "Shape1" where
                             // PrintTo writes "shape 1".
                             return "Shape" + std::to_string(info.param.shape);
                         });

TEST_F(SelectionViewTest, PouringIsDecidedDuringTheMoveAndEndsWithTheNextButtonToTheFreezer) {
    chooseAndWait(2);
    dragJugOntoMould();
    // The finger is still down here, yet the drag has already ended because the pour took over.
    EXPECT_FALSE(view()->dragging());
    EXPECT_EQ(hint(), nullptr);
    drv.touchUp(SelectionView::mouldWaitPoint(2));
    drv.step();
    EXPECT_EQ(view()->stage(), SelectionView::Stage::Pouring)
        << "the release after the pour is ignored";

    drv.advance(0.5);
    EXPECT_NE(view()->getChildByName("LCarrotPartical.plist"), nullptr);
    EXPECT_EQ(view()->jug()->localZOrder(), 0);
    // Relies on the pouring loop being the latest effect started at this moment. Its id is copied
    // out because later sounds may change the list behind the reference.
    const qe::RecordingBackend::Effect& loop = audio->effects().back();
    EXPECT_EQ(loop.file, "mix_water.mp3");
    EXPECT_TRUE(loop.loop);
    const qe::SoundId loopId = loop.id;
    EXPECT_TRUE(audio->isPlaying(loopId));
    drv.advance(2.0);
    EXPECT_FALSE(audio->isPlaying(loopId)) << "the pouring loop stops after 2 s";
    EXPECT_EQ(view()->jugContent()->scale(), 0.f);

    EXPECT_EQ(view()->nextButton()->scale(), 0.f);
    drv.advance(1.5);
    EXPECT_EQ(view()->nextButton()->scale(), 0.f) << "still waiting for its pulse";
    ASSERT_NE(view()->getChildByName("Level_Comp.plist"), nullptr);
    EXPECT_TRUE(near(view()->getChildByName("Level_Comp.plist")->position(), {450, 560}));
    EXPECT_EQ(started("particle_sound.mp3"), 1u);
    EXPECT_EQ(startedWithPrefix("vac_snd_"), 1u);
    auto files = audio->startedFiles();
    auto particle = std::find(files.begin(), files.end(), "particle_sound.mp3");
    ASSERT_NE(particle, files.end());
    // Makes sure an entry follows before it is dereferenced below, where rfind with position 0
    // serves as a prefix test.
    ASSERT_NE(particle + 1, files.end());
    EXPECT_EQ((particle + 1)->rfind("vac_snd_", 0), 0u) << "the particle sound comes first";

    drv.advance(0.5);
    EXPECT_TRUE(near(view()->mould()->position(), {384, 488})) << "back in the middle";
    ASSERT_GT(view()->nextButton()->scale(), 0.f);
    drv.tap(view()->nextButton()->position());
    EXPECT_EQ(view()->exitCode(), 1);
    // Leaving takes time: the old scene still runs 0.35 s after the tap and the next one is up by
    // 0.45 s.
    drv.advance(0.35);
    EXPECT_EQ(running(), "SelectionView");
    drv.advance(0.1);
    EXPECT_EQ(running(), "FridgeView");
    EXPECT_EQ(View1Shape, 2);
}

TEST_F(SelectionViewTest, JugLetGoEarlyGlidesBackAndCanBeTakenAgain) {
    chooseAndWait(1);
    drv.touchDown(kJugRest);
    drv.step();
    EXPECT_TRUE(view()->dragging());
    EXPECT_EQ(hint(), nullptr);
    // This point is 100 right of and 40 above the rest place, short of the mould, so the release
    // must send the jug back.
    drv.touchMove({260, 360});
    drv.step();
    drv.touchUp({260, 360});
    EXPECT_FALSE(view()->dragging());
    ASSERT_NE(hint(), nullptr) << "the hint comes back";
    EXPECT_FALSE(hint()->isVisible());

    // A grab while the jug glides back does nothing.
    drv.advance(0.3);
    drv.tap(view()->jug()->position());
    EXPECT_FALSE(view()->dragging());
    // One sound came from choosing the shape and one from taking the jug; the grab during the
    // glide added none.
    EXPECT_EQ(started("panal_tap.mp3"), 2u);

    // That makes 0.6 s of glide, still short of the rest place; the next 0.1 s completes it.
    drv.advance(0.3);
    EXPECT_FALSE(near(view()->jug()->position(), kJugRest));
    EXPECT_FALSE(hint()->isVisible()) << "the hint waits for the jug to be back";
    drv.advance(0.1);
    EXPECT_TRUE(near(view()->jug()->position(), kJugRest));
    EXPECT_TRUE(hint()->isVisible());
    EXPECT_EQ(view()->touchLock(), 0);
    EXPECT_EQ(view()->stage(), SelectionView::Stage::JugReady);

    dragJugOntoMould();
    EXPECT_EQ(view()->stage(), SelectionView::Stage::Pouring);
    EXPECT_FLOAT_EQ(view()->fill()->percentage(), 26.f);
}

TEST_F(SelectionViewTest, LevelButtonLeavesForTheLevelScreenOnlyWhenUnlocked) {
    start();
    drv.advance(1.0);
    drv.tap(view()->levelButton()->position());
    // Longer than the 0.45 s an exit needs, so a tap that had wrongly counted would show as a
    // changed scene.
    drv.advance(0.5);
    EXPECT_EQ(running(), "SelectionView");
    EXPECT_EQ(view()->exitCode(), 0);

    // The waits now add up to 2.6 s, just past the end of the lock at 2.5 s.
    drv.advance(1.1);
    drv.tap(view()->levelButton()->position());
    EXPECT_EQ(view()->exitCode(), 2);
    EXPECT_EQ(started("tapbutton.mp3"), 1u);
    drv.advance(0.45);
    EXPECT_EQ(running(), "LoadingScreen");
    EXPECT_EQ(RScene, 10);
    EXPECT_EQ(is_rect_load, 0);
    EXPECT_EQ(drv.director().stackSize(), 1u) << "no exit popup";
    EXPECT_EQ(host->count("imsHideBannerAds"), 0u);
}

// Unlike the level button, the back key does not wait for the lock: it is asserted to be 1 just
// before the press.
TEST_F(SelectionViewTest, BackKeyLeavesWithCodeTwoEvenWhilePouring) {
    chooseAndWait(3);
    dragJugOntoMould();
    drv.advance(1.0);
    ASSERT_EQ(view()->touchLock(), 1);
    const qe::SoundId loop = audio->effects().back().id;
    ASSERT_TRUE(audio->isPlaying(loop));
    drv.pressBack();
    EXPECT_EQ(view()->exitCode(), 2);
    drv.advance(0.45);
    EXPECT_EQ(running(), "LoadingScreen");
    EXPECT_EQ(RScene, 10);
    EXPECT_EQ(drv.director().stackSize(), 1u);
    EXPECT_FALSE(audio->isPlaying(loop)) << "leaving stops the pouring loop";
}

TEST_F(SelectionViewTest, BackKeyWhileShapesArriveLeavesToo) {
    start();
    drv.advance(0.2);
    drv.pressBack();
    drv.advance(0.45);
    EXPECT_EQ(running(), "LoadingScreen");
    EXPECT_EQ(RScene, 10);
}

}  // namespace
