/*
 * Keeps a tree of nodes with their transforms, actions, timers and listeners, and walks it to
 * queue drawing. Parents own their children through shared pointers, while the link back to the
 * parent is a bare pointer cleared on detaching. Entering a running scene arms timers and
 * registers actions and updates with it; leaving undoes this but keeps the records, so a node can
 * enter again. Transforms and child order are brought up to date only when read. Callbacks may
 * change the tree or the action list in mid-walk, hence the copied child lists and the entries
 * marked as stopped before they are erased.
 */
#include "engine/core/Node.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/core/Action.h"
#include "engine/core/Director.h"
#include "engine/core/Input.h"
#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"

namespace qe {

namespace {

// Double-precision twin of Affine, used for converting points, where float rounding would add up
// over a deep chain of parents.
struct DAffine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    DAffine operator*(const DAffine& in) const {
        return {a * in.a + c * in.b, b * in.a + d * in.b,        a * in.c + c * in.d,
                b * in.c + d * in.d, a * in.tx + c * in.ty + tx, b * in.tx + d * in.ty + ty};
    }
};

// The node-to-parent transform from the node's fields; `exact` selects double precision.
template <class T>
void localTransform(Vec2 pos, Vec2 anchorPts, bool ignoreAnchor, float sx, float sy, float rot,
                    T& a, T& b, T& c, T& d, T& tx, T& ty) {
    T cs = 1, sn = 0;
    if (rot != 0.f) {
        // Multiples of 90 degrees are exact, so right-angle turns keep integer coordinates.
        double deg = std::fmod(double(rot), 360.0);
        // fmod keeps the sign of its input, so -90 becomes 270 here and still meets the exact
        // right-angle cases.
        if (deg < 0) deg += 360.0;
        if (deg == 0.0) {
        } else if (deg == 90.0) {
            cs = 0, sn = 1;
        } else if (deg == 180.0) {
            cs = -1, sn = 0;
        } else if (deg == 270.0) {
            cs = 0, sn = -1;
        } else {
            double r = deg * 3.14159265358979323846 / 180.0;
            cs = T(std::cos(r));
            sn = T(std::sin(r));
        }
    }
    // Positive angles turn clockwise with y up: (x, y) -> (x cos + y sin, -x sin + y cos).
    a = cs * T(sx);
    // At 90 degrees cs = 0 and sn = 1, so with scale 1 b = -1 and (1, 0) goes to (0, -1): a
    // clockwise quarter turn.
    b = -sn * T(sx);
    c = sn * T(sy);
    d = cs * T(sy);
    T px = T(pos.x), py = T(pos.y);
    // Adding the anchor back makes the position name the unscaled bottom-left corner, while scale
    // and rotation still pivot on the anchor. With position 0, anchor 50 and scale 2, tx = 50 -
    // 2*50 = -50, so a width of 100 covers -50 to 150.
    if (ignoreAnchor) {
        px += T(anchorPts.x);
        py += T(anchorPts.y);
    }
    tx = px - (a * T(anchorPts.x) + c * T(anchorPts.y));
    ty = py - (b * T(anchorPts.x) + d * T(anchorPts.y));
}

// Asking for an action's memory ahead of the step: by cache line, for actions that lie together.
constexpr long kLine = 64;
constexpr long kMostLines = 16;

// Depth of nested DeferRelease objects; only the end of the outermost one releases the held nodes.
int gDeferDepth = 0;
std::vector<std::shared_ptr<Node>>& deferredNodes() {
    static std::vector<std::shared_ptr<Node>> nodes;
    return nodes;
}

}  // namespace

Node::DeferRelease::DeferRelease() {
    ++gDeferDepth;
}

Node::DeferRelease::~DeferRelease() {
    if (--gDeferDepth > 0) return;
    // Releasing may run destructors that detach more nodes; they go at once (depth is 0).
    std::vector<std::shared_ptr<Node>> drop;
    // The swap empties the shared list before any node is destroyed; the nodes go when the local
    // vector leaves scope.
    drop.swap(deferredNodes());
}

Node::Node() = default;

// Allocated on first use, so nodes without a name, timers or listeners do not pay for them.
// Readers test extras_ instead of calling this.
Node::Extras& Node::extras() {
    if (!extras_) extras_ = std::make_unique<Extras>();
    return *extras_;
}

namespace {
// Lasting empty values, because the getters return references and need something to refer to when
// a node has no extras.
const std::string kNoName;
const std::vector<std::shared_ptr<TouchListener>> kNoTouchListeners;
const std::vector<std::shared_ptr<KeyListener>> kNoKeyListeners;
}  // namespace

const std::string& Node::name() const {
    return extras_ ? extras_->name : kNoName;
}

void Node::setName(std::string n) {
    if (!extras_ && n.empty()) return;
    extras().name = std::move(n);
}

Node::~Node() {
    // A child held elsewhere can outlive its parent and would otherwise keep a dangling pointer.
    for (auto& child : children_) child->parent_ = nullptr;
}

std::shared_ptr<Node> Node::create() {
    return std::make_shared<Node>();
}

// ---- Transform ----

void Node::setPosition(Vec2 p) {
    position_ = p;
    markTransformDirty();
}

void Node::setAnchorPoint(Vec2 a) {
    anchor_ = a;
    markTransformDirty();
}

Vec2 Node::anchorPointInPoints() const {
    return {anchor_.x * contentSize_.width, anchor_.y * contentSize_.height};
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    ignoreAnchor_ = ignore;
    markTransformDirty();
}

void Node::setScale(float sx, float sy) {
    scaleX_ = sx;
    scaleY_ = sy;
    markTransformDirty();
}

void Node::setRotation(float degrees) {
    rotation_ = degrees;
    markTransformDirty();
}

void Node::setContentSize(Size s) {
    contentSize_ = s;
    markTransformDirty();
}

const Affine& Node::nodeToParentTransform() const {
    // Recomputed only after a setter has marked it dirty. A new field that affects the transform
    // must mark it too, or the old matrix stays in use.
    if (transformDirty_) {
        Affine& t = transform_;
        localTransform<float>(position_, anchorPointInPoints(), ignoreAnchor_, scaleX_, scaleY_,
                              rotation_, t.a, t.b, t.c, t.d, t.tx, t.ty);
        transformDirty_ = false;
    }
    return transform_;
}

Affine Node::nodeToWorldTransform() const {
    Affine t = nodeToParentTransform();
    // Each parent is multiplied on the left, so a point passes through the node's own transform
    // first and the root's last.
    for (const Node* p = parent_; p; p = p->parent_) t = p->nodeToParentTransform() * t;
    return t;
}

// Rebuilds each level from the node's fields instead of the cached float matrices, whose rounding
// is already done.
static DAffine exactToWorld(const Node* n) {
    DAffine total;
    for (; n; n = n->parent()) {
        DAffine l;
        localTransform<double>(n->position(), n->anchorPointInPoints(),
                               n->ignoresAnchorPointForPosition(), n->scaleX(), n->scaleY(),
                               n->rotation(), l.a, l.b, l.c, l.d, l.tx, l.ty);
        total = l * total;
    }
    return total;
}

Vec2 Node::convertToWorldSpace(Vec2 p) const {
    DAffine t = exactToWorld(this);
    return {float(t.a * p.x + t.c * p.y + t.tx), float(t.b * p.x + t.d * p.y + t.ty)};
}

Vec2 Node::convertToNodeSpace(Vec2 p) const {
    DAffine t = exactToWorld(this);
    double x = p.x - t.tx, y = p.y - t.ty;
    // Example: with t.a = 2 and t.tx = 10, a world x of 16 gives (16 - 10) / 2 = 3.
    if (t.b == 0 && t.c == 0) {
        // Unrotated: divide per axis, which is exact where the forward mapping was.
        if (t.a == 0 || t.d == 0) return {0, 0};
        return {float(x / t.a), float(y / t.d)};
    }
    double det = t.a * t.d - t.b * t.c;
    // A scale of 0 somewhere up the chain leaves no way back, so the answer is the node's origin.
    if (det == 0) return {0, 0};
    return {float((t.d * x - t.c * y) / det), float((-t.b * x + t.a * y) / det)};
}

Rect Node::boundingBox() const {
    Rect r = nodeToParentTransform().applyRect(Rect(0, 0, contentSize_.width, contentSize_.height));
    // With one scale at 0 the box could still have extent along the other axis, though visit draws
    // nothing of such a node.
    if (scaleX_ == 0.f || scaleY_ == 0.f) r.size = Size(0, 0);
    return r;
}

// ---- Tree ----

void Node::addChild(std::shared_ptr<Node> child, int localZOrder, int tag) {
    if (!child) {
        logMessage(LogLevel::Warn, "addChild: null child ignored");
        return;
    }
    // A node has at most one parent: to move it, detach it first. The second test catches only
    // adding a node to itself, not to one of its descendants.
    if (child->parent_ || child.get() == this) {
        logMessage(LogLevel::Warn, "addChild: the node already has a parent; ignored");
        return;
    }
    child->z_ = localZOrder;
    if (tag != -1) child->tag_ = tag;
    child->arrival_ = ++nextArrival_;
    child->parent_ = this;
    // The binary search below needs sorted children, and an earlier z change may have left them
    // unsorted.
    sortChildren();
    auto pos = std::upper_bound(children_.begin(), children_.end(), localZOrder,
                                [](int z, const std::shared_ptr<Node>& n) { return z < n->z_; });
    // Taken before the move below empties the shared pointer.
    Node* raw = child.get();
    children_.insert(pos, std::move(child));
    // Entering comes after the insertion, so onEnter already finds the node in its place in the
    // tree.
    if (running_) raw->onEnter();
}

void Node::detachChild(size_t index, bool cleanup) {
    // Holds the child through its exit and cleanup, since erasing it may drop the last other
    // reference.
    std::shared_ptr<Node> keep = children_[index];
    children_.erase(children_.begin() + long(index));
    if (keep->running_) keep->onExit();
    if (cleanup) keep->cleanup();
    // Cleared only after onExit and cleanup, which can therefore still reach the parent.
    keep->parent_ = nullptr;
    // While a DeferRelease is alive the node is parked, so a callback that removes its own node
    // does not destroy it under the running code.
    if (gDeferDepth > 0) deferredNodes().push_back(std::move(keep));
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child) return;
    for (size_t i = 0; i < children_.size(); ++i) {
        if (children_[i].get() == child) {
            detachChild(i, cleanup);
            return;
        }
    }
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* n = getChildByTag(tag)) removeChild(n, cleanup);
}

void Node::removeAllChildren(bool cleanup) {
    while (!children_.empty()) detachChild(children_.size() - 1, cleanup);
}

void Node::removeFromParent(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

Node* Node::getChildByTag(int tag) const {
    for (const auto& c : children()) {
        if (c->tag_ == tag) return c.get();
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (const auto& c : children()) {
        if (c->name() == name) return c.get();
    }
    return nullptr;
}

const std::vector<std::shared_ptr<Node>>& Node::children() const {
    sortChildren();
    return children_;
}

void Node::sortChildren() const {
    if (!childrenUnsorted_) return;
    std::sort(children_.begin(), children_.end(),
              [](const std::shared_ptr<Node>& l, const std::shared_ptr<Node>& r) {
                  // std::sort does not keep equal elements in order, so arrival settles ties in z.
                  return l->z_ < r->z_ || (l->z_ == r->z_ && l->arrival_ < r->arrival_);
              });
    childrenUnsorted_ = false;
}

void Node::setLocalZOrder(int z) {
    if (z == z_) return;
    z_ = z;
    if (parent_) {
        // A reordered node goes after the siblings that already have its z.
        arrival_ = ++parent_->nextArrival_;
        parent_->childrenUnsorted_ = true;
    }
}

Scene* Node::scene() const {
    const Node* n = this;
    while (n->parent_) n = n->parent_;
    return const_cast<Node*>(n)->asScene();
}

// ---- Life cycle ----

void Node::onEnter() {
    if (running_) return;
    running_ = true;
    // Remembered so that exit can unregister from this scene without searching the tree again.
    runningScene_ = scene();
    if (runningScene_) {
        armTimers();
        registerActions();
        if (updateScheduled_) runningScene_->addUpdating(this);
    }
    // A copy, since a child's onEnter may add or remove siblings; the parent test then skips those
    // taken away meanwhile.
    std::vector<std::shared_ptr<Node>> kids = children();
    for (auto& c : kids) {
        if (c->parent_ == this) c->onEnter();
    }
}

void Node::onExit() {
    if (!running_) return;
    // Must run before runningScene_ is cleared, because these calls reach the scheduler and the
    // scene's lists through it.
    if (runningScene_) {
        disarmTimers();
        unregisterActions();
        runningScene_->removeUpdating(this);
    }
    running_ = false;
    runningScene_ = nullptr;
    std::vector<std::shared_ptr<Node>> kids = children();
    for (auto& c : kids) {
        if (c->parent_ == this) c->onExit();
    }
}

void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    unscheduleUpdate();
    // The copy keeps the children alive and the loop valid if stopping an action changes the list.
    std::vector<std::shared_ptr<Node>> kids = children_;
    for (auto& c : kids) c->cleanup();
}

// ---- Actions ----

Action* Node::runAction(ActionPtr action) {
    if (!action) return nullptr;
    Action* raw = action.get();
    RunningAction ra;
    const char* lo = nullptr;
    const char* hi = nullptr;
    raw->span(lo, hi);
    const char* at = reinterpret_cast<const char*>(raw);
    // Counts cache lines on either side of the action's own address, rounding so that partial
    // lines count. With 100 bytes below and 200 from the address up, below is 163 / 64 = 2 and
    // above is 199 / 64 = 3.
    long below = (at - lo + kLine - 1) / kLine, above = (hi - at - 1) / kLine;
    if (below + above < kMostLines) {
        ra.linesBelow = uint8_t(below);
        ra.linesAbove = uint8_t(above);
    }
    ra.action = std::move(action);
    // stepActions skips entries whose stamp is not older than the frame, so an action begun during
    // a frame is first stepped in the next one.
    ra.stamp = runningScene_ ? runningScene_->frame() : 0;
    actions_.push_back(std::move(ra));
    // Needed even when the node is registered already: it clears direct_, or the shortcut would go
    // on stepping the old action alone and pass over the new one.
    if (running_) registerActions();
    return raw;
}

void Node::registerActions() {
    direct_ = nullptr;
    if (!runningScene_ || actions_.empty()) return;
    uint64_t frame = runningScene_->frame();
    // A node already in the scene's list keeps its stamps; renewing them would hold back its
    // running actions by a frame.
    if (actionSlot_ < 0) {
        // Entering (or re-entering) a scene: waiting actions start with the next frame.
        for (auto& ra : actions_) ra.stamp = frame;
        runningScene_->addActing(this);
    }
}

void Node::unregisterActions() {
    direct_ = nullptr;
    if (actionSlot_ >= 0 && runningScene_) runningScene_->removeActing(this);
}

void Node::prefetchNode() const {
    __builtin_prefetch(&direct_);
    __builtin_prefetch(&visible_);
    // Where the node's step goes through its trees, it reads the list first (a node lies on 16
    // bytes, so this is another line only for one node in four).
    __builtin_prefetch(&actions_);
}

void Node::prefetchActions() const {
    if (direct_) {
        // A plain action of at most a cache line lies in one (see ActionPool.h).
        __builtin_prefetch(direct_);
        return;
    }
    // Only the first two actions are fetched ahead, which bounds the work for nodes with long
    // lists.
    size_t n = std::min<size_t>(actions_.size(), 2);
    for (size_t i = 0; i < n; ++i) {
        const RunningAction& ra = actions_[i];
        const char* a = reinterpret_cast<const char*>(ra.action.get());
        __builtin_prefetch(a);
        for (long k = 1; k <= ra.linesBelow; ++k) __builtin_prefetch(a - k * kLine);
        for (long k = 1; k <= ra.linesAbove; ++k) __builtin_prefetch(a + k * kLine);
    }
}

void Node::stepActions(double dt, uint64_t frame) {
    // Scene::step defers the release of removed nodes, so this node outlives its own actions.
    steppingActions_ = true;
    // Most frames of a running action only advance one plain action inside it: that one is
    // stepped alone, and the tree around it (sequences, repeats, the list) is not touched. What
    // its update stops (a call-out of a progress target) is tidied in the next frame.
    if (direct_ && direct_->stepWithin(dt)) {
        steppingActions_ = false;
        return;
    }
    // The count is fixed before the loop, so actions appended by callbacks wait. Entries are
    // reached by index because such an append may reallocate the vector.
    size_t n = actions_.size();
    for (size_t i = 0; i < n && running_; ++i) {
        if (actions_[i].stopped || actions_[i].stamp >= frame) continue;
        Action* a = actions_[i].action.get();
        steppingIndex_ = uint32_t(i);
        if (!a->startedByNode_) {
            a->startedByNode_ = true;
            a->start(this);
        }
        double left = a->step(dt);
        // A negative result means the action goes on; 0 or more means it has ended. The stopped
        // flag is read again because the step may have stopped its own action, which must not be
        // stopped twice.
        if (left >= 0 && !actions_[i].stopped) {
            actions_[i].stopped = true;
            a->stop();
        }
    }
    steppingActions_ = false;
    // Stopped entries are erased only now, as erasing inside the loop would shift the indices
    // still to be visited.
    actions_.erase(std::remove_if(actions_.begin(), actions_.end(),
                                  [](const RunningAction& ra) { return ra.stopped; }),
                   actions_.end());
    direct_ = nullptr;
    if (actions_.empty()) {
        // Leaves the scene's acting list, so an idle node is not stepped until runAction registers
        // it again.
        unregisterActions();
    } else if (actions_.size() == 1 && running_ && actions_[0].stamp < frame &&
               actions_[0].action->startedByNode_) {
        // It has been stepped in this frame and goes on.
        direct_ = actions_[0].action->current();
    }
}

void Node::stopAllActions() {
    direct_ = nullptr;
    // During a step the entries are only marked, and stepActions erases them once its loop is
    // over.
    if (steppingActions_) {
        for (auto& ra : actions_) {
            if (ra.stopped) continue;
            ra.stopped = true;
            ra.action->stop();
        }
        return;
    }
    decltype(actions_) old;
    // The list is emptied before any stop runs, so an action started from a stop lands in the
    // fresh list and survives.
    old.swap(actions_);
    unregisterActions();
    for (auto& ra : old) {
        if (!ra.stopped) ra.action->stop();
    }
}

void Node::stopAction(Action* action) {
    if (!action) return;
    for (size_t i = 0; i < actions_.size(); ++i) {
        RunningAction& ra = actions_[i];
        if (ra.action.get() != action || ra.stopped) continue;
        ra.stopped = true;
        direct_ = nullptr;
        ra.action->stop();
        if (!steppingActions_) {
            actions_.erase(actions_.begin() + long(i));
            if (actions_.empty()) unregisterActions();
        }
        return;
    }
}

void Node::stopActionByTag(int tag) {
    if (Action* a = getActionByTag(tag)) stopAction(a);
}

Action* Node::getActionByTag(int tag) const {
    for (const auto& ra : actions_) {
        if (!ra.stopped && ra.action->tag() == tag) return ra.action.get();
    }
    return nullptr;
}

size_t Node::numberOfRunningActions() const {
    size_t n = 0;
    for (const auto& ra : actions_) n += ra.stopped ? 0 : 1;
    return n;
}

// ---- Timers ----

void Node::addTimer(std::shared_ptr<TimerRecord> rec) {
    // A key names at most one timer per node, so the new one replaces the old. Timers with an
    // empty key are not matched and can pile up.
    if (!rec->key.empty()) unschedule(rec->key);
    rec->seq = Scheduler::nextSequence();
    extras().timers.push_back(rec);
    // Outside a running scene the record just waits in the list, and armTimers picks it up on
    // entry.
    if (running_ && runningScene_)
        runningScene_->scheduler().arm(this, rec, runningScene_->time(), runningScene_->frame());
}

void Node::scheduleOnce(std::function<void(float)> fn, float delay, const std::string& key) {
    auto rec = std::make_shared<TimerRecord>();
    rec->key = key;
    rec->fn = std::move(fn);
    rec->repeatsLeft = 0;
    rec->delayLeft = Action::seconds(delay);
    addTimer(std::move(rec));
}

void Node::schedule(std::function<void(float)> fn, float interval, unsigned repeat, float delay,
                    const std::string& key) {
    auto rec = std::make_shared<TimerRecord>();
    rec->key = key;
    rec->fn = std::move(fn);
    rec->interval = Action::seconds(interval);
    rec->repeatsLeft = repeat;
    rec->delayLeft = Action::seconds(delay);
    addTimer(std::move(rec));
}

void Node::schedule(std::function<void(float)> fn, float interval, const std::string& key) {
    // The interval doubles as the first delay: an interval of 0.5 passes a delay of 0.5, so the
    // first call is not immediate.
    schedule(std::move(fn), interval, kRepeatForever, interval, key);
}

void Node::unschedule(const std::string& key) {
    if (key.empty() || !extras_) return;
    auto& timers = extras_->timers;
    for (size_t i = 0; i < timers.size(); ++i) {
        if (timers[i]->key != key) continue;
        // Keeps the record alive past the erase, as disarm still needs it.
        std::shared_ptr<TimerRecord> rec = timers[i];
        timers.erase(timers.begin() + long(i));
        if (rec->armed && runningScene_)
            runningScene_->scheduler().disarm(*rec, runningScene_->time());
        return;
    }
}

void Node::unscheduleAllCallbacks() {
    if (!extras_) return;
    std::vector<std::shared_ptr<TimerRecord>> old;
    old.swap(extras_->timers);
    for (auto& rec : old) {
        if (rec->armed && runningScene_)
            runningScene_->scheduler().disarm(*rec, runningScene_->time());
    }
}

bool Node::isScheduled(const std::string& key) const {
    if (!extras_) return false;
    for (const auto& rec : extras_->timers) {
        if (rec->key == key) return true;
    }
    return false;
}

void Node::armTimers() {
    if (!extras_) return;
    for (auto& rec : extras_->timers) {
        if (!rec->armed)
            runningScene_->scheduler().arm(this, rec, runningScene_->time(),
                                           runningScene_->frame());
    }
}

void Node::disarmTimers() {
    if (!extras_) return;
    for (auto& rec : extras_->timers) {
        // The record stays in the node's list, so entering a scene again can arm it anew.
        if (rec->armed) runningScene_->scheduler().disarm(*rec, runningScene_->time());
    }
}

void Node::forgetTimer(const TimerRecord* rec) {
    if (!extras_) return;
    auto& timers = extras_->timers;
    for (size_t i = 0; i < timers.size(); ++i) {
        // Matches by identity, not key, so a newer timer under the same key is left alone. Nothing
        // is disarmed here.
        if (timers[i].get() == rec) {
            timers.erase(timers.begin() + long(i));
            return;
        }
    }
}

void Node::scheduleUpdate() {
    if (updateScheduled_) return;
    // The wish is kept on the node; when it is not running, onEnter does the registering.
    updateScheduled_ = true;
    if (running_ && runningScene_) runningScene_->addUpdating(this);
}

void Node::unscheduleUpdate() {
    if (!updateScheduled_) return;
    updateScheduled_ = false;
    if (runningScene_) runningScene_->removeUpdating(this);
}

// ---- Input ----

void Node::addTouchListener(std::shared_ptr<TouchListener> listener) {
    if (listener) extras().touchListeners.push_back(std::move(listener));
}

void Node::removeTouchListener(TouchListener* listener) {
    if (!extras_) return;
    auto& l = extras_->touchListeners;
    l.erase(std::remove_if(l.begin(), l.end(), [&](const auto& x) { return x.get() == listener; }),
            l.end());
}

void Node::addKeyListener(std::shared_ptr<KeyListener> listener) {
    if (listener) extras().keyListeners.push_back(std::move(listener));
}

void Node::removeKeyListener(KeyListener* listener) {
    if (!extras_) return;
    auto& l = extras_->keyListeners;
    l.erase(std::remove_if(l.begin(), l.end(), [&](const auto& x) { return x.get() == listener; }),
            l.end());
}

void Node::removeAllListeners() {
    if (!extras_) return;
    extras_->touchListeners.clear();
    extras_->keyListeners.clear();
}

const std::vector<std::shared_ptr<TouchListener>>& Node::touchListeners() const {
    return extras_ ? extras_->touchListeners : kNoTouchListeners;
}

const std::vector<std::shared_ptr<KeyListener>>& Node::keyListeners() const {
    return extras_ ? extras_->keyListeners : kNoKeyListeners;
}

// ---- Drawing ----

void Node::visit(RenderQueue& queue, const Affine& parentToWorld) {
    // At scale 0 the node and everything under it collapse to nothing on screen.
    if (!visible_ || scaleX_ == 0.f || scaleY_ == 0.f) return;
    Affine world = parentToWorld * nodeToParentTransform();
    sortChildren();
    size_t i = 0;
    // Children with negative z go behind the node's own drawing, the rest in front. For z of -1, 0
    // and 2 the order is -1, the node, 0, 2.
    for (; i < children_.size() && children_[i]->z_ < 0; ++i) children_[i]->visit(queue, world);
    draw(queue, world);
    for (; i < children_.size(); ++i) children_[i]->visit(queue, world);
}

void Node::visit() {
    visit(Director::instance().renderQueue(), Affine::identity());
}

// A plain node draws nothing itself and only places its children; subclasses override this.
void Node::draw(RenderQueue&, const Affine&) {}

}  // namespace qe
