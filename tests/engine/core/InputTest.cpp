/*
 * Sends simulated touches and key presses through the director and checks which listeners hear
 * them, in what order and with which positions. Most tests hang nodes at chosen depths, give them
 * listeners that write to one shared log, drive a touch and compare the whole log, so a missing,
 * extra or misplaced callback fails. A listener that returns true from its began callback has
 * claimed the touch and is the one to hear its later moves and its end. The harder cases remove
 * nodes or change scenes while a touch is held, some from inside the callback itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreFixture.h"
#include "engine/core/Director.h"
#include "engine/core/Input.h"
#include "engine/core/Layer.h"
#include "engine/core/Scene.h"

using namespace qe;

class InputClaim : public CoreFixture {
  protected:
    // Entries have the form "name:event", with x cut to a whole number. GoogleTest builds a new
    // fixture for each test, so the log starts empty, but loops within one test must clear it
    // themselves.
    std::vector<std::string> log;
    // A node with a listener that logs and claims when `claim` is set.
    std::shared_ptr<TouchListener> listen(Node* n, const std::string& name, bool claim,
                                          bool swallow) {
        auto l = TouchListener::create();
        l->swallowTouches = swallow;
        // The name is captured by copy because the parameter is only a reference and the callback
        // runs long after this function has returned.
        l->onTouchBegan = [this, name, claim](const Touch&) {
            log.push_back(name + ":began");
            return claim;
        };
        l->onTouchMoved = [this, name](const Touch& t) {
            log.push_back(name + ":moved " + std::to_string(int(t.location.x)) + " from " +
                          std::to_string(int(t.previousLocation.x)));
        };
        // This logs where the touch began, not where it was lifted: a press at 1 released at 5
        // reads "ended start 1".
        l->onTouchEnded = [this, name](const Touch& t) {
            log.push_back(name + ":ended start " + std::to_string(int(t.startLocation.x)));
        };
        l->onTouchCancelled = [this, name](const Touch& t) {
            log.push_back(name + ":cancelled at " + std::to_string(int(t.location.x)));
        };
        n->addTouchListener(l);
        // The listener is handed back so that a test can disable it or swap one of its callbacks
        // after it has been added.
        return l;
    }
    std::shared_ptr<Node> child(Node* parent, int z) {
        auto n = Node::create();
        parent->addChild(n, z);
        return n;
    }
};

TEST_F(InputClaim, TopmostFirstAndSwallowStopsTheRest) {
    // The nodes are added in the order 0, 5, 1, so neither the order of adding nor its reverse
    // gives the expected result. Only depth puts high first.
    auto low = child(scene.get(), 0), high = child(scene.get(), 5), mid = child(scene.get(), 1);
    listen(low.get(), "low", true, false);
    listen(high.get(), "high", true, true);
    listen(mid.get(), "mid", true, false);
    driver->touchDown({1, 1});
    driver->touchMove({5, 1});
    driver->touchUp({5, 1});
    EXPECT_EQ(
        log, (std::vector<std::string>{"high:began", "high:moved 5 from 1", "high:ended start 1"}));
}

TEST_F(InputClaim, NonSwallowingClaimersAllGetMovesAndEnds) {
    auto a = child(scene.get(), 0), b = child(scene.get(), 1), c = child(scene.get(), 2);
    listen(a.get(), "a", true, false);
    listen(b.get(), "b", false, false);  // looks but does not claim
    listen(c.get(), "c", true, false);
    driver->touchDown({1, 1});
    driver->touchUp({2, 1});
    // The claimers hear the end in the same order as the press, top to bottom. b saw the press but
    // returned false, so it gets nothing more.
    EXPECT_EQ(log, (std::vector<std::string>{"c:began", "b:began", "a:began", "c:ended start 1",
                                             "a:ended start 1"}));
}

TEST_F(InputClaim, ParentIsBelowItsChildrenExceptNegativeOnes) {
    auto parent = child(scene.get(), 0);
    auto over = child(parent.get(), 1), under = child(parent.get(), -1);
    // All three decline the touch, so the press travels through the whole tree and the log shows
    // the full order.
    listen(parent.get(), "parent", false, false);
    listen(over.get(), "over", false, false);
    listen(under.get(), "under", false, false);
    driver->touchDown({1, 1});
    EXPECT_EQ(log, (std::vector<std::string>{"over:began", "parent:began", "under:began"}));
}

TEST_F(InputClaim, RemovedClaimerHearsNothingMore) {
    auto n = child(scene.get(), 0);
    listen(n.get(), "n", true, true);
    driver->touchDown({1, 1});
    // The node leaves while it holds the touch. It must hear neither the move nor an end or
    // cancel, and the dispatcher must have no touch left after the lift.
    n->removeFromParent();
    driver->touchMove({2, 2});
    driver->touchUp({2, 2});
    EXPECT_EQ(log, (std::vector<std::string>{"n:began"}));
    EXPECT_EQ(driver->director().eventDispatcher().activeTouches(), 0u);
}

TEST_F(InputClaim, ListenerThatRemovesItsNodeDuringBegan) {
    auto n = child(scene.get(), 1);
    auto below = child(scene.get(), 0);
    // The callback takes a raw pointer so that the listener does not keep its own node alive.
    Node* raw = n.get();
    auto l = TouchListener::create();
    l->onTouchBegan = [raw](const Touch&) {
        raw->removeFromParent();
        return true;
    };
    n->addTouchListener(l);
    listen(below.get(), "below", true, false);
    // With this reference dropped, the test no longer holds the node, so removing it inside the
    // callback may destroy it while its listener is running. The listener itself survives through
    // l.
    n.reset();
    driver->touchDown({1, 1});
    driver->touchUp({1, 1});
    // The removed node returned true, but its claim does not count: the press goes on to the node
    // below, which claims it and hears the end.
    EXPECT_EQ(log, (std::vector<std::string>{"below:began", "below:ended start 1"}));
}

TEST_F(InputClaim, DragAndTapHelpersGoThroughTheDirector) {
    auto n = child(scene.get(), 0);
    listen(n.get(), "n", true, true);
    // Three steps over 30 units make moves of 10 each. The frame count of 3 below shows one frame
    // per step and none for the press or the lift.
    driver->drag({0, 0}, {30, 0}, 3);
    EXPECT_EQ(log, (std::vector<std::string>{"n:began", "n:moved 10 from 0", "n:moved 20 from 10",
                                             "n:moved 30 from 20", "n:ended start 0"}));
    EXPECT_EQ(driver->director().totalFrames(), 3u);
}

TEST_F(InputClaim, KeysReachTheTopSceneOnly) {
    std::vector<KeyCode> keys;
    auto k = KeyListener::create();
    k->onKeyReleased = [&](KeyCode c) { keys.push_back(c); };
    scene->addKeyListener(k);
    driver->pressBack();
    auto popup = Scene::create();
    driver->director().pushScene(popup);
    // The popup is on top now, so this second Back must not reach the scene's listener. Enter does
    // after the pop, which leaves exactly two keys.
    driver->pressBack();
    driver->director().popScene();
    driver->pressKey(KeyCode::Enter);
    EXPECT_EQ(keys, (std::vector<KeyCode>{KeyCode::Back, KeyCode::Enter}));
}

TEST_F(InputClaim, TouchOnTheSceneBelowEndsNowhereAfterAPush) {
    // The level button pushes the popup on touch-began; the release must not reach the scene
    // below.
    auto l = listen(scene.get(), "below", true, true);
    auto popup = Scene::create();
    // This replaces the logging callback that listen installed. The ended and cancelled ones stay
    // in place, so a stray release or cancel on the scene below would show up in the log.
    l->onTouchBegan = [&](const Touch&) {
        log.push_back("below:began");
        driver->director().pushScene(popup);
        return true;
    };
    driver->touchDown({1, 1});
    driver->touchUp({1, 1});
    EXPECT_EQ(log, (std::vector<std::string>{"below:began"}));
}

TEST_F(InputClaim, DisabledListenerIsSkipped) {
    auto n = child(scene.get(), 0);
    auto l = listen(n.get(), "n", true, true);
    l->enabled = false;
    // The flag is cleared after the listener was added, so it has to be looked at when the touch
    // arrives, not when the listener is registered.
    driver->tap({1, 1});
    EXPECT_TRUE(log.empty());
}

TEST_F(InputClaim, PopupPopsItselfFromItsOwnTouch) {
    // The popup's "no" button pops the popup while its listener runs; the scene below goes on.
    auto popup = Scene::create();
    auto layer = Layer::create();
    popup->addChild(layer);
    auto l = TouchListener::create();
    l->swallowTouches = true;
    l->onTouchBegan = [&](const Touch&) {
        driver->director().popScene();
        return true;
    };
    layer->addTouchListener(l);
    std::weak_ptr<Scene> weakPopup = popup;
    driver->director().pushScene(popup);
    // The test gives up its own references so that the director's is what keeps the popup alive.
    // The pop in the callback then releases the scene whose listener is still running, and the
    // weak pointer shows that it is gone once touchDown returns.
    popup.reset();
    layer.reset();
    listen(scene.get(), "below", true, true);
    driver->touchDown({1, 1});
    EXPECT_TRUE(weakPopup.expired());
    // The scene below is on top again by now, but it never saw this press, so it must not hear the
    // lift.
    driver->touchUp({1, 1});
    EXPECT_TRUE(log.empty());  // that touch belonged to the popup
    driver->tap({2, 2});
    EXPECT_EQ(log, (std::vector<std::string>{"below:began", "below:ended start 2"}));
}

// A touch held on a scene ends as a cancel, once, at its last place, whichever way the scene is
// covered or leaves; the finger's later moves and lift reach nobody, and a fresh touch on the
// scene that is back on top works as usual.
TEST_F(InputClaim, HeldTouchEndsAsACancelWhenItsSceneIsCoveredOrLeaves) {
    enum class Change { Push, Replace, ReplaceAll, PopUnder };
    const struct {
        const char* name;
        Change change;
    } cases[] = {{"push", Change::Push},
                 {"replace", Change::Replace},
                 {"replace all", Change::ReplaceAll},
                 {"pop", Change::PopUnder}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All rounds share one fixture, so entries of the previous round have to go first.
        log.clear();
        auto held = Scene::create();
        // For the pop case the held scene must lie on top of another one, so that popping it
        // leaves a scene to return to.
        if (c.change == Change::PopUnder)
            driver->director().pushScene(held);
        else
            driver->director().replaceScene(held, 0);
        auto claimer = child(held.get(), 0), watcher = child(held.get(), 1);
        listen(claimer.get(), "claimer", true, false);
        listen(watcher.get(), "watcher", false, false);  // saw the press, did not claim it
        driver->touchDown({3, 3});
        // Moving to 7 separates the places: the cancel must report 7, neither the press at 3 nor
        // the later move to 9.
        driver->touchMove({7, 3});
        auto other = Scene::create();
        auto otherNode = child(other.get(), 0);
        // This listener would claim and swallow anything it heard, so the old finger's move or
        // lift reaching the new scene would appear in the log.
        listen(otherNode.get(), "other", true, true);
        switch (c.change) {
            case Change::Push:
                driver->director().pushScene(other);
                break;
            case Change::Replace:
                driver->director().replaceScene(other, 0);
                break;
            case Change::ReplaceAll:
                driver->director().replaceAllScenes(other, 0);
                break;
            case Change::PopUnder:
                driver->director().popScene();
                break;
        }
        // The touch must be forgotten at the scene change itself, while the finger is still down.
        EXPECT_EQ(driver->director().eventDispatcher().activeTouches(), 0u);
        driver->touchMove({9, 3});
        driver->touchUp({9, 3});
        EXPECT_EQ(log,
                  (std::vector<std::string>{"watcher:began", "claimer:began",
                                            "claimer:moved 7 from 3", "claimer:cancelled at 7"}));
        // Push is the one change that keeps the held scene in the stack, so only here can it come
        // back and be tapped again.
        if (c.change == Change::Push) {
            driver->director().popScene();
            log.clear();
            driver->tap({4, 4});
            EXPECT_EQ(log, (std::vector<std::string>{"watcher:began", "claimer:began",
                                                     "claimer:ended start 4"}));
        }
        // Puts the fixture's scene back as the only one, so the next round starts from the same
        // stack.
        qe::Director::instance().replaceAllScenes(scene, 0);
    }
}

// A touch that began on another scene is not the covered scene's to cancel.
TEST_F(InputClaim, ACancelReachesOnlyTheTouchesOfTheCoveredScene) {
    listen(scene.get(), "below", true, true);
    auto popup = Scene::create();
    listen(popup.get(), "popup", true, true);
    driver->director().pushScene(popup);
    driver->touchDown({1, 1});
    // The popup is covered while it holds the touch. The scene at the bottom also has a listener,
    // but it never heard the press, so the cancel must not reach it.
    driver->director().pushScene(Scene::create());
    EXPECT_EQ(log, (std::vector<std::string>{"popup:began", "popup:cancelled at 1"}));
}
