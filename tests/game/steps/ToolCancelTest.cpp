// Every scene where a tool is carried: the back key while the finger holds the tool opens the
// exit popup, the held touch ends as a cancel, and after "no" the tool is back at its rest
// place, nothing is carried and the level button answers again.
#include "app/SceneFlow.h"
#include "menus/Ad_Popup.h"
#include "steps/ChocolateView.h"
#include "tests/game/GameTestSupport.h"
#include "toolkit/StepScene.h"

using gametest::centreOf;
using gametest::GameTest;
using gametest::near;

namespace {

// Where the scene's first carried tool is pressed and where it is carried to. Default: the
// first dragging hint.
using Reach = bool (*)(qe::TestDriver&, StepScene*, qe::Vec2& from, qe::Vec2& to);

// The chocolates have no hint: the knob is turned, then a chocolate goes to the pan.
bool reachChocolate(qe::TestDriver& drv, StepScene* scene, qe::Vec2& from, qe::Vec2& to) {
    auto* view = dynamic_cast<ChocolateView*>(scene);
    if (!view) return false;
    drv.advance(1.0);
    drv.tap(view->stove()->convertToWorldSpace(view->knob()->position()));
    drv.advance(1.0);
    from = view->option(2)->position();
    to = {384, 370};
    return true;
}

struct Case {
    const char* scene;
    int level;
    bool appleDone = false;
    // Taps that bring the first carried tool out (a choice made first), each after `wait` s.
    std::vector<qe::Vec2> taps = {};
    double wait = 3.0;
    Reach reach = nullptr;
};

// A scene's first dragging hint, by level: the tool it starts on is the one carried.
const Case kCases[] = {
    {"SelectionView", 1, false, {{384, 488}}},
    {"MakingView1", 1},
    {"MakingView2", 2},
    {"FruitCutting", 2, false, {{389, 647}}},
    {"FruitCutting", 4},
    {"FridgeView", 2, false, {{550, 430}}, 1.0},
    {"ChocolateView", 2, false, {}, 0, reachChocolate},
    {"AppleView", 3},
    {"MixerView", 3, true},
    {"MixerView", 4},
    {"MakingView3", 3},
    {"FillingView3", 3},
};

class ToolCancelTest : public GameTest {
  protected:
    StepScene* frame() { return layer<StepScene>(); }
};

bool offScreenOrHidden(const qe::Node* n) {
    const qe::Vec2 p = n->position();
    return !n->isVisible() || p.x < 0 || p.x > 768 || p.y < 0 || p.y > 1024;
}

TEST_F(ToolCancelTest, BackKeyMidDragPutsTheToolBackAndFreesTheScene) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.scene) + " level " + std::to_string(c.level));
        startFresh();
        gametest::chooseCandy();
        LEVEL = c.level;
        IsAppleDone = c.appleDone;
        drv.run(SceneFlow::create(c.scene));
        ASSERT_NE(frame(), nullptr);
        for (qe::Vec2 p : c.taps) {
            drv.advance(c.wait);
            drv.tap(p);
        }
        qe::Vec2 from, to;
        if (c.reach)
            ASSERT_TRUE(c.reach(drv, frame(), from, to));
        else
            ASSERT_TRUE(gametest::watchHint(drv, frame(), from, to)) << "a dragging hint shows";
        drv.touchDown(from);
        drv.step();
        for (int k = 1; k <= 3; ++k) {
            drv.touchMove(from + (from - to) * (0.05f * k));  // away from the target: no drop
            drv.step();
        }
        qe::Node* tool = frame()->carriedTool();
        ASSERT_NE(tool, nullptr) << "pressing where the hint starts picks a tool up";
        const qe::Vec2 rest = frame()->carriedRest();

        StepScene* scene = frame();
        drv.pressBack();
        if (!scene->traits().backKeySound) {
            // This scene's back key leaves it for the level screen: the held touch ends with it.
            EXPECT_EQ(scene->exitCode(), 2);
            drv.advance(0.5);
            EXPECT_NE(running(), c.scene);
            EXPECT_EQ(drv.director().eventDispatcher().activeTouches(), 0u);
            drv.touchUp(to);
            continue;
        }
        ASSERT_EQ(drv.director().stackSize(), 2u) << "the popup shows";
        EXPECT_EQ(drv.director().eventDispatcher().activeTouches(), 0u);
        drv.touchMove(to);
        drv.touchUp(to);
        auto* popup = sceneLayer<Ad_Popup>(drv.director().runningScene());
        ASSERT_NE(popup, nullptr);
        drv.tap(centreOf(popup->noButton()));
        drv.advance(1.0);
        ASSERT_EQ(drv.director().stackSize(), 1u);

        EXPECT_EQ(scene, frame());
        EXPECT_EQ(scene->carriedTool(), nullptr) << "nothing is carried";
        EXPECT_TRUE(near(tool->position(), rest, 1.f) || offScreenOrHidden(tool))
            << "the tool rests at " << tool->position().x << "," << tool->position().y
            << ", its place is " << rest.x << "," << rest.y;
        EXPECT_EQ(scene->touchLock(), 0) << "its locks are released";

        drv.tap({80, 850});
        drv.step();
        EXPECT_TRUE(drv.director().stackSize() == 2u || scene->exitCode() == 2)
            << "the level button answers";
    }
}

}  // namespace
