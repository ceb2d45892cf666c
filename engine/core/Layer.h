// Full-screen building blocks: a Layer is a node of the visible size whose position names its
// bottom-left corner; a LayerColor fills itself with one colour.
#pragma once

#include <memory>

#include "engine/core/Node.h"

namespace qe {

class Layer : public Node {
  public:
    Layer();  // content size = the Director's visible size, anchor (0.5, 0.5) ignored for position
    static std::shared_ptr<Layer> create();
};

class LayerColor : public Layer {
  public:
    explicit LayerColor(Color4B color = {0, 0, 0, 0});
    LayerColor(Color4B color, float width, float height);
    static std::shared_ptr<LayerColor> create(Color4B color);
    static std::shared_ptr<LayerColor> create(Color4B color, float width, float height);

    // The colour's alpha is the node's opacity (setOpacity changes it, fades act on it).
    Color4B layerColor() const;

    using Node::visit;
    void draw(RenderQueue& queue, const Affine& nodeToWorld) override;
};

}  // namespace qe
