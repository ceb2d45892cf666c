#include "engine/core/Sprite.h"

#include <utility>

#include "engine/core/Director.h"

namespace qe {

Color4B vertexColor(Color3B c, uint8_t opacity, bool premultiplied) {
    if (!premultiplied) return {c.r, c.g, c.b, opacity};
    auto mul = [opacity](uint8_t v) { return uint8_t((unsigned(v) * opacity + 127) / 255); };
    return {mul(c.r), mul(c.g), mul(c.b), opacity};
}

Sprite::Sprite() {
    setAnchorPoint({0.5f, 0.5f});
}

std::shared_ptr<Sprite> Sprite::create(const std::string& fileName) {
    auto s = std::make_shared<Sprite>();
    s->setTexture(fileName);
    return s;
}

std::shared_ptr<Sprite> Sprite::create(TexturePtr texture) {
    auto s = std::make_shared<Sprite>();
    s->setTexture(std::move(texture));
    return s;
}

std::shared_ptr<Sprite> Sprite::create() {
    return std::make_shared<Sprite>();
}

void Sprite::setTexture(const std::string& fileName) {
    setTexture(Director::instance().textureSource().load(fileName));
}

void Sprite::setTexture(TexturePtr texture) {
    texture_ = std::move(texture);
    Size s = texture_ ? texture_->size() : Size();
    setTextureRect(Rect(0, 0, s.width, s.height));
}

void Sprite::setTextureRect(const Rect& rect) {
    textureRect_ = rect;
    setContentSize(rect.size);
}

Quad Sprite::makeQuad(const Affine& m) const {
    const float w = contentSize().width, h = contentSize().height;
    float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
    if (texture_ && texture_->pixelWidth > 0 && texture_->pixelHeight > 0) {
        const float tw = float(texture_->pixelWidth), th = float(texture_->pixelHeight);
        u0 = textureRect_.minX() / tw;
        u1 = textureRect_.maxX() / tw;
        v0 = textureRect_.minY() / th;  // top row of the rect
        v1 = textureRect_.maxY() / th;
        if (texture_->flippedY) {
            v0 = 1.f - v0;
            v1 = 1.f - v1;
        }
    }
    if (flippedX_) std::swap(u0, u1);
    if (flippedY_) std::swap(v0, v1);
    Color4B col = vertexColor(color(), opacity(), !texture_ || texture_->premultiplied);
    Quad q;
    Vec2 bl = m.apply({0, 0}), br = m.apply({w, 0}), tl = m.apply({0, h}), tr = m.apply({w, h});
    q.bl = {bl.x, bl.y, col, u0, v1};
    q.br = {br.x, br.y, col, u1, v1};
    q.tl = {tl.x, tl.y, col, u0, v0};
    q.tr = {tr.x, tr.y, col, u1, v0};
    return q;
}

namespace {

// A quad at opacity 0 has colour (0, 0, 0, 0) on a premultiplied picture (and alpha 0 on a
// straight one): it adds nothing, and where the blend keeps the destination as it is, drawing it
// changes no pixel.
bool drawsNothing(const Texture& t, BlendFunc b, uint8_t opacity) {
    if (opacity != 0) return false;
    if (b.dst != blend::OneMinusSrcAlpha && b.dst != blend::One) return false;
    return t.premultiplied || b.src == blend::SrcAlpha || b.src == blend::Zero;
}

}  // namespace

void Sprite::draw(RenderQueue& queue, const Affine& nodeToWorld) {
    if (!texture_ || contentSize().width <= 0 || contentSize().height <= 0) return;
    if (drawsNothing(*texture_, blend_, opacity())) return;
    queue.addQuad(texture_.get(), ShaderKind::Textured, blend_, makeQuad(nodeToWorld));
}

}  // namespace qe
