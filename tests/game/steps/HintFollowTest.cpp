// Every hint hand can be followed: pressed where its round starts, dragged to where it rests and
// let go, the tool it shows is taken by its step (a drop, not a glide back); a hand that taps,
// tapped where it taps, moves the step on. A table over every scene of every level and every
// choice that changes the layout.
#include <cstdint>
#include <functional>
#include <string>

#include "app/SceneFlow.h"
#include "engine/storage/KeyValueStore.h"
#include "steps/ChocolateView.h"
#include "steps/FillingView4.h"
#include "steps/FridgeView.h"
#include "steps/MakingView1.h"
#include "steps/MixerView.h"
#include "tests/game/GameTestSupport.h"
#include "toolkit/GeneratorClass.h"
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
    // Hands that tap: the freezer's door and button followed from the first hint, the stove's
    // knob, the level-four cup and machines (a flavour made already fills the cup, one not made
    // yet is made).
    for (int l = 1; l <= 3; ++l) add("FridgeView", l, [] {});
    for (int l = 1; l <= 3; ++l) add("ChocolateView", l, [] {});
    add("FillingView4", 4, [] { IsCupDone = false; });
    for (int f = 1; f <= 6; ++f) {
        for (bool made : {true, false}) {
            add("FillingView4", 4, [f, made] {
                IsCupDone = true;
                View4Fruit = f;
                // Read from the store when the scene is built.
                qe::KeyValueStore::shared().setBool(FillingView4::flavourKey(f), made);
            });
        }
    }
    return out;
}

// What a tap on a tapping hand must change: the scene's stage, the next button, the scene.
std::string progress(StepScene* scene) {
    std::string out = std::to_string(reinterpret_cast<std::uintptr_t>(scene));
    auto shown = [](qe::Sprite* b) { return b && b->scale() > 0.f ? "+" : "-"; };
    out += shown(scene->nextButton());
    out += shown(scene->nextButton2());
    if (auto* v = dynamic_cast<FridgeView*>(scene)) out += " stage " + std::to_string(v->stage());
    if (auto* v = dynamic_cast<ChocolateView*>(scene)) out += v->ready() ? " ready" : " cold";
    if (auto* v = dynamic_cast<MixerView*>(scene))
        out += " blend " + std::to_string(v->blendState());
    if (auto* v = dynamic_cast<MakingView1*>(scene))
        out += " step " + std::to_string(v->subStep()) + (v->lemonReady() ? " lemon" : "");
    return out;
}

// The hand the scene shows now: the frame's hint hand, or the level-four cup's own pointing
// hand while it is on screen.
qe::Node* handOnScreen(StepScene* scene) {
    qe::Node* hand = scene->getChildByTag(GeneratorClass::kHintTag);
    // A hand waiting for its first round is hidden.
    if (hand && hand->isVisible()) return hand;
    if (auto* v = dynamic_cast<FillingView4*>(scene)) {
        qe::Node* own = v->pointingHand();
        if (own->isVisible()) return own;
    }
    return nullptr;
}

enum class HandKind { None, Drags, Taps };

// Waits for a hand (up to 10 s), then watches it: one that comes to rest away from where its
// round started drags (from, to); one that stays where it shows taps there (from).
// Where the hand's finger points: the tip of "hand.png" (the frame's hands are anchored there;
// a scene's own hand may be turned about its middle).
qe::Vec2 fingerTip(const qe::Node* hand) {
    const qe::Size size = hand->contentSize();
    return hand->convertToWorldSpace({0.4f * size.width, 0.9f * size.height});
}

HandKind watchHand(qe::TestDriver& drv, StepScene* scene, qe::Vec2& from, qe::Vec2& to) {
    qe::Node* hand = handOnScreen(scene);
    // A hand already showing may be anywhere in its round: wait for the round to start again
    // (the hand jumps back to where it starts), or a round long, for a hand that never moves.
    for (int f = 0; hand && f < 70; ++f) {
        const qe::Vec2 was = hand->position();
        drv.step();
        if (handOnScreen(scene) != hand) return HandKind::None;
        if (!near(hand->position(), was, 20.f)) break;
    }
    for (int f = 0; f < 600 && !hand; ++f) {
        drv.step();
        hand = handOnScreen(scene);
    }
    if (!hand) return HandKind::None;
    if (hand->tag() != GeneratorClass::kHintTag) {
        // A scene's own hand stays where it is and taps with its finger.
        drv.step(5);
        from = to = fingerTip(hand);
        return HandKind::Taps;
    }
    from = hand->position();
    qe::Vec2 last = from;
    int still = 0;
    for (int f = 0; f < 120 && still < 5; ++f) {
        drv.step();
        if (handOnScreen(scene) != hand) return HandKind::None;
        still = near(hand->position(), last, 0.01f) ? still + 1 : 0;
        last = hand->position();
    }
    to = last;
    if (still < 5) return HandKind::None;
    return near(from, to, 5.f) ? HandKind::Taps : HandKind::Drags;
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
        startFresh();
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
        // MakingView1's stages follow one another in the one scene, through its done and next
        // buttons, which have no hand: they are pressed and the hands of the next stage followed.
        const bool staged = dynamic_cast<MakingView1*>(scene) != nullptr;
        int followed = 0, presses = 0;
        for (int round = 0; round < 40; ++round) {
            qe::Vec2 from, to;
            const HandKind kind = watchHand(drv, scene, from, to);
            if (kind == HandKind::None) {
                qe::Sprite* button = nullptr;
                for (qe::Sprite* b : {scene->nextButton2(), scene->nextButton()})
                    if (staged && !button && b && b->scale() > 0.f) button = b;
                if (!button || ++presses > 8) break;
                drv.tap(button->position());
                // Long enough for a scene change to be over, so that it can be seen.
                drv.advance(2.5);
                if (running() != c.scene || frame() != scene) break;
                continue;
            }
            if (running() != c.scene || frame() != scene) break;
            if (kind == HandKind::Taps) {
                // Tapped where the hand taps, once it has tapped (one round: pressed in 0.3 s,
                // back in 0.3 s, a 0.2 s rest), the step moves on within a few seconds.
                drv.advance(0.8);
                const std::string before = progress(scene);
                drv.tap(from);
                bool moved = false;
                for (int f = 0; f < 600 && !moved; ++f) {
                    drv.step();
                    moved = running() != c.scene || frame() != scene || progress(scene) != before;
                }
                EXPECT_TRUE(moved) << "hint " << round + 1 << " tapping at (" << from.x << ", "
                                   << from.y << ") moved nothing on: " << before;
                if (!moved) break;
                ++followed;
                if (running() != c.scene || frame() != scene) break;
                continue;
            }
            const int before = scene->drops();
            drv.drag(from, to, 20);
            // Held still where the hand rests, as the hand does, then let go.
            EXPECT_EQ(scene->drops(), before + 1)
                << "hint " << round + 1 << " from (" << from.x << ", " << from.y << ") to (" << to.x
                << ", " << to.y << ") took nothing";
            if (scene->drops() != before + 1) break;
            ++followed;
            if (!staged && scene->nextButton() && scene->nextButton()->scale() > 0.f) break;
        }
        EXPECT_GT(followed, 0) << "at least one hint was shown and followed";
    }
}

}  // namespace
