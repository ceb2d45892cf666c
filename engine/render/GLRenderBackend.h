// The GL ES 2 renderer: executes render queues on the current GL context.
//
// Alpha: every texture the engine loads is premultiplied once, when it is decoded (see
// TextureCache). The default blend is therefore (ONE, ONE_MINUS_SRC_ALPHA) and vertex colours
// carry opacity premultiplied. Render targets hold premultiplied pixels too. When a render
// target's texture is drawn, colour is clamped to alpha (a no-op for valid premultiplied pixels):
// a target whose alpha was erased under an alpha-only colour mask keeps its old colour bytes, and
// the clamp makes such a hole draw as a clean hole instead of a glow.
//
// Coordinates: quads arrive in design space (default 768 x 1024, origin bottom-left). The screen
// maps the whole design space onto the whole framebuffer (exact fit). Render targets push their
// own framebuffer, viewport and projection (see RenderTexture).
//
// Batching: consecutive quads that share texture, shader and blend are drawn with one call.
// Custom commands run at their place, after everything queued before them has been drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/RenderQueue.h"
#include "engine/render/Image.h"

namespace qe {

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

class GLRenderBackend : public RenderBackend {
  public:
    GLRenderBackend();
    ~GLRenderBackend() override;
    GLRenderBackend(const GLRenderBackend&) = delete;
    GLRenderBackend& operator=(const GLRenderBackend&) = delete;

    // Compiles the shaders and makes the buffers. The GL context must be current. The screen is
    // then framebuffer 0 of the given size (a window); headless runs call createOffscreenScreen.
    bool init(int screenWidth, int screenHeight, std::string* error = nullptr);
    // Releases every GL object this backend made (context still current).
    void shutdown();
    bool initialised() const { return program_[0] != 0; }

    // Makes the screen an offscreen framebuffer of this size (RGBA8 texture), for runs with no
    // window; frames are then read back or captured from it.
    bool createOffscreenScreen(int width, int height);
    // The screen is framebuffer 0 (the window's, or the headless pbuffer) of this size; also
    // after a resize. Drops an offscreen screen.
    void setWindowSize(int width, int height);
    int screenWidth() const { return screen_.viewport[2]; }
    int screenHeight() const { return screen_.viewport[3]; }

    // The design space the screen shows. Until this is called, every beginFrame takes the
    // Director's design resolution (when it has one).
    void setDesignSize(Size size);
    Size designSize() const { return design_; }
    void setClearColor(Color4F color) { clearColor_ = color; }

    // Binds the screen, clears it and resets the counters.
    void beginFrame() override;
    // Draws whatever is still batched and restores the full colour mask.
    void endFrame() override;
    void execute(RenderQueue& queue) override;
    RenderStats stats() const override { return stats_; }

    // Draws the pending batch now. Custom commands that read the framebuffer get this for free
    // (the batch before them is always drawn first); code outside the queue may call it.
    void flush();

    // The render target stack. Push binds the framebuffer and sets viewport and projection;
    // pop returns to the one below (the screen at the bottom).
    void pushTarget(const RenderTargetState& target);
    void popTarget();
    const RenderTargetState& currentTarget() const;
    size_t targetDepth() const { return targets_.size(); }

    // Clipping (scroll views): drawing after pushClip shows only inside `worldRect` (design
    // units, mapped through the current target's projection), intersected with the clip
    // already in force on that target. A render target begun inside a clip starts unclipped;
    // the clip comes back when it ends. Pushes and pops must pair within a frame.
    void pushClip(const Rect& worldRect);
    void popClip();
    size_t clipDepth() const { return clips_.size(); }

    // Reads from the framebuffer bound now; (x, y) in pixels from its bottom-left corner.
    static Color4B readPixel(int x, int y);
    // Reads a rectangle of the bound framebuffer as an image (rows top to bottom, as stored).
    static Image readPixels(int x, int y, int width, int height);
    // The screen as drawn so far this frame (premultiplied RGBA, rows top to bottom).
    Image readScreen();
    // Saves the screen as drawn this frame as a PNG (straight alpha). Call after the frame is
    // drawn and before a window swaps buffers.
    bool captureFrame(const std::string& path);

    // The backend executing a queue right now, else the one initialised last (null if none):
    // code that needs a renderer outside a queue (read-backs, uploads) uses it.
    static GLRenderBackend* active();
    // The backend executing a queue right now, or null (also while a counting backend runs
    // one): commands that bind targets or clips use it.
    static GLRenderBackend* executing();

  private:
    struct Batch {
        const Texture* texture = nullptr;
        ShaderKind shader = ShaderKind::Textured;
        BlendFunc blend;
        const Quad* quads = nullptr;
        size_t count = 0;
    };

    void applyTarget(const RenderTargetState& target);
    void applyClip();
    void drawBatch(const Batch& batch);
    void forgetCachedState();
    void applyDesignSize(Size size);

    static constexpr int kTexturedProgram = 0, kSolidProgram = 1, kClampedProgram = 2;
    static constexpr int kPrograms = 3;
    uint32_t program_[kPrograms] = {0, 0, 0};
    int projLocation_[kPrograms] = {-1, -1, -1};
    uint32_t vertexBuffer_ = 0;
    uint32_t indexBuffer_ = 0;
    uint32_t offscreenFramebuffer_ = 0;
    uint32_t offscreenTexture_ = 0;

    RenderTargetState screen_;
    std::vector<RenderTargetState> targets_;  // pushed targets, screen excluded
    struct Clip {
        size_t targetDepth;  // the target it belongs to (0 = the screen)
        int x, y, w, h;      // pixels of that target's framebuffer
    };
    std::vector<Clip> clips_;
    bool scissorOwned_ = false;  // the GL scissor test is on because of clips_
    Size design_{768.f, 1024.f};
    bool designExplicit_ = false;
    Color4F clearColor_{0.f, 0.f, 0.f, 1.f};

    Batch pending_;
    std::vector<RenderQueue> scratch_;  // one per nesting level of execute()
    int depth_ = 0;
    RenderStats stats_;

    // What GL has bound, to skip redundant calls; reset after custom commands.
    int boundProgram_ = -1;
    int64_t boundTexture_ = -1;
    BlendFunc boundBlend_{0xFFFFFFFFu, 0xFFFFFFFFu};
    bool projectionDirty_[kPrograms] = {true, true, true};
};

// Appends commands that clip what is queued between them to a design-space rectangle (see
// GLRenderBackend::pushClip). They pair like begin and end.
void addClipBeginCommand(RenderQueue& queue, const Rect& worldRect);
void addClipEndCommand(RenderQueue& queue);

// Appends a command that sets glColorMask when the queue reaches it. The mask stays until the
// next such command or the end of the frame (endFrame restores all channels).
void addColorMaskCommand(RenderQueue& queue, bool red, bool green, bool blue, bool alpha);
// The same into the Director's render queue.
void addColorMaskCommand(bool red, bool green, bool blue, bool alpha);

}  // namespace qe
