#include "engine/core/RenderQueue.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

namespace qe {

Projection Projection::ortho(const Rect& area) {
    Projection p;
    float w = area.size.width != 0.f ? area.size.width : 1.f;
    float h = area.size.height != 0.f ? area.size.height : 1.f;
    p.sx = 2.f / w;
    p.sy = 2.f / h;
    p.tx = -1.f - 2.f * area.origin.x / w;
    p.ty = -1.f - 2.f * area.origin.y / h;
    return p;
}

PixelRect clipPixels(const Rect& r, const RenderTargetState& t) {
    const Projection& p = t.projection;
    auto px = [&](float x) {
        float ndc = x * p.sx + p.tx;
        return float(t.viewport[0]) + (ndc + 1.f) * 0.5f * float(t.viewport[2]);
    };
    auto py = [&](float y) {
        float ndc = y * p.sy + p.ty;
        return float(t.viewport[1]) + (ndc + 1.f) * 0.5f * float(t.viewport[3]);
    };
    float ax = px(r.minX()), bx = px(r.maxX()), ay = py(r.minY()), by = py(r.maxY());
    // A hair of tolerance keeps exact pixel edges from growing by one through float noise.
    constexpr float eps = 1e-3f;
    int x0 = int(std::floor(std::min(ax, bx) + eps)), x1 = int(std::ceil(std::max(ax, bx) - eps));
    int y0 = int(std::floor(std::min(ay, by) + eps)), y1 = int(std::ceil(std::max(ay, by) - eps));
    if (r.empty()) return {x0, y0, 0, 0};
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

PixelRect intersect(const PixelRect& a, const PixelRect& b) {
    int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

RenderCommand& RenderQueue::add(RenderCommand::Kind kind) {
    commands_.emplace_back();
    commands_.back().kind = kind;
    return commands_.back();
}

namespace {

bool normalBlend(BlendFunc b) {
    return b == BlendFunc::premultiplied() || b == BlendFunc::straight();
}

bool fullAlpha(const Quad& q) {
    return q.bl.color.a == 255 && q.br.color.a == 255 && q.tl.color.a == 255 && q.tr.color.a == 255;
}

// What the texture (null: a solid colour) shows of every pixel it covers is opaque.
bool opaqueSource(const Texture* texture, ShaderKind shader) {
    if (shader == ShaderKind::Solid) return true;
    return texture && !texture->flippedY && texture->pictureCoverage().known &&
           texture->pictureCoverage().opaque;
}

bool allOpaque(const Texture* texture, ShaderKind shader, BlendFunc blend, const Quad* q,
               size_t n) {
    if (!normalBlend(blend) || !opaqueSource(texture, shader)) return false;
    for (size_t i = 0; i < n; ++i)
        if (!fullAlpha(q[i])) return false;
    return true;
}

}  // namespace

void RenderQueue::addQuads(const Texture* texture, ShaderKind shader, BlendFunc blend,
                           const Quad* q, size_t n, const ColorMap& map) {
    if (n == 0) return;
    // Pictures load lazily: what is drawn needs its pixels now.
    if (texture) texture->ensurePixels();
    if (!openTargets_.empty()) coverInTarget(texture, shader, blend, q, n);
    const bool opaque = allOpaque(texture, shader, blend, q, n);
    if (!commands_.empty()) {
        RenderCommand& last = commands_.back();
        if (last.kind == RenderCommand::Kind::Quads && last.quads.texture == texture &&
            last.quads.shader == shader && last.quads.blend == blend && last.quads.map == map &&
            last.quads.firstQuad + last.quads.quadCount == quads_.size()) {
            quads_.insert(quads_.end(), q, q + n);
            last.quads.quadCount += n;
            last.quads.opaque = last.quads.opaque && opaque;
            return;
        }
    }
    RenderCommand& cmd = add(RenderCommand::Kind::Quads);
    cmd.quads.texture = texture;
    cmd.quads.shader = shader;
    cmd.quads.blend = blend;
    cmd.quads.firstQuad = quads_.size();
    cmd.quads.quadCount = n;
    cmd.quads.opaque = opaque;
    cmd.quads.map = map;
    if (texture) cmd.keep = texture->weak_from_this().lock();
    quads_.insert(quads_.end(), q, q + n);
}

void RenderQueue::appendQuads(const QuadCommand& from, const std::shared_ptr<const Texture>& keep,
                              const Quad* q, size_t n, bool opaque, bool mayExtend) {
    if (n == 0) return;
    if (mayExtend && !commands_.empty()) {
        RenderCommand& last = commands_.back();
        if (last.kind == RenderCommand::Kind::Quads && last.quads.texture == from.texture &&
            last.quads.shader == from.shader && last.quads.blend == from.blend &&
            last.quads.map == from.map &&
            last.quads.firstQuad + last.quads.quadCount == quads_.size()) {
            quads_.insert(quads_.end(), q, q + n);
            last.quads.quadCount += n;
            last.quads.opaque = last.quads.opaque && opaque;
            return;
        }
    }
    RenderCommand& cmd = add(RenderCommand::Kind::Quads);
    cmd.quads = from;
    cmd.quads.firstQuad = quads_.size();
    cmd.quads.quadCount = n;
    cmd.quads.opaque = opaque;
    cmd.keep = keep;
    quads_.insert(quads_.end(), q, q + n);
}

namespace {

struct Box {
    float x0, y0, x1, y1;
    bool empty() const { return !(x1 > x0) || !(y1 > y0); }
    bool contains(const Box& o) const {
        return x0 <= o.x0 && y0 <= o.y0 && x1 >= o.x1 && y1 >= o.y1;
    }
    double area() const { return empty() ? 0.0 : double(x1 - x0) * double(y1 - y0); }
};

Box bounds(const Quad& q) {
    return {std::min(std::min(q.bl.x, q.br.x), std::min(q.tl.x, q.tr.x)),
            std::min(std::min(q.bl.y, q.br.y), std::min(q.tl.y, q.tr.y)),
            std::max(std::max(q.bl.x, q.br.x), std::max(q.tl.x, q.tr.x)),
            std::max(std::max(q.bl.y, q.br.y), std::max(q.tl.y, q.tr.y))};
}

// A rectangle on the screen's axes, its texture coordinates following x and y apart, one
// colour: it can be trimmed to a smaller rectangle exactly.
bool straightQuad(const Quad& q) {
    return q.bl.y == q.br.y && q.tl.y == q.tr.y && q.bl.x == q.tl.x && q.br.x == q.tr.x &&
           q.bl.u == q.tl.u && q.br.u == q.tr.u && q.bl.v == q.br.v && q.tl.v == q.tr.v &&
           q.bl.color == q.br.color && q.bl.color == q.tl.color && q.bl.color == q.tr.color;
}

// The part of the screen `q` covers with opaque pixels (empty when it hides nothing). A render
// target's coverage counts only when `targetCurrent` (nothing later in the queue draws into it).
Box occluded(const QuadCommand& c, const Quad& q, bool targetCurrent) {
    const Box none{0, 0, 0, 0};
    if (!normalBlend(c.blend) || !fullAlpha(q) || !straightQuad(q)) return none;
    // Unturned and unflipped: bl is the bottom-left corner.
    if (!(q.bl.x < q.br.x && q.bl.y < q.tl.y)) return none;
    const Box whole = bounds(q);
    if (c.shader == ShaderKind::Solid) return whole;
    const Texture* t = c.texture;
    if (!t || (t->flippedY && !targetCurrent) || !t->pictureCoverage().known ||
        t->pixelWidth <= 0 || t->pixelHeight <= 0)
        return none;
    // Rows counted from the top of the picture as shown (a target is stored upside down).
    const float vBottom = t->flippedY ? 1.f - q.bl.v : q.bl.v;
    const float vTop = t->flippedY ? 1.f - q.tl.v : q.tl.v;
    if (!(q.bl.u < q.br.u && vBottom > vTop)) return none;
    const PixelBox& s = t->pictureCoverage().solid;
    if (s.empty()) return none;
    const float tw = float(t->pixelWidth), th = float(t->pixelHeight);
    // The texels the quad shows, and those of them whose filtered colour is opaque: linear
    // filtering reaches half a texel beyond, so one texel in from an edge of the opaque
    // rectangle (none at the picture's own edges, which clamp).
    const float u0 = q.bl.u * tw, u1 = q.br.u * tw, v0 = vTop * th, v1 = vBottom * th;
    const float sx0 = s.x0 > 0 ? float(s.x0 + 1) : -1e30f;
    const float sx1 = s.x1 < t->pixelWidth ? float(s.x1 - 1) : 1e30f;
    const float sy0 = s.y0 > 0 ? float(s.y0 + 1) : -1e30f;
    const float sy1 = s.y1 < t->pixelHeight ? float(s.y1 - 1) : 1e30f;
    const float a0 = std::max(u0, sx0), a1 = std::min(u1, sx1);
    const float b0 = std::max(v0, sy0), b1 = std::min(v1, sy1);  // rows from the top
    if (!(a1 > a0) || !(b1 > b0)) return none;
    Box b = whole;
    auto atX = [&](float texel) { return q.bl.x + (texel - u0) / (u1 - u0) * (q.br.x - q.bl.x); };
    auto atY = [&](float row) { return q.bl.y + (v1 - row) / (v1 - v0) * (q.tl.y - q.bl.y); };
    if (a0 > u0) b.x0 = atX(a0);
    if (a1 < u1) b.x1 = atX(a1);
    if (b1 < v1) b.y0 = atY(b1);
    if (b0 > v0) b.y1 = atY(b0);
    return b;
}

// Trims a straight quad to `to` (within its bounds), texture coordinates following.
void trim(Quad& q, const Box& from, const Box& to) {
    auto fx = [&](float x) { return (x - from.x0) / (from.x1 - from.x0); };
    auto fy = [&](float y) { return (y - from.y0) / (from.y1 - from.y0); };
    // u runs along x and v along y: take them at the bounds' edges, then at the new edges.
    const Vertex& left = q.bl.x <= q.br.x ? q.bl : q.br;
    const Vertex& right = q.bl.x <= q.br.x ? q.br : q.bl;
    const Vertex& bottom = q.bl.y <= q.tl.y ? q.bl : q.tl;
    const Vertex& top = q.bl.y <= q.tl.y ? q.tl : q.bl;
    const float uL = left.u, uR = right.u, vB = bottom.v, vT = top.v;
    auto u = [&](float x) {
        return x == from.x0 ? uL : x == from.x1 ? uR : uL + (uR - uL) * fx(x);
    };
    auto v = [&](float y) {
        return y == from.y0 ? vB : y == from.y1 ? vT : vB + (vT - vB) * fy(y);
    };
    for (Vertex* p : {&q.bl, &q.br, &q.tl, &q.tr}) {
        const float x = p->x == from.x0 ? to.x0 : to.x1;
        const float y = p->y == from.y0 ? to.y0 : to.y1;
        p->x = x;
        p->y = y;
        p->u = u(x);
        p->v = v(y);
    }
}

// The pieces of a straight quad (its bounds `whole`) round the box `inner` within it: the bands
// above and below, then the two sides between them; empty ones left out.
void piecesAround(const Quad& q, const Box& whole, const Box& inner, std::vector<Quad>& out) {
    const Box around[4] = {{whole.x0, whole.y0, whole.x1, inner.y0},
                           {whole.x0, inner.y1, whole.x1, whole.y1},
                           {whole.x0, inner.y0, inner.x0, inner.y1},
                           {inner.x1, inner.y0, whole.x1, inner.y1}};
    for (const Box& a : around) {
        if (a.empty()) continue;
        Quad piece = q;
        trim(piece, whole, a);
        out.push_back(piece);
    }
}

}  // namespace

namespace {

// Where each command of a queue runs: on the screen (no target pushed), unclipped there, under the
// full colour mask; and which commands on the screen read or clear it.
struct CommandPlaces {
    std::vector<uint8_t> onScreen, plain, barrier, fullMask;
};

// False when a pop has nothing pushed: the queue does not start a frame.
bool placeCommands(const std::vector<RenderCommand>& commands, CommandPlaces& at) {
    using K = RenderCommand::Kind;
    const size_t n = commands.size();
    at.onScreen.assign(n, 0);
    at.plain.assign(n, 0);
    at.barrier.assign(n, 0);
    at.fullMask.assign(n, 0);
    size_t depth = 0, screenClips = 0;
    std::vector<size_t> clipDepths;
    ColorMask mask;
    for (size_t c = 0; c < n; ++c) {
        const RenderCommand& cmd = commands[c];
        switch (cmd.kind) {
            case K::PushTarget:
                ++depth;
                break;
            case K::PopTarget:
                if (depth == 0) return false;
                --depth;
                break;
            case K::PushClip:
                clipDepths.push_back(depth);
                if (depth == 0) ++screenClips;
                break;
            case K::PopClip:
                if (clipDepths.empty()) return false;
                if (clipDepths.back() == 0) --screenClips;
                clipDepths.pop_back();
                break;
            case K::SetColorMask:
                mask = cmd.mask;
                break;
            case K::Clear:
            case K::ReadPixels:
                at.barrier[c] = depth == 0;
                break;
            case K::Quads:
                break;
        }
        at.onScreen[c] = depth == 0;
        at.fullMask[c] = mask == ColorMask{};
        at.plain[c] = depth == 0 && screenClips == 0 && at.fullMask[c];
    }
    return true;
}

}  // namespace

size_t RenderQueue::cullHidden(Size screen, size_t firstCommand) {
    using K = RenderCommand::Kind;
    const size_t n = commands_.size();
    CommandPlaces at;
    if (!placeCommands(commands_, at)) return 0;
    const std::vector<uint8_t>&onScreen = at.onScreen, &hides = at.plain, &barrier = at.barrier;

    // Quads of a render target that a later command draws into: its coverage then is not
    // what they show.
    std::vector<uint8_t> drawnLater(n, 0);
    std::vector<const Texture*> pushedLater;
    for (size_t c = n; c-- > 0;) {
        const RenderCommand& cmd = commands_[c];
        if (cmd.kind == K::PushTarget && cmd.keep) pushedLater.push_back(cmd.keep.get());
        if (cmd.kind == K::Quads && cmd.quads.texture && cmd.quads.texture->flippedY)
            drawnLater[c] = std::find(pushedLater.begin(), pushedLater.end(), cmd.quads.texture) !=
                            pushedLater.end();
    }
    std::vector<uint8_t> dropped(quads_.size(), 0);
    std::vector<Box> covers;  // opaque parts of quads drawn later, largest kept
    constexpr size_t kMaxCovers = 8;
    // Quads drawn as the pieces round a cover; a cover must hide a sixteenth of one for that.
    std::unordered_map<size_t, std::vector<Quad>> pieces;
    constexpr double kSplitWorthIt = 16;
    // Translucent quads drawn as their own opaque part and the rim round it; the part must be
    // a sixty-fourth of the screen or more, as the split costs a draw call.
    struct OwnSplit {
        std::vector<Quad> rim;
        Quad middle;
    };
    std::unordered_map<size_t, OwnSplit> ownSplits;
    constexpr double kOwnPartWorthIt = 64;
    const Box screenBox{0, 0, screen.width, screen.height};
    size_t culled = 0;
    for (size_t c = n; c-- > 0;) {
        if (barrier[c]) covers.clear();
        const RenderCommand& cmd = commands_[c];
        if (cmd.kind != K::Quads || !onScreen[c] || c < firstCommand) continue;
        const QuadCommand& qc = cmd.quads;
        for (size_t i = qc.firstQuad + qc.quadCount; i-- > qc.firstQuad;) {
            if (i >= quads_.size()) continue;
            Quad& q = quads_[i];
            Box b = bounds(q);
            bool hidden = b.x1 <= screenBox.x0 || b.x0 >= screenBox.x1 || b.y1 <= screenBox.y0 ||
                          b.y0 >= screenBox.y1;
            for (size_t k = 0; k < covers.size() && !hidden; ++k) hidden = covers[k].contains(b);
            if (hidden) {
                dropped[i] = 1;
                ++culled;
                continue;
            }
            const Box opaquePart = hides[c] ? occluded(qc, q, !drawnLater[c]) : Box{0, 0, 0, 0};
            if (straightQuad(q)) {
                Box t = b;
                for (const Box& o : covers) {
                    if (o.x0 <= t.x0 && o.x1 >= t.x1) {
                        if (o.y0 <= t.y0 && o.y1 > t.y0) t.y0 = o.y1;
                        if (o.y1 >= t.y1 && o.y0 < t.y1) t.y1 = o.y0;
                    }
                    if (o.y0 <= t.y0 && o.y1 >= t.y1) {
                        if (o.x0 <= t.x0 && o.x1 > t.x0) t.x0 = o.x1;
                        if (o.x1 >= t.x1 && o.x0 < t.x1) t.x1 = o.x0;
                    }
                }
                if (t.empty()) {
                    dropped[i] = 1;
                    ++culled;
                    continue;
                }
                if (t.x0 != b.x0 || t.y0 != b.y0 || t.x1 != b.x1 || t.y1 != b.y1) trim(q, b, t);
                // A cover within it that no side trim could use: what is left round it is up
                // to four rectangles, drawn in its place when that saves enough.
                Box best{0, 0, 0, 0};
                for (const Box& o : covers) {
                    const Box in{std::max(o.x0, t.x0), std::max(o.y0, t.y0), std::min(o.x1, t.x1),
                                 std::min(o.y1, t.y1)};
                    if (!in.empty() && in.area() > best.area()) best = in;
                }
                if (!best.empty() && best.area() * kSplitWorthIt >= t.area()) {
                    piecesAround(q, t, best, pieces[i]);
                    ++culled;  // its middle
                }
                // A translucent picture with a large opaque part of its own: that part is
                // drawn apart, replacing what is under it (blending off, or copied where it
                // shows its texels one to a pixel), and the rest round it blended as before.
                const Box own{std::max(opaquePart.x0, t.x0), std::max(opaquePart.y0, t.y0),
                              std::min(opaquePart.x1, t.x1), std::min(opaquePart.y1, t.y1)};
                if (!qc.opaque && !pieces.count(i) && !own.empty() &&
                    own.area() * kOwnPartWorthIt >= screenBox.area()) {
                    OwnSplit& split = ownSplits[i];
                    piecesAround(q, t, own, split.rim);
                    split.middle = q;
                    trim(split.middle, t, own);
                }
            }
            if (!opaquePart.empty()) {
                if (covers.size() < kMaxCovers) {
                    covers.push_back(opaquePart);
                } else {
                    auto smallest = std::min_element(
                        covers.begin(), covers.end(),
                        [](const Box& a, const Box& o) { return a.area() < o.area(); });
                    if (smallest->area() < opaquePart.area()) *smallest = opaquePart;
                }
            }
        }
    }
    if (culled == 0 && ownSplits.empty()) return 0;

    RenderQueue kept;
    kept.commands_.reserve(n);
    kept.quads_.reserve(quads_.size() - culled);
    // The first commands from firstCommand on never extend one before it.
    bool fresh = false;
    for (size_t c = 0; c < n; ++c) {
        RenderCommand& cmd = commands_[c];
        if (c == firstCommand) fresh = true;
        if (cmd.kind != K::Quads) {
            kept.commands_.push_back(std::move(cmd));
            fresh = false;
            continue;
        }
        const QuadCommand& qc = cmd.quads;
        const size_t end = std::min(quads_.size(), qc.firstQuad + qc.quadCount);
        for (size_t i = qc.firstQuad; i < end;) {
            if (dropped[i]) {
                ++i;
                continue;
            }
            auto split = pieces.find(i);
            if (split != pieces.end()) {
                kept.appendQuads(qc, cmd.keep, split->second.data(), split->second.size(),
                                 qc.opaque, !fresh);
                fresh = false;
                ++i;
                continue;
            }
            auto own = ownSplits.find(i);
            if (own != ownSplits.end()) {
                kept.appendQuads(qc, cmd.keep, own->second.rim.data(), own->second.rim.size(),
                                 qc.opaque, !fresh);
                // A command of its own, which nothing after it extends: it stays opaque.
                kept.appendQuads(qc, cmd.keep, &own->second.middle, 1, true, false);
                fresh = true;
                ++i;
                continue;
            }
            size_t j = i;
            while (j < end && !dropped[j] && !pieces.count(j) && !ownSplits.count(j)) ++j;
            kept.appendQuads(qc, cmd.keep, &quads_[i], j - i, qc.opaque, !fresh);
            fresh = false;
            i = j;
        }
    }
    commands_ = std::move(kept.commands_);
    quads_ = std::move(kept.quads_);
    return culled;
}

namespace {

// The premultiplied colour (0..1) every pixel of `q` gets, when it is one colour.
bool veilColour(const QuadCommand& c, const Quad& q, float out[4]) {
    if (c.blend != BlendFunc::premultiplied()) return false;
    const Color4B v = q.bl.color;
    if (!(q.br.color == v && q.tl.color == v && q.tr.color == v)) return false;
    const float vc[4] = {v.r / 255.f, v.g / 255.f, v.b / 255.f, v.a / 255.f};
    if (c.shader == ShaderKind::Solid) {
        for (int k = 0; k < 4; ++k) out[k] = vc[k];
        return true;
    }
    const Texture* t = c.texture;
    if (!t || !t->premultiplied || t->flippedY || !t->pictureCoverage().known ||
        !t->pictureCoverage().uniform)
        return false;
    for (int k = 0; k < 4; ++k) out[k] = t->pictureCoverage().colour[k] / 255.f * vc[k];
    return true;
}

// A rectangle on the screen's axes (mirrored or not).
bool axisRectangle(const Quad& q) {
    return q.bl.y == q.br.y && q.tl.y == q.tr.y && q.bl.x == q.tl.x && q.br.x == q.tr.x &&
           q.bl.x != q.br.x && q.bl.y != q.tl.y;
}

}  // namespace

size_t RenderQueue::foldVeils(Size screen, size_t firstCommand, const Color4F* base) {
    using K = RenderCommand::Kind;
    const size_t n = commands_.size();
    // A quad is foldable into when it is drawn on the screen under the full mask with a blend a
    // colour map can follow.
    CommandPlaces at;
    if (!placeCommands(commands_, at)) return 0;
    const std::vector<uint8_t>&onScreen = at.onScreen, &plain = at.plain, &barrier = at.barrier,
          &fullMask = at.fullMask;
    bool anyVeil = false;
    for (size_t c = firstCommand; c < n; ++c) {
        const RenderCommand& cmd = commands_[c];
        if (cmd.kind == K::Quads && plain[c] && cmd.quads.blend == BlendFunc::premultiplied())
            anyVeil = true;
    }
    if (!anyVeil) return 0;
    // The screen's colour is the base under the first command only when nothing before it
    // drew on the screen or cleared it.
    bool baseUsable = base && base->a >= 1.f;
    for (size_t c = 0; c < firstCommand && c < n && baseUsable; ++c)
        if (onScreen[c] && (commands_[c].kind == K::Quads || barrier[c])) baseUsable = false;
    Color4F mappedBase = base ? *base : Color4F{};
    bool baseChanged = false;

    std::vector<ColorMap> maps(quads_.size());
    std::vector<uint8_t> dropped(quads_.size(), 0);
    for (size_t c = 0; c < n; ++c)
        if (commands_[c].kind == K::Quads)
            for (size_t i = commands_[c].quads.firstQuad;
                 i < std::min(quads_.size(),
                              commands_[c].quads.firstQuad + commands_[c].quads.quadCount);
                 ++i)
                maps[i] = commands_[c].quads.map;

    const Box screenBox{0, 0, screen.width, screen.height};
    auto onScreenPart = [&](const Quad& q) {
        Box b = bounds(q);
        return Box{std::max(b.x0, screenBox.x0), std::max(b.y0, screenBox.y0),
                   std::min(b.x1, screenBox.x1), std::min(b.y1, screenBox.y1)};
    };
    auto quadRange = [&](size_t c) {
        const QuadCommand& qc = commands_[c].quads;
        return std::make_pair(qc.firstQuad, std::min(quads_.size(), qc.firstQuad + qc.quadCount));
    };
    size_t folded = 0;
    for (size_t vc = firstCommand; vc < n; ++vc) {
        if (commands_[vc].kind != K::Quads || !plain[vc]) continue;
        const QuadCommand& veilCmd = commands_[vc].quads;
        const auto [vFirst, vEnd] = quadRange(vc);
        for (size_t vi = vFirst; vi < vEnd; ++vi) {
            const Quad& veil = quads_[vi];
            float colour[4];
            if (dropped[vi] || !axisRectangle(veil) || !veilColour(veilCmd, veil, colour)) continue;
            // An opaque one is left to cullHidden, which draws it alone.
            if (colour[3] >= 1.f) continue;
            ColorMap m;
            m.scale = 1.f - colour[3];
            for (int k = 0; k < 3; ++k) m.add[k] = colour[k];
            if (m.identity()) {  // adds nothing and takes nothing away
                dropped[vi] = 1;
                ++folded;
                continue;
            }
            const Box v = onScreenPart(veil);
            if (v.empty()) continue;
            // Back from the veil: every quad drawn within it, down to an opaque one covering all
            // of it. Any quad that crosses its edge or that a map cannot follow stops the fold.
            struct Ref {
                size_t quad;
            };
            std::vector<Ref> under;
            bool ok = false, onBase = false;
            for (size_t c = vc + 1; c-- > firstCommand;) {
                if (barrier[c]) break;
                const RenderCommand& cmd = commands_[c];
                if (cmd.kind != K::Quads || !onScreen[c]) continue;
                const QuadCommand& qc = cmd.quads;
                const auto [first, end] = quadRange(c);
                size_t i = c == vc ? vi : end;
                bool bottom = false, bad = false;
                while (i-- > first) {
                    if (dropped[i]) continue;
                    const Box b = onScreenPart(quads_[i]);
                    if (b.empty() || b.x1 <= v.x0 || b.x0 >= v.x1 || b.y1 <= v.y0 || b.y0 >= v.y1)
                        continue;  // not under the veil
                    if (!v.contains(b) || !fullMask[c] ||
                        (qc.blend != BlendFunc::premultiplied() &&
                         qc.blend != BlendFunc::straight())) {
                        bad = true;
                        break;
                    }
                    under.push_back({i});
                    if (allOpaque(qc.texture, qc.shader, qc.blend, &quads_[i], 1) && plain[c] &&
                        bounds(quads_[i]).contains(v) && axisRectangle(quads_[i])) {
                        bottom = true;
                        break;
                    }
                }
                if (bad) break;
                if (bottom) {
                    ok = true;
                    break;
                }
                if (c == firstCommand) ok = onBase = baseUsable;
            }
            if (!ok) continue;
            if (onBase) {
                // The clear that stands for the base is of the whole screen: a veil that
                // changes the base must cover all of it.
                Color4F next = mappedBase;
                float* rgb[3] = {&next.r, &next.g, &next.b};
                bool changes = false;
                for (int k = 0; k < 3; ++k) {
                    const float was = *rgb[k];
                    *rgb[k] = was * m.scale + m.add[k];
                    // Within rounding of what the screen holds: no clear needed.
                    if (std::fabs(*rgb[k] - was) > 0.5f / 255.f) changes = true;
                }
                if (changes && !v.contains(screenBox)) continue;
                mappedBase = next;
                baseChanged = baseChanged || changes;
            }
            for (const Ref& r : under) maps[r.quad] = m.after(maps[r.quad]);
            dropped[vi] = 1;
            ++folded;
        }
    }
    if (folded == 0) return 0;

    RenderQueue kept;
    kept.commands_.reserve(n + 1);
    kept.quads_.reserve(quads_.size() - folded);
    bool fresh = false;
    for (size_t c = 0; c < n; ++c) {
        RenderCommand& cmd = commands_[c];
        if (c == firstCommand) {
            fresh = true;
            if (baseChanged) kept.add(K::Clear).clearColor = mappedBase;
        }
        if (cmd.kind != K::Quads) {
            kept.commands_.push_back(std::move(cmd));
            fresh = false;
            continue;
        }
        QuadCommand qc = cmd.quads;
        const auto [first, end] = quadRange(c);
        for (size_t i = first; i < end;) {
            if (dropped[i]) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < end && !dropped[j] && maps[j] == maps[i]) ++j;
            qc.map = maps[i];
            kept.appendQuads(qc, cmd.keep, &quads_[i], j - i, qc.opaque, !fresh);
            fresh = false;
            i = j;
        }
    }
    commands_ = std::move(kept.commands_);
    quads_ = std::move(kept.quads_);
    return folded;
}

namespace {

PixelBox unionOf(const PixelBox& a, const PixelBox& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

}  // namespace

void RenderQueue::pushTarget(const TargetCommand& target, const TexturePtr& texture) {
    OpenTarget open;
    open.texture = texture;
    open.state = target.state;
    open.keepProjection = target.keepProjection;
    open.command = commands_.size();
    if (texture) {
        const PictureCoverage& before = texture->coverage;
        const int w = texture->pixelWidth, h = texture->pixelHeight;
        if (target.clear) {
            open.known = true;
            if (target.clearColor.a > 0.f) open.drawn = {0, 0, w, h};
            if (target.clearColor.a >= 1.f) open.solid = {0, 0, w, h};
        } else if (before.known) {
            open.known = true;
            open.drawn = {before.shown.x0, h - before.shown.y1, before.shown.x1,
                          h - before.shown.y0};
            open.solid = {before.solid.x0, h - before.solid.y1, before.solid.x1,
                          h - before.solid.y0};
        }
        // Until its pop is queued, what it will hold is not known.
        texture->coverage = PictureCoverage();
    }
    openTargets_.push_back(std::move(open));
    RenderCommand& cmd = add(RenderCommand::Kind::PushTarget);
    cmd.target = target;
    cmd.keep = texture;
}

void RenderQueue::popTarget() {
    if (!openTargets_.empty()) {
        OpenTarget open = std::move(openTargets_.back());
        openTargets_.pop_back();
        if (open.texture && open.known) {
            PictureCoverage c;
            c.known = true;
            const int h = open.texture->pixelHeight;
            if (!open.drawn.empty())
                c.shown = {open.drawn.x0, h - open.drawn.y1, open.drawn.x1, h - open.drawn.y0};
            if (!open.solid.empty())
                c.solid = {open.solid.x0, h - open.solid.y1, open.solid.x1, h - open.solid.y0};
            c.opaque = open.solid == PixelBox{0, 0, open.texture->pixelWidth, h};
            open.texture->coverage = c;
        }
    }
    add(RenderCommand::Kind::PopTarget);
}

namespace {

// The pixels of `target` (from its bottom-left) that `r` covers: wholly (inner) or at all.
PixelBox pixelsOf(const Box& r, const RenderTargetState& t, bool inner) {
    const Projection& p = t.projection;
    auto px = [&](float x) {
        return float(t.viewport[0]) + (x * p.sx + p.tx + 1.f) * 0.5f * float(t.viewport[2]);
    };
    auto py = [&](float y) {
        return float(t.viewport[1]) + (y * p.sy + p.ty + 1.f) * 0.5f * float(t.viewport[3]);
    };
    const float ax = px(r.x0), bx = px(r.x1), ay = py(r.y0), by = py(r.y1);
    const float x0 = std::min(ax, bx), x1 = std::max(ax, bx), y0 = std::min(ay, by),
                y1 = std::max(ay, by);
    constexpr float eps = 1e-3f;
    if (inner)
        return {int(std::ceil(x0 - eps)), int(std::ceil(y0 - eps)), int(std::floor(x1 + eps)),
                int(std::floor(y1 + eps))};
    return {int(std::floor(x0 + eps)), int(std::floor(y0 + eps)), int(std::ceil(x1 - eps)),
            int(std::ceil(y1 - eps))};
}

PixelBox within(const PixelBox& a, const PixelBox& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// The largest of the rectangles `solid` keeps outside `hole`.
PixelBox without(const PixelBox& solid, const PixelBox& hole) {
    const PixelBox in = within(solid, hole);
    if (in.empty()) return solid;
    const PixelBox sides[4] = {{solid.x0, solid.y0, in.x0, solid.y1},
                               {in.x1, solid.y0, solid.x1, solid.y1},
                               {solid.x0, solid.y0, solid.x1, in.y0},
                               {solid.x0, in.y1, solid.x1, solid.y1}};
    PixelBox best;
    for (const PixelBox& b : sides)
        if (b.area() > best.area()) best = b;
    return best;
}

// One rectangle of opaque pixels from two: their union where it is one, else the larger.
PixelBox joined(const PixelBox& a, const PixelBox& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    const bool sameColumns = a.x0 == b.x0 && a.x1 == b.x1 && a.y1 >= b.y0 && b.y1 >= a.y0;
    const bool sameRows = a.y0 == b.y0 && a.y1 == b.y1 && a.x1 >= b.x0 && b.x1 >= a.x0;
    const PixelBox u = unionOf(a, b);
    if (sameColumns || sameRows || u == a || u == b) return u;
    return a.area() >= b.area() ? a : b;
}

}  // namespace

void RenderQueue::coverInTarget(const Texture* texture, ShaderKind shader, BlendFunc blend,
                                const Quad* q, size_t n) {
    OpenTarget& open = openTargets_.back();
    if (!open.texture || !open.known) return;
    const PixelBox whole{0, 0, open.texture->pixelWidth, open.texture->pixelHeight};
    // Blends that leave an opaque pixel opaque: the premultiplied one, and any that adds.
    const bool keepsAlpha = blend == BlendFunc::premultiplied() || blend.dst == blend::One;
    if (open.keepProjection) {
        // Drawn with a projection this queue does not know: it may reach anywhere.
        open.drawn = whole;
        if (mask_.alpha && !keepsAlpha) open.solid = {};
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        const Box b = bounds(q[i]);
        const PixelBox p = within(pixelsOf(b, open.state, false), whole);
        if (!p.empty()) open.drawn = unionOf(open.drawn, p);
        if (!mask_.alpha) continue;
        const bool opaque = open.clips == 0 && allOpaque(texture, shader, blend, &q[i], 1) &&
                            q[i].bl.y == q[i].br.y && q[i].tl.y == q[i].tr.y &&
                            q[i].bl.x == q[i].tl.x && q[i].br.x == q[i].tr.x;
        if (opaque)
            open.solid = joined(open.solid, within(pixelsOf(b, open.state, true), whole));
        else if (!keepsAlpha)
            open.solid = without(open.solid, p);
    }
}

void RenderQueue::forgetOpenTargets(size_t fromCommand) {
    while (!openTargets_.empty() && openTargets_.back().command >= fromCommand)
        openTargets_.pop_back();
}

void RenderQueue::pushClip(const Rect& worldRect) {
    if (!openTargets_.empty()) ++openTargets_.back().clips;
    add(RenderCommand::Kind::PushClip).clip = worldRect;
}

void RenderQueue::popClip() {
    if (!openTargets_.empty() && openTargets_.back().clips > 0) --openTargets_.back().clips;
    add(RenderCommand::Kind::PopClip);
}

void RenderQueue::setColorMask(ColorMask mask) {
    mask_ = mask;
    add(RenderCommand::Kind::SetColorMask).mask = mask;
}

void RenderQueue::clear(Color4F color) {
    if (!openTargets_.empty()) {
        OpenTarget& open = openTargets_.back();
        open.known = true;
        open.drawn = open.solid = {};
        if (color.a > 0.f && open.texture)
            open.drawn = {0, 0, open.texture->pixelWidth, open.texture->pixelHeight};
        if (color.a >= 1.f) open.solid = open.drawn;
    }
    add(RenderCommand::Kind::Clear).clearColor = color;
}

std::shared_ptr<PixelRead> RenderQueue::readPixels(PixelRect rect) {
    auto read = std::make_shared<PixelRead>();
    read->rect = rect;
    add(RenderCommand::Kind::ReadPixels).read = read;
    return read;
}

void NullRenderBackend::beginFrame() {
    stats_ = {};
    changes_.clear();
    targetDepth_ = clipDepth_ = 0;
    mask_ = {};
}

void NullRenderBackend::endFrame() {
    if (targetDepth_ || clipDepth_) ++unbalanced_;
    targetDepth_ = clipDepth_ = 0;
    mask_ = {};
}

void NullRenderBackend::execute(RenderQueue& queue) {
    RenderQueue work;
    std::swap(work, queue);
    for (const RenderCommand& cmd : work.commands()) {
        using K = RenderCommand::Kind;
        if (cmd.kind == K::Quads) {
            ++stats_.drawCalls;
            stats_.quads += cmd.quads.quadCount;
            onQuads(cmd, work.quads());
            continue;
        }
        ++stats_.stateChanges;
        changes_.push_back(cmd);
        changes_.back().keep.reset();  // the log must not keep textures alive
        switch (cmd.kind) {
            case K::PushTarget:
                ++targetDepth_;
                break;
            case K::PopTarget:
                if (targetDepth_ == 0)
                    ++unbalanced_;
                else
                    --targetDepth_;
                break;
            case K::PushClip:
                ++clipDepth_;
                break;
            case K::PopClip:
                if (clipDepth_ == 0)
                    ++unbalanced_;
                else
                    --clipDepth_;
                break;
            case K::SetColorMask:
                mask_ = cmd.mask;
                break;
            case K::ReadPixels:
                if (cmd.read) {
                    const PixelRect& r = cmd.read->rect;
                    cmd.read->rgba.assign(
                        size_t(std::max(0, r.width)) * size_t(std::max(0, r.height)) * 4, 0);
                    cmd.read->done = true;
                }
                break;
            default:
                break;
        }
    }
}

void RenderQueue::truncate(size_t firstCommand) {
    if (firstCommand >= commands_.size()) return;
    size_t firstQuad = quads_.size();
    for (size_t i = firstCommand; i < commands_.size(); ++i) {
        const RenderCommand& c = commands_[i];
        if (c.kind == RenderCommand::Kind::Quads)
            firstQuad = std::min(firstQuad, c.quads.firstQuad);
        // A target's coverage counted commands that will not run now.
        if (c.kind == RenderCommand::Kind::PushTarget && c.keep)
            const_cast<Texture&>(*c.keep).coverage = PictureCoverage();
    }
    forgetOpenTargets(firstCommand);
    commands_.resize(firstCommand);
    quads_.resize(firstQuad);
}

}  // namespace qe
