// Level four's cup carousel and cream machines, driven by touches on the fixed-step clock, with
// the made flavours read from a store file in a temporary writable folder.
#include "steps/FillingView4.h"

#include <stdlib.h>
#include <filesystem>

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "app/LoadingScreen.h"
#include "engine/core/Layer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/ProgressSprite.h"
#include "engine/services/Engine.h"
#include "engine/storage/KeyValueStore.h"
#include "tests/game/GameTestSupport.h"
#include "toolkit/GeneratorClass.h"

using gametest::GameTest;
using Phase = FillingView4::Phase;

namespace {

// The cup strip shows cup 2 here at the start, since cup u stands at 384 * (u - 1) and 384 * 1 =
// 384.
constexpr qe::Vec2 kMiddleCup{384, 350};
constexpr qe::Vec2 kNext{700, 850};
// Any height from 160 to 450 turns the cups, both ends included. The machines have their own band
// from 560 to 850, so 700 below turns only those.
constexpr float kCupBandY = 300;
constexpr float kMachineBandY = 700;

// Each axis is compared on its own, and a difference of exactly eps already counts as too far. The
// default of half a unit absorbs rounding left by the actions.
bool near(qe::Vec2 a, qe::Vec2 b, float eps = 0.5f) {
    return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps;
}

// A plain sprite gives its own texture name, a progress bar that of the sprite it wraps. The
// result is empty when there is no picture yet, which is how the tests recognise a cup without
// cream.
std::string pictureOf(const qe::Node* n) {
    auto* s = dynamic_cast<const qe::Sprite*>(n);
    if (s && s->texture()) return s->texture()->name;
    auto* bar = dynamic_cast<const qe::ProgressSprite*>(n);
    if (bar && bar->sprite() && bar->sprite()->texture()) return bar->sprite()->texture()->name;
    return "";
}

// Seconds until the machine strip has brought machine f to the middle.
double settleTime(int f) {
    // The first 3 s are a pause and the run to machine 6, then comes 0.5 s of rest, then 0.5 s for
    // each machine on the way back. Machine 6 is ready after 3.5 s, machine 4 after 4.5 s and
    // machine 1 after 6 s.
    return 3.5 + (6 - f) * 0.5;
}

class FillingView4Test : public GameTest {
  protected:
    // The base set-up comes first because it provides the engine. The writable folder must be in
    // place before anything asks for the store, or the test would read a file left elsewhere.
    void SetUp() override {
        GameTest::SetUp();
        // A writable array, not a pointer to a literal, because mkdtemp replaces the X characters
        // in place with the name it picked.
        char pattern[] = "/tmp/quillamon-filling4-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        qe::FileSystem::shared().setWritableFolder(folder_);
        // The store of the fresh engine is read from this folder on first use.
        storePath_ = folder_ + "/" + qe::KeyValueStore::kFileName;
    }
    // The base tear-down runs before the folder is deleted, so the game is gone by the time its
    // files are. This also runs when SetUp failed early.
    void TearDown() override {
        GameTest::TearDown();
        std::error_code ignored;
        // If mkdtemp failed, folder_ is still empty and there is nothing to delete. The error_code
        // overload keeps a failed removal from throwing out of the tear-down.
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }

    // The flavours made in earlier runs: written to the store file, then read back freshly, as a
    // new start of the app does.
    void madeBefore(std::initializer_list<int> made) {
        qe::KeyValueStore writer(storePath_);
        for (int n : made) writer.setBool(FillingView4::flavourKey(n), true);
        ASSERT_TRUE(writer.flush());
        rereadStore();
    }

    // The engine lets go of its store: the next use reads the file again.
    static void rereadStore() { qe::Engine::current().release<qe::KeyValueStore>(); }

    // Looked up afresh on each call, so after a change of scene it gives the new scene's layer.
    // Don't keep the pointer across such a change.
    FillingView4* view() { return layer<FillingView4>(); }
    // Null means there is no hint at all, for instance after a touch took it away. A hint that
    // still waits for the strip exists but is invisible, and the tests tell the two apart.
    qe::Node* hint() { return view()->getChildByTag(GeneratorClass::kHintTag); }

    // Relies on IsCupDone being false at this point, because the scene chooses its phase from that
    // flag. Use startMachines for the other phase.
    void startCups() {
        drv.run(FillingView4::createScene());
        ASSERT_NE(view(), nullptr);
        ASSERT_EQ(view()->phase(), Phase::Cup);
    }
    // The machine phase with machine f in the middle, waited until it takes touches.
    void startMachines(int f, int cup, std::initializer_list<int> made) {
        // The flags and the store file must be set before createScene, since the scene reads them
        // while it is being built. Changing them afterwards would not alter the machines on show.
        IsCupDone = true;
        View4Fruit = f;
        View4Cup = cup;
        madeBefore(made);
        drv.run(FillingView4::createScene());
        ASSERT_NE(view(), nullptr);
        ASSERT_EQ(view()->phase(), Phase::Machine);
        // The extra 0.05 s carries the clock past the step in which the lock is released, so that
        // rounding cannot leave the scene locked.
        drv.advance(settleTime(f) + 0.05);
        ASSERT_EQ(view()->touchLock(), 0);
    }
    // One move event of dx at height y; the finger goes up where it ends.
    void swipe(float y, float dx, float x = 384) {
        drv.touchDown({x, y});
        drv.touchMove({x + dx, y});
        drv.touchUp({x + dx, y});
    }
    float cupX(int u) { return view()->cup(u)->position().x; }
    qe::Vec2 buttonOf(int f) { return view()->machineButtonWorld(f); }

    std::string folder_;
    std::string storePath_;
};

// ---- Cup phase ----

TEST_F(FillingView4Test, CupPhaseShowsCupsOneToThreeAndHidesTheMachines) {
    startCups();
    EXPECT_EQ(view()->touchLock(), 0);
    EXPECT_EQ(view()->currentCup(), 2);
    for (int u = 1; u <= 8; ++u) {
        qe::Sprite* c = view()->cup(u);
        // Cup 1 stands at 0, cup 2 at 384 and cup 3 at 768. The rest continue to the right, up to
        // cup 8 at 2688.
        EXPECT_TRUE(near(c->position(), {384.f * (u - 1), 350})) << "cup " << u;
        EXPECT_EQ(pictureOf(c), "V4_Cup_" + std::to_string(u) + ".png");
        EXPECT_TRUE(c->isVisible());
        EXPECT_EQ(c->localZOrder(), 2);
        // Draw order: the base, the back, the (still empty) cream, then the cup itself.
        std::vector<std::string> below;
        for (const auto& child : c->children()) below.push_back(pictureOf(child.get()));
        EXPECT_EQ(below, (std::vector<std::string>{"V4_CS.png", "V4_CB.png", ""}));
        EXPECT_FLOAT_EQ(view()->fillBar(u)->percentage(), 0.f);
    }
    for (int i = 1; i <= 6; ++i) EXPECT_FALSE(view()->machine(i)->isVisible());
    EXPECT_EQ(view()->machineStrip()->localZOrder(), 0);
    EXPECT_EQ(view()->cupStrip()->localZOrder(), 1);
    EXPECT_EQ(hint(), nullptr);

    qe::Sprite* hand = view()->pointingHand();
    EXPECT_TRUE(near(hand->position(), {391, 520}));
    EXPECT_FLOAT_EQ(hand->rotation(), 180.f);
    EXPECT_EQ(hand->localZOrder(), 10);
    // One beat of the hand's pulse lasts 0.6 s: it shrinks to 0.95 in the first half and is back
    // at full size at the end of the second.
    drv.advance(0.3);
    EXPECT_NEAR(hand->scaleX(), 0.95f, 1e-3);
    drv.advance(0.3);
    EXPECT_NEAR(hand->scaleX(), 1.f, 1e-3);
    // The finger (pointing down) ends over the middle cup.
    const qe::Rect box = hand->boundingBox();
    // The y axis points up, so minY is the lower edge of the hand's box. With the hand turned by
    // 180 degrees, that is where the fingertip is.
    EXPECT_TRUE(view()->cup(2)->boundingBox().containsPoint({box.midX(), box.minY() + 5}));
}

// One row of the carousel test. The swipes start from cup 2 in the middle, and xs lists the cups
// around the new middle one, so that a wrong wrap shows up as a wrong x.
struct CupSwipe {
    const char* name;
    std::vector<float> moves;  // one swipe per entry, each its dx
    int current;
    std::vector<std::pair<int, float>> xs;  // cup and its x afterwards
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
// message instead of its raw bytes. It has to stay in the same namespace as CupSwipe.
void PrintTo(const CupSwipe& c, std::ostream* os) {
    *os << c.name;
}

// The fixture already derives from the GoogleTest base class through GameTest, so only the
// parameter interface is added. TestWithParam would bring in that base a second time.
class FillingView4CupSwipes : public FillingView4Test,
                              public ::testing::WithParamInterface<CupSwipe> {};

TEST_P(FillingView4CupSwipes, EachSwipeTurnsTheCarouselByOneCup) {
    const CupSwipe& c = GetParam();
    startCups();
    for (float dx : c.moves) {
        swipe(kCupBandY, dx);
        EXPECT_EQ(view()->touchLock(), 1);
        // The slide holds the lock for 0.5 s. Without this wait the next swipe of the row would be
        // ignored and the expected cup would be wrong.
        drv.advance(0.5);
        EXPECT_EQ(view()->touchLock(), 0);
    }
    EXPECT_EQ(view()->currentCup(), c.current);
    for (auto [u, x] : c.xs) EXPECT_TRUE(near(view()->cup(u)->position(), {x, 350})) << "cup " << u;
}

// Seven swipes to the left from cup 2 pass cups 3, 4, 5, 6, 7 and 8 and end on cup 1, so that row
// crosses the wrap at the right end. Two swipes to the right cross it at the left end, by way of
// cup 1 to cup 8.
INSTANTIATE_TEST_SUITE_P(
    FillingView4, FillingView4CupSwipes,
    ::testing::Values(
        CupSwipe{"FingerRight", {20}, 1, {{8, 0}, {1, 384}, {2, 768}, {3, 1152}}},
        CupSwipe{"FingerLeft", {-20}, 3, {{2, 0}, {3, 384}, {4, 768}, {1, -384}}},
        CupSwipe{"RightTwiceWrapsToCupEight", {20, 20}, 8, {{7, 0}, {8, 384}, {1, 768}, {2, 1152}}},
        CupSwipe{"LeftPastCupEightWrapsToOne",
                 {-20, -20, -20, -20, -20, -20, -20},
                 1,
                 {{8, 0}, {1, 384}, {2, 768}}},
        CupSwipe{"RightThenLeftComesBack", {20, -20}, 2, {{1, 0}, {2, 384}, {3, 768}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FillingView4Test, OneCupPerMoveEventAndMovesDuringTheSlideAreIgnored) {
    startCups();
    drv.touchDown({300, kCupBandY});
    // From 300 to 311 is 11 to the right, one more than the limit, so cup 1 moves into the middle
    // and the lock starts.
    drv.touchMove({311, kCupBandY});
    EXPECT_EQ(view()->currentCup(), 1);
    EXPECT_TRUE(view()->moved());
    drv.touchMove({340, kCupBandY});
    drv.advance(0.45);
    drv.touchMove({381, kCupBandY});
    EXPECT_EQ(view()->currentCup(), 1) << "locked for 0.5 s";
    drv.advance(0.1);
    // The distance is taken from the previous move event, even one that was ignored under the
    // lock: 391 - 381 = 10. Measured from the last accepted move at 311 it would be 80 and would
    // turn the cups.
    drv.touchMove({391, kCupBandY});
    EXPECT_EQ(view()->currentCup(), 1) << "a move of exactly 10 is no swipe";
    drv.touchMove({380, kCupBandY});
    EXPECT_EQ(view()->currentCup(), 2) << "11 to the left";
    drv.touchUp({380, kCupBandY});
}

TEST_F(FillingView4Test, CupBandIncludesBothEndsAndASwipeOutsideItOnlyCancelsTheTap) {
    startCups();
    // 159 and 451 lie one unit outside the band at either end, and 600 lies between the cups' band
    // and the machines' band.
    for (float y : {159.f, 451.f, 600.f}) {
        swipe(y, 30);
        EXPECT_EQ(view()->currentCup(), 2) << "y " << y;
        EXPECT_EQ(view()->touchLock(), 0);
    }
    // A touch that swiped outside the band and ends on the middle cup is no tap.
    drv.touchDown(kMiddleCup);
    // This move is purely vertical and leaves the band above 450. The next one goes 36 to the
    // right out there, which turns nothing but marks the touch as moved. The way back is only 5 to
    // the left.
    drv.touchMove({384, 460});
    drv.touchMove({420, 460});
    drv.touchMove({415, 350});  // back over the cup in small steps: no swipe
    drv.touchUp({415, 350});
    EXPECT_TRUE(near(view()->pointingHand()->position(), {391, 520}));
    // A tap on the middle cup would have set the lock for the jump, so a free lock shows that the
    // touch was not taken as one.
    EXPECT_EQ(view()->touchLock(), 0);

    for (float y : {160.f, 450.f}) {
        const int before = view()->currentCup();
        swipe(y, -30);
        EXPECT_NE(view()->currentCup(), before) << "y " << y;
        // The slide must end before the next height is tried, or the second swipe would fail
        // because of the lock and not because of the band.
        drv.advance(0.5);
    }
}

TEST_F(FillingView4Test, TappingTheMiddleCupMakesItJumpAndCallsTheNextButton) {
    startCups();
    drv.tap({60, 350});  // cup 1 at the left edge is not the current one
    EXPECT_EQ(view()->touchLock(), 0);

    // This is below the cup's centre at 350 but still on its picture: the whole cup takes the tap,
    // not just its middle.
    drv.tap({384, 260});
    EXPECT_EQ(view()->touchLock(), 1);
    qe::Sprite* hand = view()->pointingHand();
    EXPECT_FALSE(hand->isVisible());
    EXPECT_EQ(hand->numberOfRunningActions(), 0u);
    drv.advance(0.2);
    EXPECT_GT(view()->cup(2)->position().y, 360.f) << "in the air";
    // Only 0.2 s after the first tap the cup is still in the air and the lock is held, so this tap
    // must start nothing.
    drv.tap({384, 260});
    drv.advance(0.5);
    EXPECT_TRUE(near(view()->cup(2)->position(), {384, 350}));
    EXPECT_EQ(view()->touchLock(), 0);
    EXPECT_FLOAT_EQ(view()->nextButton()->scale(), 0.f);
    EXPECT_EQ(started("eyedone.mp3"), 0u);

    drv.advance(0.3);
    EXPECT_EQ(started("eyedone.mp3"), 1u) << "one tap only: the second was inside the lock";
    ASSERT_NE(view()->getChildByName("Level_Comp.plist"), nullptr);
    EXPECT_TRUE(near(view()->getChildByName("Level_Comp.plist")->position(), {384, 350}));
    EXPECT_EQ(view()->getChildByName("Level_Comp.plist")->localZOrder(), 10);
    EXPECT_GT(view()->nextButton()->scale(), 0.f) << "the attention pulse has begun";
    // The tap alone decides nothing for good. The flag is set only when the next button is
    // pressed, so the player can still turn to another cup.
    EXPECT_EQ(IsCupDone, false);
}

TEST_F(FillingView4Test, NextStoresTheCupInTheMiddleAndOpensTheMachinePhase) {
    startCups();
    drv.tap(kMiddleCup);
    drv.advance(0.7);
    // The lock is free again 0.7 s after the tap, so this swipe is accepted although a cup has
    // already been tapped.
    swipe(kCupBandY, -20);  // after the tap: cup 3 is the one that counts
    drv.advance(0.6);
    EXPECT_EQ(view()->exitCode(), 0);
    drv.tap(kNext);
    EXPECT_EQ(view()->exitCode(), 4);
    EXPECT_TRUE(IsCupDone);
    EXPECT_EQ(View4Cup, 3);
    EXPECT_EQ(started("tapbutton.mp3"), 1u);
    EXPECT_EQ(view()->touchLock(), 1);
    drv.tap(kMiddleCup);
    EXPECT_EQ(started("eyedone.mp3"), 1u) << "nothing answers on the way out";

    // The new scene is running after this wait, and view() below means its layer. It starts in the
    // machine phase because the next button has set IsCupDone.
    drv.advance(0.45);
    EXPECT_GE(audio->stopAllCount(), 1);
    ASSERT_EQ(running(), "FillingView4");
    ASSERT_NE(view(), nullptr) << "the scene list plays the scene itself, not a placeholder";
    EXPECT_EQ(view()->phase(), Phase::Machine);
    EXPECT_TRUE(view()->cup(3)->isVisible());
    EXPECT_FALSE(view()->cup(2)->isVisible());
}

// ---- Machine phase ----

TEST_F(FillingView4Test, MachinePhaseBringsTheChosenCupInAndRunsTheStripToTheCurrentMachine) {
    IsCupDone = true;
    View4Fruit = 4;
    View4Cup = 7;
    madeBefore({2, 4});
    drv.run(FillingView4::createScene());
    ASSERT_NE(view(), nullptr);
    for (int u = 1; u <= 8; ++u) EXPECT_EQ(view()->cup(u)->isVisible(), u == 7);
    // One whole place to the left of cup 1's usual spot at 0. The chosen cup slides in from there
    // to the middle during the first second, while the lock is held.
    EXPECT_TRUE(near(view()->cup(7)->position(), {-384, 350}));
    EXPECT_FALSE(view()->pointingHand()->isVisible()) << "the cups' hand has no use here";
    for (int i = 1; i <= 6; ++i) {
        qe::Sprite* m = view()->machine(i);
        EXPECT_TRUE(m->isVisible());
        // Machines are 768 apart, twice the distance between cups, so just one stands in the
        // middle at a time. Machine 1 is at 384 and machine 6 at 4224.
        EXPECT_TRUE(near(m->position(), {384.f + 768 * (i - 1), 710}));
        const bool made = i == 2 || i == 4;
        EXPECT_EQ(IsFlavourDone[i], made);
        EXPECT_EQ(pictureOf(m), "V4_M_" + std::to_string(i) + (made ? "_1.png" : "_0.png"));
        EXPECT_EQ(pictureOf(view()->machineButton(i)), "V4_M_Off.png");
        EXPECT_TRUE(near(view()->machineButton(i)->position(), {m->contentSize().width / 2, 75}));
    }
    EXPECT_EQ(view()->touchLock(), 1);

    drv.advance(1.0);
    EXPECT_TRUE(near(view()->cup(7)->position(), {384, 350}));
    drv.advance(2.0);  // 0.5 s pause and the 2.5 s run
    // With the strip at -3840, machine 6 stands at 4224 - 3840 = 384. The strip first runs to its
    // far end and only then returns to the chosen machine.
    EXPECT_TRUE(near(view()->machineStrip()->position(), {-3840, 0}));
    // Half a second of rest, then two steps of 0.5 s from machine 6 back to machine 4. The strip
    // ends at -768 * 3 = -2304.
    drv.advance(0.5 + 1.0);
    EXPECT_TRUE(near(view()->machineStrip()->position(), {-768 * 3, 0}));
    // The local point (200, 170) falls on the machine's own position, so this checks where the
    // machine itself appears in world coordinates, with the strip's shift included.
    EXPECT_TRUE(near(view()->machine(4)->convertToWorldSpace({200, 170}), {384, 710}));
    EXPECT_EQ(view()->currentMachine(), 4);
    EXPECT_EQ(view()->touchLock(), 0);
}

// The hint appears once the strip has settled, where machine f's button then stands; a tap
// there does the machine's step.
class FillingView4Hint : public FillingView4Test, public ::testing::WithParamInterface<int> {};

TEST_P(FillingView4Hint, TapHintWaitsOnTheSettledButtonAndATapThereWorks) {
    const int f = GetParam();
    IsCupDone = true;
    View4Fruit = f;
    madeBefore({});
    drv.run(FillingView4::createScene());
    ASSERT_NE(hint(), nullptr);
    // Still 0.1 s short of the settled strip: the hint node already exists, but it must stay
    // hidden while its button is moving. The next wait ends 0.05 s after the strip has settled.
    drv.advance(settleTime(f) - 0.1);
    EXPECT_FALSE(hint()->isVisible());
    EXPECT_EQ(view()->touchLock(), 1);
    drv.advance(0.15);
    ASSERT_NE(hint(), nullptr);
    EXPECT_TRUE(hint()->isVisible());
    const qe::Vec2 at = hint()->position();
    EXPECT_TRUE(near(at, buttonOf(f)));
    // The button sits at local height 75 and the machine's position is at local height 170, so the
    // button's world height is 710 - 170 + 75 = 615.
    EXPECT_TRUE(near(at, {384, 615}));

    drv.tap(at);
    // No flavour has been made here, so the press leads to the scene for making one and fills
    // nothing. View4Fruit carries the number of the flavour over to it.
    EXPECT_EQ(view()->exitCode(), 3);
    EXPECT_EQ(View4Fruit, f);
    EXPECT_EQ(hint(), nullptr);
    EXPECT_EQ(started("tapbutton.mp3"), 1u);
    drv.advance(0.45);
    EXPECT_EQ(running(), "FruitCutting");
}

// Machine 1 has the longest way back along the strip, machine 4 a middle one and machine 6 none,
// so the waits are 6, 4.5 and 3.5 s.
INSTANTIATE_TEST_SUITE_P(FillingView4, FillingView4Hint, ::testing::Values(1, 4, 6),
                         [](const auto& info) { return "Machine" + std::to_string(info.param); });

TEST_F(FillingView4Test, MachineSwipesWrapAndTheHintFollowsTheNewcomer) {
    startMachines(6, 1, {});
    // A swipe to the left moves on to the next machine, and after machine 6 that is machine 1.
    swipe(kMachineBandY, -30);
    EXPECT_EQ(view()->currentMachine(), 1);
    EXPECT_EQ(view()->touchLock(), 1);
    swipe(kMachineBandY, -30);
    EXPECT_EQ(view()->currentMachine(), 1) << "locked for 1 s";
    drv.advance(0.4);
    ASSERT_NE(hint(), nullptr);
    EXPECT_FALSE(hint()->isVisible());
    // The hint is shown 0.55 s into the turn while the lock lasts for 1 s, so it can be visible
    // before its button takes a tap.
    drv.advance(0.15);
    EXPECT_TRUE(hint()->isVisible());
    EXPECT_TRUE(near(hint()->position(), {384, 615}));
    drv.advance(0.5);
    EXPECT_EQ(view()->touchLock(), 0);
    EXPECT_TRUE(near(buttonOf(1), {384, 615}));
    EXPECT_TRUE(near(view()->machine(6)->convertToWorldSpace({200, 170}), {-384, 710}));

    swipe(kMachineBandY, 30);
    EXPECT_EQ(view()->currentMachine(), 6);
    drv.advance(1.0);
    swipe(kMachineBandY, 30);
    EXPECT_EQ(view()->currentMachine(), 5);
    drv.advance(1.0);
    EXPECT_TRUE(near(buttonOf(5), {384, 615}));
    // After two turns back, machine 6 waits one place to the right of the middle, at 384 + 768 =
    // 1152. After the turn forward it was one place to the left, at -384.
    EXPECT_TRUE(near(view()->machine(6)->convertToWorldSpace({200, 170}), {1152, 710}));
    ASSERT_NE(hint(), nullptr);
    EXPECT_TRUE(near(hint()->position(), buttonOf(5)));
}

TEST_F(FillingView4Test, MachineBandIsItsOwnAndAnyBigMoveRemovesTheHint) {
    startMachines(3, 1, {3});
    ASSERT_NE(hint(), nullptr);
    swipe(kCupBandY, 40);  // the cup band does not turn the machines
    EXPECT_EQ(view()->currentMachine(), 3);
    EXPECT_EQ(hint(), nullptr);
    for (float y : {559.f, 851.f}) {
        swipe(y, 40);
        EXPECT_EQ(view()->currentMachine(), 3);
    }
    // Both ends of the band count. Starting from machine 3, the swipe at 560 brings machine 2 and
    // the one at 850 brings machine 1, which is what the check after the loop relies on.
    for (float y : {560.f, 850.f}) {
        const int before = view()->currentMachine();
        swipe(y, 40);
        EXPECT_NE(view()->currentMachine(), before);
        drv.advance(1.0);
    }
    // A swipe that ends on the button is no press.
    EXPECT_EQ(view()->currentMachine(), 1);
    swipe(kMachineBandY, -40);
    drv.advance(1.0);
    drv.touchDown({300, 615});
    drv.touchMove({320, 615});
    drv.touchMove({384, 615});
    drv.touchUp({384, 615});
    EXPECT_EQ(started("bake_button.mp3"), 0u);
}

TEST_F(FillingView4Test, MadeFlavourFillsTheChosenCupAndThenShowsTheNextButton) {
    startMachines(5, 6, {5});
    EXPECT_FLOAT_EQ(view()->nextButton()->scale(), 0.f);
    drv.tap(buttonOf(5));
    EXPECT_EQ(started("bake_button.mp3"), 1u);
    EXPECT_EQ(hint(), nullptr);
    EXPECT_EQ(view()->touchLock(), 1);
    EXPECT_EQ(pictureOf(view()->machineButton(5)), "V4_M_On.png");
    // The cream's picture is set in the same step as the tap, with the bar at 0 percent, so
    // nothing shows until the fill begins 0.4 s later.
    qe::ProgressSprite* bar = view()->fillBar(6);
    EXPECT_EQ(pictureOf(bar), "V4_Cream_5.png");
    EXPECT_FLOAT_EQ(bar->percentage(), 0.f);
    EXPECT_EQ(View4Fruit, 5);
    EXPECT_EQ(view()->exitCode(), 0);

    drv.advance(0.2);
    qe::Node* cream = view()->getChildByName("YogurtPartical_5.plist");
    ASSERT_NE(cream, nullptr);
    EXPECT_TRUE(near(cream->position(), {390, 542}));
    EXPECT_EQ(cream->localZOrder(), 1);
    auto* stream = dynamic_cast<qe::ParticleSystem*>(cream);
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(stream->isActive()) << "the cream's particle file loads";
    EXPECT_EQ(view()->particleKind(), 1);
    EXPECT_EQ(started("CreamSound.mp3"), 0u);
    drv.advance(0.2);
    EXPECT_EQ(started("CreamSound.mp3"), 1u);
    EXPECT_EQ(view()->cueNumber(), 3);
    drv.advance(1.0);
    // This is 1.4 s after the tap. The fill began at 0.4 s and takes 2 s, so one second of it
    // gives half a cup.
    EXPECT_NEAR(bar->percentage(), 50.f, 1.f);
    // The counter also holds earlier stops, so its value is kept and compared after the fill.
    const int stops = audio->stopAllCount();
    drv.advance(1.0);
    EXPECT_FLOAT_EQ(bar->percentage(), 100.f);
    EXPECT_EQ(audio->stopAllCount(), stops + 1) << "the cream sound ends after 2 s";
    // The bar is full 2.4 s after the tap, but the lock is held for about 0.1 s more, until the
    // machine's button has switched off. Next must not answer before that.
    EXPECT_EQ(view()->touchLock(), 1);
    drv.tap(kNext);
    EXPECT_EQ(view()->exitCode(), 0);

    drv.advance(0.1);
    EXPECT_EQ(view()->touchLock(), 0);
    EXPECT_EQ(pictureOf(view()->machineButton(5)), "V4_M_Off.png");
    EXPECT_EQ(started("eyedone.mp3"), 1u);
    drv.advance(0.4);
    EXPECT_FLOAT_EQ(view()->nextButton()->scale(), 1.f) << "one bounce, then it stays";
    EXPECT_FLOAT_EQ(view()->cup(6)->position().x, 384.f);

    // Looking at another machine brings a hint; next takes it away and keeps the last fill.
    swipe(kMachineBandY, 40);
    drv.advance(1.0);
    ASSERT_NE(hint(), nullptr);
    drv.tap(kNext);
    EXPECT_EQ(hint(), nullptr);
    EXPECT_EQ(view()->exitCode(), 1);
    EXPECT_EQ(started("tapbutton.mp3"), 1u);
    drv.advance(0.45);
    EXPECT_EQ(running(), "LoadingScreen");
    EXPECT_EQ(RScene, 2);
    EXPECT_EQ(is_rect_load, 1);
    EXPECT_EQ(View4Fruit, 5);
}

TEST_F(FillingView4Test, SecondFillWithAnotherFlavourReplacesTheCreamAndStartsFromEmpty) {
    startMachines(2, 4, {2, 3});
    drv.tap(buttonOf(2));
    // A whole fill takes 2.5 s from the tap, so the scene is unlocked here and accepts the swipe
    // that follows.
    drv.advance(2.55);
    EXPECT_FLOAT_EQ(view()->fillBar(4)->percentage(), 100.f);
    swipe(kMachineBandY, -40);
    drv.advance(1.0);
    ASSERT_EQ(view()->currentMachine(), 3);
    drv.tap(buttonOf(3));
    EXPECT_EQ(pictureOf(view()->fillBar(4)), "V4_Cream_3.png");
    // The bar was at 100 percent from the first fill. It has to drop to 0 together with the change
    // of picture, or the cup would at once look full of the new flavour.
    EXPECT_FLOAT_EQ(view()->fillBar(4)->percentage(), 0.f);
    EXPECT_EQ(View4Fruit, 3);
    EXPECT_EQ(pictureOf(view()->machineButton(3)), "V4_M_On.png");
    drv.advance(0.2);
    EXPECT_NE(view()->getChildByName("YogurtPartical_3.plist"), nullptr);
    // With the 0.2 s before, this makes 2.4 s since the second tap: the same timing as for a first
    // fill.
    drv.advance(0.2 + 2.0);
    EXPECT_FLOAT_EQ(view()->fillBar(4)->percentage(), 100.f);
    drv.advance(0.15);
    EXPECT_EQ(pictureOf(view()->machineButton(3)), "V4_M_Off.png");
    EXPECT_EQ(pictureOf(view()->machineButton(2)), "V4_M_Off.png");
    EXPECT_EQ(started("bake_button.mp3"), 2u);
    EXPECT_EQ(started("eyedone.mp3"), 2u);
}

TEST_F(FillingView4Test, MadeMachineAnswersOnlyOnItsButtonAnUnmadeOneAnywhereInItsBox) {
    startMachines(1, 1, {1});
    qe::Sprite* m = view()->machine(1);
    // For machine 1 the strip rests at 0, so these strip coordinates can be used directly as touch
    // positions. For any other machine they must be converted first, as is done for box2 below.
    const qe::Rect box = m->boundingBox();  // strip coordinates; the strip is at 0 now
    drv.tap({box.minX() + 5, box.maxY() - 5});
    drv.tap({384, 760});
    EXPECT_EQ(started("bake_button.mp3"), 0u);
    EXPECT_EQ(view()->exitCode(), 0);

    swipe(kMachineBandY, -40);
    drv.advance(1.0);
    ASSERT_EQ(view()->currentMachine(), 2);
    const qe::Rect box2 = view()->machine(2)->boundingBox();
    const qe::Vec2 corner =
        view()->machineStrip()->convertToWorldSpace({box2.maxX() - 2, box2.minY() + 2});
    // The corner point lies 2 inside the right edge, so 6 further to the right is 4 outside it.
    drv.tap({corner.x + 6, corner.y});
    EXPECT_EQ(view()->exitCode(), 0) << "just outside the box";
    drv.tap(corner);
    EXPECT_EQ(view()->exitCode(), 3);
    EXPECT_EQ(View4Fruit, 2);
    EXPECT_EQ(view()->touchLock(), 1);
    swipe(kMachineBandY, -40);
    EXPECT_EQ(view()->currentMachine(), 2) << "nothing turns on the way out";
    drv.advance(0.45);
    EXPECT_EQ(running(), "FruitCutting");
}

TEST_F(FillingView4Test, SecondPlayOfLevelFourStartsWithTheMachinesAndNoNextButton) {
    // IsCupDone and View4Cup are still set from the first play in this process.
    startMachines(1, 5, {});
    EXPECT_TRUE(view()->cup(5)->isVisible());
    // The next button has scale 0 until a fill has ended. A touch at its place must do nothing
    // until then, even though a cup is already chosen.
    drv.tap(kNext);
    EXPECT_EQ(view()->exitCode(), 0);
    EXPECT_FLOAT_EQ(view()->nextButton()->scale(), 0.f);
    EXPECT_FLOAT_EQ(view()->nextButton2()->scale(), 0.f);
}

TEST_F(FillingView4Test, FlavoursComeBackFromTheStoreAndTheStoreWins) {
    // What the blender of an earlier run flushed, read into a fresh store.
    {
        qe::KeyValueStore writer(storePath_);
        // The keys are spelled out here instead of coming from flavourKey, so a change in that
        // function's format, which would lose the flavours of existing players, makes this test
        // fail.
        writer.setBool("FlavourDone2", true);
        writer.setBool("FlavourDone6", true);
        writer.setBool("FlavourDone3", false);
        ASSERT_TRUE(writer.flush());
    }
    qe::KeyValueStore fresh(storePath_);
    // The flag in memory says made while the store says not made. Loading must overwrite it, not
    // just add the flavours that are true.
    IsFlavourDone[3] = true;
    FillingView4::loadFlavourFlags(fresh);
    for (int n = 1; n <= 6; ++n) EXPECT_EQ(IsFlavourDone[n], n == 2 || n == 6) << n;

    // The scene reads the process-wide store each time it is built.
    for (bool& done : IsFlavourDone) done = false;
    rereadStore();
    IsCupDone = true;
    drv.run(FillingView4::createScene());
    EXPECT_TRUE(IsFlavourDone[2]);
    EXPECT_TRUE(IsFlavourDone[6]);
    EXPECT_FALSE(IsFlavourDone[1]);
    EXPECT_EQ(pictureOf(view()->machine(6)), "V4_M_6_1.png");
    EXPECT_EQ(pictureOf(view()->machine(1)), "V4_M_1_0.png");

    // A store file that does not check out gives no made flavours and no crash.
    {
        std::FILE* f = std::fopen(storePath_.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("quillamon-store 1\nFlavourDone2=true\nchecksum 0000000000000000\n", f);
        std::fclose(f);
    }
    // Without this the engine would go on using the store it already holds, and the damaged file
    // would never be read.
    rereadStore();
    drv.run(FillingView4::createScene());
    ASSERT_NE(view(), nullptr);
    // Flags 2 and 6 were still true from the scene before, so this also shows that a rejected file
    // clears old flags.
    for (int n = 1; n <= 6; ++n) EXPECT_FALSE(IsFlavourDone[n]) << n;
}

TEST_F(FillingView4Test, FlavourMadeByTheBlenderIsReadyToFillWhenTheSceneComesBack) {
    startMachines(1, 2, {});
    drv.tap(buttonOf(1));
    ASSERT_EQ(view()->exitCode(), 3);
    // The blender's record of the flavour, as it writes it.
    qe::KeyValueStore::shared().setBool(FillingView4::flavourKey(View4Fruit), true);
    ASSERT_TRUE(qe::KeyValueStore::shared().flush());
    // IsCupDone, View4Cup and View4Fruit still hold their values, so the new scene opens in the
    // machine phase with cup 2 and runs to machine 1.
    drv.run(FillingView4::createScene());
    EXPECT_EQ(pictureOf(view()->machine(1)), "V4_M_1_1.png");
    drv.advance(settleTime(1) + 0.05);
    drv.tap(hint()->position());
    EXPECT_EQ(started("bake_button.mp3"), 1u);
    EXPECT_EQ(pictureOf(view()->fillBar(2)), "V4_Cream_1.png");
    // A separate store object reads the file again, so this proves that the flavour is on disk and
    // not only in the engine's memory.
    EXPECT_TRUE(qe::KeyValueStore(storePath_).getBool("FlavourDone1", false));
}

TEST_F(FillingView4Test, ChoicesOutsideTheirRangesFallBackToTheFirst) {
    IsCupDone = true;
    // Machines run from 1 to 6 and cups from 1 to 8. One value is above its range and the other
    // below, and both must become 1 before they are used to pick a sprite.
    View4Fruit = 9;
    View4Cup = 0;
    madeBefore({});
    drv.run(FillingView4::createScene());
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(view()->currentMachine(), 1);
    EXPECT_TRUE(view()->cup(1)->isVisible());
    drv.advance(settleTime(1) + 0.05);
    EXPECT_TRUE(near(buttonOf(1), {384, 615}));
}

TEST_F(FillingView4Test, LevelButtonWaitsForTheStripAndBackKeyOpensThePopup) {
    IsCupDone = true;
    madeBefore({});
    drv.run(FillingView4::createScene());
    // The strip is still on its first run after 1 s and the lock is held, so the level button
    // ignores the tap and the stack keeps its single scene.
    drv.advance(1.0);
    drv.tap(view()->levelButton()->position());
    EXPECT_EQ(drv.director().stackSize(), 1u);
    // The back key is not bound by that lock. The popup is pushed on top of the level, so the
    // level stays on the stack beneath it.
    drv.pressBack();
    EXPECT_EQ(drv.director().stackSize(), 2u);
    EXPECT_EQ(started("Tap Button.mp3"), 1u);
    EXPECT_EQ(host->count("imsHideBannerAds"), 1u);
}

}  // namespace
