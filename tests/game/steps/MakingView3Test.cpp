// Milk, cream, vanilla and the hand mixer of level three, driven by touches on the fixed-step
// clock.
#include "steps/MakingView3.h"

#include <cmath>
#include <ostream>
#include <string>

#include "engine/core/Sprite.h"
#include "tests/game/GameTestSupport.h"
#include "toolkit/GeneratorClass.h"

using gametest::GameTest;

namespace {

constexpr qe::Vec2 kBowl{384, 330};
constexpr qe::Vec2 kMixerRest{407, 697};

// Compares x and y separately and strictly: with the default eps, a y of 330.4 matches 330 and
// 330.5 does not. This is fine enough to tell the done effect at y 330 from the pour effects at y
// 332.
bool near(qe::Vec2 a, qe::Vec2 b, float eps = 0.5f) {
    return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps;
}

// Gives an empty string for a null node, for a node that is not a sprite and for a sprite without
// a texture. The milk tests use that to say that no frame has been set yet.
std::string pictureOf(const qe::Node* n) {
    auto* s = dynamic_cast<const qe::Sprite*>(n);
    return s && s->texture() ? s->texture()->name : "";
}

class MakingView3Test : public GameTest {
  protected:
    MakingView3* view() { return layer<MakingView3>(); }
    qe::Node* hint() { return view()->getChildByTag(GeneratorClass::kHintTag); }
    // Finds one child by name or gives null. Effects of the same name can be present together, so
    // a test that needs a particular one has to look through the children itself.
    qe::Node* particles(const std::string& name) { return view()->getChildByName(name); }

    // Leaves the clock where it is. The tools can be taken as soon as the scene is built, and the
    // first hint's delay can still be observed.
    void start() {
        LEVEL = 3;
        drv.run(MakingView3::createScene());
        ASSERT_NE(view(), nullptr);
    }
    // Picks tool k up where it rests and moves it onto the bowl; the finger stays down.
    void dragIn(int k) {
        // The pour, or for tool 4 the beating, starts during the move, so the stage has already
        // changed when this returns. The touchUp that callers send afterwards just ends the touch.
        drv.touchDown(MakingView3::restPlace(k));
        drv.step();
        drv.touchMove(kBowl);
        drv.step();
    }
    // Pours the ingredients from the one due up to n, each waited for until the next tool is
    // free.
    void pourUpTo(int n) {
        // Seconds from a pour to the freeing of the touch, indexed by tool minus one. Vanilla
        // takes 0.7 s longer because the mixer slides into place before the lock opens.
        const double settle[3] = {3.5, 3.5, 4.2};
        // Starts at the stage the scene is in, so calls add up: pourUpTo(1) and then pourUpTo(2)
        // pours the cream alone the second time. If n is below the current stage, as in
        // pourUpTo(0) at the start, nothing happens.
        for (int k = view()->stage(); k <= n; ++k) {
            dragIn(k);
            drv.touchUp(kBowl);
            drv.advance(settle[k - 1]);
            ASSERT_EQ(view()->stage(), k + 1);
            ASSERT_EQ(view()->touchLock(), 0);
        }
    }
};

TEST_F(MakingView3Test, BuildsTheBowlThePanelsTheMixerAndTheSettingPanel) {
    start();
    EXPECT_EQ(view()->stage(), MakingView3::kMilk);
    EXPECT_EQ(view()->touchLock(), 0);
    EXPECT_FALSE(view()->mixingDone());
    EXPECT_TRUE(near(view()->bowl()->position(), kBowl));
    for (int k = 1; k <= 3; ++k) {
        EXPECT_TRUE(near(view()->tool(k)->position(), MakingView3::restPlace(k)));
        EXPECT_EQ(pictureOf(view()->tool(k)), "V3_Panal_" + std::to_string(k) + ".png");
        EXPECT_EQ(pictureOf(view()->label(k)), "V3_Panal_" + std::to_string(k) + "1.png");
        EXPECT_EQ(view()->label(k)->localZOrder(), -2);
        // The bowl layers exist from the start at scale 0, and a pour makes its layer grow. The
        // milk is the exception: it is shown through the frames of milkSurface().
        EXPECT_FLOAT_EQ(view()->bowlLayer(k)->scale(), 0.f);
        EXPECT_FALSE(view()->copy(k)->isVisible()) << "copies wait hidden";
    }
    EXPECT_FLOAT_EQ(view()->creamTop()->scale(), 0.f);
    EXPECT_EQ(view()->bowlFront()->localZOrder(), 5);
    EXPECT_EQ(pictureOf(view()->milkSurface()), "");
    // The mixer waits at y 1200 and comes down after the vanilla, so its rest place is empty until
    // then.
    EXPECT_TRUE(near(view()->tool(4)->position(), {407, 1200})) << "mixer above the top edge";
    EXPECT_FALSE(view()->copy(4)->isVisible());
    // The frame: more button off screen and pulsing, both next buttons hidden.
    EXPECT_TRUE(near(view()->moreButton()->position(), {2000, 850}));
    EXPECT_GT(view()->moreButton()->numberOfRunningActions(), 0u);
    EXPECT_FLOAT_EQ(view()->nextButton()->scale(), 0.f);
    ASSERT_NE(view()->nextButton2(), nullptr);
    EXPECT_FLOAT_EQ(view()->nextButton2()->scale(), 0.f);

    ASSERT_NE(hint(), nullptr);
    drv.advance(0.45);
    EXPECT_FALSE(hint()->isVisible()) << "the first hint waits 0.5 s";
}

TEST_F(MakingView3Test, FollowingEveryHintPlaysTheSceneToItsNextButton) {
    start();
    for (int k = 1; k <= 4; ++k) {
        qe::Vec2 from, to;
        // Fills in where the hint starts and ends. The loop has no wait of its own for the pours,
        // so it depends on this call to run the clock until the next hint has been seen.
        ASSERT_TRUE(gametest::watchHint(drv, view(), from, to)) << "tool " << k;
        EXPECT_TRUE(near(from, MakingView3::restPlace(k), 20.f)) << "tool " << k;
        EXPECT_TRUE(near(to, kBowl)) << "tool " << k;
        // Drags along the points the hint gave and not along the constants, so a hint that stops
        // short of the bowl fails the test even if the tools themselves work.
        drv.drag(from, to, 20);
        if (k < 4) {
            EXPECT_EQ(view()->stage(), k + 1) << "the hint's path must pour tool " << k;
        }
    }
    // Bringing the mixer in leaves the stage at kMixer, so the stage cannot show that the last
    // drag worked; the running sound does.
    EXPECT_EQ(started("mixrunning.mp3"), 1u) << "the hint's path must bring the mixer in";
    drv.advance(8.4);
    EXPECT_TRUE(view()->mixingDone());
    EXPECT_GT(view()->nextButton()->scale(), 0.f);
}

TEST_F(MakingView3Test, PickUpTakesTheCopyToTheFingerAndThePourIsDecidedDuringTheMove) {
    start();
    // Beside the panel's centre on purpose: the copy must jump to the finger, not appear at the
    // rest place.
    drv.touchDown({600, 690});
    drv.step();
    EXPECT_TRUE(view()->dragging(1));
    EXPECT_EQ(started("panal_tap.mp3"), 1u);
    EXPECT_EQ(hint(), nullptr);
    EXPECT_EQ(view()->touchLock(), 1);
    EXPECT_FALSE(view()->tool(1)->isVisible());
    EXPECT_TRUE(near(view()->copy(1)->position(), {600, 690}));

    drv.touchMove({500, 560});
    drv.step();
    EXPECT_EQ(view()->stage(), MakingView3::kMilk) << "not over the bowl yet";
    EXPECT_TRUE(near(view()->copy(1)->position(), {500, 560}));
    // Still 36 to the right of and 70 above the bowl's centre, so the tool need not be put exactly
    // on the bowl to pour.
    drv.touchMove({420, 400});
    EXPECT_EQ(view()->stage(), MakingView3::kCream);
    EXPECT_FALSE(view()->dragging(1));
    // The finger goes on and lets go: the copy pours regardless.
    drv.touchMove({100, 100});
    drv.touchUp({100, 100});
    drv.advance(0.5);
    EXPECT_TRUE(near(view()->copy(1)->position(), {580, 520}));
    EXPECT_FLOAT_EQ(view()->copy(1)->rotation(), -60.f);
    EXPECT_FALSE(view()->tool(1)->isVisible());
    // About 3.55 s after the pour began: the copy has gone out past the right side, and the
    // finger's later move and release have not added a second tap sound.
    drv.advance(3.05);
    EXPECT_TRUE(near(view()->copy(1)->position(), {1050, 520})) << "it leaves to the right";
    EXPECT_EQ(started("panal_tap.mp3"), 1u);
}

// What one ingredient's pour must show: where its copy is held and at what angle in degrees, which
// particles appear where, and which sound loops.
struct PourCase {
    int tool;
    qe::Vec2 pourAt;
    float tilt;
    std::string particles;
    qe::Vec2 particleAt;
    std::string loop;
    // Seconds from the start of the pour until the next tool can be taken; must agree with the
    // table in pourUpTo().
    double settle;
};

// Found by GoogleTest through the argument's namespace; without it a failing case would be printed
// as raw bytes.
void PrintTo(const PourCase& c, std::ostream* os) {
    *os << "tool " << c.tool;
}

class MakingView3Pours : public MakingView3Test, public ::testing::WithParamInterface<PourCase> {};

TEST_P(MakingView3Pours, EachPourShowsItsEffectAndFreesTheNextToolAfterItsTime) {
    const PourCase& c = GetParam();
    start();
    // Brings the scene to the stage where this tool is due. For tool 1 this is pourUpTo(0), which
    // does nothing.
    pourUpTo(c.tool - 1);
    // Counted after the earlier pours, since each of them has already played a voice of its own.
    const size_t vocals = startedWithPrefix("vac_snd_");
    dragIn(c.tool);
    drv.touchUp(kBowl);
    // The stage moves on when the pour begins, not when it ends. From here to the end of the pour
    // it is the lock alone that keeps the next tool back.
    EXPECT_EQ(view()->stage(), c.tool + 1);
    EXPECT_EQ(view()->pourEffect(), c.tool);

    drv.advance(0.45);
    EXPECT_EQ(particles(c.particles), nullptr) << "the particles wait 0.5 s";
    drv.advance(0.1);
    qe::Node* p = particles(c.particles);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(near(p->position(), c.particleAt));
    EXPECT_EQ(p->localZOrder(), 100);
    const qe::RecordingBackend::Effect& loop = audio->effects().back();
    EXPECT_EQ(loop.file, c.loop);
    EXPECT_TRUE(loop.loop);
    EXPECT_TRUE(near(view()->copy(c.tool)->position(), c.pourAt));
    EXPECT_FLOAT_EQ(view()->copy(c.tool)->rotation(), c.tilt);
    drv.advance(2.0);
    EXPECT_FALSE(audio->isPlaying(loop.id)) << "the pour sound stops 2 s after it started";

    // 2.55 s have passed, so this stops 0.1 s before the tool is freed: for the milk 0.85 s more
    // makes 3.4 of 3.5 s, for the vanilla 1.55 s more makes 4.1 of 4.2 s.
    drv.advance(c.settle - 2.65);
    EXPECT_EQ(view()->touchLock(), 1);
    EXPECT_EQ(startedWithPrefix("vac_snd_"), vocals);
    drv.tap(MakingView3::restPlace(c.tool + 1));
    EXPECT_FALSE(view()->dragging(c.tool + 1)) << "the next tool waits";
    drv.advance(0.1);
    EXPECT_EQ(view()->touchLock(), 0);
    EXPECT_EQ(startedWithPrefix("vac_snd_"), vocals + 1);
    // One per finished pour, the earlier ones included, so the total equals the number of the
    // tool.
    EXPECT_EQ(started("particle_sound.mp3"), size_t(c.tool));
    ASSERT_NE(particles("Level_Comp.plist"), nullptr);
    EXPECT_TRUE(near(particles("Level_Comp.plist")->position(), {384, 332}));
}

// The milk is poured from the right of the bowl with a negative tilt, cream and vanilla from the
// left with a positive one. The last argument names the cases Tool1 to Tool3; GoogleTest needs
// these names to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    MakingView3, MakingView3Pours,
    ::testing::Values(
        PourCase{1, {580, 520}, -60, "MilkPartical.plist", {455, 530}, "mix_water.mp3", 3.5},
        PourCase{2, {170, 500}, 90, "CreamPartical.plist", {310, 490}, "CreamSound.mp3", 3.5},
        PourCase{3, {170, 500}, 60, "VanilaPartical.plist", {285, 495}, "mix_suger.mp3", 4.2}),
    [](const auto& info) { return "Tool" + std::to_string(info.param.tool); });

TEST_F(MakingView3Test, TheBowlFillsWithMilkThenCreamThenVanilla) {
    start();
    dragIn(1);
    drv.touchUp(kBowl);
    // The first milk frame comes between 1.15 and 1.25 s; one second later the fourth is up, and
    // it stays as the surface for the cream to lie on.
    drv.advance(1.15);
    EXPECT_EQ(pictureOf(view()->milkSurface()), "");
    drv.advance(0.1);
    EXPECT_EQ(pictureOf(view()->milkSurface()), "v3_bowl_milk1.png");
    drv.advance(1.0);
    EXPECT_EQ(pictureOf(view()->milkSurface()), "v3_bowl_milk4.png");
    drv.advance(1.25);
    EXPECT_EQ(pictureOf(view()->milkSurface()), "v3_bowl_milk4.png") << "it keeps the last frame";
    EXPECT_FLOAT_EQ(view()->bowlLayer(1)->scale(), 0.f);

    dragIn(2);
    drv.touchUp(kBowl);
    // Cream in the bowl and the cream top grow side by side: both are at half size after 2.0 s and
    // full when the next tool is freed.
    drv.advance(2.0);
    EXPECT_NEAR(view()->bowlLayer(2)->scale(), 0.5f, 0.02f);
    EXPECT_NEAR(view()->creamTop()->scale(), 0.5f, 0.02f);
    drv.advance(1.5);
    EXPECT_FLOAT_EQ(view()->bowlLayer(2)->scale(), 1.f);
    EXPECT_FLOAT_EQ(view()->creamTop()->scale(), 1.f);
    EXPECT_FLOAT_EQ(view()->bowlLayer(3)->scale(), 0.f);

    dragIn(3);
    drv.touchUp(kBowl);
    drv.advance(3.05);
    EXPECT_FLOAT_EQ(view()->bowlLayer(3)->scale(), 1.f);
    // The mixer slides down to its place while the tools are still locked.
    EXPECT_TRUE(near(view()->tool(4)->position(), {407, 1200}));
    drv.advance(0.8);
    // Halfway between y 1200 and 697 is 948.5. The wide tolerance of 20 is there because the mixer
    // is moving fast at this moment.
    EXPECT_NEAR(view()->tool(4)->position().y, 1200 - (1200 - 697) * 0.5f, 20.f);
    drv.advance(0.4);
    EXPECT_TRUE(near(view()->tool(4)->position(), kMixerRest));
    EXPECT_EQ(view()->touchLock(), 0);
}

TEST_F(MakingView3Test, PanelsAreTakenOnlyInTheirOrderAndTheMixerOnlyAfterTheVanilla) {
    start();
    // Stage 1: the cream and vanilla panels and the mixer's rest place do nothing.
    for (int k : {2, 3, 4}) {
        drv.tap(MakingView3::restPlace(k));
        EXPECT_EQ(started("panal_tap.mp3"), 0u) << "tool " << k;
        EXPECT_EQ(view()->touchLock(), 0);
    }
    pourUpTo(1);
    // Whole drags onto the bowl and not just taps: neither the used milk panel nor the vanilla,
    // which is not due yet, may pour. The one tap sound counted below is the milk's own pick-up.
    for (int k : {1, 3}) {
        drv.touchDown(MakingView3::restPlace(k));
        drv.touchMove(kBowl);
        drv.touchUp(kBowl);
    }
    EXPECT_EQ(view()->stage(), MakingView3::kCream);
    EXPECT_EQ(started("panal_tap.mp3"), 1u);
    pourUpTo(2);
    drv.tap(kMixerRest);
    EXPECT_EQ(view()->stage(), MakingView3::kVanilla);
    EXPECT_EQ(started("panal_tap.mp3"), 2u) << "neither the used cream panel nor the mixer";
    // A touch outside every tool does nothing either.
    drv.tap({700, 100});
    EXPECT_EQ(started("panal_tap.mp3"), 2u);
}

TEST_F(MakingView3Test, AnEarlyReleaseGlidesBackAndTheSameIngredientIsDueAgain) {
    start();
    drv.touchDown(MakingView3::restPlace(1));
    drv.step();
    drv.touchMove({500, 560});
    drv.step();
    drv.touchUp({500, 560});
    EXPECT_FALSE(view()->dragging(1));
    EXPECT_EQ(view()->stage(), MakingView3::kMilk);
    ASSERT_NE(hint(), nullptr);
    EXPECT_FALSE(hint()->isVisible());

    drv.advance(0.35);
    drv.tap(MakingView3::restPlace(1));
    EXPECT_EQ(started("panal_tap.mp3"), 1u) << "a second tap inside the lock does nothing";
    EXPECT_FALSE(view()->tool(1)->isVisible());
    // The midpoint between the release point (500, 560) and the rest place. The tolerance is 3
    // here because the copy is still moving.
    EXPECT_TRUE(near(view()->copy(1)->position(), {545, 630}, 3.f)) << "halfway back";
    drv.advance(0.4);
    EXPECT_TRUE(view()->tool(1)->isVisible());
    EXPECT_EQ(view()->touchLock(), 0);
    EXPECT_FALSE(view()->copy(1)->isVisible()) << "the copy hides where it glided back to";
    EXPECT_TRUE(hint()->isVisible());
    EXPECT_EQ(started("mix_water.mp3"), 0u) << "nothing was poured";

    // The failed try must leave nothing behind: the same panel can be taken again, and this time
    // the stage moves on.
    dragIn(1);
    EXPECT_EQ(view()->stage(), MakingView3::kCream);
}

TEST_F(MakingView3Test, MixingBeatsForSixSecondsAndTheNextButtonComesAtEight) {
    start();
    pourUpTo(3);
    dragIn(4);
    EXPECT_FALSE(view()->dragging(4));
    EXPECT_FALSE(view()->tool(4)->isVisible());
    // The mixer is the last tool, so the stage stays at kMixer during and after the beating;
    // mixingDone() is what tells the end.
    EXPECT_EQ(view()->stage(), MakingView3::kMixer);
    const qe::RecordingBackend::Effect& loop = audio->effects().back();
    EXPECT_EQ(loop.file, "mixrunning.mp3");
    EXPECT_TRUE(loop.loop);
    // The id is kept by itself, since the loop is checked again about six seconds later, after
    // other sounds may have been recorded.
    const qe::SoundId loopId = loop.id;
    EXPECT_EQ(pictureOf(view()->creamTop()), "V3_C_Ani_1.png");
    drv.touchUp(kBowl);

    drv.advance(0.25);
    EXPECT_TRUE(near(view()->copy(4)->position(), {440, 500}));
    EXPECT_EQ(pictureOf(view()->beaters()), "V1_Mixer_Ani_1.png");
    drv.advance(0.6);
    EXPECT_EQ(pictureOf(view()->creamTop()), "V3_C_Ani_3.png") << "whipping after 0.8 s";
    drv.advance(1.7);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(view()->bowlLayer(k)->opacity(), 0) << k;
    drv.advance(3.45);  // 6.02 s
    // Touches are accepted again while the beaters still run, about two seconds before the next
    // button comes. What may be touched in that time must be held back by other means than the
    // lock.
    EXPECT_EQ(view()->touchLock(), 0);
    EXPECT_TRUE(audio->isPlaying(loopId));
    EXPECT_TRUE(near(view()->copy(4)->position(), {440, 500})) << "still beating";
    drv.advance(0.2);
    EXPECT_FALSE(audio->isPlaying(loopId)) << "stopped at 6.2 s";
    EXPECT_EQ(pictureOf(view()->creamTop()), "V3_C_Ani_5.png");
    EXPECT_EQ(pictureOf(view()->beaters()), "V1_U_O_41.png");
    EXPECT_EQ(started("eyedone.mp3"), 0u);
    drv.advance(0.1);
    EXPECT_EQ(started("eyedone.mp3"), 1u);
    qe::Node* done = particles("Level_Comp.plist");
    ASSERT_NE(done, nullptr);
    bool atBowl = false;
    // The pours left effects of the same name at (384, 332), and getChildByName may return one of
    // those. The one meant here is told apart by its z-order of 10 and its place at y 330.
    for (const auto& c : view()->children())
        if (c->name() == "Level_Comp.plist" && c->localZOrder() == 10)
            atBowl = near(c->position(), kBowl);
    EXPECT_TRUE(atBowl) << "the done effect appears at the bowl";

    // The button has its position from the start but no size yet, so a tap there must not set the
    // exit code.
    drv.tap(view()->nextButton()->position());
    EXPECT_EQ(view()->exitCode(), 0) << "no next button before 8 s";
    EXPECT_FALSE(view()->mixingDone());
    drv.advance(1.7);  // 8.02 s
    EXPECT_TRUE(view()->mixingDone());
    EXPECT_TRUE(near(view()->copy(4)->position(), {1040, 600})) << "the mixer has left";
    EXPECT_FALSE(view()->tool(4)->isVisible()) << "the resting mixer stays away";
    EXPECT_EQ(view()->stage(), MakingView3::kMixer);
    drv.advance(0.3);
    ASSERT_GT(view()->nextButton()->scale(), 0.f);
    drv.tap(view()->nextButton()->position());
    EXPECT_EQ(view()->exitCode(), 1);
    EXPECT_EQ(view()->touchLock(), 1);
    EXPECT_EQ(started("tapbutton.mp3"), 1u);
    drv.tap(view()->nextButton()->position());
    EXPECT_EQ(started("tapbutton.mp3"), 1u) << "a second tap on next does nothing";
    drv.advance(0.45);
    EXPECT_EQ(running(), "FillingView3");
}

TEST_F(MakingView3Test, TheEmptyRestPlaceGivesNoMixerWhileTheFirstOneIsStillLeaving) {
    start();
    pourUpTo(3);
    dragIn(4);
    drv.touchUp(kBowl);
    // Picks the gap after the lock opens at about 6 s and before the mixing is done at 8 s, when
    // the resting mixer is hidden and its copy has not finished leaving.
    drv.advance(6.5);
    ASSERT_EQ(view()->touchLock(), 0);
    ASSERT_FALSE(view()->mixingDone());
    drv.touchDown(kMixerRest);
    drv.step();
    EXPECT_FALSE(view()->dragging(4));
    // Three panels and the mixer make four; a fifth would mean that the hidden mixer had been
    // picked up.
    EXPECT_EQ(started("panal_tap.mp3"), 4u) << "only the four pick-ups";
    drv.touchMove(kBowl);
    drv.touchUp(kBowl);
    EXPECT_EQ(started("mixrunning.mp3"), 1u) << "beaten once";
    // Past 8 s counted from the first beating. Had the drag started a second one, the button would
    // still be away at this point.
    drv.advance(1.9);
    EXPECT_GT(view()->nextButton()->scale(), 0.f) << "the next button is not put off";
}

TEST_F(MakingView3Test, AMixerLetGoBeforeTheBowlReturnsToItsPlaceAndCanBeTakenAgain) {
    start();
    pourUpTo(3);
    drv.touchDown(kMixerRest);
    drv.step();
    EXPECT_TRUE(view()->dragging(4));
    EXPECT_TRUE(near(view()->copy(4)->position(), kMixerRest));
    drv.touchMove({600, 600});
    drv.step();
    drv.touchUp({600, 600});
    // Long enough for the glide back and the lock; dragIn(4) below would otherwise be ignored.
    drv.advance(0.75);
    EXPECT_TRUE(view()->tool(4)->isVisible());
    EXPECT_FALSE(view()->copy(4)->isVisible());
    EXPECT_EQ(started("mixrunning.mp3"), 0u);
    dragIn(4);
    EXPECT_EQ(started("mixrunning.mp3"), 1u);
}

TEST_F(MakingView3Test, LevelButtonOpensTheExitPopupButNotWhileLocked) {
    start();
    dragIn(1);
    drv.touchUp(kBowl);
    drv.tap(view()->levelButton()->position());
    EXPECT_EQ(drv.director().stackSize(), 1u) << "locked while the milk pours";
    // The milk holds the lock for 3.5 s, so the same tap now gets through.
    drv.advance(3.55);
    drv.tap(view()->levelButton()->position());
    EXPECT_EQ(drv.director().stackSize(), 2u);
    EXPECT_EQ(host->count("imsHideBannerAds"), 1u);
}

TEST_F(MakingView3Test, BackKeyOpensTheExitPopupWithItsTapSound) {
    start();
    drv.pressBack();
    EXPECT_EQ(drv.director().stackSize(), 2u);
    // The file name differs from the next button's "tapbutton.mp3", and started() is asked for
    // this exact one.
    EXPECT_EQ(started("Tap Button.mp3"), 1u);
}

TEST_F(MakingView3Test, WithTheSoundOffThePoursAreSilentButStillShowTheirEffects) {
    // Set before the scene is built, so that sounds started during building would be caught too.
    MUSIC = 0;
    start();
    pourUpTo(1);
    // No effect at all may reach the backend, which covers the tap of the pick-up as well as the
    // pouring loop and the voice.
    EXPECT_TRUE(audio->effects().empty());
    EXPECT_NE(particles("MilkPartical.plist"), nullptr);
    EXPECT_NE(particles("Level_Comp.plist"), nullptr);
}

}  // namespace
