// Plain 2D value types shared by every engine module: points, sizes, rectangles, affine
// transforms and colours. Coordinates: origin bottom-left, y up.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qe {

// Comparison is exact on both floats, so points reached by different arithmetic can differ in the
// last bit, and a point with a NaN coordinate is unequal even to itself.
struct Vec2 {
    float x = 0.f;
    float y = 0.f;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr bool operator==(Vec2 o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(Vec2 o) const { return !(*this == o); }
    float length() const { return std::sqrt(x * x + y * y); }
    float distance(Vec2 o) const { return (*this - o).length(); }
};

struct Size {
    float width = 0.f;
    float height = 0.f;
    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    constexpr bool operator==(Size o) const { return width == o.width && height == o.height; }
    constexpr bool operator!=(Size o) const { return !(*this == o); }
};

// An axis-aligned rectangle. A rectangle with zero or negative width or height is empty and
// contains no point and meets nothing.
struct Rect {
    Vec2 origin;
    Size size;
    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr float minX() const { return origin.x; }
    constexpr float minY() const { return origin.y; }
    constexpr float maxX() const { return origin.x + size.width; }
    constexpr float maxY() const { return origin.y + size.height; }
    constexpr float midX() const { return origin.x + size.width * 0.5f; }
    constexpr float midY() const { return origin.y + size.height * 0.5f; }
    // Written as "not greater than 0" rather than "at most 0" so that a NaN width or height also
    // counts as empty.
    constexpr bool empty() const { return !(size.width > 0.f) || !(size.height > 0.f); }
    // The four edges belong to the rectangle: two rectangles side by side both contain a point on
    // their shared edge.
    constexpr bool containsPoint(Vec2 p) const {
        return !empty() && p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY();
    }
    // Touching counts as meeting: x ranges 0 to 10 and 10 to 20 intersect because 10 < 10 is
    // false, provided the y ranges meet as well.
    constexpr bool intersectsRect(const Rect& o) const {
        return !empty() && !o.empty() &&
               !(maxX() < o.minX() || o.maxX() < minX() || maxY() < o.minY() || o.maxY() < minY());
    }
};

// Affine transform mapping (x, y) to (a*x + c*y + tx, b*x + d*y + ty).
struct Affine {
    float a = 1.f, b = 0.f, c = 0.f, d = 1.f, tx = 0.f, ty = 0.f;

    static constexpr Affine identity() { return {}; }
    constexpr Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // this ∘ inner: first `inner`, then this.
    constexpr Affine operator*(const Affine& in) const {
        // The inner translation goes through this transform's linear part before this translation
        // is added. Scale 2 after a move by (3, 0) gives tx = 2*3 = 6; the other order gives 3.
        return {a * in.a + c * in.b, b * in.a + d * in.b,        a * in.c + c * in.d,
                b * in.c + d * in.d, a * in.tx + c * in.ty + tx, b * in.tx + d * in.ty + ty};
    }
    // Inverts the 2x2 part by its determinant and carries the translation back through it. For a =
    // d = 2, tx = 6, ty = 0, det is 4 and tx becomes (0 - 12) / 4 = -3, so x = 6 maps back to 0.
    Affine inverse() const {
        float det = a * d - b * c;
        // A collapsed transform has no inverse; the all-zero result sends each point to (0, 0)
        // instead of dividing by zero. Only an exact 0 is caught.
        if (det == 0.f) return {0.f, 0.f, 0.f, 0.f, 0.f, 0.f};
        float inv = 1.f / det;
        return {
            d * inv, -b * inv, -c * inv, a * inv, (c * ty - d * tx) * inv, (b * tx - a * ty) * inv};
    }
    // Bounding box of a rectangle under this transform.
    Rect applyRect(const Rect& r) const {
        // Four corners are needed since a turn can make any of them an extreme. With a = d = 0, b
        // = 1, c = -1, a 4 by 2 rectangle at the origin becomes x -2 to 0, y 0 to 4.
        Vec2 p[4] = {apply({r.minX(), r.minY()}), apply({r.maxX(), r.minY()}),
                     apply({r.minX(), r.maxY()}), apply({r.maxX(), r.maxY()})};
        float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
        for (const Vec2& q : p) {
            x0 = std::min(x0, q.x);
            x1 = std::max(x1, q.x);
            y0 = std::min(y0, q.y);
            y1 = std::max(y1, q.y);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }
};

struct Color3B {
    uint8_t r = 255, g = 255, b = 255;
};

struct Color4B {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    constexpr bool operator==(Color4B o) const {
        return r == o.r && g == o.g && b == o.b && a == o.a;
    }
};

struct Color4F {
    float r = 1.f, g = 1.f, b = 1.f, a = 1.f;
};

}  // namespace qe
