// The blender in its three visits (level 3 with the apple, level 3 with the fruit, level 4 with
// the cream), driven by touches on the fixed-step clock.
#include "steps/MixerView.h"

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "engine/storage/KeyValueStore.h"
#include "tests/engine/storage/TempDir.h"
#include "tests/game/GameTestSupport.h"
#include "toolkit/GeneratorClass.h"

using gametest::GameTest;
using gametest::near;
using gametest::pictureOf;
using Step = MixerView::Step;
using Tool = MixerView::Tool;

namespace {

// These points serve both as touch positions and as expected node positions, so moving one changes
// what is touched and what is checked. kJar is where bowls and ingredients are delivered, and also
// where the jar itself is later picked up and glides back to.
constexpr qe::Vec2 kJar{600, 310};
constexpr qe::Vec2 kJarPlace{277, 553};
constexpr qe::Vec2 kFruitBowl{200, 680};
constexpr qe::Vec2 kIceBowl{530, 670};
constexpr qe::Vec2 kLidRest{384, 670};
constexpr qe::Vec2 kLidTarget{580, 440};
constexpr qe::Vec2 kSwitch{245, 265};
constexpr qe::Vec2 kPanel[3] = {{633, 700}, {381, 700}, {160, 670}};

// Helpers that play the blender by touch alone: start() opens the view for a chosen visit,
// playUntil() and blend() bring it to a given stage, and pressNext() leaves it. The ASSERT checks
// inside these helpers return from the helper, not from the test that called it, so the test body
// still runs on after such a failure.
class MixerViewTest : public GameTest {
  protected:
    MixerView* view() { return layer<MixerView>(); }
    const MixerView::Parts& parts() { return view()->parts(); }
    // Gives null while no hint is shown; the tests use that to check that a touch has removed it.
    qe::Node* hint() { return view()->getChildByTag(GeneratorClass::kHintTag); }
    // Particle nodes carry the name of their plist file, so a lookup by file name tells whether an
    // effect has been started.
    qe::Node* particles(const std::string& name) { return view()->getChildByName(name); }

    // level 3 with the apple unless told otherwise.
    void start(int level = 3, bool appleDone = false, int fruit = 2) {
        // The globals must be set before createScene(), because the tests read the finished layout
        // straight after start(). Both fruit globals get the same number, so a test passes one
        // value whichever level it opens.
        LEVEL = level;
        IsAppleDone = appleDone;
        View3Fruit = fruit;
        View4Fruit = fruit;
        drv.run(MixerView::createScene());
        ASSERT_NE(view(), nullptr);
        if (level == 4) drv.advance(0.5);  // the panels have dropped in
    }
    // Picked up at `from` and moved to `to`; the finger stays down.
    void dragTo(qe::Vec2 from, qe::Vec2 to) {
        // A frame is run after the press and another after the move. Since the finger is not
        // lifted, a caller can still look at the held tool, or at the stage that the move itself
        // has completed.
        drv.touchDown(from);
        drv.step();
        drv.touchMove(to);
        drv.step();
    }
    // The wait counts from the release, but the view has already accepted the tool during the
    // move, one frame earlier. A wait of 0 is allowed when a test wants to step through the pour
    // itself.
    void pour(qe::Vec2 from, qe::Vec2 to, double wait) {
        dragTo(from, to);
        drv.touchUp(to);
        drv.advance(wait);
    }
    // Plays the stages from the current one up to `until`, each to the moment the tools unlock.
    void playUntil(Step until) {
        // The rows must stay in the order of the Step values, as the loop below skips and stops by
        // comparing them. Each wait has to outlast the lock of its own stage, or the next pick-up
        // would be ignored.
        const struct {
            Step step;
            qe::Vec2 from, to;
            double wait;
        } rows[] = {
            {Step::Ingredient1, kPanel[0], kJar, 3.5}, {Step::Ingredient2, kPanel[1], kJar, 3.5},
            {Step::Ingredient3, kPanel[2], kJar, 4.5},  // and the bowls have dropped in
            {Step::Fruit, kFruitBowl, kJar, 4.0},      {Step::Ice, kIceBowl, kJar, 4.0},
            {Step::Lid, kLidRest, kLidTarget, 0.5},    {Step::Jar, kJar, kJarPlace, 0.5}};
        for (const auto& r : rows) {
            // The current step is read afresh for each row, because the pour before it has moved
            // the view on. On level 3 the view starts at Fruit, so the three ingredient rows are
            // skipped; playUntil(Step::Blend) then plays Fruit, Ice, Lid and Jar, with waits of 4
            // + 4 + 0.5 + 0.5 = 9 s.
            if (r.step < view()->step()) continue;
            if (r.step >= until) break;
            ASSERT_EQ(view()->step(), r.step);
            pour(r.from, r.to, r.wait);
        }
        // Asking for the stage that is already due pours nothing and just passes these checks.
        // Asking for an earlier one fails here, since a stage cannot be played backwards.
        ASSERT_EQ(view()->step(), until);
        ASSERT_EQ(view()->touchLock(), 0);
    }
    // Switches the blender on, lets it run and switches it off; the next button is up.
    void blend() {
        // The second tap counts only once the run is over, hence the 5 s between the two; a tap
        // during the run is ignored and the next button would not come up.
        playUntil(Step::Blend);
        drv.tap(kSwitch);
        drv.advance(5.0);
        drv.tap(kSwitch);
        drv.advance(1.25);
        ASSERT_GT(view()->nextButton()->scale(), 0.f);
    }
    // The exit code is set by the tap itself, while the new scene needs the time that follows.
    // After this call the tests ask running() and the globals, not view(), because the blender is
    // no longer the scene being played.
    void pressNext() {
        drv.tap(view()->nextButton()->position());
        ASSERT_EQ(view()->exitCode(), 1);
        drv.advance(0.45);
    }
};

// Checks the layout before any touch. The fruit number is 2 here, yet the pieces show the apple
// pictures, so the apple pass takes precedence over the chosen fruit.
TEST_F(MixerViewTest, ApplePassShowsApplePiecesAndJuice) {
    start();
    EXPECT_TRUE(view()->applePass());
    EXPECT_EQ(view()->stage(), 1);
    EXPECT_EQ(view()->step(), Step::Fruit);
    EXPECT_EQ(parts().fruitBowl->localZOrder(), 3);
    EXPECT_FLOAT_EQ(parts().fruitBowl->scale(), 0.6f);
    EXPECT_TRUE(near(parts().fruitBowl->position(), kFruitBowl));
    EXPECT_TRUE(near(parts().iceBowl->position(), kIceBowl));
    EXPECT_TRUE(near(parts().lid->position(), {384, 1200}));
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(pictureOf(parts().bowlPiece[i]), "V3_CA_2.png");
        EXPECT_FLOAT_EQ(parts().bowlPiece[i]->scale(), 0.5f);
        // In the jar the odd pieces show picture 1 and the even ones picture 2, while the bowl
        // uses picture 2 throughout.
        EXPECT_EQ(pictureOf(parts().jarPiece[i]), i % 2 ? "V3_CA_1.png" : "V3_CA_2.png");
        EXPECT_FLOAT_EQ(parts().jarPiece[i]->scale(), 0.3f);
        EXPECT_FALSE(parts().jarPiece[i]->isVisible());
        EXPECT_FALSE(parts().iceCube[i]->isVisible());
    }
    EXPECT_TRUE(near(parts().jarPiece[0]->position(), {44, 45}));
    EXPECT_TRUE(near(parts().iceCube[7]->position(), {91, 110}));
    EXPECT_TRUE(near(parts().bowlPiece[3]->position(), {127, 79}));
    EXPECT_FLOAT_EQ(parts().jarPiece[3]->rotation(), -70.f);
    EXPECT_EQ(pictureOf(parts().juice), "V3_J_Ani_6_1.png");
    EXPECT_EQ(parts().juice->localZOrder(), 0);
    EXPECT_EQ(parts().juice->opacity(), 0);
    EXPECT_FALSE(parts().toggle->isVisible());
    // The opacity of the hidden toggle changes with the switch: it is 255 before the first tap,
    // and the switch test finds 254 right after it.
    EXPECT_EQ(parts().toggle->opacity(), 255);
    ASSERT_NE(hint(), nullptr);
}

TEST_F(MixerViewTest, BowlPoursTheMomentItCoversTheJarAndPiecesDropOneByOne) {
    start();
    drv.touchDown(kFruitBowl);
    drv.step();
    EXPECT_EQ(view()->dragging(), Tool::FruitBowl);
    EXPECT_EQ(view()->touchLock(), 1);
    EXPECT_EQ(started("panal_tap.mp3"), 1u);
    EXPECT_EQ(hint(), nullptr);
    // No frame is run between this move and the checks, which proves that the pour is decided
    // inside the move handler and does not wait for the release.
    drv.touchMove(kJar);
    EXPECT_EQ(view()->dragging(), Tool::None) << "decided during the move";
    EXPECT_EQ(view()->step(), Step::Ice);
    // The bowl has already left the finger, so this move and release must not drag it away from
    // its pouring place.
    drv.touchMove({100, 100});
    drv.touchUp({100, 100});

    drv.advance(0.5);
    EXPECT_FLOAT_EQ(parts().fruitBowl->rotation(), 60.f) << "tipped over the jar";
    EXPECT_TRUE(near(parts().fruitBowl->position(), {420, 550})) << "the release did nothing";
    // The apple pass uses effect number 0 although the fruit is 2; the second level 3 visit with
    // the same fruit uses FS_2.plist.
    ASSERT_NE(particles("FS_0.plist"), nullptr);
    EXPECT_TRUE(near(particles("FS_0.plist")->position(), {450, 560}));
    const qe::RecordingBackend::Effect& loop = audio->effects().back();
    EXPECT_EQ(loop.file, "CandleBlow.mp3");
    EXPECT_TRUE(loop.loop);
    drv.advance(0.25);
    // Pieces leave the bowl from the highest index down and appear in the jar from the lowest up.
    // At 0.75 s one has changed over: bowl piece 7 is gone and jar piece 0 is there, while bowl
    // piece 6 and jar piece 1 still wait.
    EXPECT_FALSE(parts().bowlPiece[7]->isVisible());
    EXPECT_TRUE(parts().jarPiece[0]->isVisible());
    EXPECT_TRUE(parts().bowlPiece[6]->isVisible());
    EXPECT_FALSE(parts().jarPiece[1]->isVisible());
    drv.advance(1.4);
    for (int i = 0; i < 8; ++i) {
        EXPECT_FALSE(parts().bowlPiece[i]->isVisible());
        EXPECT_TRUE(parts().jarPiece[i]->isVisible());
    }
    EXPECT_TRUE(audio->isPlaying(loop.id));
    // The times add up from the pour: 0.5 + 0.25 + 1.4 = 2.15 s with the loop still playing, and
    // 2.55 s here with it stopped.
    drv.advance(0.4);
    EXPECT_FALSE(audio->isPlaying(loop.id)) << "stopped 2 s after it started";
    drv.advance(0.5);
    ASSERT_NE(particles("Level_Comp.plist"), nullptr);
    EXPECT_TRUE(near(particles("Level_Comp.plist")->position(), {583, 300}));
    // This tap comes about 3 s into the pour, when the effect for the finished stage is already
    // showing but the tools are still locked. The further second below passes the 4 s mark.
    drv.tap(kIceBowl);
    EXPECT_EQ(view()->dragging(), Tool::None) << "locked until 4 s";
    drv.advance(1.0);
    EXPECT_TRUE(near(parts().fruitBowl->position(), {-300, 550})) << "gone to the left";
    EXPECT_EQ(view()->touchLock(), 0);
    dragTo(kIceBowl, kJar);
    EXPECT_EQ(view()->step(), Step::Lid);
}

TEST_F(MixerViewTest, IceLidAndJarEachWaitForTheirOwnStage) {
    start();
    drv.advance(0.5);
    // The fruit is due first, so pressing the ice bowl or the jar must pick up nothing.
    for (qe::Vec2 p : {kIceBowl, kJar}) {
        drv.touchDown(p);
        drv.step();
        EXPECT_EQ(view()->dragging(), Tool::None);
        drv.touchUp(p);
    }
    playUntil(Step::Ice);
    dragTo(kIceBowl, kJar);
    drv.touchUp(kJar);
    // The ice follows the same rhythm as the fruit: at 0.75 s exactly the first cube has dropped.
    drv.advance(0.75);
    EXPECT_TRUE(parts().iceCube[0]->isVisible());
    EXPECT_FALSE(parts().iceCube[1]->isVisible());
    ASSERT_NE(particles("FS_10.plist"), nullptr);
    EXPECT_EQ(started("ISound.mp3"), 1u);
    drv.advance(1.8);
    EXPECT_FLOAT_EQ(parts().iceHeap->scale(), 0.f);
    drv.advance(1.5);
    // The lid waited at y 1200 when the view opened and has come down to y 670 by about 4 s after
    // the ice was poured.
    EXPECT_TRUE(near(parts().lid->position(), kLidRest));

    drv.advance(0.1);
    dragTo(kLidRest, kLidTarget);
    EXPECT_EQ(view()->step(), Step::Jar);
    drv.touchUp(kLidTarget);
    drv.advance(0.25);
    // The loose lid is not kept on the jar: it is hidden, and the jar's own lid sprite is shown in
    // its place.
    EXPECT_FALSE(parts().lid->isVisible());
    EXPECT_TRUE(parts().jarLid->isVisible());
    drv.advance(0.3);

    // This point is on the way but not yet near enough to the jar's place, so the jar stays in
    // hand and the next move completes the stage.
    dragTo(kJar, {450, 400});
    EXPECT_TRUE(near(parts().jarFront->position(), {450, 400})) << "both halves of the jar move";
    drv.touchMove(kJarPlace);
    EXPECT_EQ(view()->step(), Step::Blend);
    drv.touchUp(kJarPlace);
    drv.advance(0.25);
    EXPECT_TRUE(near(parts().jarBack->position(), kJarPlace));
    EXPECT_TRUE(near(parts().jarFront->position(), kJarPlace));
    drv.advance(0.4);
    ASSERT_NE(hint(), nullptr);
    EXPECT_TRUE(hint()->isVisible());
    EXPECT_TRUE(near(hint()->position(), kSwitch)) << "a tap hint on the switch";
}

// One tool dropped too early. The point letGo must lie outside the area where the tool is
// accepted, or the stage would complete during the drag; rest is where the tool has to end up.
struct ReleaseCase {
    const char* name;
    Step step;
    Tool tool;
    qe::Vec2 from;
    qe::Vec2 letGo;
    qe::Vec2 rest;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReleaseCase. Without it a failure would print the raw bytes of the case.
void PrintTo(const ReleaseCase& c, std::ostream* os) {
    *os << c.name;
}

class MixerViewRelease : public MixerViewTest, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(MixerViewRelease, ToolLetGoEarlyGlidesBackAndTheSameStageIsDue) {
    const ReleaseCase& c = GetParam();
    start();
    playUntil(c.step);
    dragTo(c.from, c.letGo);
    // Still being held here shows that the drag alone did not complete the stage.
    EXPECT_EQ(view()->dragging(), c.tool);
    drv.touchUp(c.letGo);
    EXPECT_EQ(view()->dragging(), Tool::None);
    EXPECT_EQ(view()->step(), c.step);
    drv.advance(0.35);
    // Halfway through the glide the rest place is pressed again; a tool that could be taken now
    // would be pulled out of its own movement.
    drv.tap(c.rest);
    EXPECT_EQ(view()->dragging(), Tool::None) << "locked while it glides back";
    drv.advance(0.35);
    EXPECT_EQ(view()->touchLock(), 0);
    // The jar is made of two sprites. Its back half is compared here, and the front half
    // separately below.
    qe::Sprite* moved = c.tool == Tool::FruitBowl ? parts().fruitBowl
                        : c.tool == Tool::IceBowl ? parts().iceBowl
                        : c.tool == Tool::Lid     ? parts().lid
                                                  : parts().jarBack;
    EXPECT_TRUE(near(moved->position(), c.rest));
    if (c.tool == Tool::Jar) {
        EXPECT_TRUE(near(parts().jarFront->position(), c.rest));
    }
    ASSERT_NE(hint(), nullptr);
    // The hint is already moving after two frames, so the comparison allows 30 units around the
    // rest place.
    drv.step(2);
    EXPECT_TRUE(near(hint()->position(), c.rest, 30.f)) << "the hint starts at the rest place";

    // Plays the same stage again, properly this time, to show that the early release left the tool
    // usable. The cast relies on the Step values being consecutive: for the jar it gives Blend.
    playUntil(Step(int(c.step) + 1));
}

INSTANTIATE_TEST_SUITE_P(
    MixerView, MixerViewRelease,
    ::testing::Values(
        ReleaseCase{"FruitBowl", Step::Fruit, Tool::FruitBowl, kFruitBowl, {300, 800}, kFruitBowl},
        ReleaseCase{"IceBowl", Step::Ice, Tool::IceBowl, kIceBowl, {400, 850}, kIceBowl},
        ReleaseCase{"Lid", Step::Lid, Tool::Lid, kLidRest, {200, 800}, kLidRest},
        ReleaseCase{"Jar", Step::Jar, Tool::Jar, kJar, {650, 500}, kJar}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MixerViewTest, SwitchRunsFiveSecondsAndTheNextTapStopsItOnTheFrameItShows) {
    MUSIC = 1;
    start();
    playUntil(Step::Blend);
    drv.tap(kSwitch);
    EXPECT_EQ(parts().toggle->opacity(), 254);
    EXPECT_EQ(view()->touchLock(), 0) << "the switch does not lock";
    EXPECT_EQ(hint(), nullptr);
    const qe::RecordingBackend::Effect& grinder = audio->effects().back();
    EXPECT_EQ(grinder.file, "grinder.mp3");
    EXPECT_TRUE(grinder.loop);
    const qe::SoundId grinderId = grinder.id;
    drv.advance(0.55);
    EXPECT_FLOAT_EQ(parts().knob->rotation(), 180.f);
    drv.advance(2.0);
    EXPECT_EQ(parts().juice->opacity(), 255);
    // At 2.55 s after the tap the cubes are 1.55 s into a fade of 2.5 s, which therefore began
    // about 1 s after the tap. The expected opacity is 255 * (1 - 0.62), about 97, give or take 4.
    EXPECT_NEAR(parts().iceCube[0]->opacity(), 255 * (1 - 1.55 / 2.5), 4);
    drv.tap(kSwitch);
    EXPECT_EQ(view()->blendState(), 0) << "a tap during the run does nothing";
    EXPECT_TRUE(audio->isPlaying(grinderId));

    // This brings the run to about 5.05 s. The blend state goes from 0 while running to 1 when it
    // may be stopped, and to 2 once the second counted tap has stopped it.
    drv.advance(2.5);
    EXPECT_EQ(view()->blendState(), 1);
    EXPECT_EQ(parts().jarPiece[0]->opacity(), 0);
    ASSERT_NE(hint(), nullptr);
    drv.advance(0.5);
    // The frame is remembered before the tap and compared 0.55 s after it, so a juice animation
    // that kept running would be noticed. Searching with rfind from position 0 tests for the
    // prefix.
    const std::string shown = pictureOf(parts().juice);
    EXPECT_EQ(shown.rfind("V3_J_Ani_6_", 0), 0u) << shown;
    drv.tap(kSwitch);
    EXPECT_EQ(view()->blendState(), 2);
    EXPECT_FALSE(audio->isPlaying(grinderId));
    EXPECT_EQ(hint(), nullptr);
    EXPECT_EQ(started("particle_sound.mp3"), 3u) << "two bursts after the pours and this one";
    ASSERT_NE(particles("done.plist"), nullptr);
    EXPECT_TRUE(near(particles("done.plist")->position(), {384, 512}));
    EXPECT_EQ(particles("done.plist")->localZOrder(), 20);
    drv.advance(0.55);
    EXPECT_FLOAT_EQ(parts().knob->rotation(), 0.f);
    EXPECT_EQ(pictureOf(parts().juice), shown) << "the juice stays on its frame";
    // A fourth tap on the switch, after the blend is finished. Neither this one nor the one during
    // the run makes a sound, so the count stays at four pick-ups plus two.
    drv.tap(kSwitch);
    EXPECT_EQ(started("panal_tap.mp3"), 6u) << "four pick-ups and two switch taps";
}

TEST_F(MixerViewTest, AppleBlendLeadsToFruitCuttingAndMarksTheAppleDone) {
    start();
    blend();
    pressNext();
    EXPECT_TRUE(IsAppleDone);
    EXPECT_EQ(running(), "FruitCutting");
}

// With the apple done, the same level uses the chosen fruit for pieces and juice, and the next
// button leads elsewhere than on the apple pass.
TEST_F(MixerViewTest, SecondLevelThreeVisitBlendsTheFruitAndLeadsToMilkAndCream) {
    start(3, true, 2);
    EXPECT_FALSE(view()->applePass());
    EXPECT_EQ(parts().fruitBowl->localZOrder(), 4);
    EXPECT_EQ(pictureOf(parts().bowlPiece[0]), "V2_Use_Fruit_2.png");
    EXPECT_FLOAT_EQ(parts().bowlPiece[0]->scale(), 1.f);
    EXPECT_EQ(pictureOf(parts().jarPiece[1]), "V2_Use_Fruit_2.png");
    EXPECT_FLOAT_EQ(parts().jarPiece[1]->scale(), 0.4f);
    EXPECT_EQ(parts().jarPiece[1]->localZOrder(), 0);
    EXPECT_TRUE(near(parts().jarPiece[4]->position(), {168, 41}));
    EXPECT_TRUE(near(parts().iceCube[2]->position(), {130, 84}));
    EXPECT_TRUE(near(parts().bowlPiece[7]->position(), {269, 136}));
    EXPECT_EQ(pictureOf(parts().juice), "V3_J_Ani_2_1.png");
    EXPECT_EQ(parts().juice->localZOrder(), 1);
    // The wait is split to look at the effect in mid-pour: 0.55 + 3.5 = 4.05 s, just past the
    // lock. The playUntil() below then pours nothing and confirms that the ice is due.
    pour(kFruitBowl, kJar, 0.0);
    drv.advance(0.55);
    EXPECT_NE(particles("FS_2.plist"), nullptr);
    drv.advance(3.5);
    playUntil(Step::Ice);
    blend();
    pressNext();
    EXPECT_TRUE(IsAppleDone);
    EXPECT_EQ(running(), "MakingView3");
}

// With fruit 9 no piece positions are applied, but picture and effect names are still built from
// the number, and the bowl can be poured as usual.
TEST_F(MixerViewTest, FruitOutsideOneToSixLeavesThePiecesAtTheirParentsOrigin) {
    start(3, true, 9);
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(near(parts().jarPiece[i]->position(), {0, 0}));
        EXPECT_TRUE(near(parts().iceCube[i]->position(), {0, 0}));
        EXPECT_TRUE(near(parts().bowlPiece[i]->position(), {0, 0}));
    }
    EXPECT_EQ(pictureOf(parts().bowlPiece[0]), "V2_Use_Fruit_9.png");
    pour(kFruitBowl, kJar, 0.55);
    EXPECT_NE(particles("FS_9.plist"), nullptr);
}

TEST_F(MixerViewTest, LevelButtonPlaysItsTapOnceAndOnlyWhenUnlocked) {
    MUSIC = 1;
    start();
    pour(kFruitBowl, kJar, 1.0);
    drv.tap(view()->levelButton()->position());
    EXPECT_EQ(drv.director().stackSize(), 1u) << "locked while the bowl pours";
    drv.advance(3.0);
    // Counted after the ignored tap, so the difference below belongs to the second tap alone. The
    // single banner call likewise shows that the locked tap did nothing.
    const size_t before = started("tapbutton.mp3");
    drv.tap(view()->levelButton()->position());
    EXPECT_EQ(drv.director().stackSize(), 2u);
    EXPECT_EQ(started("tapbutton.mp3"), before + 1) << "once, on the audio engine";
    EXPECT_EQ(host->count("imsHideBannerAds"), 1u);
}

TEST_F(MixerViewTest, BackKeyOpensThePopupWithItsOwnTapSound) {
    start();
    drv.pressBack();
    EXPECT_EQ(drv.director().stackSize(), 2u);
    // This is a different sound file from the tapbutton.mp3 of the level button; the two names
    // must not be merged.
    EXPECT_EQ(started("Tap Button.mp3"), 1u);
}

// ---- Level 4 ----

class MixerViewLevelFour : public MixerViewTest {
  protected:
    // The folder is set after the base set-up and before start() opens the view, so the store's
    // first read already goes to the temporary folder. GoogleTest builds a new fixture object for
    // each test, which gives each its own folder.
    void SetUp() override {
        MixerViewTest::SetUp();
        ASSERT_FALSE(folder_.path().empty());
        // The store of the fresh engine is read from this folder on first use.
        qe::FileSystem::shared().setWritableFolder(folder_.path());
    }
    qe_test::TempDir folder_;
};

TEST_F(MixerViewLevelFour, PanelsDropInAndAreTakenOnlyInOrder) {
    start(4, false, 5);
    EXPECT_TRUE(view()->levelFour());
    EXPECT_FALSE(view()->applePass());
    EXPECT_EQ(started("closecamera.mp3"), 1u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(near(parts().panel[k]->position(), kPanel[k]));
        EXPECT_EQ(pictureOf(parts().label[k]), "V4_Panal_" + std::to_string(k + 1) + "1.png");
        EXPECT_EQ(parts().layer[k]->opacity(), 0);
    }
    // Both bowls wait exactly 1000 above their rest places, at 680 + 1000 and 670 + 1000, until
    // the third ingredient is in.
    EXPECT_TRUE(near(parts().fruitBowl->position(), {200, 1680}));
    EXPECT_TRUE(near(parts().iceBowl->position(), {530, 1670}));
    EXPECT_EQ(parts().jarPiece[0]->localZOrder(), 2);
    EXPECT_EQ(view()->step(), Step::Ingredient1);

    drv.touchDown(kPanel[1]);
    drv.step();
    EXPECT_EQ(view()->dragging(), Tool::None) << "sugar before milk does nothing";
    EXPECT_TRUE(parts().panel[1]->isVisible());
    drv.touchUp(kPanel[1]);

    // Away from the jar the ingredient is merely held: the panel is hidden and a copy follows the
    // finger. The stage advances at the next move, which reaches the jar.
    dragTo(kPanel[0], {600, 600});
    EXPECT_EQ(view()->dragging(), Tool::Copy1);
    EXPECT_FALSE(parts().panel[0]->isVisible());
    EXPECT_TRUE(near(parts().copy[0]->position(), {600, 600}));
    drv.touchMove(kJar);
    EXPECT_EQ(view()->stage(), 2);
    drv.touchUp(kJar);
    drv.advance(0.55);
    EXPECT_FLOAT_EQ(parts().copy[0]->rotation(), -80.f);
    EXPECT_TRUE(near(parts().copy[0]->position(), {708, 523}));
    ASSERT_NE(particles("V4_MilkPartical.plist"), nullptr);
    EXPECT_TRUE(near(particles("V4_MilkPartical.plist")->position(), {575, 547}));
    EXPECT_EQ(particles("V4_MilkPartical.plist")->localZOrder(), 100);
    EXPECT_EQ(started("mix_water.mp3"), 1u);
    drv.advance(2.0);
    EXPECT_EQ(parts().layer[0]->opacity(), 255);
    drv.advance(1.0);
    EXPECT_EQ(view()->touchLock(), 0);
    EXPECT_TRUE(near(parts().copy[0]->position(), {1050, 523}));

    pour(kPanel[1], kJar, 0.55);
    // The second copy tips the opposite way from the first, 60 degrees against -80.
    EXPECT_FLOAT_EQ(parts().copy[1]->rotation(), 60.f);
    EXPECT_NE(particles("V4_SugarPartical.plist"), nullptr);
    drv.advance(2.95);
    pour(kPanel[2], kJar, 3.5);
    EXPECT_NE(particles("V4_CreamPartical.plist"), nullptr);
    EXPECT_EQ(started("CreamSound.mp3"), 1u);
    EXPECT_EQ(view()->step(), Step::Fruit);
    EXPECT_EQ(view()->touchLock(), 0);
    // The tools unlock at 3.5 s while the bowls are still coming down, so their positions are
    // checked a second later.
    drv.advance(1.0);
    EXPECT_TRUE(near(parts().fruitBowl->position(), kFruitBowl));
    EXPECT_TRUE(near(parts().iceBowl->position(), kIceBowl));
}

TEST_F(MixerViewLevelFour, IngredientLetGoGlidesToItsPanelWhichComesBack) {
    start(4, false, 5);
    dragTo(kPanel[0], {400, 500});
    drv.touchUp({400, 500});
    EXPECT_FALSE(parts().panel[0]->isVisible());
    drv.advance(0.35);
    drv.tap(kPanel[0]);
    EXPECT_EQ(view()->dragging(), Tool::None) << "locked while it glides back";
    drv.advance(0.35);
    // Copy and panel trade places again at the end of the glide, not at the release, which is why
    // the panel was still hidden above.
    EXPECT_FALSE(parts().copy[0]->isVisible()) << "the copy hides where it glided back to";
    EXPECT_TRUE(parts().panel[0]->isVisible());
    EXPECT_EQ(view()->touchLock(), 0);
    EXPECT_EQ(view()->stage(), 1);
    dragTo(kPanel[0], kJar);
    EXPECT_EQ(view()->stage(), 2);
}

TEST_F(MixerViewLevelFour, CreamBlendRecordsTheFlavourInTheStoreAndLeadsToTheCreamMachine) {
    start(4, false, 5);
    blend();
    EXPECT_FALSE(IsFlavourDone[5]) << "recorded by the next button, not before";
    pressNext();
    EXPECT_TRUE(IsFlavourDone[5]);
    EXPECT_FALSE(IsAppleDone);
    EXPECT_EQ(running(), "FillingView4");

    const std::string path = qe::KeyValueStore::shared().path();
    EXPECT_EQ(path, folder_.file(qe::KeyValueStore::kFileName));
    // A second store object on the same path reads what is on disk. Asking the shared store
    // instead would also pass if the flag were held in memory only.
    qe::KeyValueStore fresh(path);
    EXPECT_TRUE(fresh.getBool("FlavourDone5", false)) << "flushed to the file";
    EXPECT_FALSE(fresh.contains("FlavourDone4"));
}

TEST_F(MixerViewLevelFour, FlavourOutsideOneToSixIsNotRecorded) {
    start(4, false, 9);
    blend();
    pressNext();
    // Every entry is checked, since a flavour out of range must not mark some other one either.
    // The visit still ends in the next scene.
    for (bool done : IsFlavourDone) EXPECT_FALSE(done);
    EXPECT_FALSE(qe::KeyValueStore::shared().contains("FlavourDone9"));
    EXPECT_EQ(running(), "FillingView4");
}

}  // namespace

// The bowls come down from 3.5 s after the last ingredient, when the touch is free again, and
// slide for a second. A bowl caught on its way stops under the finger, follows it, and glides to
// its rest place when let go.
TEST_F(MixerViewLevelFour, ABowlCaughtWhileItSlidesInStopsUnderTheFinger) {
    start(4, false, 5);
    pour(kPanel[0], kJar, 3.5);
    pour(kPanel[1], kJar, 3.5);
    // The extra 0.25 s puts the bowl a quarter of the way in time through its slide, with the
    // tools already unlocked.
    pour(kPanel[2], kJar, 3.75);
    ASSERT_EQ(view()->touchLock(), 0);
    // The bowl's place in mid-slide is read from the node, and the check below makes sure it has
    // not practically arrived; otherwise the test would prove nothing.
    const qe::Vec2 caught = parts().fruitBowl->position();
    ASSERT_FALSE(near(caught, kFruitBowl, 20.f)) << "still on its way";
    drv.touchDown(caught);
    // The finger rests for longer than the 0.75 s the slide had left, so a slide still running
    // would have carried the bowl to its rest place by now.
    drv.advance(1.0);
    EXPECT_EQ(view()->dragging(), Tool::FruitBowl);
    EXPECT_TRUE(near(parts().fruitBowl->position(), caught)) << "its own slide has stopped";
    drv.touchMove(caught + qe::Vec2{40, 0});
    drv.step();
    EXPECT_TRUE(near(parts().fruitBowl->position(), caught + qe::Vec2{40, 0}));
    drv.touchUp(caught + qe::Vec2{40, 0});
    drv.advance(0.75);
    EXPECT_TRUE(near(parts().fruitBowl->position(), kFruitBowl));
    EXPECT_EQ(view()->dragging(), Tool::None);
}
