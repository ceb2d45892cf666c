#include "engine/render/TexelPlacement.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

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
    int ub = 0, ur = 0, vb = 0, vt = 0;  // texel edges at the bl, br and tl corners
    if (!whole(double(q.bl.u) * textureWidth, ub) || !whole(double(q.br.u) * textureWidth, ur) ||
        !whole(double(q.bl.v) * textureHeight, vb) || !whole(double(q.tl.v) * textureHeight, vt))
        return out;
    if (xb == xr || yb == yt) return out;
    // One texel per pixel, each way.
    if (std::abs(ur - ub) != std::abs(xr - xb) || std::abs(vt - vb) != std::abs(yt - yb))
        return out;
    if (std::min(ub, ur) < 0 || std::max(ub, ur) > textureWidth || std::min(vb, vt) < 0 ||
        std::max(vb, vt) > textureHeight)
        return out;
    // Texel edges at the quad's left and bottom pixel edges, and which way they run from there.
    const bool leftIsBl = xb < xr, bottomIsBl = yb < yt;
    const int left = leftIsBl ? xb : xr, bottom = bottomIsBl ? yb : yt;
    const int uLeft = leftIsBl ? ub : ur, uRight = leftIsBl ? ur : ub;
    const int vBottom = bottomIsBl ? vb : vt, vTop = bottomIsBl ? vt : vb;
    out.pixels = {left, bottom, std::abs(xr - xb), std::abs(yt - yb)};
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

}  // namespace qe
