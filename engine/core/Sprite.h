// A node that draws one textured quad. Its content size is its picture's size in points.
//
// Texture coordinates: the texture rect is in pixels with its origin at the top-left of the
// picture as stored (v = 0 is the first row). A texture with flippedY (a render target) is
// stored bottom row first, so the sprite swaps v to show it upright.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Node.h"
#include "engine/core/Texture.h"

namespace qe {

class Sprite : public Node {
  public:
    Sprite();
    // The picture comes from the Director's texture source; a missing picture gives a visible
    // placeholder (the source logs it once).
    static std::shared_ptr<Sprite> create(const std::string& fileName);
    static std::shared_ptr<Sprite> create(TexturePtr texture);
    // No picture: content size 0, draws nothing until it gets a texture.
    static std::shared_ptr<Sprite> create();

    // Shows the whole picture and takes its size as content size.
    void setTexture(const std::string& fileName);
    void setTexture(TexturePtr texture);
    const TexturePtr& texture() const { return texture_; }
    // Part of the texture (pixels, origin top-left); the content size becomes the rect's size.
    void setTextureRect(const Rect& rect);
    const Rect& textureRect() const { return textureRect_; }

    void setFlippedX(bool f) { flippedX_ = f; }
    void setFlippedY(bool f) { flippedY_ = f; }
    bool isFlippedX() const { return flippedX_; }
    bool isFlippedY() const { return flippedY_; }
    void setBlendFunc(BlendFunc b) { blend_ = b; }
    BlendFunc blendFunc() const { return blend_; }

    // The quad of the whole texture rect under `nodeToWorld` (render helpers and tests use it).
    Quad makeQuad(const Affine& nodeToWorld) const;
    // The quad of `part` (pixels, within the texture rect) where it shows in that quad.
    Quad makeQuad(const Affine& nodeToWorld, const Rect& part) const;
    // What draw() draws of the texture rect: trimmed to the picture's shown pixels (plus one
    // of margin) where the blend leaves the screen as it is under transparent pixels; empty
    // when nothing shows.
    Rect shownRect() const;
    using Node::visit;
    // Queues nothing at opacity 0 where the blend leaves the screen as it is, and only the
    // shown rect otherwise; on the screen's axes only the picture's shown parts within it.
    void draw(RenderQueue& queue, const Affine& nodeToWorld) override;

  private:
    bool trimmable() const;

    TexturePtr texture_;
    Rect textureRect_;
    bool flippedX_ = false;
    bool flippedY_ = false;
    BlendFunc blend_ = BlendFunc::premultiplied();
};

// Vertex colour for a colour and opacity: rgb are multiplied by opacity when the picture is
// premultiplied.
Color4B vertexColor(Color3B color, uint8_t opacity, bool premultiplied);

}  // namespace qe
