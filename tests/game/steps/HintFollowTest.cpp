// Every hint hand can be followed: pressed where its round starts, dragged to where it rests and
// let go, the tool it shows is taken by its step (a drop, not a glide back); a hand that taps,
// tapped where it taps, moves the step on. A table over every scene of every level and every
// choice that changes the layout.
#include <functional>

#include "app/SceneFlow.h"
#include "steps/ChocolateView.h"
#include "steps/FridgeView.h"
#include "tests/game/GameTestSupport.h"
#include "toolkit/StepScene.h"

using gametest::GameTest;
using gametest::near;

namespace {

struct Case {
    std::string scene;
    int level;
    std::function<void()> choose;  // the globals of the choice
    std::vector<qe::Vec2> taps;    // choices made by a tap before the first hint, `wait` apart
    double wait;
    bool chocolate;  // the chocolate is taken from its plate (it has no hint)
};

std::vector<Case> cases() {
    std::vector<Case> out;
    auto add = [&](std::string scene, int level, std::function<void()> choose,
                   std::vector<qe::Vec2> taps = {}, double wait = 3.0, bool chocolate = false) {
        out.push_back(
            {std::move(scene), level, std::move(choose), std::move(taps), wait, chocolate});
    };
    const qe::Vec2 shapes[3] = {{134, 517}, {384, 488}, {632, 518}};
    const qe::Vec2 plates[3] = {{158, 641}, {389, 647}, {616, 644}};
    add("MakingView1", 1, [] {});
    for (int k = 1; k <= 3; ++k) add("SelectionView", 1, [] {}, {shapes[k - 1]});
    add("MakingView2", 2, [] {});
    for (int k = 1; k <= 3; ++k) add("FruitCutting", 2, [] {}, {plates[k - 1]});
    for (int k = 1; k <= 3; ++k) add("FruitCutting", 3, [] {}, {plates[k - 1]});
    for (int f = 1; f <= 6; ++f) add("FruitCutting", 4, [f] { View4Fruit = f; });
    add("AppleView", 3, [] {});
    add("MixerView", 3, [] { IsAppleDone = false; });
    for (int f = 1; f <= 6; ++f)
        add("MixerView", 3, [f] {
            IsAppleDone = true;
            View3Fruit = f;
        });
    for (int f = 1; f <= 6; ++f) add("MixerView", 4, [f] { View4Fruit = f; });
    for (int f = 1; f <= 6; ++f) add("MakingView3", 3, [f] { View3Fruit = f; });
    for (int s = 1; s <= 6; ++s) add("FillingView3", 3, [s] { View3Stick = s; });
    for (int l = 1; l <= 3; ++l)
        add(
            "FridgeView", l, [] {}, {{550, 430}}, 1.0);
    for (int l = 1; l <= 3; ++l)
        add(
            "ChocolateView", l, [] {}, {}, 0, true);
    return out;
}

class HintFollowTest : public GameTest {
  protected:
    StepScene* frame() { return layer<StepScene>(); }
};

TEST_F(HintFollowTest, EveryHintFollowedMovesItsStepOn) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.scene + " level " + std::to_string(c.level) + " choice " +
                     std::to_string(View3Fruit) + "/" + std::to_string(View4Fruit) + "/" +
                     std::to_string(View3Stick));
        qe::Director::resetInstance();
        qe::Director::instance().setDesignResolution(768, 1024);
        resetGlobalsForTest();
        SCALE_RATIO_X = SCALE_RATIO_Y = SCALE_RATIO = 1.f;
        gametest::chooseCandy();
        LEVEL = c.level;
        c.choose();
        drv.run(SceneFlow::create(c.scene));
        StepScene* scene = frame();
        ASSERT_NE(scene, nullptr);
        for (qe::Vec2 p : c.taps) {
            drv.advance(c.wait);
            drv.tap(p);
        }
        if (c.chocolate) {
            auto* view = dynamic_cast<ChocolateView*>(scene);
            ASSERT_NE(view, nullptr);
            drv.advance(1.0);
            drv.tap(view->stove()->convertToWorldSpace(view->knob()->position()));
            drv.advance(1.0);
            drv.drag(view->option(2)->position(), {384, 370}, 5);
        }
        int followed = 0;
        for (int round = 0; round < 30; ++round) {
            qe::Vec2 from, to;
            if (!gametest::watchHint(drv, scene, from, to)) break;
            if (running() != c.scene || frame() != scene) break;
            const int before = scene->drops();
            drv.drag(from, to, 20);
            // Held still where the hand rests, as the hand does, then let go.
            EXPECT_EQ(scene->drops(), before + 1)
                << "hint " << round + 1 << " from (" << from.x << ", " << from.y << ") to (" << to.x
                << ", " << to.y << ") took nothing";
            if (scene->drops() != before + 1) break;
            ++followed;
            if (scene->nextButton() && scene->nextButton()->scale() > 0.f) break;
        }
        EXPECT_GT(followed, 0) << "at least one hint was shown and followed";
    }
}

}  // namespace
