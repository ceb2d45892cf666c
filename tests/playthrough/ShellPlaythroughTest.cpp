// Every level from the launch to the eating scene and back to the level screen through the exit
// popup, with every step scene played by its placeholder, so the shell's flow is checked on its
// own: launch, loading screens, routes, the flow table, interstitials and the popup.
#include "GameTestSupport.h"
#include "app/AppDelegate.h"
#include "steps/PlaceholderStep.h"

using gametest::GameTest;

namespace {

class RouterPlaythrough : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        for (const SceneFlow::Entry& e : SceneFlow::sceneList()) {
            if (!isStep(e.name)) continue;
            std::string name = e.name;
            SceneFlow::overrideFactory(name, [name] { return PlaceholderStep::createScene(name); });
        }
    }
    void TearDown() override {
        for (const SceneFlow::Entry& e : SceneFlow::sceneList())
            SceneFlow::overrideFactory(e.name, nullptr);
        GameTest::TearDown();
    }
    static bool isStep(const std::string& name) {
        return name != "LoadingScreen" && name != "HelloWorld" && name != "LevelScreen";
    }
    // Runs until the running scene changes (at most `seconds`), and names it.
    std::string nextScene(double seconds = 12.0) {
        const std::string from = running();
        for (long i = 0; i < qe::TestDriver::framesFor(seconds, drv.stepSeconds()); ++i) {
            drv.step();
            if (running() != from) break;
        }
        visited.push_back(running());
        return running();
    }
    std::vector<std::string> visited;
};

TEST_F(RouterPlaythrough, EveryLevelFromTheMenuToEatingAndBackThroughThePopup) {
    struct Level {
        int n;
        std::vector<std::string> chain;  // step scenes between the level screen and the end
    };
    const Level levels[] = {
        {1,
         {"MakingView1", "SelectionView", "FridgeView", "ChocolateView", "LoadingScreen",
          "DecorationView", "LoadingScreen", "EatView"}},
        {2,
         {"MakingView2", "FruitCutting", "FridgeView", "ChocolateView", "LoadingScreen",
          "DecorationView", "LoadingScreen", "EatView"}},
        {3,
         {"AppleView", "MixerView", "FruitCutting", "MixerView", "MakingView3", "FillingView3",
          "FridgeView", "ChocolateView", "LoadingScreen", "DecorationView", "LoadingScreen",
          "EatView"}},
        {4,
         {"FillingView4", "FillingView4", "LoadingScreen", "DecorationView", "LoadingScreen",
          "EatView"}},
    };

    AppDelegate app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_EQ(running(), "LoadingScreen");
    EXPECT_EQ(nextScene(), "HelloWorld");
    EXPECT_EQ(SNAP, 2);
    drv.advance(2.0);
    drv.tap({367, 172});
    ASSERT_EQ(nextScene(), "LevelScreen");

    size_t interstitials = 0;
    for (const Level& level : levels) {
        SCOPED_TRACE(level.n);
        drv.advance(4.2);    // the intro
        if (level.n >= 3) {  // the strip all the way left
            drv.drag({700, 960}, {50, 960});
            drv.drag({700, 960}, {50, 960});
        }
        const qe::Vec2 buttons[4] = {
            {238, 588}, {649, 289}, {1142 - 1087, 586}, {1584 - 1087, 300}};
        drv.tap(buttons[level.n - 1]);
        EXPECT_EQ(LEVEL, level.n);
        ASSERT_EQ(nextScene(), "LoadingScreen");
        visited.clear();
        for (size_t i = 0; i < level.chain.size(); ++i) {
            const std::string expected = level.chain[i];
            if (running() != "LoadingScreen") {
                drv.advance(1.5);  // past the fade and the next button's first pulse
                drv.tap({700, 850});
            }
            ASSERT_EQ(nextScene(), expected) << "after " << i << " steps";
            if (expected == "LoadingScreen") ++interstitials;
        }
        EXPECT_EQ(host->count("imsShowInterstitialAds"), interstitials)
            << "one for each loading screen on the way to eating";

        // Eating has no way on: the back key opens the popup and yes goes to the level screen.
        drv.advance(1.5);
        drv.tap({700, 850});
        drv.advance(1.0);
        EXPECT_EQ(running(), "EatView");
        drv.pressBack();
        ASSERT_EQ(running(), "Ad_Popup");
        drv.tap({200, 350});
        EXPECT_EQ(drv.director().stackSize(), 1u);
        ASSERT_EQ(running(), "LoadingScreen");
        ++interstitials;
        ASSERT_EQ(nextScene(), "LevelScreen");
        EXPECT_EQ(host->count("imsShowInterstitialAds"), interstitials);
    }
    EXPECT_TRUE(IsAppleDone);
    EXPECT_TRUE(IsCupDone);
}

TEST_F(RouterPlaythrough, SecondRoundsTakeTheBranchesOfFlagsAlreadySet) {
    AppDelegate app;
    app.applicationDidFinishLaunching();
    IsAppleDone = true;
    IsCupDone = true;
    struct Case {
        int level;
        std::vector<std::string> chain;
    };
    const Case cases[] = {
        {3, {"AppleView", "MixerView", "MakingView3"}},
        {4, {"FillingView4", "LoadingScreen", "DecorationView"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        LEVEL = c.level;
        RScene = c.level + 3;
        drv.director().replaceScene(SceneFlow::create("LoadingScreen"), 0);
        for (const std::string& expected : c.chain) {
            if (running() != "LoadingScreen") {
                drv.advance(1.5);
                drv.tap({700, 850});
            }
            ASSERT_EQ(nextScene(), expected);
        }
    }
}

}  // namespace
