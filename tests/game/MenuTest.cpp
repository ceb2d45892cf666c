// The main menu and the level screen, driven by touches and keys.
#include "GameTestSupport.h"
#include "app/LoadingScreen.h"
#include "menus/HelloWorld.h"
#include "menus/LevelScreen.h"

using gametest::centreOf;
using gametest::GameTest;

namespace {

// Fixture that runs the main menu and presses it at fixed points. start() has to come first,
// because it runs the scene whose layer menu() looks up; the tests then tap and move the clock
// with drv, and check the globals, the sounds started and the running scene.
class HelloWorldTest : public GameTest {
  protected:
    HelloWorld* menu() { return layer<HelloWorld>(); }
    void start() {
        drv.run(HelloWorld::createScene());
        // ASSERT_NE returns from the enclosing function when it fails, so start() has to return
        // void.
        ASSERT_NE(menu(), nullptr);
    }
    // PreparedSwitchTest.cpp taps the same point for play, so a moved button means changing both
    // places.
    const qe::Vec2 play{367, 172};
    const qe::Vec2 sound{700, 63};
};

// The early tap must be dropped, not saved for later. By 1.5 s an accepted tap would have used up
// its 0.6 s wait and left the menu. Opacity 255 marks a button that took no press; an accepted one
// leaves 254.
TEST_F(HelloWorldTest, PlayCannotBePressedDuringItsFirstSecond) {
    start();
    drv.advance(0.5);
    drv.tap(play);
    EXPECT_EQ(menu()->playButton()->opacity(), 255);
    drv.advance(1.0);
    EXPECT_EQ(running(), "HelloWorld");
    EXPECT_EQ(started("pick_tools.mp3"), 0u);
}

TEST_F(HelloWorldTest, PlayPressedTwiceMakesOneTransitionToTheLevelScreen) {
    start();
    drv.advance(2.0);
    drv.tap(play);
    drv.advance(0.1);
    drv.tap(play);
    EXPECT_EQ(started("pick_tools.mp3"), 1u);
    EXPECT_EQ(menu()->playButton()->opacity(), 254);
    // With the 0.1 s between the taps this makes 0.55 s, just short of the 0.6 s wait; the next
    // 0.1 s makes 0.65 s and passes it.
    drv.advance(0.45);
    EXPECT_EQ(running(), "HelloWorld") << "the transition waits 0.6 s";
    drv.advance(0.1);
    EXPECT_EQ(running(), "LevelScreen");
    EXPECT_TRUE(drv.director().isFading());
    // A stack of one means the level screen replaced the menu and was not pushed on top of it.
    EXPECT_EQ(drv.director().stackSize(), 1u);
}

TEST_F(HelloWorldTest, SoundSwitchPictureVolumesAndTapSound) {
    start();
    qe::Sprite* button = menu()->soundButton();
    EXPECT_EQ(button->texture()->name, "ms_sound.png");

    drv.tap(sound);
    EXPECT_EQ(MUSIC, 0);
    EXPECT_EQ(button->texture()->name, "ms_mute.png");
    EXPECT_EQ(qe::Audio::instance().musicVolume(), 0.f);
    EXPECT_EQ(qe::Audio::instance().effectsVolume(), 0.f);
    EXPECT_EQ(started("tapbutton.mp3"), 1u) << "heard when switching off";

    drv.advance(0.3);
    drv.tap(sound);
    EXPECT_EQ(MUSIC, 1);
    EXPECT_EQ(button->texture()->name, "ms_sound.png");
    EXPECT_FLOAT_EQ(qe::Audio::instance().musicVolume(), 0.1f);
    EXPECT_EQ(qe::Audio::instance().effectsVolume(), 1.f);
    // The count is not cleared between the two presses, so staying at 1 means that the second
    // press added nothing.
    EXPECT_EQ(started("tapbutton.mp3"), 1u) << "not heard when switching on";
}

TEST_F(HelloWorldTest, MenuBuiltWithSoundOffShowsSoundPictureAndFirstPressTurnsItOn) {
    MUSIC = 0;
    start();
    EXPECT_EQ(menu()->soundButton()->texture()->name, "ms_sound.png");
    // The picture has the same name before and after this press, so MUSIC going from 0 to 1 is
    // what shows that the press worked.
    drv.tap(sound);
    EXPECT_EQ(MUSIC, 1);
    EXPECT_EQ(menu()->soundButton()->texture()->name, "ms_sound.png");
    drv.advance(2.0);
    drv.tap(play);
    EXPECT_EQ(started("pick_tools.mp3"), 1u);
}

TEST_F(HelloWorldTest, BackKeyAsksTheHostToLeaveAndMoreButtonShowsMoreGames) {
    start();
    drv.pressBack();
    EXPECT_EQ(host->names(), std::vector<std::string>{"imsExitByBackKey"});
    drv.advance(2);
    EXPECT_EQ(running(), "HelloWorld") << "the game does not quit by itself";

    // Without this the exact comparison below would also find the back key's call in the list.
    host->clear();
    drv.tap({2000, 81});  // outside the screen, but handled all the same
    EXPECT_EQ(host->names(), std::vector<std::string>{"imsShowMoreGames"});
    EXPECT_EQ(started("tapbutton.mp3"), 1u);
}

class LevelScreenTest : public GameTest {
  protected:
    LevelScreen* screen() { return layer<LevelScreen>(); }
    // Touches on the strip count only after the 4 s intro, so waiting is the default; tests that
    // act during the intro pass false.
    void start(bool waitIntro = true) {
        drv.run(LevelScreen::createScene());
        ASSERT_NE(screen(), nullptr);
        if (waitIntro) drv.advance(4.0);
    }
    // Where button n is on screen now.
    qe::Vec2 buttonAt(int n) { return centreOf(screen()->hitArea(n)); }
};

// Button n sets LEVEL to n and RScene to n + 3, and the loading screen then opens that level's
// first step. Button 3, for example, gives LEVEL 3, RScene 6 and AppleView.
TEST_F(LevelScreenTest, LevelButtonsSetLevelAndRouteToTheFirstStep) {
    const char* first[] = {"MakingView1", "MakingView2", "AppleView", "FillingView4"};
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        startFresh();
        LEVEL = 1;
        start();
        // Each drag moves the strip up to 600 units left. The limit of three ends the loop even if
        // the strip has reached its end, and the two ASSERTs below then report a button that is
        // still off the screen.
        for (int i = 0; i < 3 && buttonAt(n).x > 700; ++i) {  // scroll it into view
            drv.drag({700, 960}, {100, 960}, 12);
            drv.advance(0.1);
        }
        qe::Vec2 at = buttonAt(n);
        ASSERT_GT(at.x, 0.f);
        ASSERT_LT(at.x, 768.f);
        drv.tap(at);
        EXPECT_EQ(LEVEL, n);
        EXPECT_EQ(screen()->exitCode(), 1);
        EXPECT_EQ(started("lbsound.mp3"), 1u);  // each case starts on a fresh engine
        // The selection waits about 1 s: the level screen still runs after 0.95 s and has gone
        // after 1.05 s.
        drv.advance(0.95);
        EXPECT_EQ(running(), "LevelScreen");
        drv.advance(0.1);
        EXPECT_EQ(running(), "LoadingScreen");
        EXPECT_EQ(RScene, n + 3);
        drv.advance(8.05);
        EXPECT_EQ(running(), first[n - 1]);
    }
}

TEST_F(LevelScreenTest, IntroIgnoresTapsAndDrags) {
    start(false);
    drv.advance(0.1);
    drv.tap(buttonAt(1));
    drv.advance(3.0);
    drv.drag({600, 960}, {200, 960});
    drv.advance(0.8);  // intro over (4 s)
    EXPECT_EQ(screen()->strip()->position().x, 0.f) << "back where the intro left it";
    // Button 1 would leave LEVEL at 1 as well, so the exit code is what shows that the early tap
    // was ignored.
    EXPECT_EQ(screen()->exitCode(), 0);
    EXPECT_EQ(LEVEL, 1);
    EXPECT_FALSE(screen()->touchLock());
    // A tap that works now proves that the lock ended with the intro.
    drv.tap(buttonAt(2));
    EXPECT_EQ(LEVEL, 2);
}

TEST_F(LevelScreenTest, OnlyTouchesThatTravelledLessThan40UnitsSelect) {
    struct Case {
        float offset;  // the touch begins this far below the button and ends on it
        bool selects;
    };
    // The limit itself is excluded: 39 units still select and 40 do not.
    const Case cases[] = {{0, true}, {39, true}, {40, false}, {45, false}, {300, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        startFresh();
        LEVEL = 1;
        audio->clear();
        start();
        qe::Vec2 on = buttonAt(1);
        drv.touchDown({on.x, on.y - c.offset});
        // The touch ends on the button in each case, so only the distance travelled can refuse the
        // selection.
        drv.touchMove(on);  // straight up: the strip does not move
        drv.step();
        drv.touchUp(on);
        EXPECT_EQ(screen()->exitCode() == 1, c.selects);
        EXPECT_EQ(started("lbsound.mp3") == 1, c.selects);
    }
}

TEST_F(LevelScreenTest, StripIsClampedToItsTravel) {
    start();
    qe::Node* strip = screen()->strip();
    drv.drag({100, 960}, {500, 960});
    EXPECT_EQ(strip->position().x, 0.f);
    EXPECT_EQ(strip->position().y, 0.f);
    drv.drag({700, 960}, {100, 960});
    EXPECT_FLOAT_EQ(strip->position().x, -600.f);
    drv.drag({700, 960}, {50, 960});
    EXPECT_FLOAT_EQ(strip->position().x, -LevelScreen::kStripTravel);
    drv.drag({100, 960}, {300, 970});
    // The strip leaves its limit by the full 200 units, so any overshoot from the drag before was
    // dropped and not stored.
    EXPECT_FLOAT_EQ(strip->position().x, -LevelScreen::kStripTravel + 200);
    EXPECT_EQ(strip->position().y, 0.f) << "only sideways";
}

TEST_F(LevelScreenTest, TwoButtonsInQuickSuccessionSelectOnlyTheFirst) {
    start();
    drv.tap(buttonAt(2));
    drv.advance(0.1);
    drv.tap(buttonAt(1));
    EXPECT_EQ(LEVEL, 2);
    EXPECT_EQ(started("lbsound.mp3"), 1u);
    drv.advance(1.0);
    // Button 2 gives 2 + 3 = 5; the second tap fell inside the 1 s wait and changed neither LEVEL
    // nor the route.
    EXPECT_EQ(RScene, 5);
}

TEST_F(LevelScreenTest, HomeAndBackKeyReturnToTheMenuEvenDuringTheIntro) {
    for (bool backKey : {false, true}) {
        SCOPED_TRACE(backKey ? "back key" : "home");
        startFresh();
        // A value other than 0, so that the 0 expected below must have been written on the way
        // out.
        RScene = 4;
        start(false);
        drv.advance(0.5);
        if (backKey)
            drv.pressBack();
        else
            drv.tap({68, 850});
        EXPECT_EQ(screen()->exitCode(), 2);
        // This exit waits less than a level button does: the switch comes between 0.35 s and 0.45
        // s.
        drv.advance(0.35);
        EXPECT_EQ(running(), "LevelScreen");
        drv.advance(0.1);
        EXPECT_EQ(running(), "LoadingScreen");
        EXPECT_EQ(RScene, 0);
        drv.advance(8.05);
        EXPECT_EQ(running(), "HelloWorld");
    }
}

TEST_F(LevelScreenTest, MoreButtonShowsMoreGames) {
    start();
    drv.tap({2000, 850});
    EXPECT_EQ(host->names(), std::vector<std::string>{"imsShowMoreGames"});
    EXPECT_EQ(started("tapbutton.mp3"), 1u);
    EXPECT_EQ(screen()->exitCode(), 0);
}

}  // namespace
