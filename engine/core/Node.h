// The scene graph node: transform, tree, z-order, actions, timers and input listeners.
//
// Ownership: a parent owns its children (shared_ptr); a node lives while its parent keeps it
// (or someone holds its shared_ptr) and is destroyed when removed with nothing else holding
// it. Code outside the tree keeps:
//  - a raw pointer (`Sprite* knife_`) only to a node it never removes and whose parent outlives
//    the pointer: the usual case, a scene's own sprites, which live as long as the scene;
//  - a NodeRef<T> to a node that can be removed while the holder lives (removeFromParent,
//    removeChildByTag, a removeSelf action): it reads null once the node is gone, never
//    dangles;
//  - a shared_ptr only to keep a node alive off the tree on purpose.
// A node that should go away for a while is hidden (setVisible(false)), not moved off screen;
// a hidden node still has its bounding box where it stands, so a hit test on a node that can be
// hidden also checks isVisible().
// Nodes are created with qe::make<T>(...) or T::create(...). A node is "running" while it is in
// the tree of a scene the Director runs; only running nodes advance their actions and timers.
//
// Time rules (fixed step dt):
//  - A frame of a scene runs, in this order: actions, per-frame updates, timers.
//  - An action or timer started during frame F (or between F and F+1) is first advanced in
//    frame F+1, so an action and a timer of the same length started together end in the same
//    frame.
//  - Actions and timers of a node that is not running wait: they start counting when it enters a
//    running scene, pause (keeping their remaining time) when it leaves without cleanup, and are
//    dropped by cleanup() (removeFromParent() cleans up by default).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ActionPool.h"
#include "engine/core/Geometry.h"
#include "engine/core/RenderQueue.h"

namespace qe {

class Action;
class Scene;
struct TimerRecord;
class TouchListener;
class KeyListener;

using ActionPtr = std::unique_ptr<Action>;

// Passed as the repeat count of Node::schedule for a timer that never stops by itself.
constexpr unsigned kRepeatForever = 0xffffffffu;

class Node : public std::enable_shared_from_this<Node> {
  public:
    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    static std::shared_ptr<Node> create();
    // The building step of subclasses' factories; returns false when building failed.
    virtual bool init() { return true; }

    // ---- Transform ----
    void setPosition(Vec2 p);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
    void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }
    Vec2 position() const { return position_; }
    // Fraction of the content size that sits at the position and that scale and rotation turn
    // about. Node (0, 0); Sprite (0.5, 0.5).
    void setAnchorPoint(Vec2 a);
    Vec2 anchorPoint() const { return anchor_; }
    Vec2 anchorPointInPoints() const;
    // When set (layers and scenes), the position names the bottom-left corner whatever the
    // anchor; scale and rotation still turn about the anchor.
    void setIgnoreAnchorPointForPosition(bool ignore);
    bool ignoresAnchorPointForPosition() const { return ignoreAnchor_; }
    void setScale(float s) { setScale(s, s); }
    void setScale(float sx, float sy);
    void setScaleX(float sx) { setScale(sx, scaleY_); }
    void setScaleY(float sy) { setScale(scaleX_, sy); }
    float scale() const { return scaleX_; }  // the x scale
    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }
    // Degrees; positive turns clockwise on screen.
    void setRotation(float degrees);
    float rotation() const { return rotation_; }
    void setContentSize(Size s);
    Size contentSize() const { return contentSize_; }

    // Visibility is inherited by children when drawing; opacity (0-255) is not.
    void setVisible(bool v) { visible_ = v; }
    bool isVisible() const { return visible_; }
    virtual void setOpacity(uint8_t o) { opacity_ = o; }
    uint8_t opacity() const { return opacity_; }
    virtual void setColor(Color3B c) { color_ = c; }
    Color3B color() const { return color_; }

    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    const std::string& name() const;
    void setName(std::string n);

    // Maps this node's own coordinates (origin at the bottom-left of its content) to its
    // parent's.
    const Affine& nodeToParentTransform() const;
    Affine parentToNodeTransform() const { return nodeToParentTransform().inverse(); }
    Affine nodeToWorldTransform() const;
    Affine worldToNodeTransform() const { return nodeToWorldTransform().inverse(); }
    // World is the space of the root (the scene), which is the design space. Exact (up to
    // float rounding of the result) for chains of unrotated nodes: computed in double.
    Vec2 convertToNodeSpace(Vec2 worldPoint) const;
    Vec2 convertToWorldSpace(Vec2 nodePoint) const;
    // The axis-aligned box, in the parent's space, around the content rectangle under the
    // node's transform. Empty (containing no point) at scale 0 or with an empty content size.
    Rect boundingBox() const;

    // ---- Tree ----
    // z orders drawing among siblings (ties in order of arrival); negative z is drawn under the
    // parent's own picture. Adding a node that already has a parent does nothing.
    void addChild(std::shared_ptr<Node> child, int localZOrder = 0, int tag = -1);
    void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);  // the first child with the tag
    void removeAllChildren(bool cleanup = true);
    void removeFromParent(bool cleanup = true);
    Node* getChildByTag(int tag) const;  // the first child (in draw order) with the tag, or null
    Node* getChildByName(const std::string& name) const;
    // In draw order (sorted by z, ties by arrival).
    const std::vector<std::shared_ptr<Node>>& children() const;
    size_t childrenCount() const { return children_.size(); }
    Node* parent() const { return parent_; }
    void setLocalZOrder(int z);
    int localZOrder() const { return z_; }
    // The scene at the root of this node's tree, or null when the root is not a scene.
    Scene* scene() const;
    virtual Scene* asScene() { return nullptr; }
    const Scene* asScene() const { return const_cast<Node*>(this)->asScene(); }

    // ---- Life cycle ----
    bool isRunning() const { return running_; }
    // Called when the node enters / leaves a running scene. Overrides must call the base.
    virtual void onEnter();
    virtual void onExit();
    // Stops the actions and timers of this node and of all its descendants.
    virtual void cleanup();

    // ---- Actions ----
    // Takes the action and returns it (valid until it ends or is stopped). It takes the node's
    // state at its first step. Null is ignored (returns null).
    Action* runAction(ActionPtr action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    size_t numberOfRunningActions() const;

    // ---- Timers ----
    // A call-back fired once after `delay` seconds of the scene's running time (negative
    // delays act as 0: the next frame). Scheduling a key the node already has replaces the old
    // timer; an empty key is never replaced and only unscheduleAllCallbacks() removes it.
    void scheduleOnce(std::function<void(float)> fn, float delay, const std::string& key);
    // Fires first after `delay`, then `repeat` more times every `interval` seconds (repeat = 2
    // gives three calls; kRepeatForever never stops). Interval 0 fires every frame. The
    // argument passed is the time since the timer was armed or last fired.
    void schedule(std::function<void(float)> fn, float interval, unsigned repeat, float delay,
                  const std::string& key);
    // Every `interval` seconds, forever, the first after one interval.
    void schedule(std::function<void(float)> fn, float interval, const std::string& key);
    void unschedule(const std::string& key);
    void unscheduleAllCallbacks();
    bool isScheduled(const std::string& key) const;

    // Per-frame update(dt) while running and the scene is not paused.
    void scheduleUpdate();
    void unscheduleUpdate();
    bool isUpdateScheduled() const { return updateScheduled_; }
    virtual void update(float dt) { (void)dt; }

    // ---- Input ----
    void addTouchListener(std::shared_ptr<TouchListener> listener);
    void removeTouchListener(TouchListener* listener);
    const std::vector<std::shared_ptr<TouchListener>>& touchListeners() const;
    void addKeyListener(std::shared_ptr<KeyListener> listener);
    void removeKeyListener(KeyListener* listener);
    const std::vector<std::shared_ptr<KeyListener>>& keyListeners() const;
    void removeAllListeners();

    // ---- Drawing ----
    // Skips invisible nodes and nodes at scale 0 with their children; draws negative-z
    // children, then draw(), then the other children. Subclasses that override it should add `using
    // Node::visit;`.
    virtual void visit(RenderQueue& queue, const Affine& parentToWorld);
    // Visits into the Director's current render queue with an identity parent transform (used
    // to draw one node into a render target).
    void visit();
    virtual void draw(RenderQueue& queue, const Affine& nodeToWorld);

    // While a scene steps, nodes taken out of the tree are released only when the outermost
    // step ends. A node whose action, update or timer removes it (or an ancestor) so stays
    // alive until its code returns, without taking a reference on every node every frame.
    class DeferRelease {
      public:
        DeferRelease();
        ~DeferRelease();
        DeferRelease(const DeferRelease&) = delete;
        DeferRelease& operator=(const DeferRelease&) = delete;
    };

  protected:
    void sortChildren() const;
    // Used by the Scene while it runs frames.
    friend class Scene;
    friend class Scheduler;
    friend class Action;
    void stepActions(double dt, uint64_t frame);
    // Asks for what stepActions reads first: the node's own fields (Scene::step does it 32 nodes
    // ahead), then the action it steps or its trees (16 ahead, once the node's fields have come).
    void prefetchNode() const;
    void prefetchActions() const;
    // The action being stepped was stopped by the node (inside a call-back).
    bool stoppedInStep() const {
        return steppingActions_ && steppingIndex_ < actions_.size() &&
               actions_[steppingIndex_].stopped;
    }

  private:
    void markTransformDirty() { transformDirty_ = true; }
    void registerActions();
    void unregisterActions();
    void armTimers();
    void disarmTimers();
    void addTimer(std::shared_ptr<TimerRecord> rec);
    void forgetTimer(const TimerRecord* rec);
    void detachChild(size_t index, bool cleanup);

    // What few nodes have: a name, timers, input listeners. Made on first use, so that the part
    // of a node a frame reads stays small.
    struct Extras {
        std::string name;
        std::vector<std::shared_ptr<TimerRecord>> timers;
        std::vector<std::shared_ptr<TouchListener>> touchListeners;
        std::vector<std::shared_ptr<KeyListener>> keyListeners;
    };
    Extras& extras();

    struct RunningAction {
        ActionPtr action;
        uint64_t stamp = 0;  // scene frame in which it was added or armed
        bool stopped = false;
        // The action's memory (with the actions inside it) runs from linesBelow cache lines
        // under its address to linesAbove over it; 0, 0 when it lies too far apart.
        uint8_t linesBelow = 0;
        uint8_t linesAbove = 0;
    };

    uint64_t arrival_ = 0;  // here so that the block below starts 32 bytes in (see there)
    // The fields a frame touches on every node come first and together: what the action step
    // reads and what actions change, then the list of running actions, then what the visit
    // reads. A node lies on 16 bytes, so the first 32 of these are in one cache line three times
    // in four.
    // While the node runs one action whose step has gone on without ending, the action that
    // step advances (Action::current), stepped directly until it would end.
    Action* direct_ = nullptr;
    Vec2 position_;
    float scaleX_ = 1.f, scaleY_ = 1.f;
    float rotation_ = 0.f;
    mutable bool transformDirty_ = true;
    bool running_ = false;
    bool steppingActions_ = false;
    bool visible_ = true;
    std::vector<RunningAction, ActionPoolAllocator<RunningAction>> actions_;
    Vec2 anchor_;
    Size contentSize_;
    mutable Affine transform_;
    uint8_t opacity_ = 255;
    Color3B color_;
    int z_ = 0;
    int tag_ = -1;
    bool ignoreAnchor_ = false;
    mutable bool childrenUnsorted_ = false;
    bool updateScheduled_ = false;
    mutable std::vector<std::shared_ptr<Node>> children_;
    int32_t actionSlot_ = -1;  // index in the running scene's list of acting nodes
    int32_t updateSlot_ = -1;
    uint32_t steppingIndex_ = 0;  // in actions_, while steppingActions_
    Node* parent_ = nullptr;
    Scene* runningScene_ = nullptr;  // set while running
    uint64_t nextArrival_ = 0;
    std::unique_ptr<Extras> extras_;
};

// A handle to a node that does not keep it alive: get() is the node while it exists, null once
// it has been destroyed (removed from its parent with nothing else holding it).
template <class T>
class NodeRef {
  public:
    NodeRef() = default;
    NodeRef(std::nullptr_t) {}
    // The node must be held by a shared_ptr (every node made by create() or make() is).
    NodeRef(T* node) : node_(node ? node->weak_from_this() : std::weak_ptr<Node>()), raw_(node) {}

    T* get() const { return node_.expired() ? nullptr : raw_; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const T* other) const { return get() == other; }
    bool operator!=(const T* other) const { return get() != other; }

  private:
    std::weak_ptr<Node> node_;
    T* raw_ = nullptr;  // the node as T, valid while node_ has not expired
};

template <class T, class... Args>
std::shared_ptr<T> make(Args&&... args) {
    return std::make_shared<T>(std::forward<Args>(args)...);
}

}  // namespace qe
