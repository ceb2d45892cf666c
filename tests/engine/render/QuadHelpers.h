// Building quads by hand, as a sprite would, for renderer tests.
#pragma once

#include <vector>

#include "engine/core/RenderQueue.h"
#include "engine/render/Image.h"
#include "engine/render/TextureCache.h"

namespace qe::test {

// An axis-aligned quad over design rectangle r showing the whole texture (v = 0 at the top row
// of the picture, or at the bottom for a flipped render-target texture).
inline Quad quadFor(const Rect& r, Color4B color = {255, 255, 255, 255}, bool flippedY = false) {
    float vTop = flippedY ? 1.f : 0.f, vBottom = flippedY ? 0.f : 1.f;
    Quad q;
    q.bl = {r.minX(), r.minY(), color, 0.f, vBottom};
    q.br = {r.maxX(), r.minY(), color, 1.f, vBottom};
    q.tl = {r.minX(), r.maxY(), color, 0.f, vTop};
    q.tr = {r.maxX(), r.maxY(), color, 1.f, vTop};
    return q;
}

inline Image solidImage(int w, int h, Color4B c) {
    Image image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, c);
    return image;
}

inline TexturePtr solidTexture(Color4B c, int w = 4, int h = 4) {
    return TextureCache::createTexture("solid", solidImage(w, h, c));
}

// A w x h picture whose texel (x, y) is colour(x, y), row 0 at the top.
template <class Colour>
TexturePtr pictureOf(int w, int h, Colour colour) {
    Image image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, colour(x, y));
    return TextureCache::createTexture("picture", std::move(image));
}

// Pixel of the screen image at design point (x, y) (screen pixel = design / 8).
inline Color4B atDesign(const Image& screen, float x, float y) {
    int px = int(x / 8.f), py = int(y / 8.f);
    return screen.pixel(px, screen.height - 1 - py);
}

}  // namespace qe::test
