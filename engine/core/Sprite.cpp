#include "engine/core/Sprite.h"

#include <algorithm>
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
    return makeQuad(m, textureRect_);
}

Quad Sprite::makeQuad(const Affine& m, const Rect& part) const {
    const float w = contentSize().width, h = contentSize().height;
    // Where `part` sits in the content (the whole of it for the whole texture rect).
    float x0 = 0, x1 = w, y0 = 0, y1 = h;
    const Rect& r = textureRect_;
    if (!(part.origin == r.origin && part.size == r.size) && r.size.width > 0 &&
        r.size.height > 0) {
        x0 = (part.minX() - r.minX()) / r.size.width * w;
        x1 = (part.maxX() - r.minX()) / r.size.width * w;
        y0 = h - (part.maxY() - r.minY()) / r.size.height * h;  // the rect's bottom row
        y1 = h - (part.minY() - r.minY()) / r.size.height * h;
        if (flippedX_) {
            float a = w - x1;
            x1 = w - x0;
            x0 = a;
        }
        if (flippedY_) {
            float a = h - y1;
            y1 = h - y0;
            y0 = a;
        }
    }
    float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
    if (texture_ && texture_->pixelWidth > 0 && texture_->pixelHeight > 0) {
        const float tw = float(texture_->pixelWidth), th = float(texture_->pixelHeight);
        u0 = part.minX() / tw;
        u1 = part.maxX() / tw;
        v0 = part.minY() / th;  // top row of the rect
        v1 = part.maxY() / th;
        if (texture_->flippedY) {
            v0 = 1.f - v0;
            v1 = 1.f - v1;
        }
    }
    if (flippedX_) std::swap(u0, u1);
    if (flippedY_) std::swap(v0, v1);
    Color4B col = vertexColor(color(), opacity(), !texture_ || texture_->premultiplied);
    Quad q;
    Vec2 bl = m.apply({x0, y0}), br = m.apply({x1, y0}), tl = m.apply({x0, y1}),
         tr = m.apply({x1, y1});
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

bool Sprite::trimmable() const {
    if (!texture_ || !texture_->pictureCoverage().known || !texture_->premultiplied) return false;
    // Only blends that leave the screen as it is under a transparent pixel (colour and alpha
    // 0 on a premultiplied picture) may skip those pixels.
    return blend_.dst == blend::OneMinusSrcAlpha || blend_.dst == blend::One ||
           blend_.dst == blend::OneMinusSrcColor;
}

Rect Sprite::shownRect() const {
    const Rect& r = textureRect_;
    if (!trimmable()) return r;
    const PixelBox& s = texture_->pictureCoverage().shown;
    if (s.empty()) return Rect();
    // One pixel of margin: linear filtering reaches half a pixel beyond the shown ones.
    const float x0 = std::max(r.minX(), float(s.x0 - 1)), x1 = std::min(r.maxX(), float(s.x1 + 1));
    const float y0 = std::max(r.minY(), float(s.y0 - 1)), y1 = std::min(r.maxY(), float(s.y1 + 1));
    if (!(x1 > x0) || !(y1 > y0)) return Rect();
    if (x0 == r.minX() && x1 == r.maxX() && y0 == r.minY() && y1 == r.maxY()) return r;
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

void Sprite::draw(RenderQueue& queue, const Affine& nodeToWorld) {
    if (!texture_ || contentSize().width <= 0 || contentSize().height <= 0) return;
    if (drawsNothing(*texture_, blend_, opacity())) return;
    const Rect shown = shownRect();
    if (shown.empty()) return;
    const auto& parts = texture_->pictureCoverage().parts;
    // Pieces meet edge to edge only on the screen's axes, where no pixel falls between them.
    const bool straight = nodeToWorld.b == 0.f && nodeToWorld.c == 0.f;
    if (parts.empty() || !straight || !trimmable()) {
        queue.addQuad(texture_.get(), ShaderKind::Textured, blend_, makeQuad(nodeToWorld, shown));
        return;
    }
    for (const PixelBox& p : parts) {
        const float x0 = std::max(shown.minX(), float(p.x0)),
                    x1 = std::min(shown.maxX(), float(p.x1));
        const float y0 = std::max(shown.minY(), float(p.y0)),
                    y1 = std::min(shown.maxY(), float(p.y1));
        if (!(x1 > x0) || !(y1 > y0)) continue;
        queue.addQuad(texture_.get(), ShaderKind::Textured, blend_,
                      makeQuad(nodeToWorld, Rect(x0, y0, x1 - x0, y1 - y0)));
    }
}

}  // namespace qe
