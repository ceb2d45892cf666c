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

TEST_F(GlobalsLaunchTest, BackgroundAndBackWithSoundOffStaysSilent) {
    screen(768, 1024);
    app.applicationDidFinishLaunching();
    MUSIC = 0;
    qe::Audio::instance().setMusicVolume(0.f);  // what the menu's sound switch does
    app.applicationDidEnterBackground();
    app.applicationWillEnterForeground();
    EXPECT_EQ(qe::Audio::instance().musicVolume(), 0.f);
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

TEST_F(GlobalsLaunchTest, ResetPutsBackTheInitialValues) {
    LEVEL = 3;
    RScene = 7;
    SNAP = 9;
    MUSIC = 0;
    IsAppleDone = IsCupDone = true;
    IsFlavourDone[4] = true;
    View3Stick = 5;
    resetGlobalsForTest();
    EXPECT_EQ(LEVEL, 1);
    EXPECT_EQ(RScene, 0);
    EXPECT_EQ(is_rect_load, 0);
    EXPECT_EQ(SNAP, 1);
    EXPECT_EQ(MUSIC, 1);
    EXPECT_EQ(View3Stick, 1);
    EXPECT_FALSE(IsAppleDone || IsCupDone || IsFlavourDone[4]);
    EXPECT_EQ(SCALE_RATIO, 0.f);
}

}  // namespace
