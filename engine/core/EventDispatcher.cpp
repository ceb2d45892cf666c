/*
 * Lists the nodes of a scene that have listeners in draw order, reverses the list and offers
 * touches and keys to them from the front. Listeners that accept a Began touch are kept as weak
 * claims in touches_ under the touch's id. Later phases of that id look the entry up and go to its
 * claimers alone, and any phase but Moved removes it. Keys leave no state behind. Call-backs may
 * change nodes, listeners or scenes, so conditions are checked again before each delivery, not
 * once per event.
 */
#include "engine/core/EventDispatcher.h"

#include <algorithm>

#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"

namespace qe {

namespace {

void collect(Node* n, std::vector<Node*>& out) {
    // Children with a negative z order are drawn before their parent, so they are listed first:
    // orders -1, 0 and 2 give child -1, the parent, child 0, child 2. The first loop stops at the
    // first order of 0 or more, so it relies on the children being sorted.
    const auto& kids = n->children();
    size_t i = 0;
    for (; i < kids.size() && kids[i]->localZOrder() < 0; ++i) collect(kids[i].get(), out);
    if (!n->touchListeners().empty() || !n->keyListeners().empty()) out.push_back(n);
    for (; i < kids.size(); ++i) collect(kids[i].get(), out);
}

// A call-back may push, pop or replace scenes: from then on the old scene hears nothing more.
bool deliverable(Node* n, Scene* scene) {
    Director& d = Director::instance();
    // During a fade the incoming scene already counts as the running one, so the fade needs its
    // own test.
    return n && n->isRunning() && n->scene() == scene && d.runningScene() == scene && !d.isFading();
}

}  // namespace

std::vector<Node*> EventDispatcher::nodesTopmostFirst(Node* root) {
    std::vector<Node*> out;
    if (root) collect(root, out);
    std::reverse(out.begin(), out.end());
    return out;
}

// Owns the listed nodes while the caller loops over raw pointers, since a call-back may remove a
// node from the scene.
static std::vector<std::shared_ptr<Node>> holdAll(const std::vector<Node*>& nodes) {
    std::vector<std::shared_ptr<Node>> held;
    held.reserve(nodes.size());
    for (Node* n : nodes) held.push_back(n->weak_from_this().lock());
    return held;
}

void EventDispatcher::dispatchTouch(Scene* scene, TouchPhase phase, int id, Vec2 location) {
    if (!scene) return;
    if (phase == TouchPhase::Began) {
        // A new Began starts its id afresh: claims still held under that id are dropped without a
        // call-back.
        touches_.erase(id);
        Active active;
        active.scene = scene;
        active.touch.id = id;
        active.touch.location = active.touch.previousLocation = active.touch.startLocation =
            location;
        std::vector<Node*> nodes = nodesTopmostFirst(scene);
        auto held = holdAll(nodes);
        bool swallowed = false;
        for (Node* n : nodes) {
            if (swallowed) break;
            if (!deliverable(n, scene)) continue;
            // A copy, so a call-back may add or remove listeners on this node without upsetting
            // the loop.
            std::vector<std::shared_ptr<TouchListener>> ls = n->touchListeners();
            for (auto& l : ls) {
                if (!l->enabled || !l->onTouchBegan) continue;
                if (!deliverable(n, scene)) break;
                if (l->onTouchBegan(active.touch)) {
                    active.claims.push_back({n->weak_from_this(), l});
                    // A claim that does not swallow lets the search go on, so one touch can have
                    // several claimers.
                    if (l->swallowTouches) {
                        swallowed = true;
                        break;
                    }
                }
            }
        }
        // A touch nobody claimed leaves no entry, so its later phases return at the lookup.
        if (!active.claims.empty()) touches_[id] = std::move(active);
        return;
    }

    auto it = touches_.find(id);
    if (it == touches_.end()) return;
    if (it->second.scene != scene) {
        // The touch began on a scene that is no longer on top; it gets nothing now.
        if (phase != TouchPhase::Moved) touches_.erase(it);
        return;
    }
    Touch touch = it->second.touch;
    touch.previousLocation = touch.location;
    touch.location = location;
    it->second.touch = touch;
    // The claims are copied and a finished entry is erased before the first call-back, which may
    // itself change touches_; `it` is not used after this.
    std::vector<Claim> claims = it->second.claims;
    if (phase != TouchPhase::Moved) touches_.erase(it);
    for (const Claim& c : claims) {
        std::shared_ptr<Node> n = c.node.lock();
        std::shared_ptr<TouchListener> l = c.listener.lock();
        if (!n || !l || !l->enabled || !deliverable(n.get(), scene)) continue;
        // A listener taken off its node hears nothing more.
        const auto& ls = n->touchListeners();
        if (std::find(ls.begin(), ls.end(), l) == ls.end()) continue;
        if (phase == TouchPhase::Moved && l->onTouchMoved) l->onTouchMoved(touch);
        if (phase == TouchPhase::Ended && l->onTouchEnded) l->onTouchEnded(touch);
        if (phase == TouchPhase::Cancelled && l->onTouchCancelled) l->onTouchCancelled(touch);
    }
}

void EventDispatcher::dispatchKey(Scene* scene, KeyCode key, bool pressed) {
    if (!scene) return;
    std::vector<Node*> nodes = nodesTopmostFirst(scene);
    auto held = holdAll(nodes);
    for (Node* n : nodes) {
        if (!deliverable(n, scene)) continue;
        std::vector<std::shared_ptr<KeyListener>> ls = n->keyListeners();
        // Keys are not swallowed: every enabled listener is offered the key as long as its node
        // stays deliverable.
        for (auto& l : ls) {
            if (!l->enabled || !deliverable(n, scene)) continue;
            if (pressed && l->onKeyPressed) l->onKeyPressed(key);
            if (!pressed && l->onKeyReleased) l->onKeyReleased(key);
        }
    }
}

void EventDispatcher::cancelTouches(Scene* scene) {
    if (!scene) return;
    // Taken out first: a cancel call-back may start or end touches of its own.
    std::vector<Active> ending;
    for (auto it = touches_.begin(); it != touches_.end();) {
        if (it->second.scene == scene) {
            ending.push_back(std::move(it->second));
            it = touches_.erase(it);
        } else {
            ++it;
        }
    }
    for (const Active& a : ending) {
        Touch touch = a.touch;
        touch.previousLocation = touch.location;
        for (const Claim& c : a.claims) {
            std::shared_ptr<Node> n = c.node.lock();
            std::shared_ptr<TouchListener> l = c.listener.lock();
            // deliverable() is not used here, because it also wants the scene on top with no fade
            // running, and a cancel is meant for a scene being covered or leaving.
            if (!n || !l || !l->enabled || !n->isRunning() || n->scene() != scene) continue;
            const auto& ls = n->touchListeners();
            if (std::find(ls.begin(), ls.end(), l) == ls.end()) continue;
            if (l->onTouchCancelled) l->onTouchCancelled(touch);
        }
    }
}

void EventDispatcher::reset() {
    touches_.clear();
}

}  // namespace qe
