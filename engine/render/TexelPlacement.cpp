#include "engine/render/TexelPlacement.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace qe {

namespace {

constexpr double kSlack = 1e-3;  // of a pixel or a texel

bool whole(double v, int& out) {
    double r = std::round(v);
    if (std::fabs(v - r) > kSlack || std::fabs(r) > 1e8) return false;
    out = int(r);
    return true;
}

bool same(double a, double b) {
    return std::fabs(a - b) <= kSlack;
}

}  // namespace

TexelPlacement texelPlacement(const Quad& q, int textureWidth, int textureHeight,
                              const RenderTargetState& target) {
    TexelPlacement out;
    if (textureWidth <= 0 || textureHeight <= 0) return out;
    const Projection& p = target.projection;
    const double vx = target.viewport[0], vy = target.viewport[1];
    const double vw = target.viewport[2], vh = target.viewport[3];
    auto px = [&](const Vertex& v) { return (double(v.x) * p.sx + p.tx + 1.0) * 0.5 * vw + vx; };
    auto py = [&](const Vertex& v) { return (double(v.y) * p.sy + p.ty + 1.0) * 0.5 * vh + vy; };
    // Axis-aligned with the bottom edge along x, texture coordinates following the edges.
    if (!same(px(q.bl), px(q.tl)) || !same(px(q.br), px(q.tr)) || !same(py(q.bl), py(q.br)) ||
        !same(py(q.tl), py(q.tr)))
        return out;
    if (!same(q.bl.u, q.tl.u) || !same(q.br.u, q.tr.u) || !same(q.bl.v, q.br.v) ||
        !same(q.tl.v, q.tr.v))
        return out;
    int xb = 0, xr = 0, yb = 0, yt = 0;
    if (!whole(px(q.bl), xb) || !whole(px(q.br), xr) || !whole(py(q.bl), yb) ||
        !whole(py(q.tl), yt))
        return out;
    if (xb == xr || yb == yt) return out;
    out.aligned = true;
    out.pixels = {std::min(xb, xr), std::min(yb, yt), std::abs(xr - xb), std::abs(yt - yb)};
    int ub = 0, ur = 0, vb = 0, vt = 0;  // texel edges at the bl, br and tl corners
    if (!whole(double(q.bl.u) * textureWidth, ub) || !whole(double(q.br.u) * textureWidth, ur) ||
        !whole(double(q.bl.v) * textureHeight, vb) || !whole(double(q.tl.v) * textureHeight, vt))
        return out;
    // One texel per pixel, each way.
    if (std::abs(ur - ub) != std::abs(xr - xb) || std::abs(vt - vb) != std::abs(yt - yb))
        return out;
    if (std::min(ub, ur) < 0 || std::max(ub, ur) > textureWidth || std::min(vb, vt) < 0 ||
        std::max(vb, vt) > textureHeight)
        return out;
    // Texel edges at the quad's left and bottom pixel edges, and which way they run from there.
    const bool leftIsBl = xb < xr, bottomIsBl = yb < yt;
    const int uLeft = leftIsBl ? ub : ur, uRight = leftIsBl ? ur : ub;
    const int vBottom = bottomIsBl ? vb : vt, vTop = bottomIsBl ? vt : vb;
    out.mirroredX = uRight < uLeft;
    out.rowsDown = vTop < vBottom;
    // A pixel's centre lies half a texel in from the edge: the texel after the edge, or before it
    // when the texels run the other way.
    out.texelX = out.mirroredX ? uLeft - 1 : uLeft;
    out.texelY = out.rowsDown ? vBottom - 1 : vBottom;
    out.exact = true;
    return out;
}

bool isPlainWhite(const Quad& q) {
    const Color4B white{255, 255, 255, 255};
    return q.bl.color == white && q.br.color == white && q.tl.color == white && q.tr.color == white;
}

PixelBox sampledTexels(const Quad& q, int width, int height) {
    if (width <= 0 || height <= 0) return {};
    // Every sample lies within the corners' texture coordinates; filtering reaches half a texel
    // beyond, and the texture's edges clamp.
    const float us[4] = {q.bl.u, q.br.u, q.tl.u, q.tr.u}, vs[4] = {q.bl.v, q.br.v, q.tl.v, q.tr.v};
    const double u0 = *std::min_element(us, us + 4) * double(width) - 0.5;
    const double u1 = *std::max_element(us, us + 4) * double(width) + 0.5;
    const double v0 = *std::min_element(vs, vs + 4) * double(height) - 0.5;
    const double v1 = *std::max_element(vs, vs + 4) * double(height) + 0.5;
    if (!(u1 > u0) || !(v1 > v0)) return {};
    PixelBox box;
    box.x0 = int(std::max(0.0, std::floor(u0)));
    box.x1 = int(std::min(double(width), std::ceil(u1)));
    box.y0 = int(std::max(0.0, std::floor(v0)));
    box.y1 = int(std::min(double(height), std::ceil(v1)));
    return box.empty() ? PixelBox{} : box;
}

OpaqueTexels::OpaqueTexels(const uint8_t* rgba, int width, int height)
    : width_(width), height_(height) {
    rowStart_.reserve(size_t(std::max(0, height)) + 1);
    for (int y = 0; y < height; ++y) {
        rowStart_.push_back(runs_.size());
        const uint8_t* row = rgba + size_t(y) * size_t(width) * 4;
        for (int x = 0; x < width;) {
            if (row[x * 4 + 3] != 255) {
                ++x;
                continue;
            }
            int end = x;
            while (end < width && row[end * 4 + 3] == 255) ++end;
            runs_.push_back({x, end});
            x = end;
        }
    }
    rowStart_.push_back(runs_.size());
}

bool OpaqueTexels::allOpaque(const PixelBox& box) const {
    if (box.empty() || box.x0 < 0 || box.y0 < 0 || box.x1 > width_ || box.y1 > height_)
        return false;
    for (int y = box.y0; y < box.y1; ++y) {
        auto first = runs_.begin() + std::ptrdiff_t(rowStart_[size_t(y)]);
        auto last = runs_.begin() + std::ptrdiff_t(rowStart_[size_t(y) + 1]);
        // The last run starting at or before x0 must reach x1.
        auto after = std::upper_bound(
            first, last, box.x0, [](int x, const std::pair<int, int>& r) { return x < r.first; });
        if (after == first || std::prev(after)->second < box.x1) return false;
    }
    return true;
}

}  // namespace qe
