#include "engine/core/RenderQueue.h"

namespace qe {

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
    RenderCommand cmd{RenderCommand::Kind::Quads, {}, {}};
    cmd.quads.texture = texture;
    cmd.quads.shader = shader;
    cmd.quads.blend = blend;
    cmd.quads.firstQuad = quads_.size();
    cmd.quads.quadCount = n;
    quads_.insert(quads_.end(), q, q + n);
    commands_.push_back(std::move(cmd));
}

void RenderQueue::addCustom(std::function<void()> run) {
    RenderCommand cmd{RenderCommand::Kind::Custom, {}, {}};
    cmd.custom.run = std::move(run);
    commands_.push_back(std::move(cmd));
}

void NullRenderBackend::execute(RenderQueue& queue) {
    // Take the commands out first: a custom command may add to the queue while it runs.
    std::vector<RenderCommand> commands = queue.commands();
    queue.clear();
    for (const RenderCommand& cmd : commands) {
        if (cmd.kind == RenderCommand::Kind::Quads) {
            ++stats_.drawCalls;
            stats_.quads += cmd.quads.quadCount;
        } else {
            ++stats_.customCommands;
            if (cmd.custom.run) cmd.custom.run();
        }
    }
}

}  // namespace qe
