// A scrolling strip: a view of a fixed size (its content size) onto a larger inner container
// that holds the items. The container is dragged with the finger along the scroll direction and
// stays inside its range: horizontally its x runs from 0 (left end shown) to
// -(inner width - view width) (right end shown); vertically its y from view height - inner
// height (top shown) to 0. It does not bounce, keeps no momentum and shows no scroll bar. What
// the items draw is clipped to the view (a scissor) and only their visible part takes touches.
//
// Items go into innerContainer(). A touch that begins on a button inside the strip is the
// button's until the finger has moved more than kTakeOverDistance from where it went down; then
// the view cancels the button's touch and scrolls with the rest of it. A disabled view neither
// scrolls nor lets its items take touches.
#pragma once

#include <memory>

#include "engine/ui/Widget.h"

namespace qe {

class ScrollView : public Widget {
  public:
    enum class Direction { None, Horizontal, Vertical, Both };

    // Design units a drag on an item must cover before the view takes it over.
    static constexpr float kTakeOverDistance = 10.f;

    ScrollView();
    static std::shared_ptr<ScrollView> create();
    static std::shared_ptr<ScrollView> create(Size viewSize, Size innerSize,
                                              Direction direction = Direction::Horizontal);

    // The visible size is the content size (setContentSize). The inner size is at least the
    // view size on both axes.
    void setViewSize(Size s);
    Size viewSize() const { return contentSize(); }
    void setInnerContainerSize(Size s);
    Size innerContainerSize() const;
    Node* innerContainer() const { return inner_.get(); }

    void setDirection(Direction d) { direction_ = d; }
    Direction direction() const { return direction_; }
    void setClippingEnabled(bool on) { clipping_ = on; }
    bool clipsChildren() const override { return clipping_; }

    // Show the left / right / top / bottom end at once.
    void jumpToLeft();
    void jumpToRight();
    void jumpToTop();
    void jumpToBottom();
    // Moves the container by `delta` along the scroll direction, kept in range.
    void scrollBy(Vec2 delta);
    bool isDragging() const { return dragging_; }

    void visit(RenderQueue& queue, const Affine& parentToWorld) override;
    using Node::visit;

  protected:
    bool touchBegan(const Touch& touch) override;
    void touchMoved(const Touch& touch) override;
    void touchEnded(const Touch& touch) override;
    void touchCancelled(const Touch& touch) override;
    void interceptTouch(TouchPhase phase, Widget* sender, const Touch& touch) override;

  private:
    // The container position moved by `delta` and kept in range.
    Vec2 clamped(Vec2 position) const;
    void follow(const Touch& touch);

    std::shared_ptr<Node> inner_;
    Direction direction_ = Direction::Horizontal;
    bool clipping_ = true;
    bool dragging_ = false;
    // A drag that began on an item.
    bool watchingItem_ = false;
    int itemTouch_ = -1;
    Vec2 itemStart_;
    Vec2 last_;
};

}  // namespace qe
