// Launch: scale factors from the screen's pixels, the first loading screen, music; background
// and foreground; design-space helpers.
#include "GameTestSupport.h"
#include "app/AppDelegate.h"
#include "app/LoadingScreen.h"

using gametest::GameTest;

namespace {

class GlobalsLaunchTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        SCALE_RATIO_X = SCALE_RATIO_Y = SCALE_RATIO = 0.f;  // as at library load
    }
    // A fresh director on a screen of the given pixel size with no design resolution yet, as
    // the platform hands it to the game.
    void screen(float w, float h) {
        qe::Director::resetInstance();
        qe::Director& d = qe::Director::instance();
        d.setFrameSize(w, h);
        d.setClockMode(qe::ClockMode::FixedStep);
    }
    AppDelegate app;
};

TEST_F(GlobalsLaunchTest, ScaleFactorsOnAScreenThatIsNotTheDesignSize) {
    screen(1080, 1920);
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    const float x = 1080.f / 768.f, y = 1920.f / 1024.f;
    EXPECT_FLOAT_EQ(SCALE_RATIO, (x + y) * 0.5f) << "the launch value stays";
    EXPECT_EQ(SCALE_RATIO_X, 1.f) << "the loading screen works in the 768 x 1024 design space";
    EXPECT_EQ(SCALE_RATIO_Y, 1.f);
    EXPECT_EQ(qe::Director::instance().visibleSize(), qe::Size(768, 1024));
    EXPECT_DOUBLE_EQ(qe::Director::instance().animationInterval(), 1.0 / 60.0);
}

TEST_F(GlobalsLaunchTest, DesignSizedScreenGivesExactOnes) {
    screen(768, 1024);
    app.applicationDidFinishLaunching();
    EXPECT_EQ(SCALE_RATIO, 1.f);
    EXPECT_EQ(SCALE_RATIO_X, 1.f);
    EXPECT_EQ(SCALE_RATIO_Y, 1.f);
}

TEST_F(GlobalsLaunchTest, FirstSceneIsALoadingScreenWithoutFadeAndMusicLoopsQuietly) {
    screen(768, 1024);
    app.applicationDidFinishLaunching();
    qe::Director& d = qe::Director::instance();
    EXPECT_FALSE(d.isFading());
    EXPECT_EQ(d.stackSize(), 1u);
    EXPECT_NE(sceneLayer<LoadingScreen>(d.runningScene()), nullptr);
    EXPECT_EQ(app.runningSceneName(), "LoadingScreen");
    EXPECT_EQ(audio->musicStarts(), std::vector<std::string>{"BG.mp3"});
    EXPECT_TRUE(audio->music().loop);
    EXPECT_FLOAT_EQ(qe::Audio::instance().musicVolume(), 0.1f);
    EXPECT_TRUE(host->calls().empty()) << "no banner at start: the host shows it by itself";
}

TEST_F(GlobalsLaunchTest, BackgroundStopsTheLoopAndMusicForegroundResumesBoth) {
    screen(768, 1024);
    app.applicationDidFinishLaunching();
    qe::Director& d = qe::Director::instance();
    app.applicationDidEnterBackground();
    EXPECT_FALSE(d.isAnimating());
    EXPECT_FALSE(audio->isMusicPlaying());
    const uint64_t frames = d.totalFrames();
    d.mainLoop(1.0 / 60);
    EXPECT_EQ(d.totalFrames(), frames) << "no frames while in the background";
    app.applicationWillEnterForeground();
    EXPECT_TRUE(d.isAnimating());
    EXPECT_TRUE(audio->isMusicPlaying());
    auto& ev = audio->events();
    auto pause = std::find(ev.begin(), ev.end(), "pauseMusic");
    auto resume = std::find(ev.begin(), ev.end(), "resumeMusic");
    EXPECT_LT(pause - ev.begin(), resume - ev.begin());
}

// Sound turned off with the main menu's switch stays off through a trip to the background:
// the music comes back at volume 0 and nothing is heard.
TEST_F(GlobalsLaunchTest, BackgroundAndBackWithSoundOffStaysSilent) {
    screen(768, 1024);
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    drv.advance(10.0);
    ASSERT_EQ(running(), "HelloWorld");
    drv.tap({700, 63});  // the sound switch
    ASSERT_EQ(MUSIC, 0);
    audio->clear();
    app.applicationDidEnterBackground();
    app.applicationWillEnterForeground();
    drv.advance(1.0);
    drv.tap({700, 500});  // somewhere on the menu that is no button
    EXPECT_EQ(qe::Audio::instance().musicVolume(), 0.f);
    EXPECT_EQ(qe::Audio::instance().effectsVolume(), 0.f);
    EXPECT_TRUE(audio->effects().empty());
}

TEST_F(GlobalsLaunchTest, DesignHelpersScaleEachAxis) {
    SCALE_RATIO_X = 1.5f;
    SCALE_RATIO_Y = 2.f;
    EXPECT_EQ(design(384, 512), qe::Vec2(576, 1024));
    EXPECT_EQ(designX(10), 15.f);
    EXPECT_EQ(designY(10), 20.f);
    EXPECT_EQ(uniformScale(), 1.75f);
    auto n = qe::Node::create();
    perAxisScale(n.get());
    EXPECT_EQ(n->scaleX(), 1.5f);
    EXPECT_EQ(n->scaleY(), 2.f);
}

// The globals as this test program started: constant-initialised, so read before any test
// ran. What a real launch starts with is checked by the autoplay of each level (its chain of
// scenes and the pictures it saves depend on LEVEL, IsAppleDone, SNAP, ...).
struct Globals {
    int32_t level, rScene, snap, music, view3Stick;
    bool appleDone, cupDone, flavour4;
    float scale;
    bool operator==(const Globals& o) const {
        return level == o.level && rScene == o.rScene && snap == o.snap && music == o.music &&
               view3Stick == o.view3Stick && appleDone == o.appleDone && cupDone == o.cupDone &&
               flavour4 == o.flavour4 && scale == o.scale;
    }
};
Globals now() {
    return {LEVEL,     RScene,           SNAP,       MUSIC, View3Stick, IsAppleDone,
            IsCupDone, IsFlavourDone[4], SCALE_RATIO};
}
const Globals kAtStart = now();

TEST_F(GlobalsLaunchTest, ResetPutsBackWhatTheProgramStartedWith) {
    LEVEL = kAtStart.level + 2;
    RScene = kAtStart.rScene + 7;
    SNAP = kAtStart.snap + 8;
    MUSIC = 1 - kAtStart.music;
    IsAppleDone = !kAtStart.appleDone;
    IsCupDone = !kAtStart.cupDone;
    IsFlavourDone[4] = !kAtStart.flavour4;
    View3Stick = kAtStart.view3Stick + 4;
    SCALE_RATIO = kAtStart.scale + 1.f;
    resetGlobalsForTest();
    EXPECT_TRUE(now() == kAtStart);
}

}  // namespace
