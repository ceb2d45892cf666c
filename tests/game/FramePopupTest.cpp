// The step-scene frame (background, panel, back key, done effects, transition) and the exit
// popup over it, on a small probe scene that derives from the frame the way step scenes do.
#include "GameTestSupport.h"
#include "app/PlaySound.h"
#include "engine/core/Actions.h"
#include "menus/Ad_Popup.h"
#include "toolkit/GeneratorClass.h"
#include "toolkit/StepScene.h"

#include <set>

using gametest::centreOf;
using gametest::GameTest;

namespace {

// A step scene with nothing of its own but a tool that counts the touches it sees.
class Probe : public StepScene {
  public:
    explicit Probe(const std::string& name) : StepScene(name) {}
    static std::shared_ptr<qe::Scene> createScene(const std::string& name) {
        return makeScene<Probe>(name, name);
    }
    using StepScene::finishWith;
    using StepScene::lockTouch;
    using StepScene::lockTouchFor;
    using StepScene::scheduleStopSound;
    using StepScene::showNextButton;
    using StepScene::unlockTouch;
    int toolTouches = 0;
    int built = 0;

  protected:
    // Counts its calls, so a test can check that the frame builds the content once per scene.
    bool buildContent() override {
        ++built;
        return true;
    }
    // Counts a touch only while the lock is clear, so toolTouches staying at 0 means either that
    // no touch came through or that the lock was set when it did.
    void touchBegan(qe::Vec2) override {
        if (touchLock_ == 0) ++toolTouches;
    }
};

// Runs a Probe under a step scene's name, so the frame takes that scene's row of the traits table
// while the content stays the same small stub.
class FrameTest : public GameTest {
  protected:
    // The probe pointer does not own the layer. Each call replaces it, and a test that runs
    // several scenes must call open() again after startFresh() before using it.
    void open(const std::string& name) {
        drv.run(Probe::createScene(name));
        probe = layer<Probe>();
        ASSERT_NE(probe, nullptr);
    }
    Probe* probe = nullptr;
    // Fixed points on the screen, so a test can also tap where a button should not answer, such as
    // the next button while its scale is still 0.
    const qe::Vec2 levelAt{80, 850};
    const qe::Vec2 nextAt{700, 850};
};

// What the frame of every step scene class does, whatever its row says: the background is
// drawn; the more button never shows on screen; the next button cannot be hit before it is
// shown and then leads on; the level button opens the exit popup, except in the mould choice,
// where it leaves for the level screen; the eating scene has its own buttons instead.
TEST_F(FrameTest, EveryStepSceneFrameBehavesTheSame) {
    const std::set<std::string> ownButtons = {"EatView"};
    const std::set<std::string> levelButtonLeaves = {"SelectionView"};
    const std::vector<const StepSceneTraits*> rows = allStepSceneTraits();
    // Guards the loop below: with an empty or shortened table it would pass while checking little
    // or nothing.
    ASSERT_GE(rows.size(), 13u);
    for (const StepSceneTraits* row : rows) {
        const std::string name = row->name;
        SCOPED_TRACE(name);
        startFresh();
        open(name);
        EXPECT_EQ(probe->built, 1);
        // Only visible children are collected, so a background picture that exists but is hidden
        // counts as missing. Being a set, it gives a count of 0 or 1 however many sprites share a
        // picture.
        std::set<std::string> pictures;
        for (auto& c : probe->children())
            if (c->isVisible()) pictures.insert(gametest::pictureOf(c.get()));
        for (const char* bg : {"V1_bg_back.png", "V1_bg.png", "v1_bird_anim1.png"})
            EXPECT_EQ(pictures.count(bg), 1u) << bg;
        // The checks after this block use the level, more and next buttons, so a scene without
        // them has to leave the loop round here.
        if (ownButtons.count(name)) {
            EXPECT_EQ(probe->levelButton(), nullptr);
            EXPECT_EQ(probe->nextButton(), nullptr);
            continue;
        }
        ASSERT_NE(probe->levelButton(), nullptr);
        EXPECT_GT(probe->moreButton()->boundingBox().minX(), 768.f) << "never on screen";
        drv.tap(nextAt);
        drv.advance(0.5);
        EXPECT_EQ(probe->exitCode(), 0) << "the next button is not there before it is shown";
        drv.tap(levelAt);
        drv.step();
        // The exit codes tell the ways out apart: 0 is still in the step, 1 is on to the next
        // step, 2 is off to the level screen. With code 2 nothing is pushed, so the stack stays at
        // one scene.
        if (levelButtonLeaves.count(name)) {
            EXPECT_EQ(probe->exitCode(), 2);
            EXPECT_EQ(drv.director().stackSize(), 1u);
        } else {
            EXPECT_EQ(running(), "Ad_Popup");
            drv.tap(centreOf(layer<Ad_Popup>()->noButton()));
            // Answering "no" must bring back the very same layer; only then is the probe pointer
            // still good for the lines below.
            ASSERT_EQ(layer<Probe>(), probe);
            probe->showNextButton(0.f);
            drv.advance(1.0);
            drv.tap(nextAt);
            EXPECT_EQ(probe->exitCode(), 1) << "once shown, next leads on";
        }
    }
}

TEST_F(FrameTest, BirdsFlyTheirRoundsAndTheWaterAnimates) {
    open("FridgeView");
    qe::Node* bird1 = nullptr;
    qe::Node* bird2 = nullptr;
    // The birds have no names, so they are told apart by their starting places. This has to happen
    // before the test lets time pass, as they fly off from there.
    for (auto& c : probe->children()) {
        auto* s = dynamic_cast<qe::Sprite*>(c.get());
        if (s && s->position() == qe::Vec2(252, 813)) bird1 = s;
        if (s && s->position() == qe::Vec2(479, 805)) bird2 = s;
    }
    ASSERT_NE(bird1, nullptr);
    ASSERT_NE(bird2, nullptr);
    // The water: three pictures, half a second each, round and round.
    qe::Node* water = nullptr;
    drv.step();
    // The water's picture changes as it runs, so it is found by the start of the file name; rfind
    // with position 0 matches only at the beginning.
    for (auto& c : probe->children())
        if (gametest::pictureOf(c.get()).rfind("V1_bg_water", 0) == 0) water = c.get();
    ASSERT_NE(water, nullptr);
    std::vector<std::string> shown;
    // Samples are taken 0, 0.5, 1.0 and 1.5 s after the first look; the fourth equals the first,
    // which shows the cycle closes after three pictures.
    for (int k = 0; k < 4; ++k) {
        shown.push_back(gametest::pictureOf(water));
        drv.advance(0.5);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"V1_bg_water1.png", "V1_bg_water3.png",
                                               "V1_bg_water4.png", "V1_bg_water1.png"}));
    // At 60 frames a second 3.2 s is 192 frames; 1 + 4 x 30 = 121 have run, so 71 are left.
    drv.step(192 - 121);  // 3.2 s from the start: one frame and four half seconds are gone
    EXPECT_EQ(bird1->position(), qe::Vec2(274, 992));
    // This makes 4.0 s from the start, the moment at which bird two is checked at its own far
    // point.
    drv.advance(0.8);
    EXPECT_EQ(bird2->position(), qe::Vec2(577, 992));
    drv.advance(3.2);  // 7.2 s: bird one is home again
    EXPECT_EQ(bird1->position(), qe::Vec2(252, 813));
    drv.advance(0.6);  // 7.8 s: bird two comes back a little higher than it started
    EXPECT_EQ(bird2->position(), qe::Vec2(479, 813));
}

TEST_F(FrameTest, NextButtonLeadsOnOnceAndOnlyWhenShown) {
    open("FridgeView");
    drv.tap(nextAt);
    drv.advance(1);
    EXPECT_EQ(probe->exitCode(), 0) << "scale 0: it cannot be hit before the step is done";

    probe->showNextButton(0.5f);
    drv.advance(1.0);
    // The tap at the start, with no button there to catch it, may have reached the tools, so the
    // count begins again here.
    probe->toolTouches = 0;
    // No time passes between the two taps, so the first must set the lock at once, not on a later
    // frame, for the second to be ignored.
    drv.tap(nextAt);
    drv.tap(nextAt);
    EXPECT_EQ(probe->exitCode(), 1);
    EXPECT_EQ(probe->touchLock(), 1);
    EXPECT_EQ(started("tapbutton.mp3"), 1u) << "the second tap did nothing";
    EXPECT_EQ(probe->toolTouches, 0) << "the tools are locked too";
    // The two checks bracket the change of scene: not yet at 0.35 s after the tap, done by 0.45 s.
    drv.advance(0.35);
    EXPECT_EQ(running(), "FridgeView");
    drv.advance(0.1);
    EXPECT_EQ(running(), "ChocolateView") << "the flow table's row for FridgeView";
}

TEST_F(FrameTest, LoopingEffectStopsWhenTheStepLeaves) {
    open("FridgeView");
    qe::SoundId loop = snd.PlayLoop("boil.mp3");
    // Leaves without a button, so the loop's end is tied to leaving the step and not to a tap. The
    // half second is longer than the change of scene takes.
    probe->finishWith(1);
    drv.advance(0.5);
    EXPECT_EQ(running(), "ChocolateView");
    EXPECT_FALSE(audio->isPlaying(loop));
}

TEST_F(FrameTest, LevelButtonWithTheLockSetDoesNothing) {
    open("FridgeView");
    probe->lockTouchFor(2.0f);
    drv.tap(levelAt);
    drv.advance(0.1);
    EXPECT_EQ(drv.director().stackSize(), 1u);
    // The popup makes ad calls when it opens, so an empty list confirms that it never did.
    EXPECT_TRUE(host->calls().empty());
    drv.advance(2.0);
    EXPECT_EQ(probe->touchLock(), 0) << "TouchEnable cleared it";
    drv.tap(levelAt);
    EXPECT_EQ(drv.director().stackSize(), 2u);
}

// The latest lock decides when the touch comes back: an unlock still pending from an earlier,
// shorter lock never ends a later one.
TEST_F(FrameTest, AnEarlierUnlockNeverEndsALaterLock) {
    const struct {
        const char* name;
        bool forever;          // the later lock is lockTouch(), else lockTouchFor(2)
        double unlockedAfter;  // seconds from the first lock; < 0: still locked after 5 s
    } cases[] = {{"a longer timed lock", false, 2.3}, {"a lock until told", true, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open("FridgeView");
        probe->lockTouchFor(0.5f);
        drv.advance(0.2);
        if (c.forever)
            probe->lockTouch();
        else
            probe->lockTouchFor(2.f);
        // This is 0.7 s after the first lock, past the 0.5 s at which its own unlock was due, so a
        // lock still set must belong to the second call.
        drv.advance(0.5);
        EXPECT_EQ(probe->touchLock(), 1) << "the first lock's unlock is gone";
        drv.tap(levelAt);
        EXPECT_EQ(drv.director().stackSize(), 1u);
        // Counts on from 0.7 s: the timed case waits 2.3 - 0.7 = 1.6 s, just past its end at 0.2 +
        // 2.0 = 2.2 s, and the endless one waits until 5 s in all.
        drv.advance(c.forever ? 4.3 : c.unlockedAfter - 0.7);
        EXPECT_EQ(probe->touchLock(), c.forever ? 1 : 0);
        if (c.forever) {
            probe->unlockTouch();
            EXPECT_EQ(probe->touchLock(), 0);
        }
        drv.tap(levelAt);
        EXPECT_EQ(drv.director().stackSize(), 2u);
        // The popup is still on the stack here, so the next case needs a clean start.
        startFresh();
    }
}

TEST_F(FrameTest, LevelButtonAndBackKeyOpenThePopupWithTheirSounds) {
    // The sounds are compared as an exact list in order, so an extra, missing or repeated sound
    // fails. The same scene may differ by way in: FridgeView plays one file twice for the button
    // and another once for the back key.
    struct Case {
        const char* scene;
        bool backKey;
        std::vector<std::string> sounds;
    };
    const Case cases[] = {
        {"FridgeView", false, {"tapbutton.mp3", "tapbutton.mp3"}},
        {"FridgeView", true, {"Tap Button.mp3"}},
        {"AppleView", true, {"tapbutton.mp3"}},
        {"EatView", true, {"Tap Button.mp3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + (c.backKey ? " back key" : " level button"));
        startFresh();
        // The records are emptied before open(), so a sound or ad call made while the scene is
        // being built also counts against the exact lists below.
        audio->clear();
        host->clear();
        open(c.scene);
        if (c.backKey)
            drv.pressBack();
        else
            drv.tap(levelAt);
        EXPECT_EQ(drv.director().stackSize(), 2u);
        EXPECT_EQ(running(), "Ad_Popup");
        EXPECT_EQ(audio->startedFiles(), c.sounds);
        EXPECT_TRUE(audio->effectsPaused());
        EXPECT_EQ(host->names(),
                  (std::vector<std::string>{"imsHideBannerAds", "imsShowRectBannerAds"}));
        EXPECT_EQ(probe->toolTouches, 0) << "the tools do not see the touch that opened it";
    }
}

TEST_F(FrameTest, SelectionViewLeavesForTheLevelScreenWithoutThePopup) {
    for (bool backKey : {false, true}) {
        SCOPED_TRACE(backKey);
        startFresh();
        open("SelectionView");
        if (backKey)
            drv.pressBack();
        else
            drv.tap(levelAt);
        EXPECT_EQ(drv.director().stackSize(), 1u);
        EXPECT_EQ(probe->exitCode(), 2);
        drv.advance(0.45);
        EXPECT_EQ(running(), "LoadingScreen");
        EXPECT_EQ(RScene, 10);
        // Leaving this way keeps the flag at 0, unlike "yes" in the popup, which sets it to 1 on
        // the same road to the level screen.
        EXPECT_EQ(is_rect_load, 0);
    }
}

TEST_F(FrameTest, MoreButtonReactsOncePerVisit) {
    open("MakingView1");
    // The button lies off the visible screen, so its place is read from the node; the tap is still
    // delivered there.
    const qe::Vec2 more = probe->moreButton()->position();
    drv.tap(more);
    drv.advance(0.5);
    drv.tap(more);
    EXPECT_EQ(host->count("imsShowMoreGames"), 1u);
    // An opacity of 254 is the trace a press leaves behind, the same mark that the popup's
    // background carries after an answer.
    EXPECT_EQ(probe->moreButton()->opacity(), 254);
}

TEST_F(FrameTest, ChanceChimeSoundsInAboutTwoOfFiveAndAlwaysMakesParticles) {
    open("FruitCutting");
    // A fixed seed makes the count repeatable. Two in five of 2000 calls is 800, and the bounds of
    // 700 and 900 lie more than four standard deviations away.
    qe::Random::seed(7);
    const int calls = 2000;
    for (int i = 0; i < calls; ++i) probe->ToolDoneSound(0);
    const size_t chimes = startedWithPrefix("decosound_");
    EXPECT_GT(chimes, size_t(calls * 0.35));
    EXPECT_LT(chimes, size_t(calls * 0.45));
    EXPECT_EQ(started("eyedone.mp3"), size_t(calls));
    size_t particles = 0;
    // The comparison adds 1 for each match. No time is advanced in this test, so the effects have
    // had no frames in which to end, and one node per call can be counted.
    for (auto& c : probe->children())
        particles += c->name() == "Level_Comp.plist" && c->localZOrder() == 10;
    EXPECT_EQ(particles, size_t(calls));
}

TEST_F(FrameTest, DoneEffectForms) {
    struct Case {
        const char* scene;
        // Prefixes are enough because some sounds are picked from a numbered set, such as
        // vac_snd_1.mp3 to vac_snd_16.mp3; the order of the list still matters.
        std::vector<std::string> prefixes;  // sounds in order, by file name prefix
        const char* particles;              // null: none
        qe::Vec2 at;
    };
    const Case cases[] = {
        {"ChocolateView", {"decosound_", "eyedone.mp3"}, "FullPartical.plist", {384, 430}},
        {"FridgeView", {"decosound_", "eyedone.mp3"}, "Level_Comp.plist", {450, 560}},
        {"SelectionView", {"particle_sound.mp3", "vac_snd_"}, "Level_Comp.plist", {450, 560}},
        {"MakingView1", {"vac_snd_", "particle_sound.mp3"}, "Level_Comp.plist", {0, 0}},
        {"MixerView", {}, nullptr, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        startFresh();
        audio->clear();
        open(c.scene);
        probe->ToolDoneSound(0);
        auto files = audio->startedFiles();
        // Must be fatal: the loop below indexes the prefixes by the number of files played and
        // would run past their end if more had sounded.
        ASSERT_EQ(files.size(), c.prefixes.size());
        for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(files[i].rfind(c.prefixes[i], 0), 0u);
        qe::Node* p = c.particles ? probe->getChildByName(c.particles) : nullptr;
        if (c.particles) {
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->position(), c.at);
            EXPECT_EQ(p->localZOrder(), 10);
        } else {
            EXPECT_EQ(probe->getChildByName("Level_Comp.plist"), nullptr);
        }
    }
}

TEST_F(FrameTest, DecorationChimeOnlyOnOneInFive) {
    open("DecorationView");
    // One in five of 2000 calls is 400; the bounds accept 301 to 499, more than five standard
    // deviations either way.
    qe::Random::seed(11);
    for (int i = 0; i < 2000; ++i) probe->ToolDoneSound(0);
    const size_t chimes = startedWithPrefix("decosound_");
    EXPECT_GT(chimes, 300u);
    EXPECT_LT(chimes, 500u);
    EXPECT_EQ(audio->startedFiles().size(), chimes) << "nothing but the chime";
    EXPECT_EQ(probe->getChildByName("Level_Comp.plist"), nullptr);
}

TEST_F(FrameTest, ToolFinishAndVocalAreSilentWithSoundOffButParticlesStillAppear) {
    for (int music : {1, 0}) {
        SCOPED_TRACE(music);
        startFresh();
        audio->clear();
        MUSIC = music;
        open("AppleView");
        probe->play_vocal();
        probe->tool_finish(300, 400);
        // One sound comes from each of the two calls, the vocal first. With MUSIC at 0 both are
        // dropped, while the particle checks below run in either case.
        EXPECT_EQ(audio->startedFiles().size(), music ? 2u : 0u);
        if (music) {
            EXPECT_EQ(audio->startedFiles()[0].rfind("vac_snd_", 0), 0u);
            EXPECT_EQ(audio->startedFiles()[1], "particle_sound.mp3");
        }
        qe::Node* p = probe->getChildByName("Level_Comp.plist");
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->position(), qe::Vec2(300, 400));
        // tool_finish() puts its particles at the point it is given and at z order 20, above the
        // 10 used by ToolDoneSound().
        EXPECT_EQ(p->localZOrder(), 20);
    }
}

TEST_F(FrameTest, VocalsCoverAllSixteenVoices) {
    open("AppleView");
    // With sixteen equally likely voices, the chance that 400 draws miss any of them is about one
    // in ten billion.
    for (int i = 0; i < 400; ++i) probe->play_vocal();
    std::set<std::string> voices;
    for (const std::string& f : audio->startedFiles()) voices.insert(f);
    EXPECT_EQ(voices.size(), 16u);
    // The count alone would also accept a shifted range such as 0 to 15; naming both ends pins it
    // to 1 to 16.
    EXPECT_TRUE(voices.count("vac_snd_1.mp3") && voices.count("vac_snd_16.mp3"));
}

// ---- The exit popup over a step scene ----

class PopupTest : public FrameTest {
  protected:
    // Leaves the popup open over a FridgeView that has a usable next button, a moving sprite and a
    // looping effect, so a test can see which of them stop, resume or end with the answer given.
    void openPopup() {
        open("FridgeView");
        probe->showNextButton(0.f);
        // Something of the scene's own that runs while it is up.
        mover = Gen.GetSprite(nullptr, probe, 2, "hand.png", {100, 100});
        // The move covers 500 over 10 s, so after the 1 s before the popup opens it has about 9 s
        // left and is still under way when the scene resumes.
        mover->runAction(qe::moveBy(10.f, {500, 0}));
        drv.advance(1.0);
        loop = snd.PlayLoop("boil.mp3");
        drv.tap(levelAt);
        ASSERT_EQ(running(), "Ad_Popup");
        popup = layer<Ad_Popup>();
        // Drops the calls made by opening the popup, so the tests see only what the answer causes.
        // The sounds are not cleared and still include the level button's two.
        host->clear();
    }
    // Both helpers read the popup's buttons on each call through a pointer that does not own it,
    // so the popup must still exist when they are called.
    qe::Vec2 yesAt() { return centreOf(popup->yesButton()); }
    qe::Vec2 noAt() { return centreOf(popup->noButton()); }
    Ad_Popup* popup = nullptr;
    qe::Sprite* mover = nullptr;
    qe::SoundId loop = 0;
};

TEST_F(PopupTest, YesLeavesOneSceneAndReachesTheLevelScreenAfterOneInterstitial) {
    openPopup();
    drv.tap(yesAt());
    EXPECT_EQ(drv.director().stackSize(), 1u) << "the paused step scene is released";
    EXPECT_EQ(running(), "LoadingScreen");
    EXPECT_EQ(RScene, 10);
    EXPECT_EQ(is_rect_load, 1);
    EXPECT_FALSE(audio->isPlaying(loop));
    EXPECT_EQ(host->names(),
              (std::vector<std::string>{"imsHideRectBannerAds", "imsShowBannerAds"}));
    // Brackets the interstitial between 6.85 and 6.95 s after "yes"; the level screen is up by
    // 8.05 s.
    drv.advance(6.85);
    EXPECT_EQ(host->count("imsShowInterstitialAds"), 0u);
    drv.advance(0.1);
    EXPECT_EQ(host->count("imsShowInterstitialAds"), 1u);
    drv.advance(1.1);
    EXPECT_EQ(running(), "LevelScreen");
    EXPECT_EQ(is_rect_load, 0);
    // The two banner calls and the one interstitial are all there is, so the loading screen added
    // no other call on its way.
    EXPECT_EQ(host->calls().size(), 3u);
}

TEST_F(PopupTest, NoResumesTheSceneBelowWithItsEffectsAndItsNextButton) {
    openPopup();
    const qe::Vec2 before = mover->position();
    // Two seconds would carry the sprite about 100 further if its action were still running.
    drv.advance(2.0);
    EXPECT_EQ(mover->position(), before) << "paused under the popup";
    drv.tap(noAt());
    EXPECT_EQ(drv.director().stackSize(), 1u);
    EXPECT_EQ(running(), "FridgeView");
    EXPECT_EQ(layer<Probe>(), probe) << "the same scene, not a new one";
    EXPECT_FALSE(audio->effectsPaused());
    EXPECT_TRUE(audio->isPlaying(loop));
    EXPECT_EQ(host->names(),
              (std::vector<std::string>{"imsHideRectBannerAds", "imsShowBannerAds"}));
    drv.advance(1.0);
    EXPECT_GT(mover->position().x, before.x) << "its actions go on";
    // The button shown before the popup opened must still work, without being shown again.
    drv.tap(nextAt);
    drv.advance(0.45);
    EXPECT_EQ(running(), "ChocolateView");
}

// Yes takes the popup away with the scene under it at once: a tap where "no" was, in the same
// frame or later, finds no popup to answer it. (The popup's own guard against a second press
// is TheGuardStopsASecondPressOnThePopupItself.)
TEST_F(PopupTest, YesLeavesNoPopupForALaterNo) {
    openPopup();
    // A weak pointer watches the popup without keeping it alive, so the check at the end can see
    // whether everything else has let go of it.
    std::weak_ptr<qe::Node> popupScene = popup->weak_from_this();
    drv.tap(yesAt());
    EXPECT_NE(running(), "Ad_Popup");
    drv.tap(noAt());
    drv.advance(0.5);
    drv.tap(noAt());
    // Both answers show the banner again, so a count of one means that "yes" was carried out and
    // neither "no" was.
    EXPECT_EQ(host->count("imsShowBannerAds"), 1u);
    EXPECT_EQ(drv.director().stackSize(), 1u);
    EXPECT_EQ(running(), "LoadingScreen");
    EXPECT_EQ(started("tapbutton.mp3"), 3u) << "the level button's two and yes's only";
    drv.advance(1.0);
    EXPECT_TRUE(popupScene.expired()) << "the popup is released once the fade is over";
}

TEST_F(PopupTest, TheGuardStopsASecondPressOnThePopupItself) {
    openPopup();
    // Sets the mark by hand while the popup is still on top, as a real answer would take it away
    // before a second press could reach it.
    popup->background()->setOpacity(254);  // as after a first press
    drv.tap(noAt());
    drv.tap(yesAt());
    EXPECT_EQ(running(), "Ad_Popup");
    EXPECT_TRUE(host->calls().empty());
}

TEST_F(PopupTest, BackKeyIsIgnoredWhileThePopupShows) {
    openPopup();
    // Opening the popup has already played sounds, so silence is measured against this count and
    // not against zero.
    const size_t sounds = audio->effects().size();
    drv.pressBack();
    drv.pressBack();
    drv.advance(1.0);
    EXPECT_EQ(drv.director().stackSize(), 2u);
    EXPECT_EQ(running(), "Ad_Popup");
    EXPECT_TRUE(host->calls().empty());
    EXPECT_EQ(audio->effects().size(), sounds);
}

}  // namespace
