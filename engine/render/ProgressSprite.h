// A bar-type progress display: shows the part of a picture between a minimum and a maximum
// corner that grow from `midpoint` as the percentage rises.
//
// In unit coordinates of the picture (0..1, origin bottom-left), with a = percentage / 100 and
// per axis k = (1 - rate) + rate * a:
//     min = midpoint * (1 - k)        max = midpoint + k * (1 - midpoint)
// So rate (1, 0) with midpoint (0, y) grows from the left edge to the right; rate (0, 1) with
// midpoint (x, 0) grows from the bottom up; midpoint (0.5, 0.5) with rate (1, 1) grows from the
// centre. The progressTo action drives setPercentage.
//
// The picture is an inner sprite (not a child): its texture, texture rect, flips and blend are
// used; the progress node's own colour and opacity tint it.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Action.h"
#include "engine/core/Node.h"
#include "engine/core/Sprite.h"

namespace qe {

class ProgressSprite : public Node, public ProgressTarget {
  public:
    ProgressSprite();
    // A sprite without a picture is allowed: the bar draws nothing and has size 0 until it
    // gets one (setTexture / setSprite).
    static std::shared_ptr<ProgressSprite> create(std::shared_ptr<Sprite> sprite);
    static std::shared_ptr<ProgressSprite> create(const std::string& fileName);

    void setSprite(std::shared_ptr<Sprite> sprite);
    Sprite* sprite() const { return sprite_.get(); }
    // Gives the inner sprite a new picture and takes its size.
    void setTexture(const std::string& fileName);

    void setMidpoint(Vec2 m);
    Vec2 midpoint() const { return midpoint_; }
    void setBarChangeRate(Vec2 r);
    Vec2 barChangeRate() const { return rate_; }
    // Clamped to 0..100.
    void setPercentage(float percent) override;
    float percentage() const override { return percentage_; }

    // The unit rectangle shown (0..1 of the picture, origin bottom-left), and the same in this
    // node's coordinates (points). Empty at 0 % on a changing axis.
    Rect visibleUnitRect() const;
    Rect visibleRect() const;

    using Node::visit;
    void draw(RenderQueue& queue, const Affine& nodeToWorld) override;

  private:
    void syncSize();

    std::shared_ptr<Sprite> sprite_;
    Vec2 midpoint_{0.5f, 0.5f};
    Vec2 rate_{1.f, 1.f};
    float percentage_ = 0.f;
};

}  // namespace qe
