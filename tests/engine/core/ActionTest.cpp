/*
 * Runs actions on nodes and checks in which frame each one ends and what state it leaves. The
 * driver steps the scene in frames of 1/60 s, so durations can be counted in whole frames: 0.1 s
 * is 6 of them, 0.7 s is 42. The first tests take single actions and ways of combining them, the
 * next ones stopping, pausing and removing nodes, also from inside a running action. The last ones
 * compare a node's own stepping with the same actions stepped by hand, and change a node's actions
 * while they run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CoreFixture.h"
#include "engine/core/Actions.h"
#include "engine/core/Sprite.h"

using namespace qe;

// The node is added to the scene at once, because actions on a node outside a running scene do not
// advance. The scene holds it too, so it outlives the test's own pointer until it is removed.
class ActionTiming : public CoreFixture {
  protected:
    std::shared_ptr<Node> node() {
        auto n = Node::create();
        scene->addChild(n);
        return n;
    }
    // Steps until the node has no action left; returns the number of frames it took.
    long framesUntilIdle(Node* n, long limit = 100000) {
        // The limit keeps an endless action from hanging the test; the count returned is then the
        // limit itself, which no expected value matches.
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
    // After 41 of 42 frames x is about 68.3, so the move must still be running.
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
    // As a float, 0.1 is a little more than 0.1, so a thousand of them add up to about 100.0000015
    // s. The list must still end in frame 6000 and not need one more.
    for (int i = 0; i < 1000; ++i) moves.push_back(moveBy(0.1f, {1, 0}));
    n->runAction(sequence(std::move(moves)));
    EXPECT_EQ(framesUntilIdle(n.get()), 6000);
    EXPECT_FLOAT_EQ(n->position().x, 1000);
}

TEST_F(ActionTiming, LeftoverTimePassesToTheNextStep) {
    // 0.025 s moves are 1.5 frames each: every second frame two moves share a step.
    auto n = node();
    std::vector<ActionPtr> moves;
    // Forty moves of 1.5 frames make 60 frames. If each move dropped the time left over from its
    // last frame, it would take two whole frames and the list 80.
    for (int i = 0; i < 40; ++i) moves.push_back(moveBy(0.025f, {1, 0}));
    n->runAction(sequence(std::move(moves)));
    driver->step(3);  // 0.05 s: exactly two moves done
    EXPECT_NEAR(n->position().x, 2, 1e-4);
    EXPECT_EQ(framesUntilIdle(n.get()), 57);  // 1.0 s = 60 frames in all
}

TEST_F(ActionTiming, RotateToTurnsLinearlyFromTheCurrentAngle) {
    auto n = node();
    // The angle is not wrapped at 360: 1080 degrees in 60 frames is 18 a frame, so 20 frames give
    // 360 and 30 give 540.
    n->runAction(rotateTo(1.0f, 1080));
    driver->step(20);
    EXPECT_NEAR(n->rotation(), 360, 1e-3);
    driver->step(10);
    EXPECT_NEAR(n->rotation(), 540, 1e-3);
    driver->step(30);
    EXPECT_EQ(n->rotation(), 1080);
    n->runAction(rotateTo(0.5f, 0));  // back the long way, not the short one
    // Half of the 30 frames back from 1080 to 0 leaves 540.
    driver->step(15);
    EXPECT_NEAR(n->rotation(), 540, 1e-3);
}

TEST_F(ActionTiming, RepeatRunsTheInnerActionNTimes) {
    auto n = node();
    int calls = 0;
    // Each round is 30 frames, as the call takes no time, which makes 90. The move is relative to
    // where its round starts, so three rounds add up to 30.
    n->runAction(repeat(sequence(moveBy(0.5f, {10, 0}), callFunc([&] { ++calls; })), 3));
    EXPECT_EQ(framesUntilIdle(n.get()), 90);
    EXPECT_EQ(calls, 3);
    EXPECT_FLOAT_EQ(n->position().x, 30);
}

TEST_F(ActionTiming, RepeatForeverKeepsTheGrid) {
    auto n = node();
    int rounds = 0;
    // A round lasts 0.7 + 0.3 = 1 s. The place at its start takes x back to 0, so that the move
    // covers the full 70 every time.
    n->runAction(repeatForever(sequence(place({0, 0}), moveTo(0.7f, {70, 0}), delayTime(0.3f),
                                        callFunc([&] { ++rounds; }))));
    driver->advance(10.0);
    // Ten seconds hold exactly ten rounds; a frame lost where one round meets the next would leave
    // the tenth unfinished.
    EXPECT_EQ(rounds, 10);
    driver->advance(0.35);  // 21 frames into round 11: 0.35 of 0.7
    EXPECT_NEAR(n->position().x, 35, 1e-3);
    EXPECT_EQ(n->numberOfRunningActions(), 1u);
}

TEST_F(ActionTiming, JumpArcsAndLands) {
    auto n = node();
    n->setPosition(100, 100);
    // Two arcs of height 50 over 60 frames: each takes 30, with its top after 15. The sideways
    // move is even, so x is 100 + 15 at the first top.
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
    // The scale is looked at in every frame, since the overshoot is gone again by the end. Going
    // from 1 to 2, a tenth too far is a peak of about 2.1.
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
    // The parts take 30, 60 and 15 frames. The call after the spawn has to wait for the fade, so
    // it comes in frame 60 and not in frame 59.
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
    // Calls take no time, so both run in the first frame and the wait of 30 frames starts in that
    // same frame. It therefore ends after 29 more.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    driver->step(29);
    // A move of no duration does not hold up the sequence either: c, the move and d all fall in
    // the frame in which the wait ends.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(n->position().x, 1);
}

TEST_F(ActionTiming, InstantActionsActWhenStepped) {
    auto s = Sprite::create();
    scene->addChild(s);
    // Four actions without duration need a single frame together.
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
    // Halfway from 0 to 255 is 127.5, so the tolerance allows for rounding either way.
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
        // A name is added only when it changes, so the list tells the order of the images and not
        // how long each one stayed. A frame without a texture would add an empty name, so f1.png
        // must be up after the first step.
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
    // A value of -1 cannot be taken for a frame, so a callback that never ran fails the checks
    // below.
    long firedAt = -1, movedAt = -1;
    n->runAction(sequence(moveBy(0.7f, {1, 0}), callFunc([&] { movedAt = long(scene->frame()); })));
    // The timer and the action count their time separately, and 0.7 s has to be 42 frames for
    // both.
    n->scheduleOnce([&](float) { fired = true, firedAt = long(scene->frame()); }, 0.7f, "t");
    driver->advance(1.0);
    EXPECT_TRUE(fired);
    EXPECT_EQ(firedAt, 42);
    EXPECT_EQ(movedAt, 42);
}

TEST_F(ActionTiming, StopAndTagControl) {
    auto n = node();
    // The pointers returned serve as handles for tagging and stopping; neither is used again once
    // its action is stopped.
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
    // Running null is allowed and gives null back.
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
    // The 100 frames outside the scene count for nothing: the full 30 of the move are still to
    // come.
    driver->step(29);
    EXPECT_LT(n->position().x, 50);
    driver->step();
    EXPECT_EQ(n->position(), Vec2(50, 0));
}

TEST_F(ActionTiming, LeavingWithoutCleanupPausesActions) {
    auto n = node();
    n->runAction(moveBy(1.0f, {60, 0}));
    driver->step(30);
    // Without cleanup the action stays on the node but does not advance. Of its 60 frames 30 are
    // left, and they run once the node is back in the scene.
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
    // The scene is now the only owner, so the node is destroyed while its own action is being
    // stepped. What follows removeSelf in the sequence must not run any more.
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
    // The callback holds a raw pointer on purpose: a shared one would make the node own the
    // action, the action the callback and the callback the node, and none of them would be freed.
    n->runAction(sequence(callFunc([raw] {
                              raw->stopAllActions();
                              raw->runAction(scaleTo(0.1f, 3));
                          }),
                          callFunc([&] { ++later; })));
    driver->step();
    EXPECT_EQ(later, 0);
    // The sequence stopped itself in the middle of its step, so its second call never comes and
    // only the fresh scaling is left.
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
    // The progress starts from the value the bar has and not from 0: halfway from 10 to 60 is 35.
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
    // A round without duration uses up no time, so repeating while time is left would never come
    // back from the step. One round per frame is the rule for endless repeats.
    n->runAction(repeatForever(callFunc([&] { ++calls; })));
    driver->step(5);
    EXPECT_EQ(calls, 5);
    n->runAction(repeat(callFunc([&] { ++calls; }), 1000));
    driver->step();
    // A counted repeat does all its rounds in one step: 5 calls so far, 1 from the endless repeat
    // and 1000 from this one.
    EXPECT_EQ(calls, 1006);
}

// A node steps the one plain action its running action has reached on its own while that does
// not end (the sequences and repeats around it untouched). Each tree here runs on a node of the
// scene and, built again, on a node outside any scene driven by hand through the action's own
// step() every frame: the two must agree to the bit, frame by frame, and call back in the same
// order.
struct HandDriven {
    std::shared_ptr<Node> node = Node::create();
    ActionPtr action;
    bool started = false, ended = false;
    void step(double dt) {
        if (ended) return;
        // The action starts with its first step and not when it is built, so it reads the node's
        // values as they are then.
        if (!started) action->start(node.get()), started = true;
        // A result of 0 or more says that the action has ended, a negative one that it goes on.
        if (action->step(dt) >= 0) action->stop(), ended = true;
    }
};

TEST_F(ActionTiming, SteppingTheRunningPartAloneChangesNothing) {
    struct Case {
        const char* name;
        // Called twice for each case, because an action tree belongs to one node. The second
        // argument goes in front of each mark, to tell the scene's callbacks from the hand-driven
        // ones.
        std::function<ActionPtr(std::vector<std::string>&, const char*)> make;
        int frames;
    };
    // The text is taken by value and kept in the callback, as the strings passed in are
    // temporaries.
    auto mark = [](std::vector<std::string>& log, std::string s) {
        return callFunc([&log, s] { log.push_back(s); });
    };
    const Case cases[] = {
        {"moves, turns and scales round and round",
         [](auto&, auto) {
             return repeatForever(sequence(moveBy(0.5f, {10, 5}), rotateBy(0.3f, 90),
                                           scaleTo(0.2f, 1.5f), moveBy(0.5f, {-10, -5}),
                                           scaleTo(0.2f, 1.0f)));
         },
         200},
        {"moves of a frame and a half, two sharing some frames",
         [](auto&, auto) {
             std::vector<ActionPtr> v;
             // Each move has its own y, so one left out or swapped within a frame would show in
             // the position.
             for (int i = 0; i < 30; ++i) v.push_back(moveBy(0.025f, {1, float(i)}));
             return sequence(std::move(v));
         },
         50},
        {"moves ending on the frame grid (0.7 s is 42 frames)",
         [&](auto& log, auto who) {
             return repeat(sequence(moveTo(0.7f, {70, 140}), mark(log, std::string(who) + "a"),
                                    moveTo(0.05f, {0, 0}), mark(log, std::string(who) + "b")),
                           4);
         },
         200},
        {"nested sequences and repeats, fades, jumps and waits",
         [&](auto& log, auto who) {
             return sequence(
                 repeat(sequence(delayTime(0.1f), fadeTo(0.35f, 10), jumpBy(0.4f, {30, 0}, 20, 2)),
                        3),
                 mark(log, std::string(who) + "mid"),
                 sequence(sequence(rotateTo(0.3f, -45), fadeIn(0.2f)), scaleBy(0.3f, 2, 0.5f)));
         },
         200},
        {"easing round a sequence seeks through it",
         [](auto&, auto) {
             // Back-out runs past its end and then returns, so the sequence inside is asked for
             // later times first and earlier ones after.
             return sequence(easeBackOut(sequence(scaleTo(0.4f, 2.0f), moveBy(0.3f, {50, 0}))),
                             easeBackOut(rotateBy(0.5f, 180)));
         },
         90},
        {"parts that take no time or less than the rounding",
         [&](auto& log, auto who) {
             return repeatForever(sequence(moveBy(0, {1, 0}), delayTime(0.0000001f),
                                           moveBy(0.1f, {0, 1}), mark(log, who), delayTime(0.f)));
         },
         100},
        {"a spawn inside a sequence, stepped whole each frame",
         [&](auto& log, auto who) {
             return sequence(spawn(moveBy(0.3f, {10, 0}), fadeOut(0.5f)), rotateBy(0.3f, 30),
                             mark(log, who));
         },
         60},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        auto n = node();
        n->runAction(c.make(log, "scene "));
        HandDriven hand;
        hand.action = c.make(log, "hand ");
        std::vector<std::string> sceneLog, handLog;
        for (int f = 0; f < c.frames; ++f) {
            driver->step();
            // Both sides get the very same time step, without which they could not agree to the
            // bit.
            hand.step(driver->stepSeconds());
            // Bit for bit: the same arithmetic in the same order.
            ASSERT_EQ(n->position(), hand.node->position()) << c.name << ", frame " << f;
            ASSERT_EQ(n->scaleX(), hand.node->scaleX()) << c.name << ", frame " << f;
            ASSERT_EQ(n->scaleY(), hand.node->scaleY()) << c.name << ", frame " << f;
            ASSERT_EQ(n->rotation(), hand.node->rotation()) << c.name << ", frame " << f;
            ASSERT_EQ(n->opacity(), hand.node->opacity()) << c.name << ", frame " << f;
            // The prefix decides the list and is then cut off: "scene a" and "hand a" both become
            // " a", so the two lists can be compared directly.
            for (const std::string& s : log)
                (s.rfind("scene ", 0) == 0 ? sceneLog : handLog).push_back(s.substr(s.find(' ')));
            // Emptied each frame, so that no mark is sorted twice; the two sorted lists keep
            // growing over the whole case.
            log.clear();
            ASSERT_EQ(sceneLog, handLog) << c.name << ", frame " << f;
        }
        EXPECT_EQ(n->numberOfRunningActions() == 0, hand.ended) << c.name;
        // Taken out with its actions, so that the steps of the next case do not drive it as well.
        n->removeFromParent();
    }
}

// What changes a node's actions between frames or inside a directly stepped action's update
// takes effect as it always has: the node goes back to stepping its whole list.
TEST_F(ActionTiming, ChangesToTheActionsOfANodeSteppedDirectly) {
    struct Case {
        const char* name;
        std::function<void(Node*, Action*)> change;  // after 10 of the move's 60 frames
        // The move does 30 in 60 frames, so x is 5 when the change is made. If the move goes on it
        // reaches 20 after 30 more frames, and if it is stopped it stays at 5.
        float x;                                     // 30 frames later
        float turned;
        size_t running;
    };
    const Case cases[] = {
        {"nothing", [](Node*, Action*) {}, 20, 0, 1},
        {"stopped", [](Node* n, Action* a) { n->stopAction(a); }, 5, 0, 0},
        {"stopped by tag", [](Node* n, Action*) { n->stopActionByTag(7); }, 5, 0, 0},
        {"all stopped", [](Node* n, Action*) { n->stopAllActions(); }, 5, 0, 0},
        {"another run beside it", [](Node* n, Action*) { n->runAction(rotateBy(0.5f, 90)); }, 20,
         90, 1},
        {"another run, the first stopped",
         [](Node* n, Action* a) {
             // The new turn is added while the old move still runs, so for a moment the node has
             // two actions. The turn takes 30 frames and is just over when the values are checked.
             n->runAction(rotateBy(0.5f, 90));
             n->stopAction(a);
         },
         5, 90, 0},
        {"the node out and in again",
         [](Node* n, Action*) {
             // The extra pointer keeps the node alive between removal and return, and the parent
             // is read first because the node has none once it is out.
             std::shared_ptr<Node> keep = n->shared_from_this();
             Node* parent = n->parent();
             n->removeFromParent(false);
             parent->addChild(keep);
         },
         20, 0, 1},
    };
    for (const Case& c : cases) {
        auto n = node();
        // The move sits inside a sequence and a repeat, so that it is a plain action the node can
        // step on its own.
        Action* move = n->runAction(repeatForever(sequence(moveBy(1.0f, {30, 0}))));
        move->setTag(7);
        driver->step(10);
        ASSERT_FLOAT_EQ(n->position().x, 5) << c.name;
        c.change(n.get(), move);
        driver->step(30);
        EXPECT_FLOAT_EQ(n->position().x, c.x) << c.name;
        EXPECT_FLOAT_EQ(n->rotation(), c.turned) << c.name;
        EXPECT_EQ(n->numberOfRunningActions(), c.running) << c.name;
        n->removeFromParent();
    }
}

TEST_F(ActionTiming, AnUpdateThatStopsOrRunsActionsOfItsNode) {
    // A progress target reacting to its percentage: stops what runs on it, or starts more.
    struct Bar : Node, ProgressTarget {
        float p = 0;
        std::function<void(Bar*)> at50;
        void setPercentage(float v) override {
            p = v;
            // The callback is taken out before it is called, so it runs once although later
            // percentages are over 50 too, and it does not depend on the member while it runs.
            if (v >= 50 && at50) std::exchange(at50, nullptr)(this);
        }
        float percentage() const override { return p; }
    };
    struct Case {
        const char* name;
        std::function<void(Bar*)> at50;
        float p;  // at the end
        float x;
        size_t runningAt50;
    };
    const Case cases[] = {
        {"all stopped", [](Bar* b) { b->stopAllActions(); }, 50, 0, 0},
        {"stopped by tag", [](Bar* b) { b->stopActionByTag(7); }, 50, 0, 0},
        // Moves from the frame after it was run, and the progress goes on.
        {"another run",
         [](Bar* b) {
             b->runAction(moveBy(0.5f, {30, 0}));
         },
         100, 30, 2},
    };
    for (const Case& c : cases) {
        auto b = std::make_shared<Bar>();
        b->at50 = c.at50;
        scene->addChild(b);
        b->runAction(sequence(delayTime(0.1f), progressTo(1.0f, 100)))->setTag(7);
        // The wait takes 6 frames and the other 30 are half of the progress, so the callback fires
        // within the last of these steps, from inside the update of the running action.
        driver->step(36);  // 0.5 s into the progress
        EXPECT_FLOAT_EQ(b->p, 50) << c.name;
        EXPECT_EQ(b->numberOfRunningActions(), c.runningAt50) << c.name;
        // Where nothing was stopped, 30 frames are just enough for the rest of the progress and
        // for the whole of the new move.
        driver->step(30);
        EXPECT_FLOAT_EQ(b->p, c.p) << c.name;
        EXPECT_FLOAT_EQ(b->position().x, c.x) << c.name;
        EXPECT_EQ(b->numberOfRunningActions(), 0u) << c.name;
        b->removeFromParent();
    }
}

TEST_F(ActionTiming, ACallFuncStoppingActionsStopsWhatFollowsOnlyInItsOwnAction) {
    struct Case {
        const char* name;
        bool inSpawn;
        std::function<void(Node* self, Action* other, Node* neighbour)> stop;
        bool followerRuns;
    };
    const Case cases[] = {
        {"its own action", false, [](Node* n, Action*, Node*) { n->stopAllActions(); }, false},
        {"its own, in a spawn", true, [](Node* n, Action*, Node*) { n->stopAllActions(); }, false},
        {"another action of its node", false, [](Node* n, Action* o, Node*) { n->stopAction(o); },
         true},
        {"another, in a spawn", true, [](Node* n, Action* o, Node*) { n->stopAction(o); }, true},
        {"another node's actions", false, [](Node*, Action*, Node* b) { b->stopAllActions(); },
         true},
    };
    for (const Case& c : cases) {
        auto n = node();
        auto neighbour = node();
        neighbour->runAction(moveBy(1.0f, {10, 0}));
        // This turn lasts 60 frames and the neighbour's move as well, so both are still running
        // when the call comes in frame 6.
        Action* other = n->runAction(rotateBy(1.0f, 90));
        bool followed = false;
        Node* self = n.get();
        Node* nb = neighbour.get();
        // The callbacks refer to variables of this round of the loop, so both nodes are removed
        // with their actions before the round ends.
        auto stop = callFunc([&] { c.stop(self, other, nb); });
        auto follow = callFunc([&] { followed = true; });
        if (c.inSpawn)
            n->runAction(sequence(delayTime(0.1f), spawn(std::move(stop), moveBy(0.1f, {5, 0})),
                                  std::move(follow)));
        else
            n->runAction(sequence(delayTime(0.1f), std::move(stop), std::move(follow)));
        // The wait ends in frame 6, and what follows runs in the same frame, or after the
        // spawn's move.
        driver->step(6);
        // In a spawn the follower has to wait for the move beside the call, so it cannot have run
        // yet in any case.
        EXPECT_EQ(followed, c.followerRuns && !c.inSpawn) << c.name;
        // Twenty frames in all: the spawn's move ends after 12, so whatever is going to follow has
        // followed by now.
        driver->step(14);
        EXPECT_EQ(followed, c.followerRuns) << c.name;
        // When the call stops its own action, the move beside it in the spawn must not advance
        // even in that frame, so x stays exactly 0.
        EXPECT_EQ(n->position().x, c.inSpawn && c.followerRuns ? 5 : 0) << c.name;
        n->removeFromParent();
        neighbour->removeFromParent();
    }
}
