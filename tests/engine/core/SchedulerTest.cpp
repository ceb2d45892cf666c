/*
 * Runs one-shot, repeating and per-frame call-backs on a simulated clock of 60 frames a second and
 * checks the frame on which they fire. Most timers append a label and the scene's frame number to
 * a shared log, so one comparison covers both order and timing: a delay of 0.5 s shows up as
 * "@30". Timers count only while their node is in the running scene, so the fixture's helper
 * attaches each node before the test schedules on it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CoreFixture.h"
#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Node.h"

using namespace qe;

class SchedulerOrder : public CoreFixture {
  protected:
    std::shared_ptr<Node> node() {
        auto n = Node::create();
        scene->addChild(n);
        return n;
    }
    std::vector<std::string> log;
    // The frame number is read when the timer fires, not when the call-back is made. The label is
    // copied into the call-back, but the log is reached through the fixture, which must outlive
    // the timer.
    std::function<void(float)> mark(std::string s) {
        return [this, s](float) { log.push_back(s + "@" + std::to_string(scene->frame())); };
    }
};

TEST_F(SchedulerOrder, OneShotFiresOnceAfterItsDelay) {
    auto n = node();
    n->scheduleOnce(mark("a"), 0.5f, "a");
    EXPECT_TRUE(n->isScheduled("a"));
    // 29 frames are 29/60 = 0.483 s, one frame short of the delay.
    driver->step(29);
    EXPECT_TRUE(log.empty());
    driver->step();
    EXPECT_EQ(log, (std::vector<std::string>{"a@30"}));
    EXPECT_FALSE(n->isScheduled("a"));
    driver->step(60);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(SchedulerOrder, DueTimeOrderAcrossNodesTiesInSchedulingOrder) {
    auto a = node(), b = node();
    b->scheduleOnce(mark("b1.0"), 1.0f, "x");
    a->scheduleOnce(mark("a0.5"), 0.5f, "x");
    a->scheduleOnce(mark("a1.0"), 1.0f, "y");
    b->scheduleOnce(mark("b0.5"), 0.5f, "y");
    // Two timers that fall due inside one frame fire in due-time order.
    b->scheduleOnce(mark("late"), 0.41f, "z");
    // 0.405 s is 24.3 frames and 0.41 s is 24.6, so both are first reached on frame 25. This one
    // is scheduled last, so only sorting by due time can put it ahead of "late".
    a->scheduleOnce(mark("early"), 0.405f, "z");
    driver->advance(1.0);
    EXPECT_EQ(log, (std::vector<std::string>{"early@25", "late@25", "a0.5@30", "b0.5@30", "b1.0@60",
                                             "a1.0@60"}));
}

TEST_F(SchedulerOrder, RepeatCountMeansExtraFirings) {
    // "first after 0.5 s, then twice more at 1.0 s intervals": repeat 2, three calls.
    auto n = node();
    // The calls fall at 0.5, 1.5 and 2.5 s, which are frames 30, 90 and 150. The key is free again
    // after the last one.
    n->schedule(mark("r"), 1.0f, 2, 0.5f, "r");
    driver->advance(10);
    EXPECT_EQ(log, (std::vector<std::string>{"r@30", "r@90", "r@150"}));
    EXPECT_FALSE(n->isScheduled("r"));
}

TEST_F(SchedulerOrder, ForeverTimersDoNotDrift) {
    auto n = node();
    int calls = 0;
    n->schedule(
        [&](float dt) {
            ++calls;
            // A timer is handed its own interval, not the 1/60 s of the frame it fires in.
            EXPECT_NEAR(dt, 0.3f, 1e-6);
        },
        0.3f, "tick");
    driver->advance(30.0);
    // 0.3 s is 18 frames, and 1800 frames / 18 = 100 calls. Slipping by a single frame per call
    // would leave only 94.
    EXPECT_EQ(calls, 100);
    n->unschedule("tick");
    driver->advance(1.0);
    EXPECT_EQ(calls, 100);
}

TEST_F(SchedulerOrder, SameKeyReplacesEmptyKeyDoesNot) {
    auto n = node();
    n->scheduleOnce(mark("first"), 0.1f, "k");
    // Takes over the key "k", so the call due on frame 6 is dropped and only this one, due on
    // frame 12, is left. The two timers with an empty key below both survive.
    n->scheduleOnce(mark("second"), 0.2f, "k");
    n->scheduleOnce(mark("anon1"), 0.1f, "");
    n->scheduleOnce(mark("anon2"), 0.1f, "");
    driver->advance(0.5);
    EXPECT_EQ(log, (std::vector<std::string>{"anon1@6", "anon2@6", "second@12"}));
}

TEST_F(SchedulerOrder, NegativeDelayFiresOnTheNextFrame) {
    auto n = node();
    // A delay below zero neither fires inside this call nor counts as an error; it is due as soon
    // as a frame runs.
    n->scheduleOnce(mark("neg"), -3.0f, "neg");
    EXPECT_TRUE(log.empty());
    driver->step();
    EXPECT_EQ(log, (std::vector<std::string>{"neg@1"}));
}

TEST_F(SchedulerOrder, CallBackMayScheduleUnscheduleAndRemove) {
    auto a = node(), b = node(), c = node();
    Node* ra = a.get();
    Node* rb = b.get();
    std::weak_ptr<Node> wa = a, wb = b;
    // Frame 30 is where everything meets: a, b and c are all due at 0.5 s and run in the order
    // they were scheduled. So a can still cancel b's one-shot, which is due in the same frame but
    // has not run yet.
    a->scheduleOnce(
        [&, ra, rb](float) {
            log.push_back("a");
            ra->scheduleOnce(mark("again"), 0, "again");  // next frame, not this one
            rb->unschedule("b");
            ra->removeFromParent();  // removes itself from inside its own call-back
        },
        0.5f, "a");
    b->scheduleOnce(mark("b"), 0.5f, "b");
    c->scheduleOnce(
        [&, rb](float) {
            log.push_back("c");
            rb->removeFromParent();
        },
        0.5f, "c");
    // The fifth repeat would also land on frame 30, but c has removed the node by then, so the log
    // stops at four.
    b->schedule(mark("bRepeat"), 0.1f, "rep");
    // Dropping these handles leaves the scene as the owner of both nodes. The call-backs hold raw
    // pointers for the same reason: a shared one would keep its node alive and the weak pointers
    // would not expire.
    a.reset();
    b.reset();
    driver->advance(0.5);
    EXPECT_EQ(log, (std::vector<std::string>{"bRepeat@6", "bRepeat@12", "bRepeat@18", "bRepeat@24",
                                             "a", "c"}));
    EXPECT_TRUE(wa.expired());  // cleanup dropped its pending "again"
    EXPECT_TRUE(wb.expired());
    driver->advance(1.0);
    EXPECT_EQ(log.size(), 6u);
}

TEST_F(SchedulerOrder, ZeroDelayFromACallBackWaitsForTheNextFrame) {
    auto n = node();
    Node* raw = n.get();
    int depth = 0;
    // The function captures itself by reference in order to schedule itself again, so this
    // variable has to outlive the steps below.
    std::function<void(float)> again = [&](float) {
        ++depth;
        raw->scheduleOnce(again, 0, "again");
    };
    n->scheduleOnce(again, 0, "again");
    driver->step(3);
    EXPECT_EQ(depth, 3);  // once a frame, no endless loop inside one frame
}

TEST_F(SchedulerOrder, TimersOfAnOffSceneNodeWaitForIt) {
    auto n = Node::create();
    n->scheduleOnce(mark("t"), 0.5f, "t");
    // 100 frames are about 1.67 s, more than three times the delay, yet none of it counts while
    // the node is off the scene.
    driver->step(100);
    EXPECT_TRUE(log.empty());
    scene->addChild(n);  // counts from here: frame 100 + 30
    driver->step(30);
    EXPECT_EQ(log, (std::vector<std::string>{"t@130"}));
}

TEST_F(SchedulerOrder, UnscheduleAllAndCleanup) {
    auto n = node();
    n->scheduleOnce(mark("a"), 0.1f, "a");
    n->schedule(mark("b"), 0.1f, "b");
    n->unscheduleAllCallbacks();
    EXPECT_FALSE(n->isScheduled("a"));
    driver->advance(1);
    EXPECT_TRUE(log.empty());
    auto child = Node::create();
    n->addChild(child);
    child->scheduleOnce(mark("child"), 0.1f, "c");
    n->removeFromParent();  // cleans up the whole subtree
    // The local handle keeps the child alive after the removal, so it can still be asked about its
    // timer.
    EXPECT_FALSE(child->isScheduled("c"));
}

struct Counter : Node {
    int updates = 0;
    float lastDt = 0;
    void update(float dt) override {
        ++updates;
        lastDt = dt;
    }
};

TEST_F(SchedulerOrder, PerFrameUpdateWhileRunning) {
    auto c = std::make_shared<Counter>();
    // Asking for updates before the node is in the scene is remembered: they begin once it is
    // added, with no second call and no catching up on the three frames missed.
    c->scheduleUpdate();
    driver->step(3);
    EXPECT_EQ(c->updates, 0);
    scene->addChild(c);
    driver->step(3);
    EXPECT_EQ(c->updates, 3);
    EXPECT_FLOAT_EQ(c->lastDt, 1.f / 60);
    c->unscheduleUpdate();
    driver->step(3);
    EXPECT_EQ(c->updates, 3);
}

TEST_F(SchedulerOrder, PushedOverSceneKeepsItsRemainingTime) {
    // A 2 s timer set, then the scene is paused for 10 s after 0.5 s: it fires at 12 s.
    auto n = node();
    double firedAt = -1;
    n->scheduleOnce([&](float) { firedAt = Director::instance().totalTime(); }, 2.0f, "t");
    driver->advance(0.5);
    driver->director().pushScene(Scene::create());
    driver->advance(10);
    EXPECT_LT(firedAt, 0);
    driver->director().popScene();
    // The timer has now counted 0.5 + 1.4 = 1.9 s of its 2 s, while the director's clock reads
    // 11.9 s. The last 0.1 s completes both.
    driver->advance(1.4);
    EXPECT_LT(firedAt, 0);
    driver->advance(0.1);
    EXPECT_NEAR(firedAt, 12.0, 1e-6);
}

// A node that its own action, update or timer takes out of the tree (itself or an ancestor)
// stays alive until that code has returned, and is released by the end of the frame.
namespace {
// Lets a test supply the body of the per-frame update; with no function set, an update does
// nothing.
struct Updater : Node {
    std::function<void()> onUpdate;
    void update(float) override {
        if (onUpdate) onUpdate();
    }
};
}  // namespace

TEST_F(SchedulerOrder, NodeRemovedByItsOwnCodeLivesUntilTheFrameEnds) {
    enum class Via { Action, Update, Timer };
    struct Case {
        const char* name;
        Via via;
        bool removeGrandparent;
    };
    const Case cases[] = {
        {"action removes itself", Via::Action, false},
        {"action removes its grandparent", Via::Action, true},
        {"update removes itself", Via::Update, false},
        {"timer removes its grandparent", Via::Timer, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto top = Node::create(), mid = Node::create();
        auto leaf = std::make_shared<Updater>();
        std::weak_ptr<Node> gone = leaf;
        Updater* raw = leaf.get();
        // Removing the top node lets go of the whole chain, since top owns mid and mid owns leaf.
        Node* victim = c.removeGrandparent ? top.get() : static_cast<Node*>(raw);
        bool aliveAfterRemoval = false;
        auto remove = [&] {
            victim->removeFromParent();
            // Read while the removing code is still running, when the tree no longer holds the
            // node; only a hold kept by the engine can make this true.
            aliveAfterRemoval = !gone.expired();
        };
        if (c.via == Via::Action) leaf->runAction(callFunc(remove));
        if (c.via == Via::Update) {
            leaf->onUpdate = remove;
            leaf->scheduleUpdate();
        }
        if (c.via == Via::Timer) leaf->scheduleOnce([&](float) { remove(); }, 0, "t");
        mid->addChild(leaf);
        top->addChild(mid);
        scene->addChild(top);
        // From here the tree is the only owner, so a handle left in the test cannot be what keeps
        // the node alive.
        leaf.reset();
        mid.reset();
        top.reset();
        // One frame has to cover it all: the call-back runs, the node leaves the tree and its
        // memory is released.
        driver->step(1);
        EXPECT_TRUE(aliveAfterRemoval);
        EXPECT_TRUE(gone.expired());
    }
}
