#include "engine/core/RenderQueue.h"

#include <algorithm>
#include <cmath>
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

void RenderQueue::addQuads(const Texture* texture, ShaderKind shader, BlendFunc blend,
                           const Quad* q, size_t n) {
    if (n == 0) return;
    if (!commands_.empty()) {
        RenderCommand& last = commands_.back();
        if (last.kind == RenderCommand::Kind::Quads && last.quads.texture == texture &&
            last.quads.shader == shader && last.quads.blend == blend &&
            last.quads.firstQuad + last.quads.quadCount == quads_.size()) {
            quads_.insert(quads_.end(), q, q + n);
            last.quads.quadCount += n;
            return;
        }
    }
    RenderCommand& cmd = add(RenderCommand::Kind::Quads);
    cmd.quads.texture = texture;
    cmd.quads.shader = shader;
    cmd.quads.blend = blend;
    cmd.quads.firstQuad = quads_.size();
    cmd.quads.quadCount = n;
    if (texture) cmd.keep = texture->weak_from_this().lock();
    quads_.insert(quads_.end(), q, q + n);
}

void RenderQueue::pushTarget(const TargetCommand& target, const TexturePtr& texture) {
    RenderCommand& cmd = add(RenderCommand::Kind::PushTarget);
    cmd.target = target;
    cmd.keep = texture;
}

void RenderQueue::popTarget() {
    add(RenderCommand::Kind::PopTarget);
}

void RenderQueue::pushClip(const Rect& worldRect) {
    add(RenderCommand::Kind::PushClip).clip = worldRect;
}

void RenderQueue::popClip() {
    add(RenderCommand::Kind::PopClip);
}

void RenderQueue::setColorMask(ColorMask mask) {
    add(RenderCommand::Kind::SetColorMask).mask = mask;
}

void RenderQueue::clear(Color4F color) {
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

}  // namespace qe
