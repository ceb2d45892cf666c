#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CoreFixture.h"
#include "engine/core/Actions.h"
#include "engine/core/Sprite.h"

using namespace qe;

class ActionTiming : public CoreFixture {
  protected:
    std::shared_ptr<Node> node() {
        auto n = Node::create();
        scene->addChild(n);
        return n;
    }
    // Steps until the node has no action left; returns the number of frames it took.
    long framesUntilIdle(Node* n, long limit = 100000) {
        long frames = 0;
        while (n->numberOfRunningActions() > 0 && frames < limit) {
            driver->step();
            ++frames;
        }
        return frames;
    }
};

TEST_F(ActionTiming, MoveEndsExactlyAfterItsDuration) {
    auto n = node();
    n->setPosition(0, 0);
    n->runAction(moveTo(0.7f, {70, 140}));
    driver->step(41);
    EXPECT_LT(n->position().x, 70);
    EXPECT_EQ(n->numberOfRunningActions(), 1u);
    driver->step();
    EXPECT_EQ(n->position(), Vec2(70, 140));  // exactly at t + 0.7 (42 frames)
    EXPECT_EQ(n->numberOfRunningActions(), 0u);
}

TEST_F(ActionTiming, ThousandShortMovesEndAtExactlyHundredSeconds) {
    auto n = node();
    std::vector<ActionPtr> moves;
    for (int i = 0; i < 1000; ++i) moves.push_back(moveBy(0.1f, {1, 0}));
    n->runAction(sequence(std::move(moves)));
    EXPECT_EQ(framesUntilIdle(n.get()), 6000);
    EXPECT_FLOAT_EQ(n->position().x, 1000);
}

TEST_F(ActionTiming, LeftoverTimePassesToTheNextStep) {
    // 0.025 s moves are 1.5 frames each: every second frame two moves share a step.
    auto n = node();
    std::vector<ActionPtr> moves;
    for (int i = 0; i < 40; ++i) moves.push_back(moveBy(0.025f, {1, 0}));
    n->runAction(sequence(std::move(moves)));
    driver->step(3);  // 0.05 s: exactly two moves done
    EXPECT_NEAR(n->position().x, 2, 1e-4);
    EXPECT_EQ(framesUntilIdle(n.get()), 57);  // 1.0 s = 60 frames in all
}

TEST_F(ActionTiming, RotateToTurnsLinearlyFromTheCurrentAngle) {
    auto n = node();
    n->runAction(rotateTo(1.0f, 1080));
    driver->step(20);
    EXPECT_NEAR(n->rotation(), 360, 1e-3);
    driver->step(10);
    EXPECT_NEAR(n->rotation(), 540, 1e-3);
    driver->step(30);
    EXPECT_EQ(n->rotation(), 1080);
    n->runAction(rotateTo(0.5f, 0));  // back the long way, not the short one
    driver->step(15);
    EXPECT_NEAR(n->rotation(), 540, 1e-3);
}

TEST_F(ActionTiming, RepeatRunsTheInnerActionNTimes) {
    auto n = node();
    int calls = 0;
    n->runAction(repeat(sequence(moveBy(0.5f, {10, 0}), callFunc([&] { ++calls; })), 3));
    EXPECT_EQ(framesUntilIdle(n.get()), 90);
    EXPECT_EQ(calls, 3);
    EXPECT_FLOAT_EQ(n->position().x, 30);
}

TEST_F(ActionTiming, RepeatForeverKeepsTheGrid) {
    auto n = node();
    int rounds = 0;
    n->runAction(repeatForever(sequence(place({0, 0}), moveTo(0.7f, {70, 0}), delayTime(0.3f),
                                        callFunc([&] { ++rounds; }))));
    driver->advance(10.0);
    EXPECT_EQ(rounds, 10);
    driver->advance(0.35);  // 21 frames into round 11: 0.35 of 0.7
    EXPECT_NEAR(n->position().x, 35, 1e-3);
    EXPECT_EQ(n->numberOfRunningActions(), 1u);
}

TEST_F(ActionTiming, JumpArcsAndLands) {
    auto n = node();
    n->setPosition(100, 100);
    n->runAction(jumpBy(1.0f, {60, 0}, 50, 2));
    driver->step(15);  // quarter: top of the first arc
    EXPECT_NEAR(n->position().x, 115, 1e-3);
    EXPECT_NEAR(n->position().y, 150, 1e-3);
    driver->step(15);  // half: touching down between the arcs
    EXPECT_NEAR(n->position().y, 100, 1e-3);
    driver->step(30);
    EXPECT_EQ(n->position(), Vec2(160, 100));
    n->runAction(jumpTo(0.5f, {0, 0}, 20, 1));
    driver->advance(0.5);
    EXPECT_EQ(n->position(), Vec2(0, 0));
}

TEST_F(ActionTiming, EaseBackOutOvershootsAndSettles) {
    auto n = node();
    n->setScale(1);
    n->runAction(easeBackOut(scaleTo(1.0f, 2.0f)));
    float peak = 1;
    for (int i = 0; i < 60; ++i) {
        driver->step();
        peak = std::max(peak, n->scale());
    }
    EXPECT_GT(peak, 2.05f);  // back-out overshoots by about 10 %
    EXPECT_LT(peak, 2.2f);
    EXPECT_EQ(n->scale(), 2.0f);
    EXPECT_EQ(n->numberOfRunningActions(), 0u);
}

TEST_F(ActionTiming, SpawnLastsAsLongAsItsLongestPart) {
    auto n = node();
    bool after = false;
    n->runAction(sequence(spawn(moveBy(0.5f, {10, 0}), fadeTo(1.0f, 0), rotateBy(0.25f, 90)),
                          callFunc([&] { after = true; })));
    driver->advance(0.5);
    EXPECT_EQ(n->position().x, 10);
    EXPECT_EQ(n->rotation(), 90);
    EXPECT_FALSE(after);
    driver->step(29);
    EXPECT_FALSE(after);
    driver->step();
    EXPECT_TRUE(after);
    EXPECT_EQ(n->opacity(), 0);
}

TEST_F(ActionTiming, CallFuncsRunInOrderInTheFrameTheirTurnComes) {
    auto n = node();
    std::vector<std::string> log;
    auto mark = [&](const char* s) { return callFunc([&log, s] { log.push_back(s); }); };
    n->runAction(
        sequence(mark("a"), mark("b"), delayTime(0.5f), mark("c"), moveBy(0, {1, 0}), mark("d")));
    driver->step();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    driver->step(29);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(n->position().x, 1);
}

TEST_F(ActionTiming, InstantActionsActWhenStepped) {
    auto s = Sprite::create();
    scene->addChild(s);
    s->runAction(sequence(hide(), flipX(true), flipY(true), place({5, 6})));
    EXPECT_TRUE(s->isVisible());  // nothing happens before the next frame
    driver->step();
    EXPECT_FALSE(s->isVisible());
    EXPECT_TRUE(s->isFlippedX());
    EXPECT_TRUE(s->isFlippedY());
    EXPECT_EQ(s->position(), Vec2(5, 6));
    s->runAction(sequence(show(), flipX(false)));
    driver->step();
    EXPECT_TRUE(s->isVisible());
    EXPECT_FALSE(s->isFlippedX());
}

TEST_F(ActionTiming, FadesAndScales) {
    auto n = node();
    n->setOpacity(0);
    n->runAction(fadeIn(0.5f));
    driver->step(15);
    EXPECT_NEAR(n->opacity(), 128, 1);
    driver->step(15);
    EXPECT_EQ(n->opacity(), 255);
    n->runAction(spawn(fadeOut(0.2f), scaleBy(0.2f, 2, 3)));
    driver->advance(0.2);
    EXPECT_EQ(n->opacity(), 0);
    EXPECT_EQ(n->scaleX(), 2);
    EXPECT_EQ(n->scaleY(), 3);
}

TEST_F(ActionTiming, AnimateShowsEachFrameAndKeepsTheLast) {
    auto s = Sprite::create();
    scene->addChild(s);
    s->runAction(animate({"f1.png", "f2.png", "f3.png"}, 0.1f, 2));
    std::vector<std::string> shown;
    for (int i = 0; i < 40; ++i) {
        driver->step();
        std::string name = s->texture() ? s->texture()->name : "";
        if (shown.empty() || shown.back() != name) shown.push_back(name);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"f1.png", "f2.png", "f3.png", "f1.png", "f2.png",
                                               "f3.png"}));
    EXPECT_EQ(s->texture()->name, "f3.png");
    EXPECT_EQ(s->contentSize(), Size(64, 64));  // the frame's size (placeholders here)
    EXPECT_EQ(s->numberOfRunningActions(), 0u);
}

TEST_F(ActionTiming, ActionsAndTimersStartedTogetherEndInTheSameFrame) {
    auto n = node();
    bool fired = false;
    long firedAt = -1, movedAt = -1;
    n->runAction(sequence(moveBy(0.7f, {1, 0}), callFunc([&] { movedAt = long(scene->frame()); })));
    n->scheduleOnce([&](float) { fired = true, firedAt = long(scene->frame()); }, 0.7f, "t");
    driver->advance(1.0);
    EXPECT_TRUE(fired);
    EXPECT_EQ(firedAt, 42);
    EXPECT_EQ(movedAt, 42);
}

TEST_F(ActionTiming, StopAndTagControl) {
    auto n = node();
    Action* a = n->runAction(moveBy(1, {100, 0}));
    Action* b = n->runAction(rotateBy(1, 90));
    b->setTag(5);
    EXPECT_EQ(n->getActionByTag(5), b);
    EXPECT_EQ(n->numberOfRunningActions(), 2u);
    driver->step(30);
    n->stopAction(a);
    n->stopActionByTag(5);
    EXPECT_EQ(n->numberOfRunningActions(), 0u);
    Vec2 p = n->position();
    driver->step(30);
    EXPECT_EQ(n->position(), p);
    EXPECT_EQ(n->runAction(nullptr), nullptr);
}

TEST_F(ActionTiming, ActionOnANodeOutsideAScene) {
    // It waits and starts counting when the node enters a running scene.
    auto n = Node::create();
    n->runAction(moveTo(0.5f, {50, 0}));
    driver->step(100);
    EXPECT_EQ(n->position(), Vec2(0, 0));
    EXPECT_EQ(n->numberOfRunningActions(), 1u);
    scene->addChild(n);
    driver->step(29);
    EXPECT_LT(n->position().x, 50);
    driver->step();
    EXPECT_EQ(n->position(), Vec2(50, 0));
}

TEST_F(ActionTiming, LeavingWithoutCleanupPausesActions) {
    auto n = node();
    n->runAction(moveBy(1.0f, {60, 0}));
    driver->step(30);
    n->removeFromParent(false);
    driver->step(100);
    EXPECT_NEAR(n->position().x, 30, 1e-3);
    scene->addChild(n);
    driver->step(30);
    EXPECT_EQ(n->position().x, 60);
    n->runAction(moveBy(1.0f, {60, 0}));
    n->removeFromParent();  // with cleanup: gone
    EXPECT_EQ(n->numberOfRunningActions(), 0u);
}

TEST_F(ActionTiming, RemoveSelfInsideASequenceStopsWhatFollows) {
    auto n = node();
    std::weak_ptr<Node> weak = n;
    bool after = false;
    n->runAction(sequence(delayTime(0.1f), removeSelf(), callFunc([&] { after = true; })));
    n.reset();
    driver->step(6);
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(after);
    EXPECT_EQ(scene->childrenCount(), 0u);
}

TEST_F(ActionTiming, StopAllInsideACallFuncThenRunAgain) {
    // The pattern of a press feedback: stop everything, start a fresh pulse.
    auto n = node();
    Node* raw = n.get();
    int later = 0;
    n->runAction(sequence(callFunc([raw] {
                              raw->stopAllActions();
                              raw->runAction(scaleTo(0.1f, 3));
                          }),
                          callFunc([&] { ++later; })));
    driver->step();
    EXPECT_EQ(later, 0);
    EXPECT_EQ(n->numberOfRunningActions(), 1u);
    driver->step(6);
    EXPECT_EQ(n->scale(), 3);
}

TEST_F(ActionTiming, ProgressToDrivesAProgressTarget) {
    struct Bar : Node, ProgressTarget {
        float p = 10;
        void setPercentage(float v) override { p = v; }
        float percentage() const override { return p; }
    };
    auto bar = std::make_shared<Bar>();
    scene->addChild(bar);
    bar->runAction(progressTo(2.0f, 60));
    driver->advance(1.0);
    EXPECT_NEAR(bar->p, 35, 1e-3);
    driver->advance(1.0);
    EXPECT_EQ(bar->p, 60);
    auto plain = node();  // not a progress target: nothing happens, nothing breaks
    plain->runAction(progressTo(0.1f, 50));
    driver->step(10);
    EXPECT_EQ(plain->numberOfRunningActions(), 0u);
}

TEST_F(ActionTiming, ZeroDurationRoundsRunOncePerFrameForever) {
    auto n = node();
    int calls = 0;
    n->runAction(repeatForever(callFunc([&] { ++calls; })));
    driver->step(5);
    EXPECT_EQ(calls, 5);
    n->runAction(repeat(callFunc([&] { ++calls; }), 1000));
    driver->step();
    EXPECT_EQ(calls, 1006);
}
