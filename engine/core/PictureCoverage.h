// What a picture's pixels cover, measured once from the decoded pixels: the rectangle outside
// which every pixel is fully transparent (a sprite draws only that part), and a rectangle in
// which every pixel is fully opaque (what it hides of the pictures drawn before it). A render
// target has one too, kept by the render queue from what was drawn into it.
#pragma once

#include <cstdint>
#include <vector>

namespace qe {

// Pixels, origin at the top-left of the picture as stored; [x0, x1) x [y0, y1).
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    long long area() const { return empty() ? 0 : (long long)(x1 - x0) * (y1 - y0); }
    bool operator==(const PixelBox& o) const {
        return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1;
    }
};

struct PictureCoverage {
    bool known = false;   // false: nothing was measured (size-only textures, targets in use)
    bool opaque = false;  // every pixel has alpha 255
    // Every pixel is the same colour, `colour` (RGBA as stored): a veil of one colour, which
    // the render queue may fold into what lies under it instead of drawing it.
    bool uniform = false;
    uint8_t colour[4] = {0, 0, 0, 0};
    PixelBox shown;  // the bounds of the pixels with alpha above 0 (empty when none)
    PixelBox solid;  // a largest rectangle of pixels with alpha 255 (empty when none)
    // Disjoint rectangles within `shown` that hold every pixel with alpha above 0 and every
    // pixel next to one (the margin linear filtering reaches), when a few of them cover
    // markedly less than `shown` does (a frame round a transparent window); else empty.
    std::vector<PixelBox> parts;
};

// From RGBA8 rows top to bottom (straight or premultiplied; only alpha is read).
PictureCoverage measureCoverage(const uint8_t* rgba, int width, int height);

}  // namespace qe
