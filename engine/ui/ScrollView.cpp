/*
 * Shows a larger inner node through a fixed-size view by moving that node's position. Drags reach
 * it by two routes: a touch on the strip itself comes through touchBegan and touchMoved, one that
 * a descendant widget claimed comes through interceptTouch. Both share dragging_ and last_ and end
 * in follow(), which turns finger travel into a scrollBy(). Each position set here passes through
 * clamped(), which reads both sizes, so a size must be set before the position is clamped against
 * it.
 */
#include "engine/ui/ScrollView.h"

#include <algorithm>

namespace qe {

ScrollView::ScrollView() : inner_(Node::create()) {
    addChild(inner_);
}

std::shared_ptr<ScrollView> ScrollView::create() {
    return std::make_shared<ScrollView>();
}

std::shared_ptr<ScrollView> ScrollView::create(Size viewSize, Size innerSize, Direction d) {
    auto v = std::make_shared<ScrollView>();
    v->setViewSize(viewSize);
    v->setInnerContainerSize(innerSize);
    v->setDirection(d);
    return v;
}

void ScrollView::setViewSize(Size s) {
    setContentSize(s);
    // Passing the present inner size again grows it to the new view where needed and clamps the
    // position anew; a smaller view leaves the inner size alone.
    setInnerContainerSize(inner_->contentSize());
}

void ScrollView::setInnerContainerSize(Size s) {
    Size view = contentSize();
    inner_->setContentSize({std::max(s.width, view.width), std::max(s.height, view.height)});
    inner_->setPosition(clamped(inner_->position()));
}

Size ScrollView::innerContainerSize() const {
    return inner_->contentSize();
}

// The lower bounds are never above 0, as std::clamp requires. With a view 300 wide and an inner
// width of 800, x stays in -500 to 0.
Vec2 ScrollView::clamped(Vec2 p) const {
    Size view = contentSize(), in = inner_->contentSize();
    float minX = std::min(0.f, view.width - in.width);
    float minY = std::min(0.f, view.height - in.height);
    return {std::clamp(p.x, minX, 0.f), std::clamp(p.y, minY, 0.f)};
}

void ScrollView::jumpToLeft() {
    inner_->setPosition(clamped({0.f, inner_->position().y}));
}

void ScrollView::jumpToRight() {
    // Deliberately too far: for inner width 800 and view 300, -800 is clamped to -500, the right
    // end.
    inner_->setPosition(clamped({-inner_->contentSize().width, inner_->position().y}));
}

void ScrollView::jumpToTop() {
    inner_->setPosition(clamped({inner_->position().x, -inner_->contentSize().height}));
}

void ScrollView::jumpToBottom() {
    inner_->setPosition(clamped({inner_->position().x, 0.f}));
}

void ScrollView::scrollBy(Vec2 delta) {
    bool h = direction_ == Direction::Horizontal || direction_ == Direction::Both;
    bool v = direction_ == Direction::Vertical || direction_ == Direction::Both;
    Vec2 p = inner_->position();
    inner_->setPosition(clamped({p.x + (h ? delta.x : 0.f), p.y + (v ? delta.y : 0.f)}));
}

void ScrollView::follow(const Touch& touch) {
    // The finger's travel in the view's own space, so a scaled parent scrolls at finger speed.
    Vec2 delta = convertToNodeSpace(touch.location) - convertToNodeSpace(last_);
    // Updated even when clamping swallows the movement, so a finger that overshot an end scrolls
    // back as soon as it turns round.
    last_ = touch.location;
    scrollBy(delta);
}

bool ScrollView::touchBegan(const Touch& touch) {
    dragging_ = true;
    last_ = touch.location;
    return true;
}

void ScrollView::touchMoved(const Touch& touch) {
    if (!acceptsTouches()) {
        dragging_ = false;
        return;
    }
    if (dragging_) follow(touch);
}

void ScrollView::touchEnded(const Touch&) {
    dragging_ = false;
}

void ScrollView::touchCancelled(const Touch&) {
    dragging_ = false;
}

void ScrollView::interceptTouch(TouchPhase phase, Widget* sender, const Touch& touch) {
    switch (phase) {
        case TouchPhase::Began:
            if (isTracking() || !acceptsTouches()) return;
            watchingItem_ = true;
            itemTouch_ = touch.id;
            itemStart_ = touch.location;
            // Not touched again until the take-over, when follow() measures from it.
            last_ = touch.location;
            dragging_ = false;
            return;
        case TouchPhase::Moved:
            if (!watchingItem_ || touch.id != itemTouch_) return;
            if (!acceptsTouches()) {
                watchingItem_ = dragging_ = false;
                return;
            }
            if (!dragging_) {
                if (touch.location.distance(itemStart_) <= kTakeOverDistance) return;
                dragging_ = true;
                // This clears only the sender's tracking; it keeps its touch id and goes on
                // passing Moved and Ended up to here.
                sender->cancelTrackedTouch();
            }
            // From the point where the finger went down, so the items stay under it.
            follow(touch);
            return;
        case TouchPhase::Ended:
        case TouchPhase::Cancelled:
            if (touch.id != itemTouch_) return;
            watchingItem_ = dragging_ = false;
            itemTouch_ = -1;
            return;
    }
}

void ScrollView::visit(RenderQueue& queue, const Affine& parentToWorld) {
    if (!isVisible()) return;
    if (!clipping_) {
        Node::visit(queue, parentToWorld);
        return;
    }
    // The clip needs this view's own transform, while Node::visit takes the parent's.
    Affine world = parentToWorld * nodeToParentTransform();
    Size s = contentSize();
    queue.pushClip(world.applyRect(Rect(0, 0, s.width, s.height)));
    Node::visit(queue, parentToWorld);
    queue.popClip();
}

}  // namespace qe
