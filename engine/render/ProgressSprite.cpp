/*
 * Draws the part of an inner sprite's quad that a percentage uncovers. The setters just store
 * clamped values; visibleUnitRect() works the rectangle out from percentage, midpoint and rate on
 * each call, so there is no cached shape to refresh. draw() takes the sprite's full quad and cuts
 * that rectangle out of positions and texture coordinates alike, so the picture is revealed rather
 * than squeezed. The node's size follows the sprite's through syncSize().
 */
#include "engine/render/ProgressSprite.h"

#include <algorithm>

namespace qe {

namespace {

float clamp01(float v) {
    return v < 0.f ? 0.f : v > 1.f ? 1.f : v;
}

// `x` and `y` are fractions of the quad, so (0, 0) gives bl and (1, 0) gives br.
Vertex lerpVertex(const Quad& q, float x, float y, Color4B color) {
    // The sprite's quad is a parallelogram: bl + (br - bl) x + (tl - bl) y is exact.
    Vertex v;
    v.x = q.bl.x + (q.br.x - q.bl.x) * x + (q.tl.x - q.bl.x) * y;
    v.y = q.bl.y + (q.br.y - q.bl.y) * x + (q.tl.y - q.bl.y) * y;
    v.u = q.bl.u + (q.br.u - q.bl.u) * x + (q.tl.u - q.bl.u) * y;
    v.v = q.bl.v + (q.br.v - q.bl.v) * x + (q.tl.v - q.bl.v) * y;
    v.color = color;
    return v;
}

}  // namespace

ProgressSprite::ProgressSprite() {
    setAnchorPoint({0.5f, 0.5f});
}

std::shared_ptr<ProgressSprite> ProgressSprite::create(std::shared_ptr<Sprite> sprite) {
    auto p = std::make_shared<ProgressSprite>();
    p->setSprite(sprite ? std::move(sprite) : Sprite::create());
    return p;
}

std::shared_ptr<ProgressSprite> ProgressSprite::create(const std::string& fileName) {
    return create(Sprite::create(fileName));
}

void ProgressSprite::setSprite(std::shared_ptr<Sprite> sprite) {
    sprite_ = std::move(sprite);
    syncSize();
}

void ProgressSprite::setTexture(const std::string& fileName) {
    if (!sprite_) sprite_ = Sprite::create();
    sprite_->setTexture(fileName);
    syncSize();
}

void ProgressSprite::syncSize() {
    Size s = sprite_ ? sprite_->contentSize() : Size();
    // Sets the size just when it differs, since draw() calls this for each frame drawn.
    if (s != contentSize()) setContentSize(s);
}

void ProgressSprite::setMidpoint(Vec2 m) {
    midpoint_ = {clamp01(m.x), clamp01(m.y)};
}

void ProgressSprite::setBarChangeRate(Vec2 r) {
    rate_ = {clamp01(r.x), clamp01(r.y)};
}

void ProgressSprite::setPercentage(float percent) {
    if (!(percent >= 0.f)) percent = 0.f;  // NaN too
    percentage_ = std::min(percent, 100.f);
}

Rect ProgressSprite::visibleUnitRect() const {
    float a = percentage_ / 100.f;
    // With rate (1, 0), midpoint (0.5, 0) and 50 %, kx is 0.5 and ky is 1: x runs from 0.25 to
    // 0.75 and y over the full height.
    float kx = (1.f - rate_.x) + rate_.x * a;
    float ky = (1.f - rate_.y) + rate_.y * a;
    float minX = midpoint_.x * (1.f - kx), minY = midpoint_.y * (1.f - ky);
    float maxX = midpoint_.x + kx * (1.f - midpoint_.x);
    float maxY = midpoint_.y + ky * (1.f - midpoint_.y);
    return {minX, minY, maxX - minX, maxY - minY};
}

Rect ProgressSprite::visibleRect() const {
    Rect u = visibleUnitRect();
    Size s = contentSize();
    return {u.minX() * s.width, u.minY() * s.height, u.size.width * s.width,
            u.size.height * s.height};
}

void ProgressSprite::draw(RenderQueue& queue, const Affine& nodeToWorld) {
    syncSize();  // the inner sprite may have been given a new picture directly
    if (!sprite_ || !sprite_->texture()) return;
    Rect u = visibleUnitRect();
    if (u.empty() || contentSize().width <= 0.f || contentSize().height <= 0.f) return;
    Quad full = sprite_->makeQuad(nodeToWorld);
    // The tint is this node's colour and opacity, not the sprite's, in the form the texture's
    // premultiplied flag asks for.
    Color4B c = vertexColor(color(), opacity(), sprite_->texture()->premultiplied);
    Quad part;
    part.bl = lerpVertex(full, u.minX(), u.minY(), c);
    part.br = lerpVertex(full, u.maxX(), u.minY(), c);
    part.tl = lerpVertex(full, u.minX(), u.maxY(), c);
    part.tr = lerpVertex(full, u.maxX(), u.maxY(), c);
    queue.addQuad(sprite_->texture().get(), ShaderKind::Textured, sprite_->blendFunc(), part);
}

}  // namespace qe
