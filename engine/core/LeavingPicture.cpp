/*
 * Decides, for a frame of a fade, whether the scene going out is drawn again or replaced by a kept
 * picture, and supplies the evidence for that choice. A record of the scene's commands and quads
 * is taken once and compared with a later queue; a separate scan tells whether the commands can be
 * replaced by a screen copy at all.
 */
#include "engine/core/LeavingPicture.h"

#include <cstring>

namespace qe {

LeavingDraw leavingDraw(const LeavingFrame& f) {
    if (f.screenInFront || !f.plain) return LeavingDraw::Scene;
    // Both flags are needed: an empty record matches an empty command range, so sameness alone
    // does not prove that a picture exists.
    if (f.kept && f.sameAsKept) return LeavingDraw::Kept;
    // Only the undimmed picture is worth keeping: every later frame dims it its own way.
    return f.veilShows ? LeavingDraw::Scene : LeavingDraw::SceneAndKeep;
}

bool keepsScreenOpaque(BlendFunc b) {
    // The destination alpha of 1 is kept whole and the source can only add to it, so it stays at 1
    // after clamping.
    if (b.dst == blend::One) return true;
    // With source alpha 0.25 the result is 0.25 + (1 - 0.25) * 1 = 1. In the alpha channel the
    // source-colour factor is the source alpha too, so both cases agree.
    return b.src == blend::One &&
           (b.dst == blend::OneMinusSrcAlpha || b.dst == blend::OneMinusSrcColor);
}

void LeavingCommands::take(const RenderQueue& queue, size_t first) {
    clear();
    const auto& commands = queue.commands();
    for (size_t i = first; i < commands.size(); ++i) {
        const RenderCommand& c = commands[i];
        Command kept{c.kind, c.quads, c.clip};
        if (c.kind == RenderCommand::Kind::Quads) {
            // Indices are rebased to the record's own quads: a first command starting at quad 100
            // of the queue is stored as starting at 0.
            kept.quads.firstQuad = quads_.size();
            quads_.insert(
                quads_.end(), queue.quads().begin() + std::ptrdiff_t(c.quads.firstQuad),
                queue.quads().begin() + std::ptrdiff_t(c.quads.firstQuad + c.quads.quadCount));
        }
        commands_.push_back(kept);
    }
}

bool LeavingCommands::sameAs(const RenderQueue& queue, size_t first) const {
    const auto& commands = queue.commands();
    // The first test must come before the subtraction, which is unsigned and would wrap when the
    // queue is shorter than first.
    if (commands.size() < first || commands.size() - first != commands_.size()) return false;
    for (size_t i = 0; i < commands_.size(); ++i) {
        const Command& a = commands_[i];
        const RenderCommand& b = commands[first + i];
        if (a.kind != b.kind) return false;
        if (a.kind == RenderCommand::Kind::PushClip &&
            (a.clip.origin.x != b.clip.origin.x || a.clip.origin.y != b.clip.origin.y ||
             a.clip.size.width != b.clip.size.width || a.clip.size.height != b.clip.size.height))
            return false;
        if (a.kind != RenderCommand::Kind::Quads) continue;
        // The starting index is left out of the comparison, since the record numbers its quads
        // afresh; the quads themselves are compared below.
        const QuadCommand &p = a.quads, &q = b.quads;
        if (p.texture != q.texture || p.shader != q.shader || p.blend != q.blend ||
            p.quadCount != q.quadCount || p.opaque != q.opaque || p.map != q.map)
            return false;
        // The count is tested first so that an empty command never indexes the vectors. Bytes are
        // compared, so 0.0 and -0.0 differ.
        if (p.quadCount && std::memcmp(&quads_[p.firstQuad], &queue.quads()[q.firstQuad],
                                       p.quadCount * sizeof(Quad)) != 0)
            return false;
    }
    return true;
}

bool LeavingCommands::plain(const RenderQueue& queue, size_t first) {
    const auto& commands = queue.commands();
    for (size_t i = first; i < commands.size(); ++i) {
        const RenderCommand& c = commands[i];
        switch (c.kind) {
            case RenderCommand::Kind::PushClip:
            case RenderCommand::Kind::PopClip:
                break;
            case RenderCommand::Kind::Quads:
                if (c.quads.texture && c.quads.texture->glFramebuffer != 0) return false;
                if (!keepsScreenOpaque(c.quads.blend)) return false;
                break;
            default:
                return false;
        }
    }
    return true;
}

}  // namespace qe
