#include "engine/render/DamageTracker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace qe {

struct DamageTracker::Item {
    const Texture* texture = nullptr;
    std::weak_ptr<const Texture> alive;  // empty for textures no TexturePtr owns
    uint32_t glName = 0;
    uint32_t glFramebuffer = 0;  // of a render target's texture
    ShaderKind shader = ShaderKind::Textured;
    BlendFunc blend;
    ColorMap map;  // a folded veil's: the same quad under another map draws other pixels
    ColorMask mask;
    bool clipped = false;
    bool isClear = false;
    bool changed = false;       // its texture's pixels changed: never matches
    bool opaque = false;        // drawn with blending off
    bool commandStart = false;  // the first quad of its command
    // The pixels it surely fills with opaque pixels, whatever was under them (empty for most).
    PixelRect fills;
    PixelRect clip;
    Color4F clearColor;
    Quad quad{};
    // The pixels it can touch: its bounding box, or bands of it when it is turned (a turned
    // picture leaves the corners of its bounding box alone).
    PixelRect bounds[DamageTracker::kBands];
    int boundCount = 0;
    uint64_t hash = 0;
};

namespace {

using Item = DamageTracker::Item;

uint64_t mix(uint64_t h, const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

uint64_t hashOf(const Item& it) {
    uint64_t h = 1469598103934665603ull;
    h = mix(h, &it.texture, sizeof it.texture);
    h = mix(h, &it.quad, sizeof it.quad);
    h = mix(h, &it.map, sizeof it.map);
    uint32_t extra[4] = {uint32_t(it.shader), it.blend.src, it.blend.dst,
                         uint32_t(it.isClear) | uint32_t(it.clipped) << 1};
    return mix(h, extra, sizeof extra);
}

bool sameTexture(const Item& a, const Item& b) {
    if (a.texture != b.texture || a.glName != b.glName) return false;
    // The same address can be a new texture once the old one is gone.
    return a.alive.expired() == b.alive.expired() && !a.alive.owner_before(b.alive) &&
           !b.alive.owner_before(a.alive);
}

// `a` of the last frame, `b` of this one: only this frame's changed textures keep it unmatched.
bool same(const Item& a, const Item& b) {
    if (a.hash != b.hash || b.changed) return false;
    if (a.isClear != b.isClear || a.shader != b.shader || a.blend != b.blend || a.map != b.map ||
        a.mask != b.mask || a.clipped != b.clipped || (a.clipped && !(a.clip == b.clip)))
        return false;
    if (a.isClear)
        return a.clearColor.r == b.clearColor.r && a.clearColor.g == b.clearColor.g &&
               a.clearColor.b == b.clearColor.b && a.clearColor.a == b.clearColor.a;
    return sameTexture(a, b) && std::memcmp(&a.quad, &b.quad, sizeof a.quad) == 0;
}

bool sameScreen(const RenderTargetState& a, const RenderTargetState& b) {
    return a.framebuffer == b.framebuffer && std::equal(a.viewport, a.viewport + 4, b.viewport) &&
           a.projection.sx == b.projection.sx && a.projection.sy == b.projection.sy &&
           a.projection.tx == b.projection.tx && a.projection.ty == b.projection.ty;
}

// The pixels a convex quad (in pixels, corners in order) can cover, in up to `bands` horizontal
// bands within `limit`. A pixel is drawn when its centre is inside: within a band, its centre
// lies between the least and the greatest x of the quad's edges there.
int quadBands(const float (&px)[4], const float (&py)[4], const PixelRect& limit, int bands,
              PixelRect* out) {
    float y0 = py[0], y1 = py[0];
    for (int k = 1; k < 4; ++k) y0 = std::min(y0, py[k]), y1 = std::max(y1, py[k]);
    constexpr float eps = 1e-3f;
    const int top = std::max(int(std::floor(y0 + eps)), limit.y);
    const int bottom = std::min(int(std::ceil(y1 - eps)), limit.y + limit.height);
    if (bottom <= top) return 0;
    int n = 0;
    const int rows = bottom - top;
    bands = std::max(1, std::min(bands, rows));
    for (int b = 0; b < bands; ++b) {
        const int ya = top + rows * b / bands, yb = top + rows * (b + 1) / bands;
        float xa = 1e30f, xb = -1e30f;
        for (int k = 0; k < 4; ++k) {
            const int j = (k + 1) % 4;
            float ax = px[k], ay = py[k], bx = px[j], by = py[j];
            // The part of the edge within the band's rows.
            float lo = std::max(std::min(ay, by), float(ya)),
                  hi = std::min(std::max(ay, by), float(yb));
            if (lo > hi) continue;
            for (float y : {lo, hi}) {
                float x = ay == by ? ax : ax + (bx - ax) * (y - ay) / (by - ay);
                if (ay == by) {
                    xa = std::min({xa, ax, bx});
                    xb = std::max({xb, ax, bx});
                } else {
                    xa = std::min(xa, x);
                    xb = std::max(xb, x);
                }
            }
        }
        if (xb < xa) continue;
        const int x0 = std::max(int(std::floor(xa + eps)), limit.x);
        const int x1 = std::min(int(std::ceil(xb - eps)), limit.x + limit.width);
        if (x1 > x0) out[n++] = {x0, ya, x1 - x0, yb - ya};
    }
    return n;
}

int64_t area(const PixelRect& r) {
    return int64_t(r.width) * int64_t(r.height);
}

bool emptyRect(const PixelRect& r) {
    return r.width <= 0 || r.height <= 0;
}

PixelRect unite(const PixelRect& a, const PixelRect& b) {
    int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    int x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

bool overlap(const PixelRect& a, const PixelRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

float screenX(const RenderTargetState& t, float x) {
    return float(t.viewport[0]) +
           (x * t.projection.sx + t.projection.tx + 1.f) * 0.5f * float(t.viewport[2]);
}
float screenY(const RenderTargetState& t, float y) {
    return float(t.viewport[1]) +
           (y * t.projection.sy + t.projection.ty + 1.f) * 0.5f * float(t.viewport[3]);
}

// The pixels whose centres lie inside the design rectangle (x0, y0)-(x1, y1), a hair inside
// (whatever the rasteriser's rule for a centre on an edge).
PixelRect centresWithin(const RenderTargetState& t, float x0, float y0, float x1, float y1) {
    constexpr float eps = 1e-3f;
    const float ax = std::min(screenX(t, x0), screenX(t, x1)),
                bx = std::max(screenX(t, x0), screenX(t, x1));
    const float ay = std::min(screenY(t, y0), screenY(t, y1)),
                by = std::max(screenY(t, y0), screenY(t, y1));
    // Pixel x holds its centre x + 0.5 inside when ax < x + 0.5 < bx.
    const int left = int(std::floor(ax + eps - 0.5f)) + 1, right = int(std::ceil(bx - eps - 0.5f));
    const int bottom = int(std::floor(ay + eps - 0.5f)) + 1, top = int(std::ceil(by - eps - 0.5f));
    if (right <= left || top <= bottom) return {};
    return {left, bottom, right - left, top - bottom};
}

// Pixel bounds of the screen quads, clips and clears of a queue, in order.
void collect(const RenderQueue& queue, const RenderTargetState& screen,
             const ChangedTextures& changed, std::vector<Item>& out,
             std::vector<uint32_t>& drawnTargets, bool& readsScreen) {
    out.clear();
    readsScreen = false;
    const PixelRect whole{screen.viewport[0], screen.viewport[1], screen.viewport[2],
                          screen.viewport[3]};
    const std::vector<Quad>& quads = queue.quads();
    size_t depth = 0;  // render targets pushed
    struct Clip {
        size_t depth;
        PixelRect rect;
    };
    std::vector<Clip> clips;
    drawnTargets = changed.framebuffers;
    ColorMask mask;
    using K = RenderCommand::Kind;
    for (const RenderCommand& cmd : queue.commands()) {
        if (cmd.kind == K::PushTarget) drawnTargets.push_back(cmd.target.state.framebuffer);
    }
    auto isIn = [](const std::vector<uint32_t>& names, uint32_t name) {
        return name != 0 && std::find(names.begin(), names.end(), name) != names.end();
    };
    for (const RenderCommand& cmd : queue.commands()) {
        const bool screenClip = !clips.empty() && clips.back().depth == depth;
        switch (cmd.kind) {
            case K::PushTarget:
                ++depth;
                break;
            case K::PopTarget:
                if (depth > 0) --depth;
                break;
            case K::PushClip: {
                Clip c{depth, clipPixels(cmd.clip, depth == 0 ? screen : RenderTargetState{})};
                if (screenClip) c.rect = intersect(c.rect, clips.back().rect);
                clips.push_back(c);
                break;
            }
            case K::PopClip:
                if (!clips.empty()) clips.pop_back();
                break;
            case K::SetColorMask:
                mask = cmd.mask;
                break;
            case K::Clear:
                if (depth == 0) {
                    Item it;
                    it.isClear = true;
                    it.commandStart = true;
                    it.clearColor = cmd.clearColor;
                    it.bounds[0] = whole;  // whatever mask and clip
                    it.boundCount = 1;
                    it.hash = hashOf(it);
                    out.push_back(std::move(it));
                }
                break;
            case K::ReadPixels:
                if (depth == 0) readsScreen = true;
                break;
            case K::Quads: {
                if (depth != 0) break;
                const QuadCommand& q = cmd.quads;
                if (q.quadCount == 0 || q.firstQuad + q.quadCount > quads.size()) break;
                Item base;
                base.texture = q.texture;
                if (cmd.keep) base.alive = cmd.keep;
                base.glName = q.texture ? q.texture->glName : 0;
                base.glFramebuffer = q.texture ? q.texture->glFramebuffer : 0;
                base.opaque = q.opaque;
                base.shader = q.shader;
                base.blend = q.blend;
                base.map = q.map;
                base.mask = mask;
                base.clipped = screenClip;
                if (screenClip) base.clip = clips.back().rect;
                base.changed = q.texture && q.shader != ShaderKind::Solid &&
                               (isIn(drawnTargets, q.texture->glFramebuffer) ||
                                isIn(changed.textures, q.texture->glName));
                const PixelRect limit = base.clipped ? intersect(base.clip, whole) : whole;
                for (size_t i = 0; i < q.quadCount; ++i) {
                    Item it = base;
                    it.commandStart = i == 0;
                    it.quad = quads[q.firstQuad + i];
                    const Vertex* v = &it.quad.bl;
                    float x0 = v[0].x, x1 = v[0].x, y0 = v[0].y, y1 = v[0].y;
                    for (int k = 1; k < 4; ++k) {
                        x0 = std::min(x0, v[k].x);
                        x1 = std::max(x1, v[k].x);
                        y0 = std::min(y0, v[k].y);
                        y1 = std::max(y1, v[k].y);
                    }
                    const bool upright = (v[0].x == v[2].x && v[1].x == v[3].x &&
                                          v[0].y == v[1].y && v[2].y == v[3].y) ||
                                         (v[0].y == v[2].y && v[1].y == v[3].y &&
                                          v[0].x == v[1].x && v[2].x == v[3].x);
                    if (upright) {
                        it.bounds[0] =
                            intersect(clipPixels({x0, y0, x1 - x0, y1 - y0}, screen), limit);
                        it.boundCount = 1;
                        const bool drawn = q.shader == ShaderKind::Solid || base.glName != 0;
                        if (q.opaque && drawn && mask == ColorMask{})
                            it.fills = intersect(centresWithin(screen, x0, y0, x1, y1), limit);
                    } else {
                        // Corners in order around the quad: bl, br, tr, tl, in pixels.
                        float px[4], py[4];
                        const Vertex* ring[4] = {&it.quad.bl, &it.quad.br, &it.quad.tr,
                                                 &it.quad.tl};
                        for (int k = 0; k < 4; ++k) {
                            px[k] = screenX(screen, ring[k]->x);
                            py[k] = screenY(screen, ring[k]->y);
                        }
                        it.boundCount = quadBands(px, py, limit, DamageTracker::kBands, it.bounds);
                    }
                    it.hash = hashOf(it);
                    out.push_back(std::move(it));
                }
                break;
            }
        }
    }
}

std::vector<PixelRect> opaqueBase(const std::vector<Item>& items,
                                  const std::vector<PixelRect>& rects);

}  // namespace

DamageTracker::DamageTracker() = default;
DamageTracker::~DamageTracker() = default;

Damage DamageTracker::update(const RenderQueue& frame, const RenderTargetState& screen,
                             const ChangedTextures& changed) {
    std::vector<uint32_t> drawnTargets;
    bool readsScreen = false;
    collect(frame, screen, changed, next_, drawnTargets, readsScreen);
    const PixelRect whole{screen.viewport[0], screen.viewport[1], screen.viewport[2],
                          screen.viewport[3]};
    Damage damage;
    damage.rects = {whole};
    if (!valid_ || !sameScreen(screen, screen_)) {
        // A base made for another screen holds other pixels.
        if (!sameScreen(screen, screen_)) dropBase();
        valid_ = true;
        screen_ = screen;
        items_.swap(next_);
        return damage;
    }

    // Greedy matching in order: each new item takes the first equal old item after the last
    // one taken. Whatever is skipped on either side is dirty.
    std::unordered_map<uint64_t, std::vector<size_t>> byHash;
    byHash.reserve(items_.size());
    for (size_t i = 0; i < items_.size(); ++i) byHash[items_[i].hash].push_back(i);
    std::vector<bool> oldMatched(items_.size(), false);
    std::vector<PixelRect> dirty;
    size_t nextOld = 0;
    newest_.assign(next_.size(), false);
    for (size_t n = 0; n < next_.size(); ++n) {
        const Item& it = next_[n];
        bool matched = false;
        auto found = byHash.find(it.hash);
        if (found != byHash.end()) {
            const std::vector<size_t>& at = found->second;
            for (auto p = std::lower_bound(at.begin(), at.end(), nextOld); p != at.end(); ++p) {
                if (same(items_[*p], it)) {
                    oldMatched[*p] = true;
                    nextOld = *p + 1;
                    matched = true;
                    newest_[n] = true;
                    break;
                }
            }
        }
        if (!matched) dirty.insert(dirty.end(), it.bounds, it.bounds + it.boundCount);
    }
    for (size_t i = 0; i < items_.size(); ++i)
        if (!oldMatched[i])
            dirty.insert(dirty.end(), items_[i].bounds, items_[i].bounds + items_[i].boundCount);
    items_.swap(next_);

    const int64_t changedPixels = measure_ ? unionArea(dirty) : 0;
    std::vector<PixelRect> rects = mergeRects(std::move(dirty), maxRects_);
    int64_t covered = 0;
    for (const PixelRect& r : rects) covered += area(r);
    if (double(covered) > fullShare_ * double(area(whole))) return damage;
    damage.full = false;
    damage.rects = std::move(rects);
    damage.opaqueBase = opaqueBase(items_, damage.rects);
    planBase(damage, drawnTargets, changed, readsScreen);
    if (measure_) {
        damage.changedPixels = changedPixels;
        auto inBase = [&](const PixelRect& r) {
            return std::find(damage.baseRects.begin(), damage.baseRects.end(), r) !=
                   damage.baseRects.end();
        };
        for (size_t i = 0; i < items_.size(); ++i)
            for (int b = 0; b < items_[i].boundCount; ++b)
                for (const PixelRect& r : damage.rects)
                    if (i >= damage.baseItems || !inBase(r))
                        damage.filledPixels += area(intersect(items_[i].bounds[b], r));
        for (const PixelRect& r : damage.baseRects) damage.filledPixels += area(r);
    }
    return damage;
}

void DamageTracker::dropBase() {
    base_.clear();
    baseDraws_.clear();
    poorFrames_ = 0;
    wait_ = kPoorFrames;
}

void DamageTracker::planBase(Damage& damage, const std::vector<uint32_t>& drawnTargets,
                             const ChangedTextures& changed, bool readsScreen) {
    if (!composeBase_) return;
    // Where the base is copied the screen holds the composed quads at once: a read-back
    // between them would see the wrong picture.
    if (readsScreen) return;
    auto isIn = [](const std::vector<uint32_t>& names, uint32_t name) {
        return name != 0 && std::find(names.begin(), names.end(), name) != names.end();
    };
    // A picture the base draws from that changed its pixels: the base holds the old ones, and
    // the quad would match it again from the next frame on.
    for (const Item& b : base_)
        if (isIn(drawnTargets, b.glFramebuffer) || isIn(changed.textures, b.glName)) {
            dropBase();
            break;
        }
    int64_t total = 0, usable = 0;
    for (const PixelRect& r : damage.rects) total += area(r);
    if (!base_.empty()) {
        // The base's quads matched in order against this frame's; the pixels of those left
        // unmatched on either side (up to the last one matched) differ from the base.
        std::unordered_map<uint64_t, std::vector<size_t>> byHash;
        for (size_t i = 0; i < items_.size(); ++i) byHash[items_[i].hash].push_back(i);
        std::vector<bool> taken(items_.size(), false);
        std::vector<PixelRect> stale;
        size_t end = 0;
        for (const Item& b : base_) {
            bool matched = false;
            auto found = byHash.find(b.hash);
            if (found != byHash.end())
                for (auto p = std::lower_bound(found->second.begin(), found->second.end(), end);
                     p != found->second.end(); ++p)
                    if (same(b, items_[*p])) {
                        taken[*p] = true;
                        end = *p + 1;
                        matched = true;
                        break;
                    }
            if (!matched) stale.insert(stale.end(), b.bounds, b.bounds + b.boundCount);
        }
        for (size_t i = 0; i < end; ++i)
            if (!taken[i])
                stale.insert(stale.end(), items_[i].bounds,
                             items_[i].bounds + items_[i].boundCount);
        // The renderer leaves out whole commands.
        if (end > 0 && (end == items_.size() || items_[end].commandStart)) {
            for (const PixelRect& r : damage.rects) {
                if (std::any_of(stale.begin(), stale.end(),
                                [&](const PixelRect& s) { return overlap(s, r); }))
                    continue;
                damage.baseRects.push_back(r);
                usable += area(r);
            }
            if (!damage.baseRects.empty()) damage.baseItems = end;
        }
    }
    if (!base_.empty() && usable * 4 >= total) {
        poorFrames_ = 0;
        wait_ = kPoorFrames;
        return;
    }
    if (++poorFrames_ < wait_) return;
    // Composed anew: the quads under the topmost one that changed since the last frame (the
    // whole command it is part of stays out).
    size_t top = items_.size();
    for (size_t i = items_.size(); i-- > 0;)
        if (!newest_[i]) {
            top = i;
            break;
        }
    if (top == items_.size()) return;
    while (top > 0 && !items_[top].commandStart) --top;
    if (top == 0) return;
    // Only quads drawn plainly on the screen: no clear, clip or colour mask in between.
    for (size_t i = 0; i < top; ++i) {
        const Item& it = items_[i];
        if (it.isClear || it.clipped || !(it.mask == ColorMask{}) || it.changed) return;
    }
    base_.assign(items_.begin(), items_.begin() + std::ptrdiff_t(top));
    baseDraws_.clear();
    for (const Item& it : base_)
        baseDraws_.push_back({it.texture, it.shader, it.blend, it.map, it.opaque, it.quad});
    // The renderer composes it on the screen: this frame is drawn whole.
    damage.composeBase = true;
    damage.full = true;
    damage.rects = {
        {screen_.viewport[0], screen_.viewport[1], screen_.viewport[2], screen_.viewport[3]}};
    damage.opaqueBase.clear();
    damage.baseRects.clear();
    damage.baseItems = 0;
    poorFrames_ = 0;
    wait_ = std::min(wait_ * 2, kLongestWait);
}

namespace {

// The parts of `r` outside `cut` (none, `r` itself, or up to four bands around the cut).
void subtract(const PixelRect& r, const PixelRect& cut, std::vector<PixelRect>& out) {
    if (!overlap(r, cut)) {
        out.push_back(r);
        return;
    }
    const int r1 = r.y + r.height, c1 = cut.y + cut.height;
    const int y0 = std::max(r.y, cut.y), y1 = std::min(r1, c1);
    if (r.y < cut.y) out.push_back({r.x, r.y, r.width, cut.y - r.y});
    if (c1 < r1) out.push_back({r.x, c1, r.width, r1 - c1});
    if (r.x < cut.x) out.push_back({r.x, y0, cut.x - r.x, y1 - y0});
    if (cut.x + cut.width < r.x + r.width)
        out.push_back({cut.x + cut.width, y0, r.x + r.width - cut.x - cut.width, y1 - y0});
}

// Each rectangle less the ones before it: the same pixels, no two rectangles sharing one.
std::vector<PixelRect> disjoint(const std::vector<PixelRect>& rects) {
    std::vector<PixelRect> out, pieces, rest;
    for (const PixelRect& r : rects) {
        pieces.assign(1, r);
        for (const PixelRect& o : out) {
            rest.clear();
            for (const PixelRect& p : pieces) subtract(p, o, rest);
            pieces.swap(rest);
            if (pieces.empty()) break;
        }
        out.insert(out.end(), pieces.begin(), pieces.end());
    }
    return out;
}

// Those of `rects` whose every pixel the first items to reach it fill with opaque pixels: an
// item that reaches pixels still uncovered and fills none of them (it blends, it is turned, it
// clears) needs what was under it, the clear included.
std::vector<PixelRect> opaqueBase(const std::vector<Item>& items,
                                  const std::vector<PixelRect>& rects) {
    std::vector<PixelRect> out, left, rest;
    for (const PixelRect& r : rects) {
        left.assign(1, r);
        for (const Item& it : items) {
            bool reaches = false;
            for (int b = 0; b < it.boundCount && !reaches; ++b)
                for (const PixelRect& p : left) reaches = reaches || overlap(it.bounds[b], p);
            if (!reaches) continue;
            if (emptyRect(it.fills)) break;
            rest.clear();
            for (const PixelRect& p : left) subtract(p, it.fills, rest);
            left.swap(rest);
            if (left.empty()) break;
        }
        if (left.empty()) out.push_back(r);
    }
    return out;
}

// The pair's bounding box over the pixels the two cover: what merging them would add at most.
int64_t mergeCost(const PixelRect& a, const PixelRect& b) {
    return area(unite(a, b)) - area(a) - area(b);
}

// The two rectangles whose box adds the fewest pixels (the first such pair).
std::pair<size_t, size_t> cheapestPair(const std::vector<PixelRect>& rects) {
    size_t bestI = 0, bestJ = 1;
    int64_t bestCost = -1;
    for (size_t i = 0; i < rects.size(); ++i)
        for (size_t j = i + 1; j < rects.size(); ++j) {
            int64_t cost = mergeCost(rects[i], rects[j]);
            if (bestCost < 0 || cost < bestCost) {
                bestCost = cost;
                bestI = i;
                bestJ = j;
            }
        }
    return {bestI, bestJ};
}

// Overlapping rectangles become their bounding box until none overlap, then the pairs whose
// bounding box adds least merge: fewer pieces than splitting, more pixels.
std::vector<PixelRect> mergeByBounds(std::vector<PixelRect> rects, size_t maxRects) {
    for (;;) {
        bool merged = true;
        while (merged) {
            merged = false;
            for (size_t i = 0; i < rects.size() && !merged; ++i)
                for (size_t j = i + 1; j < rects.size(); ++j)
                    if (overlap(rects[i], rects[j])) {
                        rects[i] = unite(rects[i], rects[j]);
                        rects.erase(rects.begin() + std::ptrdiff_t(j));
                        merged = true;
                        break;
                    }
        }
        if (rects.size() <= maxRects) return rects;
        const auto [bestI, bestJ] = cheapestPair(rects);
        rects[bestI] = unite(rects[bestI], rects[bestJ]);
        rects.erase(rects.begin() + std::ptrdiff_t(bestJ));
    }
}

}  // namespace

std::vector<PixelRect> mergeRects(std::vector<PixelRect> rects, size_t maxRects) {
    rects.erase(std::remove_if(rects.begin(), rects.end(), emptyRect), rects.end());
    if (maxRects == 0) maxRects = 1;
    // Many small rectangles (particles): their bounds will do.
    if (rects.size() > 256) {
        PixelRect all = rects.front();
        for (const PixelRect& r : rects) all = unite(all, r);
        return {all};
    }
    // Overlapping rectangles are split, not united: drawn once per rectangle, an overlap would
    // be blended twice, and the bounding box of two overlapping turned pictures (a light
    // turning a little each frame) is mostly pixels neither touches.
    std::vector<PixelRect> out = disjoint(rects);
    // Many overlapping ones (a heap of candies) split into too many pieces to merge quickly.
    if (out.size() > 64) return mergeByBounds(std::move(rects), maxRects);
    std::vector<PixelRect> rest;
    // Each merge takes the pieces its box covers; one that cuts others can leave more pieces,
    // so the splitting gives up after a while for the plain merge.
    for (size_t step = 0; out.size() > maxRects; ++step) {
        if (step > 4 * rects.size() + 16) return mergeByBounds(std::move(out), maxRects);
        const auto [bestI, bestJ] = cheapestPair(out);
        const PixelRect box = unite(out[bestI], out[bestJ]);
        rest.clear();
        for (size_t k = 0; k < out.size(); ++k)
            if (k != bestI && k != bestJ) subtract(out[k], box, rest);
        rest.push_back(box);
        out.swap(rest);
    }
    return out;
}

PixelRect quadPixelBounds(const Quad* quads, size_t count, const RenderTargetState& screen) {
    if (count == 0) return {};
    float x0 = 1e30f, x1 = -1e30f, y0 = 1e30f, y1 = -1e30f;
    for (size_t i = 0; i < count; ++i) {
        const Vertex* v = &quads[i].bl;
        for (int k = 0; k < 4; ++k) {
            const float x = screenX(screen, v[k].x), y = screenY(screen, v[k].y);
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    }
    // A pixel more on each side for the rasteriser's rounding; far outside the screen it is
    // only a reach, clamped before it can overflow.
    auto pixel = [](float f) { return int(std::clamp(f, -1e8f, 1e8f)); };
    const int left = pixel(std::floor(x0)) - 1, bottom = pixel(std::floor(y0)) - 1;
    return {left, bottom, pixel(std::ceil(x1)) + 1 - left, pixel(std::ceil(y1)) + 1 - bottom};
}

int64_t unionArea(const std::vector<PixelRect>& rects) {
    // Column by column between the rectangles' left and right edges, the rows they cover.
    std::vector<int> xs;
    for (const PixelRect& r : rects)
        if (!emptyRect(r)) xs.insert(xs.end(), {r.x, r.x + r.width});
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    int64_t total = 0;
    std::vector<std::pair<int, int>> rows;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        rows.clear();
        for (const PixelRect& r : rects)
            if (!emptyRect(r) && r.x <= xs[i] && r.x + r.width >= xs[i + 1])
                rows.push_back({r.y, r.y + r.height});
        std::sort(rows.begin(), rows.end());
        int64_t covered = 0;
        int top = 0, bottom = 0;
        bool open = false;
        for (const auto& [a, b] : rows) {
            if (open && a <= bottom) {
                bottom = std::max(bottom, b);
                continue;
            }
            if (open) covered += bottom - top;
            top = a, bottom = b, open = true;
        }
        if (open) covered += bottom - top;
        total += covered * (xs[i + 1] - xs[i]);
    }
    return total;
}

}  // namespace qe
