// The loading screen (8 s, interstitial at 6.9 s, SNAP) and the route table behind it; the flow
// table the transitions take.
#include "GameTestSupport.h"
#include "app/LoadingScreen.h"
#include "app/Router.h"
#include "engine/skeleton/SkeletonNode.h"
#include "steps/PlaceholderStep.h"

using gametest::GameTest;

namespace {

using LoadingScreenTest = GameTest;

// Follows a change of scene from the flow table to the loading screen and on to the scene behind
// it. SceneFlow::plan works out an exit from a scene name, an exit code and the globals LEVEL and
// IsAppleDone, and writes nothing; SceneFlow::leave carries the exit out and writes the globals.
// An exit of kind Loading passes its route on in RScene, and after 8 s the loading screen opens
// the scene Router gives for that code. The timing tests check just before and just after a
// moment, and the globals must be set before the scene that reads them is made.
TEST_F(LoadingScreenTest, FirstLoadingScreenOpensTheMenuAndTurnsSnapOneIntoTwo) {
    drv.run(LoadingScreen::createScene());
    // The change from 1 to 2 is already visible before any time has been advanced.
    EXPECT_EQ(SNAP, 2);
    drv.advance(7.95);
    EXPECT_EQ(running(), "LoadingScreen");
    // The two steps, 7.95 s and 8.05 s, bracket the 8 s mark.
    drv.advance(0.1);
    EXPECT_EQ(running(), "HelloWorld");
    EXPECT_TRUE(drv.director().isFading());
    EXPECT_EQ(RScene, 0) << "the route code is left as it was";
    EXPECT_EQ(host->count("imsShowInterstitialAds"), 0u);
}

TEST_F(LoadingScreenTest, PlaysTheSkeletonAtTheOriginScaledPerAxis) {
    drv.run(LoadingScreen::createScene());
    auto* anim = dynamic_cast<qe::SkeletonNode*>(layer<LoadingScreen>()->animation());
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->position(), qe::Vec2(0, 0));
    EXPECT_EQ(anim->scaleX(), SCALE_RATIO_X);
    EXPECT_EQ(anim->scaleY(), SCALE_RATIO_Y);
    // The asset folder may be empty, and assetPath then returns an empty string. The skeleton's
    // content is checked only when its file exists; position and scale are checked either way.
    if (!gametest::assetPath("skeleton.json").empty()) {
        EXPECT_FALSE(anim->isEmpty());
        EXPECT_TRUE(anim->isUpdateScheduled());
    }
}

TEST_F(LoadingScreenTest, LaterLoadingScreensLeaveSnapAlone) {
    for (int snap : {2, 3, 7}) {
        // Set before the scene is made, because making and running a loading screen is what can
        // change SNAP. There is no fresh start between rounds, so each value is written by hand.
        SNAP = snap;
        drv.run(LoadingScreen::createScene());
        EXPECT_EQ(SNAP, snap);
    }
}

TEST_F(LoadingScreenTest, InterstitialOnlyWhenAskedExactlyOnceAt6_9Seconds) {
    drv.run(LoadingScreen::createScene());
    drv.advance(10);
    EXPECT_EQ(host->count("imsShowInterstitialAds"), 0u) << "not asked";

    // This flag is the request for an interstitial, and route 10 leads to LevelScreen. Both are
    // set before the second loading screen is created.
    is_rect_load = 1;
    RScene = 10;
    // A fade of 0 brings the new screen in at once, so the times below count from here.
    drv.director().replaceScene(LoadingScreen::createScene(), 0);
    drv.advance(6.85);
    EXPECT_EQ(host->count("imsShowInterstitialAds"), 0u);
    EXPECT_EQ(is_rect_load, 1);
    drv.advance(0.1);
    EXPECT_EQ(host->count("imsShowInterstitialAds"), 1u);
    // The request is used up when the interstitial is shown, so a later loading screen does not
    // repeat it.
    EXPECT_EQ(is_rect_load, 0);
    // Brings the clock to 8.15 s, past the switch to the next scene.
    drv.advance(1.2);
    EXPECT_EQ(running(), "LevelScreen");
    drv.advance(10);
    EXPECT_EQ(host->count("imsShowInterstitialAds"), 1u);
    // The total is checked as well as the count by name, so no other host call slipped in over the
    // whole test.
    EXPECT_EQ(host->calls().size(), 1u);
}

TEST_F(LoadingScreenTest, SwallowsTouchesAndKeysDoNothing) {
    drv.run(LoadingScreen::createScene());
    drv.advance(1);
    drv.tap({700, 850});
    drv.tap({384, 172});
    drv.pressBack();
    // About 2 s have passed, far short of 8, so a change of scene here could only have come from
    // the input.
    drv.advance(1);
    EXPECT_EQ(running(), "LoadingScreen");
    EXPECT_TRUE(host->calls().empty());
    EXPECT_TRUE(audio->effects().empty());
}

using RouterTest = GameTest;

TEST_F(RouterTest, EachRouteCodeOpensItsSceneAndUnknownCodesStay) {
    struct Case {
        int code;
        const char* scene;  // null: the loading screen stays
    };
    const Case cases[] = {{0, "HelloWorld"},   {2, "DecorationView"}, {3, "EatView"},
                          {4, "MakingView1"},  {5, "MakingView2"},    {6, "AppleView"},
                          {7, "FillingView4"}, {10, "LevelScreen"},   {1, nullptr},
                          {8, nullptr},        {11, nullptr},         {-1, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        startFresh();
        // Must follow startFresh, which puts the globals back at their initial values and would
        // wipe the code.
        RScene = c.code;
        drv.run(LoadingScreen::createScene());
        drv.advance(8.05);
        if (c.scene) {
            EXPECT_EQ(running(), c.scene);
            // Wrapping the expected name in a std::string makes this compare the text; two plain
            // char pointers would be compared by address.
            EXPECT_EQ(Router::targetOf(c.code), std::string(c.scene));
        } else {
            // Waits 20 s beyond the usual switch, to show that an unknown code keeps the loading
            // screen up for good and not just a little longer.
            drv.advance(20);
            EXPECT_EQ(running(), "LoadingScreen");
            EXPECT_EQ(Router::targetOf(c.code), nullptr);
            EXPECT_EQ(Router::sceneFor(c.code), nullptr);
        }
    }
}

TEST_F(RouterTest, FlowTableRows) {
    using K = SceneFlow::Exit::Kind;
    // The first four fields are the input and the rest is the expected exit. For example,
    // MixerView at level 3 goes to FruitCutting and sets the apple flag while that flag is false,
    // but goes to MakingView3 once it is true.
    struct Case {
        const char* scene;
        int code;
        int level;
        bool appleDone;
        K kind;
        const char* next;  // scene for Direct
        int route;         // for Loading
        bool ad;
        bool setsApple, setsCup;
    };
    const Case cases[] = {
        {"HelloWorld", 1, 1, false, K::Direct, "LevelScreen", 0, false, false, false},
        {"LevelScreen", 1, 1, false, K::Loading, "", 4, false, false, false},
        {"LevelScreen", 1, 4, false, K::Loading, "", 7, false, false, false},
        {"LevelScreen", 2, 3, false, K::Loading, "", 0, false, false, false},
        {"MakingView1", 3, 1, false, K::Direct, "SelectionView", 0, false, false, false},
        {"MakingView1", 1, 1, false, K::Stay, "", 0, false, false, false},
        {"SelectionView", 1, 1, false, K::Direct, "FridgeView", 0, false, false, false},
        {"SelectionView", 2, 1, false, K::Loading, "", 10, false, false, false},
        {"MakingView2", 1, 2, false, K::Direct, "FruitCutting", 0, false, false, false},
        {"AppleView", 1, 3, false, K::Direct, "MixerView", 0, false, false, false},
        {"FruitCutting", 1, 2, false, K::Direct, "FridgeView", 0, false, false, false},
        {"FruitCutting", 1, 3, true, K::Direct, "MixerView", 0, false, false, false},
        {"FruitCutting", 1, 4, false, K::Direct, "MixerView", 0, false, false, false},
        {"MixerView", 1, 3, false, K::Direct, "FruitCutting", 0, false, true, false},
        {"MixerView", 1, 3, true, K::Direct, "MakingView3", 0, false, false, false},
        {"MixerView", 1, 4, false, K::Direct, "FillingView4", 0, false, false, false},
        {"MakingView3", 1, 3, true, K::Direct, "FillingView3", 0, false, false, false},
        {"FillingView3", 1, 3, true, K::Direct, "FridgeView", 0, false, false, false},
        {"FillingView4", 4, 4, false, K::Direct, "FillingView4", 0, false, false, true},
        {"FillingView4", 3, 4, false, K::Direct, "FruitCutting", 0, false, false, false},
        {"FillingView4", 1, 4, false, K::Loading, "", 2, true, false, false},
        {"FridgeView", 1, 1, false, K::Direct, "ChocolateView", 0, false, false, false},
        {"ChocolateView", 1, 2, false, K::Loading, "", 2, true, false, false},
        {"DecorationView", 1, 4, false, K::Loading, "", 3, true, false, false},
        {"EatView", 1, 1, false, K::Stay, "", 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " " + std::to_string(c.code) + " level " +
                     std::to_string(c.level));
        // plan is passed only the scene and the exit code, so the level and the apple flag reach
        // it through these globals.
        LEVEL = c.level;
        IsAppleDone = c.appleDone;
        SceneFlow::Exit e = SceneFlow::plan(c.scene, c.code);
        EXPECT_EQ(e.kind, c.kind);
        // The next scene has meaning only for a Direct exit, and the route and interstitial only
        // for a Loading one, so the filler values in the other rows are not compared.
        if (c.kind == K::Direct) {
            EXPECT_EQ(e.scene, c.next);
        }
        if (c.kind == K::Loading) {
            EXPECT_EQ(int(e.route), c.route);
            EXPECT_EQ(e.interstitial, c.ad);
        }
        EXPECT_EQ(e.setsAppleDone, c.setsApple);
        EXPECT_EQ(e.setsCupDone, c.setsCup);
        EXPECT_EQ(IsAppleDone, c.appleDone) << "planning writes nothing";
    }
}

// Whatever the level and the flags, every exit a scene can take leads to a scene the game has
// written: directly, or through a loading screen whose route opens one.
TEST_F(RouterTest, EveryExitReachesAWrittenScene) {
    using K = SceneFlow::Exit::Kind;
    // Counts the exits that lead somewhere; the check at the end keeps the test from passing when
    // nearly all of them are Stay.
    int taken = 0;
    for (const SceneFlow::Entry& from : SceneFlow::sceneList()) {
        for (int level = 1; level <= 4; ++level) {
            for (bool apple : {false, true}) {
                for (int code = 1; code <= 4; ++code) {
                    LEVEL = level;
                    IsAppleDone = apple;
                    const SceneFlow::Exit e = SceneFlow::plan(from.name, code);
                    if (e.kind == K::Stay) continue;
                    SCOPED_TRACE(std::string(from.name) + " exit " + std::to_string(code) +
                                 " level " + std::to_string(level));
                    ++taken;
                    // targetOf returns null for a code that opens nothing, and a std::string must
                    // not be built from null, so that case becomes an empty name and fails just
                    // below.
                    const std::string to =
                        e.kind == K::Direct
                            ? e.scene
                            : std::string(Router::targetOf(e.route) ? Router::targetOf(e.route)
                                                                    : "");
                    ASSERT_FALSE(to.empty()) << "route " << int(e.route) << " opens nothing";
                    auto next = SceneFlow::create(to);
                    ASSERT_NE(next, nullptr) << to;
                    EXPECT_EQ(sceneLayer<PlaceholderStep>(next.get()), nullptr) << to;
                }
            }
        }
    }
    EXPECT_GT(taken, 20);
}

TEST_F(RouterTest, LeavingWritesTheRowsGlobalsBeforeTheNextSceneIsBuilt) {
    drv.run(qe::Scene::create());
    bool cupDoneWhenBuilt = false;
    // The factory records the flag at the moment the scene is built, which a check after leave
    // returns could not tell. It holds a reference to a local variable, so it must be taken out
    // again before the test ends.
    SceneFlow::overrideFactory("FillingView4", [&] {
        cupDoneWhenBuilt = IsCupDone;
        return qe::Scene::create();
    });
    LEVEL = 4;
    EXPECT_TRUE(SceneFlow::leave("FillingView4", 4));
    EXPECT_TRUE(IsCupDone);
    EXPECT_TRUE(cupDoneWhenBuilt);
    SceneFlow::overrideFactory("FillingView4", nullptr);

    // Lets the fade finish before the next exit is taken.
    settle();
    LEVEL = 3;
    ASSERT_TRUE(SceneFlow::leave("MixerView", 1));
    EXPECT_TRUE(IsAppleDone);
    EXPECT_EQ(running(), "FruitCutting");
    settle();
    // The same scene, code and level as before; only IsAppleDone, set by the previous exit,
    // changes where it leads.
    ASSERT_TRUE(SceneFlow::leave("MixerView", 1));
    EXPECT_EQ(running(), "MakingView3") << "the apple pass is done: this is the fruit pass";

    settle();
    // Cleared so that the 1 read below must have been written by leave.
    is_rect_load = 0;
    ASSERT_TRUE(SceneFlow::leave("ChocolateView", 1));
    EXPECT_EQ(RScene, 2);
    EXPECT_EQ(is_rect_load, 1);
    EXPECT_EQ(running(), "LoadingScreen");

    // This takes 1.05 s, well under 8, so the loading screen is still up when the refused exit is
    // tried.
    settle();
    EXPECT_FALSE(SceneFlow::leave("EatView", 1)) << "the eating scene has no way on";
    EXPECT_EQ(running(), "LoadingScreen");
}

// The name in the list must match the name of the scene's first child, which is what running()
// reports and the other tests compare.
TEST_F(RouterTest, EveryListedSceneOpensAsItsOwnClassUnderItsName) {
    for (const SceneFlow::Entry& e : SceneFlow::sceneList()) {
        SCOPED_TRACE(e.name);
        auto scene = SceneFlow::create(e.name);
        ASSERT_NE(scene, nullptr);
        ASSERT_FALSE(scene->children().empty());
        EXPECT_EQ(scene->children().front()->name(), e.name);
        EXPECT_EQ(sceneLayer<PlaceholderStep>(scene.get()), nullptr) << "every scene is written";
    }
    EXPECT_EQ(SceneFlow::create("NoSuchScene"), nullptr);
}

}  // namespace
