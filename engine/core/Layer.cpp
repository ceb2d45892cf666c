/*
 * Gives layers their size and placing, and turns a coloured layer into one untextured quad. The
 * colour lives in the node's own colour and opacity, so whatever changes those shows at the next
 * draw. Drawing maps the content rectangle's corners to world space and queues them.
 */
#include "engine/core/Layer.h"

#include "engine/core/Director.h"
#include "engine/core/Sprite.h"

namespace qe {

Layer::Layer() {
    setContentSize(Director::instance().visibleSize());
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
}

std::shared_ptr<Layer> Layer::create() {
    return std::make_shared<Layer>();
}

LayerColor::LayerColor(Color4B c) {
    setColor({c.r, c.g, c.b});
    setOpacity(c.a);
}

LayerColor::LayerColor(Color4B c, float width, float height) : LayerColor(c) {
    setContentSize({width, height});
}

std::shared_ptr<LayerColor> LayerColor::create(Color4B c) {
    return std::make_shared<LayerColor>(c);
}

std::shared_ptr<LayerColor> LayerColor::create(Color4B c, float w, float h) {
    return std::make_shared<LayerColor>(c, w, h);
}

Color4B LayerColor::layerColor() const {
    Color3B c = color();
    return {c.r, c.g, c.b, opacity()};
}

void LayerColor::draw(RenderQueue& queue, const Affine& m) {
    const float w = contentSize().width, h = contentSize().height;
    // A negated size or full transparency queues nothing, so no draw work is spent on it.
    if (w <= 0 || h <= 0 || opacity() == 0) return;
    Color4B col = vertexColor(color(), opacity(), true);
    // Mapping each corner by itself keeps rotation, which a bounding box would lose.
    Vec2 bl = m.apply({0, 0}), br = m.apply({w, 0}), tl = m.apply({0, h}), tr = m.apply({w, h});
    Quad q;
    q.bl = {bl.x, bl.y, col, 0, 1};
    q.br = {br.x, br.y, col, 1, 1};
    q.tl = {tl.x, tl.y, col, 0, 0};
    q.tr = {tr.x, tr.y, col, 1, 0};
    queue.addQuad(nullptr, ShaderKind::Solid, BlendFunc::premultiplied(), q);
}

}  // namespace qe
