// A push button drawn from one picture. Its content size is the picture's size and its anchor
// is the centre. It reports its touch to a call-back with itself as the sender:
//   Began     a touch started on it (it claims and swallows the touch);
//   Moved     each move of that touch;
//   Ended     the finger was lifted over the button;
//   Cancelled the finger was lifted outside it, the touch was cancelled, the button was
//             disabled or hidden meanwhile, or a scroll view above it took the touch over.
// A disabled or hidden button (or one under a disabled widget) ignores touches, which then reach
// whatever lies below it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Sprite.h"
#include "engine/ui/Widget.h"

namespace qe {

class Button : public Widget {
  public:
    using Callback = std::function<void(Node* sender, TouchEventType type)>;

    Button();
    // A missing picture gives the texture source's placeholder (and its warning).
    static std::shared_ptr<Button> create(const std::string& normalImage);

    void setNormalImage(const std::string& fileName);
    const TexturePtr& texture() const { return picture_->texture(); }

    void setTouchEventCallback(Callback cb) { callback_ = std::move(cb); }
    // True while a touch that began on the button is held over it.
    bool isHighlighted() const { return highlighted_; }

    using Node::visit;
    void draw(RenderQueue& queue, const Affine& nodeToWorld) override;

  protected:
    bool touchBegan(const Touch& touch) override;
    void touchMoved(const Touch& touch) override;
    void touchEnded(const Touch& touch) override;
    void touchCancelled(const Touch& touch) override;
    void onTouchCancelledByParent() override;

  private:
    void report(TouchEventType type);

    std::shared_ptr<Sprite> picture_;  // not in the tree: the button draws it as its own picture
    Callback callback_;
    bool highlighted_ = false;
};

}  // namespace qe
