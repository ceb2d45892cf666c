// What a visit of the scene graph produces: an ordered list of commands. The render module's
// backend executes it; a counting null backend serves tests without a GPU.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Texture.h"

namespace qe {

// GL blend factors by value (GL_ZERO, GL_ONE, GL_SRC_ALPHA, ...), so the core needs no GL header.
namespace blend {
constexpr uint32_t Zero = 0;
constexpr uint32_t One = 1;
constexpr uint32_t SrcColor = 0x0300;
constexpr uint32_t OneMinusSrcColor = 0x0301;
constexpr uint32_t SrcAlpha = 0x0302;
constexpr uint32_t OneMinusSrcAlpha = 0x0303;
constexpr uint32_t DstAlpha = 0x0304;
constexpr uint32_t OneMinusDstAlpha = 0x0305;
constexpr uint32_t DstColor = 0x0306;
constexpr uint32_t OneMinusDstColor = 0x0307;
}  // namespace blend

struct BlendFunc {
    uint32_t src = blend::One;  // textures are premultiplied
    uint32_t dst = blend::OneMinusSrcAlpha;
    constexpr bool operator==(BlendFunc o) const { return src == o.src && dst == o.dst; }
    constexpr bool operator!=(BlendFunc o) const { return !(*this == o); }
    static constexpr BlendFunc premultiplied() { return {blend::One, blend::OneMinusSrcAlpha}; }
    static constexpr BlendFunc straight() { return {blend::SrcAlpha, blend::OneMinusSrcAlpha}; }
    static constexpr BlendFunc additive() { return {blend::SrcAlpha, blend::One}; }
};

struct Vertex {
    float x, y;     // world (design-space) position
    Color4B color;  // premultiplied by opacity when the texture is premultiplied
    float u, v;     // texture coordinates
};

struct Quad {
    Vertex bl, br, tl, tr;
};

enum class ShaderKind : uint8_t {
    Textured,  // texture × vertex colour
    Solid,     // vertex colour only (layer colours, fades through black)
};

struct QuadCommand {
    const Texture* texture = nullptr;  // null with ShaderKind::Solid
    ShaderKind shader = ShaderKind::Textured;
    BlendFunc blend;
    size_t firstQuad = 0;  // index into RenderQueue::quads
    size_t quadCount = 0;
};

// Runs code at its place in the queue (a pixel read, a colour mask, binding a render target).
struct CustomCommand {
    std::function<void()> run;
};

struct RenderCommand {
    enum class Kind : uint8_t { Quads, Custom } kind;
    QuadCommand quads;
    CustomCommand custom;
};

class RenderQueue {
  public:
    // Adds quads; consecutive additions with the same texture, shader and blend extend the last
    // command so the backend can draw them in one call.
    void addQuads(const Texture* texture, ShaderKind shader, BlendFunc blend, const Quad* q,
                  size_t n);
    void addQuad(const Texture* texture, ShaderKind shader, BlendFunc blend, const Quad& q) {
        addQuads(texture, shader, blend, &q, 1);
    }
    void addCustom(std::function<void()> run);

    const std::vector<RenderCommand>& commands() const { return commands_; }
    const std::vector<Quad>& quads() const { return quads_; }
    bool emptyQueue() const { return commands_.empty(); }
    void clear() {
        commands_.clear();
        quads_.clear();
    }

  private:
    std::vector<RenderCommand> commands_;
    std::vector<Quad> quads_;
};

struct RenderStats {
    size_t drawCalls = 0;
    size_t quads = 0;
    size_t customCommands = 0;
};

// Executes queues. The render module provides the GLES2 backend; NullRenderBackend counts what it
// would have drawn (one draw call per run of quads with the same texture, shader and blend).
class RenderBackend {
  public:
    virtual ~RenderBackend() = default;
    // Runs every command in order, then empties the queue. Custom commands run at their place.
    virtual void execute(RenderQueue& queue) = 0;
    // Called once per frame before the visit and after the final execute.
    virtual void beginFrame() {}
    virtual void endFrame() {}
    // Counters since the last beginFrame().
    virtual RenderStats stats() const = 0;
};

class NullRenderBackend : public RenderBackend {
  public:
    void execute(RenderQueue& queue) override;
    void beginFrame() override { stats_ = {}; }
    RenderStats stats() const override { return stats_; }

  private:
    RenderStats stats_;
};

}  // namespace qe
