// Which host operations each path of the shell calls, in order, and nothing else.
#include <functional>

#include "GameTestSupport.h"
#include "app/LoadingScreen.h"
#include "menus/HelloWorld.h"
#include "menus/LevelScreen.h"
#include "steps/PlaceholderStep.h"

using gametest::GameTest;

namespace {

using HostCallsTest = GameTest;
using Names = std::vector<std::string>;

// Plays a table of user paths and compares the whole list of host call names after each, so a
// missing, extra or misplaced call fails the row. A path is a function that gets the driver, opens
// its scene and sends taps or the back key; rows with an empty list state that the path makes no
// host call.
TEST_F(HostCallsTest, EachPathMakesItsCalls) {
    const Names popupOpens = {"imsHideBannerAds", "imsShowRectBannerAds"};
    const Names popupCloses = {"imsHideRectBannerAds", "imsShowBannerAds"};
    // Takes the first list by value, so the shared popup lists stay unchanged and calls can be
    // nested.
    auto concat = [](Names a, const Names& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* path;
        std::function<void(qe::TestDriver&)> play;
        Names calls;
    };
    auto step = [](qe::TestDriver& d) {
        d.run(PlaceholderStep::createScene("FridgeView"));
        d.advance(1.0);
    };
    const Case cases[] = {
        {"menu back key",
         [](qe::TestDriver& d) {
             d.run(HelloWorld::createScene());
             d.pressBack();
         },
         {"imsExitByBackKey"}},
        {"menu more",
         [](qe::TestDriver& d) {
             d.run(HelloWorld::createScene());
             d.tap({2000, 81});
         },
         {"imsShowMoreGames"}},
        {"menu play",
         [](qe::TestDriver& d) {
             d.run(HelloWorld::createScene());
             d.advance(2);
             d.tap({367, 172});
             d.advance(2);
         },
         {}},
        {"level screen more and a level",
         [](qe::TestDriver& d) {
             d.run(LevelScreen::createScene());
             d.advance(4);
             d.tap({2000, 850});
             d.tap({238, 588});
             d.advance(2);
         },
         {"imsShowMoreGames"}},
        {"step more",
         [&](qe::TestDriver& d) {
             step(d);
             d.tap({2000, 850});
         },
         {"imsShowMoreGames"}},
        {"step next",
         [&](qe::TestDriver& d) {
             step(d);
             d.tap({700, 850});
             d.advance(2);
         },
         {}},
        {"step level button, no",
         [&](qe::TestDriver& d) {
             step(d);
             d.tap({80, 850});
             d.tap({500, 350});
         },
         concat(popupOpens, popupCloses)},
        {"step back key, yes, loading screen",
         [&](qe::TestDriver& d) {
             step(d);
             d.pressBack();
             d.tap({200, 350});
             // Eight seconds carry the loading screen past 6.9 s, when it asks for the
             // interstitial; a shorter wait would miss the last expected call.
             d.advance(8);
         },
         concat(concat(popupOpens, popupCloses), {"imsShowInterstitialAds"})},
        {"loading screen not asked",
         [](qe::TestDriver& d) {
             d.run(LoadingScreen::createScene());
             // Runs past the same moment without a request, so no interstitial may appear.
             d.advance(9);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Installs a new recording host and points host at it, so one row's calls cannot leak into
        // the next.
        startFresh();
        c.play(drv);
        EXPECT_EQ(host->names(), c.calls);
    }
}

TEST_F(HostCallsTest, FridgeViewPlaceholderUsesTheMoreButtonOfItsRow) {
    // The more button sits at x 2000 in most step scenes and 20000 in a few.
    drv.run(PlaceholderStep::createScene("FridgeView"));
    // The far position must stay silent for this scene. Checking it first means the one name
    // recorded below can only come from the tap at 2000.
    drv.tap({20000, 850});
    EXPECT_TRUE(host->calls().empty());
    drv.tap({2000, 850});
    EXPECT_EQ(host->names(), Names{"imsShowMoreGames"});
}

}  // namespace
