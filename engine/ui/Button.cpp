/*
 * Shows one sprite as the button's face and turns the widget's touch hooks into call-back events.
 * The hooks update highlighted_ before they call report, so the call-back sees the new state. A
 * lift becomes Ended or Cancelled depending on where the finger is and whether touches are still
 * accepted.
 */
#include "engine/ui/Button.h"

namespace qe {

Button::Button() : picture_(Sprite::create()) {
    setAnchorPoint({0.5f, 0.5f});
    picture_->setAnchorPoint({0.f, 0.f});
}

std::shared_ptr<Button> Button::create(const std::string& normalImage) {
    auto b = std::make_shared<Button>();
    b->setNormalImage(normalImage);
    return b;
}

void Button::setNormalImage(const std::string& fileName) {
    picture_->setTexture(fileName);
    // Replaces any size set earlier, so a custom size must be set after the picture.
    setContentSize(picture_->contentSize());
}

void Button::draw(RenderQueue& queue, const Affine& nodeToWorld) {
    const TexturePtr& tex = picture_->texture();
    if (!tex) return;
    // The sprite has no parent to take these from, so they are copied over at each draw, and later
    // changes to the button show up.
    picture_->setOpacity(opacity());
    picture_->setColor(color());
    picture_->setContentSize(contentSize());
    queue.addQuad(tex.get(), ShaderKind::Textured, picture_->blendFunc(),
                  picture_->makeQuad(nodeToWorld));
}

void Button::report(TouchEventType type) {
    // The call-back may drop the last reference to the button (removing it from the scene).
    auto self = shared_from_this();
    if (callback_) callback_(this, type);
}

bool Button::touchBegan(const Touch&) {
    highlighted_ = true;
    report(TouchEventType::Began);
    return true;
}

void Button::touchMoved(const Touch& touch) {
    if (!acceptsTouches()) {
        cancelTrackedTouch();
        return;
    }
    highlighted_ = hitTest(touch.location);
    report(TouchEventType::Moved);
}

void Button::touchEnded(const Touch& touch) {
    bool inside = acceptsTouches() && hitTest(touch.location);
    highlighted_ = false;
    report(inside ? TouchEventType::Ended : TouchEventType::Cancelled);
}

void Button::touchCancelled(const Touch&) {
    highlighted_ = false;
    report(TouchEventType::Cancelled);
}

void Button::onTouchCancelledByParent() {
    highlighted_ = false;
    report(TouchEventType::Cancelled);
}

}  // namespace qe
