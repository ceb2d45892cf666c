#include "engine/ui/Widget.h"

#include <vector>

#include "engine/core/Director.h"

namespace qe {

Widget::Widget() {
    installListener();
}

Widget::~Widget() = default;

void Widget::installListener() {
    listener_ = TouchListener::create();
    listener_->setSwallowTouches(true);
    // The widget owns the listener, so `this` outlives every call; `self` keeps the widget alive
    // while a call-back removes it from the scene.
    listener_->onTouchBegan = [this](const Touch& t) {
        if (touchId_ >= 0) {
            // The dispatcher forgets touches silently when another scene comes on top: a new
            // touch with the same id, or one while no other touch is down, means ours is over.
            bool stale =
                t.id == touchId_ || Director::instance().eventDispatcher().activeTouches() == 0;
            if (!stale) return false;  // one finger at a time
            auto self = shared_from_this();
            abandonTouch();
        }
        if (!acceptsTouches() || !hitTest(t.location)) return false;
        auto self = shared_from_this();
        if (!touchBegan(t)) return false;
        touchId_ = t.id;
        lastTouch_ = t;
        tracking_ = true;
        passToAncestors(TouchPhase::Began, t);
        return true;
    };
    listener_->onTouchMoved = [this](const Touch& t) {
        if (t.id != touchId_) return;
        auto self = shared_from_this();
        lastTouch_ = t;
        if (tracking_) touchMoved(t);
        passToAncestors(TouchPhase::Moved, t);
    };
    listener_->onTouchEnded = [this](const Touch& t) {
        if (t.id != touchId_) return;
        auto self = shared_from_this();
        touchId_ = -1;
        if (tracking_) {
            tracking_ = false;
            touchEnded(t);
        }
        passToAncestors(TouchPhase::Ended, t);
    };
    listener_->onTouchCancelled = [this](const Touch& t) {
        if (t.id != touchId_) return;
        auto self = shared_from_this();
        touchId_ = -1;
        if (tracking_) {
            tracking_ = false;
            touchCancelled(t);
        }
        passToAncestors(TouchPhase::Cancelled, t);
    };
    addTouchListener(listener_);
}

void Widget::abandonTouch() {
    Touch t = lastTouch_;
    touchId_ = -1;
    if (tracking_) {
        tracking_ = false;
        touchCancelled(t);
    }
    passToAncestors(TouchPhase::Cancelled, t);
}

void Widget::setEnabled(bool enabled) {
    enabled_ = enabled;
}

bool Widget::acceptsTouches() const {
    for (const Node* n = this; n; n = n->parent()) {
        if (!n->isVisible()) return false;
        auto* w = dynamic_cast<const Widget*>(n);
        if (w && !w->enabled_) return false;
    }
    return true;
}

namespace {

// The point lies on the node's content rectangle as drawn. A node squashed to nothing (scale 0
// on an axis, here or above) covers no point.
bool onContent(const Node& n, Vec2 worldPoint) {
    Affine m = n.nodeToWorldTransform();
    if (m.a * m.d - m.b * m.c == 0.f) return false;
    Size s = n.contentSize();
    return Rect(0, 0, s.width, s.height).containsPoint(n.convertToNodeSpace(worldPoint));
}

}  // namespace

bool Widget::hitTest(Vec2 worldPoint) const {
    if (!onContent(*this, worldPoint)) return false;
    for (const Widget* w = parentWidget(); w; w = w->parentWidget())
        if (w->clipsChildren() && !onContent(*w, worldPoint)) return false;
    return true;
}

Widget* Widget::parentWidget() const {
    for (Node* n = parent(); n; n = n->parent())
        if (auto* w = dynamic_cast<Widget*>(n)) return w;
    return nullptr;
}

void Widget::passToAncestors(TouchPhase phase, const Touch& touch) {
    std::vector<std::shared_ptr<Node>> chain;
    for (Widget* w = parentWidget(); w; w = w->parentWidget())
        chain.push_back(w->shared_from_this());
    for (auto& n : chain) static_cast<Widget*>(n.get())->interceptTouch(phase, this, touch);
}

void Widget::cancelTrackedTouch() {
    if (!tracking_) return;
    tracking_ = false;
    onTouchCancelledByParent();
}

}  // namespace qe
