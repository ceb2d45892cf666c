// What a visit of the scene graph produces: an ordered list of commands. The render module's
// backend executes it; a counting null backend serves tests without a GPU.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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

// A white quad over (0, 0)-(width, height) showing a whole copy of a framebuffer, whose rows
// run upwards as the framebuffer's do.
inline Quad framebufferCopyQuad(float width, float height) {
    const Color4B white{255, 255, 255, 255};
    Quad q;
    q.bl = {0.f, 0.f, white, 0.f, 0.f};
    q.br = {width, 0.f, white, 1.f, 0.f};
    q.tl = {0.f, height, white, 0.f, 1.f};
    q.tr = {width, height, white, 1.f, 1.f};
    return q;
}

enum class ShaderKind : uint8_t {
    Textured,  // texture × vertex colour
    Solid,     // vertex colour only (layer colours, fades through black)
};

// Orthographic 2D projection: ndc = position * scale + offset.
struct Projection {
    float sx = 1.f, sy = 1.f, tx = 0.f, ty = 0.f;
    // Maps `area` (design units) onto the whole viewport.
    static Projection ortho(const Rect& area);
};

// A framebuffer the renderer draws into, with the viewport and projection to use there.
struct RenderTargetState {
    uint32_t framebuffer = 0;
    int viewport[4] = {0, 0, 0, 0};  // x, y, width, height in pixels
    Projection projection;
};

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;  // from the framebuffer's bottom-left
    bool operator==(const PixelRect& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

// The pixels of `target` that `designRect` covers (rounded outwards to whole pixels, never
// negative in size): what a clip rectangle scissors there.
PixelRect clipPixels(const Rect& designRect, const RenderTargetState& target);
PixelRect intersect(const PixelRect& a, const PixelRect& b);

struct ColorMask {
    bool red = true, green = true, blue = true, alpha = true;
    bool operator==(const ColorMask& o) const {
        return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
    }
    bool operator!=(const ColorMask& o) const { return !(*this == o); }
};

// Where a read-back command puts the pixels once the renderer has reached it.
struct PixelRead {
    PixelRect rect;             // of the framebuffer bound at that place in the queue
    std::vector<uint8_t> rgba;  // premultiplied, rows top to bottom; transparent with no GPU
    bool done = false;
};

// What the renderer does to the colour of a quad's pixels before blending them: rgb becomes
// rgb * scale + add * weight (alpha kept), the weight being the colour's alpha under the
// premultiplied blend and 1 under the straight one. That is what a veil of one colour drawn
// over them would make of them, so a veil can be folded into the quads under it.
struct ColorMap {
    float scale = 1.f;
    float add[3] = {0.f, 0.f, 0.f};
    bool identity() const {
        return scale == 1.f && add[0] == 0.f && add[1] == 0.f && add[2] == 0.f;
    }
    bool operator==(const ColorMap& o) const {
        return scale == o.scale && add[0] == o.add[0] && add[1] == o.add[1] && add[2] == o.add[2];
    }
    bool operator!=(const ColorMap& o) const { return !(*this == o); }
    // This map applied to what `first` gives.
    ColorMap after(const ColorMap& first) const {
        ColorMap m;
        m.scale = scale * first.scale;
        for (int k = 0; k < 3; ++k) m.add[k] = scale * first.add[k] + add[k];
        return m;
    }
};

struct QuadCommand {
    const Texture* texture = nullptr;  // null with ShaderKind::Solid
    ShaderKind shader = ShaderKind::Textured;
    BlendFunc blend;
    size_t firstQuad = 0;  // index into RenderQueue::quads
    size_t quadCount = 0;
    // Every quad replaces what is under it (a wholly opaque picture or a solid colour at full
    // opacity, drawn with the normal blend): the renderer may draw it with blending off.
    bool opaque = false;
    ColorMap map;  // identity but where a veil was folded into the quads
};

struct TargetCommand {
    RenderTargetState state;      // its projection is ignored when keepProjection is set
    bool keepProjection = false;  // keep the projection in force where the push runs
    bool clear = false;           // clear the whole target (whatever mask and clip) once bound
    Color4F clearColor;
};

// One typed command. Every change of GL state a queue can ask for is one of these, so the
// renderer is the one place that sets GL state and a counting backend can see every change.
struct RenderCommand {
    enum class Kind : uint8_t {
        Quads,
        PushTarget,  // bind a framebuffer with its viewport and projection (and clear it)
        PopTarget,   // back to the target below (the screen at the bottom)
        PushClip,    // clip to `clip` (design units), within the clip in force on this target
        PopClip,
        SetColorMask,  // stays until the next one or the end of the frame
        Clear,         // the whole current target, whatever mask and clip
        ReadPixels,    // from the current target into `read`
    } kind = Kind::Quads;
    QuadCommand quads;
    TargetCommand target;
    Rect clip;
    ColorMask mask;
    Color4F clearColor;
    std::shared_ptr<PixelRead> read;
    // The texture this command draws from or into, alive until the command has been executed
    // even when every other holder lets go first (null for textures not owned by a TexturePtr).
    std::shared_ptr<const Texture> keep;
};

class RenderQueue {
  public:
    // Adds quads; consecutive additions with the same texture, shader and blend extend the last
    // command so the backend can draw them in one call. The queue keeps the texture alive until
    // it is executed when it is owned by a TexturePtr.
    // `map` is the colour map they are drawn with (identity but for readying a mapped way).
    void addQuads(const Texture* texture, ShaderKind shader, BlendFunc blend, const Quad* q,
                  size_t n, const ColorMap& map = {});
    void addQuad(const Texture* texture, ShaderKind shader, BlendFunc blend, const Quad& q,
                 const ColorMap& map = {}) {
        addQuads(texture, shader, blend, &q, 1, map);
    }
    // Render targets: what is queued between a push and its pop draws into `target`. `texture`
    // is the target's texture, kept alive (with its framebuffer) until the queue has run.
    // The texture's coverage follows what is queued into it: `shown` is the bounds of every
    // quad drawn since it was last cleared to transparent (upright, like a picture's), so a
    // sprite of it draws only that part; `solid` a rectangle that an opaque clear or opaque
    // quads filled and no blend that lowers alpha has touched since, which hides what lies
    // under a sprite of it. While the target is pushed, and from then on when its
    // pop is not in this queue or its commands are dropped unrun, the coverage is unknown.
    void pushTarget(const TargetCommand& target, const TexturePtr& texture);
    void popTarget();
    // Clipping (scroll views): what is queued between them shows only inside `worldRect`
    // (design units), intersected with the clip already in force on the same target.
    void pushClip(const Rect& worldRect);
    void popClip();
    void setColorMask(ColorMask mask);
    void setColorMask(bool red, bool green, bool blue, bool alpha) {
        setColorMask(ColorMask{red, green, blue, alpha});
    }
    void clear(Color4F color);
    // Reads `rect` of the framebuffer bound when the renderer reaches this command; the result
    // is filled in then.
    std::shared_ptr<PixelRead> readPixels(PixelRect rect);

    // Leaves out what cannot show on the screen, for a queue that starts a frame (the screen
    // bound, no clip, the full colour mask): quads wholly outside `screen` (design units) or
    // wholly under one opaque quad drawn later on the screen, and trims a quad to what such a
    // quad leaves of it where that is a rectangle. Only an unclipped, unturned and unflipped
    // quad at full opacity, with the normal blend and under the full colour mask, of a solid
    // colour or of a picture's opaque rectangle, hides anything; nothing is hidden across a
    // read-back or a clear of the screen, nor inside render targets. A translucent quad whose
    // own opaque part (as such a quad's) is a sixty-fourth of the screen or more is drawn as
    // that part, in a command of its own marked opaque, and the rest round it. Returns the
    // quads left out. Commands before `firstCommand` are kept as they are (and stay that many).
    size_t cullHidden(Size screen, size_t firstCommand = 0);

    // Folds veils into what lies under them instead of drawing them, for a queue that starts a
    // frame (as cullHidden). A veil is a quad of one colour (a solid colour, or a picture whose
    // pixels are all one colour, one vertex colour) on the screen's axes, drawn unclipped with
    // the premultiplied blend under the full colour mask; over an opaque quad beneath it that
    // covers all of it, drawing it equals giving every quad drawn on the screen since that one
    // and within it a colour map (up to rounding). A veil is drawn as it is when a quad
    // beneath it crosses its edge, is drawn under a partial colour mask or with another blend,
    // or when the screen is read or cleared between. Quads inside render targets keep their
    // colours; quads after the veil are not touched. Commands before `firstCommand` are kept as
    // they are. Returns the veils folded.
    //
    // With `base`, the opaque colour the screen holds before the queue (the renderer's clear),
    // that colour serves as the quad beneath when no quad covers all of a veil and no screen
    // command comes before `firstCommand`; where the veil changes it, a clear of the screen to
    // what the veil makes of it is put in at `firstCommand`.
    size_t foldVeils(Size screen, size_t firstCommand = 0, const Color4F* base = nullptr);

    const std::vector<RenderCommand>& commands() const { return commands_; }
    const std::vector<Quad>& quads() const { return quads_; }
    bool emptyQueue() const { return commands_.empty(); }
    // Drops the commands from `firstCommand` on (and their quads).
    void truncate(size_t firstCommand);
    void clear() {
        commands_.clear();
        quads_.clear();
        forgetOpenTargets(0);
        mask_ = {};
    }

  private:
    RenderCommand& add(RenderCommand::Kind kind);
    void appendQuads(const QuadCommand& from, const std::shared_ptr<const Texture>& keep,
                     const Quad* q, size_t n, bool opaque, bool mayExtend);
    void coverInTarget(const Texture* texture, ShaderKind shader, BlendFunc blend, const Quad* q,
                       size_t n);

    // A target pushed in this queue and not popped yet, with what has been drawn into it.
    struct OpenTarget {
        TexturePtr texture;  // null for a push without one
        RenderTargetState state;
        bool keepProjection = false;
        bool known = false;  // false: what it holds is not known (nothing is trimmed)
        PixelBox drawn;      // pixels from its bottom-left
        PixelBox solid;      // a rectangle of them known to be opaque
        size_t clips = 0;    // clips pushed since (opaque quads then count for nothing)
        size_t command = 0;  // index of its push
    };
    void forgetOpenTargets(size_t fromCommand);

    std::vector<RenderCommand> commands_;
    std::vector<Quad> quads_;
    std::vector<OpenTarget> openTargets_;
    ColorMask mask_;  // the mask the last setColorMask queued
};

struct RenderStats {
    size_t drawCalls = 0;
    size_t quads = 0;
    size_t stateChanges = 0;  // commands other than quads
};

// Executes queues. The render module provides the GLES2 backend; NullRenderBackend counts what it
// would have drawn (one draw call per run of quads with the same texture, shader and blend).
class RenderBackend {
  public:
    virtual ~RenderBackend() = default;
    // Runs every command in order, then empties the queue.
    virtual void execute(RenderQueue& queue) = 0;
    // Called once per frame before the visit and after the final execute.
    virtual void beginFrame() {}
    virtual void endFrame() {}
    // Counters since the last beginFrame().
    virtual RenderStats stats() const = 0;
    // The colour the screen holds at the start of every frame, when that is known and opaque.
    virtual bool frameBase(Color4F& colour) const {
        (void)colour;
        return false;
    }
    // A texture holding what the screen shows now, one texel a pixel (its rows bottom to top,
    // as the screen's), drawn from again in later frames: `into` when it is one an earlier call
    // gave, of the screen's size (quicker than a new one), else a new one; null where the
    // screen cannot be copied (here: never). Called between frames, with nothing pushed.
    virtual TexturePtr copyScreen(const TexturePtr& into = nullptr) {
        (void)into;
        return nullptr;
    }
};

// Counts, and keeps every state change it was asked for (all commands but quads) in order, with
// the state they leave: tests without a GPU check targets, clips, masks and reads with it. A
// read gets transparent pixels.
class NullRenderBackend : public RenderBackend {
  public:
    void execute(RenderQueue& queue) override;
    void beginFrame() override;
    void endFrame() override;
    RenderStats stats() const override { return stats_; }
    // As the GLES2 renderer's (opaque black), so that what it counts is what that one draws.
    bool frameBase(Color4F& colour) const override {
        colour = {0.f, 0.f, 0.f, 1.f};
        return true;
    }

    // State changes since the last beginFrame() (or the last clearChanges()).
    const std::vector<RenderCommand>& stateChanges() const { return changes_; }
    void clearChanges() { changes_.clear(); }
    size_t targetDepth() const { return targetDepth_; }
    size_t clipDepth() const { return clipDepth_; }
    ColorMask colorMask() const { return mask_; }
    // Pops without a push, or pushes left at the end of a frame (each counted once).
    size_t unbalanced() const { return unbalanced_; }

  protected:
    // Called for each quad command as it is executed.
    virtual void onQuads(const RenderCommand& cmd, const std::vector<Quad>& quads) {
        (void)cmd;
        (void)quads;
    }
    RenderStats stats_;

  private:
    std::vector<RenderCommand> changes_;
    size_t targetDepth_ = 0;
    size_t clipDepth_ = 0;
    ColorMask mask_;
    size_t unbalanced_ = 0;
};

}  // namespace qe
