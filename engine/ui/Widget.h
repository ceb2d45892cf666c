// Base of the touchable widgets (Button, ScrollView).
//
// A widget takes touches only while it and every widget above it are enabled and visible, and
// only where the touch falls inside its box and inside every clipping widget above it (a button
// scrolled out of its strip's visible part cannot be pressed).
//
// Touches a widget claims are also passed up to the widgets above it, so a scroll view can take
// over a drag that began on a button inside it: it then cancels the button's touch (the button
// reports Cancelled and nothing more for that touch) and scrolls.
#pragma once

#include <functional>
#include <memory>

#include "engine/core/Input.h"
#include "engine/core/Node.h"

namespace qe {

enum class TouchEventType { Began, Moved, Ended, Cancelled };

class Widget : public Node {
  public:
    Widget();
    ~Widget() override;

    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    // Enabled and visible, and so is every widget (and node) above it.
    bool acceptsTouches() const;

    // True when `worldPoint` (scene space) lies in this widget's content rectangle and inside
    // the clip of every clipping widget above it.
    bool hitTest(Vec2 worldPoint) const;
    // The nearest ancestor that is a widget, or null.
    Widget* parentWidget() const;

    // Clipping widgets draw and take touches only inside their own rectangle.
    virtual bool clipsChildren() const { return false; }

    // True while the widget follows a touch that began on it.
    bool isTracking() const { return tracking_; }
    // Stops following the current touch: the widget reports Cancelled (onTouchCancelledByParent)
    // and ignores the rest of that touch.
    void cancelTrackedTouch();

  protected:
    // Called on every ancestor widget for the touch events of a descendant that claimed the
    // touch. `sender` may be cancelled with cancelTrackedTouch().
    virtual void interceptTouch(TouchPhase phase, Widget* sender, const Touch& touch) {
        (void)phase, (void)sender, (void)touch;
    }
    void passToAncestors(TouchPhase phase, const Touch& touch);
    virtual void onTouchCancelledByParent() {}

    // Touch handling of the subclass. Returning true from began claims the touch.
    virtual bool touchBegan(const Touch& touch) = 0;
    virtual void touchMoved(const Touch& touch) = 0;
    virtual void touchEnded(const Touch& touch) = 0;
    virtual void touchCancelled(const Touch& touch) = 0;

    bool tracking_ = false;

  private:
    void installListener();
    // Ends a touch the dispatcher dropped without telling us, as if it had been cancelled.
    void abandonTouch();
    bool enabled_ = true;
    int touchId_ = -1;
    Touch lastTouch_;
    std::shared_ptr<TouchListener> listener_;
};

}  // namespace qe
