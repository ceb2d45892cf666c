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
// Ownership of GL state: this backend is the one place that binds textures, framebuffers and
// programs and sets blend, scissor and colour mask; everything else asks for it with a typed
// command in a queue (RenderQueue) or through the resource calls below, so its record of what
// GL has bound is never wrong. Textures and render targets are made and deleted here too:
// every TexturePtr it hands out deletes its GL objects through it when the last holder lets go,
// and shutdown() deletes whatever is still held (the holders then see glName 0), so no GL call
// is left for the end of the program.
//
// Batching: consecutive quads that share texture, shader and blend are drawn with one call.
// Every other command breaks the batch: what was queued before it is drawn first. A batch whose
// every quad is opaque (QuadCommand::opaque) is drawn with blending off: the same pixels, no
// read of the framebuffer.
//
// Cheaper pixels (see TexelPlacement): a picture shown one texel per pixel on whole pixels gives
// the same pixels sampled nearest as filtered, and Mesa's software rasteriser fills such a quad
// in about half the time; so a run of quads that all land so is drawn with its texture's filter
// set to nearest (the filter is set per texture as runs need it). An opaque quad of that kind in
// plain white, drawn where the target is a texture (the offscreen screen, a render target) under
// the full colour mask, is not drawn at all but copied from the picture with
// glCopyTexSubImage2D (row by row when the picture's rows run downwards, as pictures drawn
// upright do), cut to the clip and the frame's damage: a tenth of the cost of drawing it. A
// large scaled quad on whole pixels (an eighth of the target or more) in plain white, opaque (its
// picture is, or every texel it samples is: read back once per picture that asks), that comes
// again in the next frame or the one after, is drawn once into a kept render target the size of
// the target, where it lands on the same pixels with the same samples, and copied from there
// while the same quad comes again (a few are kept; one no frame copied for two seconds is let go,
// and so are those of a picture when it goes). A
// window's own framebuffer has no texture to copy into, so there such quads are drawn.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/RenderQueue.h"
#include "engine/render/DamageTracker.h"
#include "engine/render/Image.h"
#include "engine/render/TexelOrder.h"
#include "engine/render/TexelPlacement.h"

namespace qe {

class GLRenderBackend : public RenderBackend {
  public:
    GLRenderBackend();
    ~GLRenderBackend() override;
    GLRenderBackend(const GLRenderBackend&) = delete;
    GLRenderBackend& operator=(const GLRenderBackend&) = delete;

    // Compiles the shaders and makes the buffers. The GL context must be current. The screen is
    // then framebuffer 0 of the given size (a window); headless runs call createOffscreenScreen.
    bool init(int screenWidth, int screenHeight, std::string* error = nullptr);
    // Releases every GL object this backend made, the textures and render targets still held
    // elsewhere included (context still current).
    void shutdown();
    bool initialised() const {
        awaitContext();
        return program_[0] != 0;
    }

    // For a context being made on another thread (loading the driver takes a while; a headless
    // run starts it while the game makes its first scenes). From now on this is the active
    // backend and makes textures without pixels (createEmptyTexture); the first call that needs
    // GL, or what init sets, runs `ready` on its own thread first, which is to wait for the
    // other thread and make the context current there. The other thread, marked by a
    // StartingAside for as long as it works, calls only init and createOffscreenScreen.
    // Meanwhile the screen's size is the one given here (when given), and pixels uploaded
    // wait for the context instead of their caller (they are uploaded, in order, before the
    // first call that needs GL goes on).
    void startAside(std::function<void()> ready, int screenWidth = 0, int screenHeight = 0);
    struct StartingAside {
        StartingAside();
        ~StartingAside();
        StartingAside(const StartingAside&) = delete;
        StartingAside& operator=(const StartingAside&) = delete;
    };

    // Makes the screen an offscreen framebuffer of this size (RGBA8 texture), for runs with no
    // window; frames are then read back or captured from it.
    bool createOffscreenScreen(int width, int height);
    // The screen is framebuffer 0 (the window's, or the headless pbuffer) of this size; also
    // after a resize. Drops an offscreen screen.
    void setWindowSize(int width, int height);
    int screenWidth() const { return screenSide(0); }
    int screenHeight() const { return screenSide(1); }

    // The design space the screen shows. Until this is called, every beginFrame takes the
    // Director's design resolution (when it has one).
    void setDesignSize(Size size);
    Size designSize() const {
        awaitContext();
        return design_;
    }
    void setClearColor(Color4F color) { clearColor_ = color; }
    bool frameBase(Color4F& colour) const override {
        colour = clearColor_;
        return clearColor_.a >= 1.f;
    }

    // Binds the screen, clears it and resets the counters.
    void beginFrame() override;
    // Until the end of the next frame, drawing and clearing on the screen touch only these
    // pixels (disjoint rectangles); the rest keeps what the last frame left. Render targets are
    // drawn whole. A full damage (the default) draws everything. Set before beginFrame.
    // With `base` (a render target holding Damage::baseItems' quads, from composeBase), the
    // damage's baseRects are copied from it and those quads are not drawn there.
    void setFrameDamage(const Damage& damage, const Texture* base = nullptr);
    // Draws `draws` over the clear colour on the screen and copies the screen into `base`, a
    // render target its size (before beginFrame; the frame must then be drawn whole).
    void composeBase(const Texture& base, const std::vector<BaseDraw>& draws);
    // The screen copied into a new texture of its size (see RenderBackend): between frames.
    TexturePtr copyScreen(const TexturePtr& into = nullptr) override;
    // GL names of the render targets bound and the textures uploaded since the last call
    // (collected only once this has been called: headless runs never ask).
    ChangedTextures takeChangedTextures();
    const RenderTargetState& screenTarget() const {
        awaitContext();
        return screen_;
    }
    // The texture of the offscreen screen (0 without one).
    uint32_t screenTexture() const {
        awaitContext();
        return offscreenTexture_;
    }
    // Draws whatever is still batched, pops what a queue left pushed and restores the full
    // colour mask.
    void endFrame() override;
    void execute(RenderQueue& queue) override;
    RenderStats stats() const override { return stats_; }
    // How the quads of this frame reached their pixels (textured quads only).
    struct PixelPaths {
        size_t copied = 0;     // copied from the picture
        size_t nearest = 0;    // drawn sampling the nearest texel
        size_t filtered = 0;   // drawn with bilinear filtering
        size_t keptDrawn = 0;  // drawn into a kept drawing to be copied (counted as copied)
    };
    PixelPaths pixelPaths() const { return paths_; }
    // On by default; off, every textured quad is drawn filtered (the plain way, for comparing).
    void setCheapPixels(bool on) { cheapPixels_ = on; }

    // Resources. A texture from premultiplied pixels (linear, clamp to the edge), null when the
    // GPU refuses it.
    TexturePtr createTexture(const std::string& name, const Image& premultiplied);
    // A texture of this size with no pixels yet (glName 0), deleted through this backend once
    // upload() has given it some: pictures that are decoded on first use.
    TexturePtr createEmptyTexture(const std::string& name, int width, int height);
    // Gives `texture` (from createEmptyTexture, no GL name yet) these premultiplied pixels, of
    // its size; false when the GPU refuses them.
    bool upload(Texture& texture, const Image& premultiplied);
    // An 8-bit render target (in texelOrder()): a texture (flippedY, premultiplied) with its
    // framebuffer, cleared to transparent; null when the framebuffer cannot be made.
    TexturePtr createRenderTarget(const std::string& name, int width, int height);
    int maxTextureSize() const {
        awaitContext();
        return maxTextureSize_;
    }
    // The byte order of every texture, render target and offscreen screen made here, chosen at
    // init() (engine/render/TexelOrder.h).
    TexelOrder texelOrder() const {
        awaitContext();
        return texelOrder_;
    }
    // GL textures (render targets included) made here and not yet deleted.
    size_t liveTextures() const {
        awaitContext();
        return live_.size();
    }

    // The target in force (the screen when none is pushed), the clip and the colour mask: what
    // the last executed commands left.
    const RenderTargetState& currentTarget() const;
    size_t targetDepth() const {
        awaitContext();
        return targets_.size();
    }
    size_t clipDepth() const {
        awaitContext();
        return clips_.size();
    }
    ColorMask colorMask() const {
        awaitContext();
        return mask_;
    }

    // Reads a pixel of the framebuffer bound now, after drawing what is batched: (x, y) in
    // pixels from its bottom-left corner; {0,0,0,0} with no renderer. For tests and tools,
    // outside a queue; a queue reads with RenderQueue::readPixels.
    static Color4B readPixel(int x, int y);
    // The screen as drawn so far this frame (premultiplied RGBA, rows top to bottom).
    Image readScreen();
    // Saves the screen as drawn this frame as a PNG (straight alpha). Call after the frame is
    // drawn and before a window swaps buffers.
    bool captureFrame(const std::string& path);

    // The backend initialised last and not yet shut down (null if none): resources (uploads,
    // render targets) are made with it.
    static GLRenderBackend* active();

  private:
    // Whether a BGRA texture is complete as a framebuffer's colour (init, with the extension).
    bool bgraDrawable();
    struct Batch {
        const Texture* texture = nullptr;
        ShaderKind shader = ShaderKind::Textured;
        BlendFunc blend;
        const Quad* quads = nullptr;
        size_t count = 0;
        bool opaque = false;     // every quad replaces what is under it: drawn with blending off
        ColorMap map;            // drawn with the mapped variant of its program when not identity
        bool underBase = false;  // on the screen among the quads the composed base holds
    };
    // What a texture's deleter reaches the backend through; gone after shutdown.
    struct Link {
        GLRenderBackend* backend;
    };

    // Runs what startAside was given, once, unless called on the starting thread. The starting
    // thread reads only the flag: `ready_` is moved out on the other thread meanwhile.
    void awaitContext() const {
        if (awaitingStart_.load(std::memory_order_acquire)) runReady();
    }
    void runReady() const;
    mutable std::function<void()> ready_;
    mutable std::atomic<bool> awaitingStart_{false};
    int startingScreen_[2] = {0, 0};  // startAside's screen size
    struct WaitingUpload {
        std::weak_ptr<Texture> texture;
        Image pixels;
    };
    mutable std::vector<WaitingUpload> waitingUploads_;  // made while starting aside
    int screenSide(int axis) const;

    void flush();
    void pushTarget(const TargetCommand& target);
    void popTarget();
    void pushClip(const Rect& worldRect);
    void popClip();
    void applyTarget(const RenderTargetState& target);
    void applyClip();
    void applyColorMask(ColorMask mask, bool force = false);
    void setScissorTest(bool on);
    void setBlending(bool on);
    // At the frame's start the frame's damage may leave some rectangles uncleared.
    void clearCurrent(Color4F color, bool frameStart = false);
    void readInto(PixelRead& read);
    void drawBatch(const Batch& batch);
    void drawQuads(int program, const Batch& batch, size_t first, size_t count, bool nearest,
                   bool opaque);
    uint32_t pictureFramebuffer(const Texture& picture);
    bool copyPixels(uint32_t readFramebuffer, const TexelPlacement& at);
    bool copyKept(int program, const Batch& batch, size_t index, const TexelPlacement& at);
    // A batch under a colour map (a folded veil).
    void drawMapped(int kind, const Batch& batch);
    bool worthKeeping(const TexelPlacement& at) const;
    const OpaqueTexels* opaqueTexelsOf(const Texture& picture);
    uint32_t targetTexture() const;
    PixelRect targetBounds() const;  // the pixels of the current target's texture
    void setNearest(uint32_t texture, bool nearest);
    void drawElements(int indexCount);
    bool screenDamaged() const { return damageOn_ && targets_.empty(); }
    void noteChange(std::vector<uint32_t>& names, uint32_t name);
    void forgetCachedState();
    void applyDesignSize(Size size);
    struct TextureDeleter {
        std::weak_ptr<Link> link;
        void operator()(Texture* texture) const;
    };
    TexturePtr adopt(const std::string& name, int width, int height, uint32_t texture,
                     uint32_t framebuffer);
    void release(Texture* texture);

    static constexpr int kTexturedProgram = 0, kSolidProgram = 1, kClampedProgram = 2;
    // Each program again, putting the colour through a map (kMapped + the plain one).
    static constexpr int kMapped = 3;
    static constexpr int kPrograms = 6;
    uint32_t program_[kPrograms] = {};
    int projLocation_[kPrograms] = {-1, -1, -1, -1, -1, -1};
    int mapLocation_[kPrograms] = {-1, -1, -1, -1, -1, -1};
    int mapByAlphaLocation_[kPrograms] = {-1, -1, -1, -1, -1, -1};
    uint32_t vertexBuffer_ = 0;
    uint32_t indexBuffer_ = 0;
    uint32_t offscreenFramebuffer_ = 0;
    uint32_t offscreenTexture_ = 0;
    uint32_t copyFramebuffer_ = 0;  // a picture to copy from is attached to it
    uint32_t copyAttached_ = 0;     // the picture attached
    bool copyComplete_ = false;     // that picture can be read through it
    int maxTextureSize_ = 0;
    TexelOrder texelOrder_ = TexelOrder::Rgba;

    std::shared_ptr<Link> link_;
    std::unordered_map<uint32_t, Texture*> live_;  // by GL texture name
    // Render targets' textures by framebuffer, with their size.
    struct TargetTexture {
        uint32_t name;
        int width, height;
    };
    std::unordered_map<uint32_t, TargetTexture> targetTextures_;
    std::unordered_map<uint32_t, bool> nearest_;  // textures whose filter is set to nearest now
    // Drawings of large scaled opaque quads, kept to be copied while the same quad is drawn (and
    // quads seen once, with no picture yet).
    struct Kept {
        uint32_t source;    // the texture drawn
        int width, height;  // of the target it was drawn for
        Projection projection;
        Quad quad;
        TexturePtr picture;  // a render target of that size holding the quad as drawn there
        int64_t lastFrame;
    };
    std::vector<Kept> kept_;
    // Which texels are opaque, of pictures whose large quads asked (read back once).
    std::unordered_map<uint32_t, OpaqueTexels> opaqueTexels_;
    static constexpr size_t kMaxKept = 4;
    static constexpr int64_t kKeptFrames = 120;  // copied by none of that many frames: let go
    int64_t frame_ = 0;

    RenderTargetState screen_;
    std::vector<RenderTargetState> targets_;  // pushed targets, screen excluded
    struct Clip {
        size_t targetDepth;  // the target it belongs to (0 = the screen)
        PixelRect rect;      // pixels of that target's framebuffer
    };
    std::vector<Clip> clips_;
    Size design_{768.f, 1024.f};
    bool designExplicit_ = false;
    Color4F clearColor_{0.f, 0.f, 0.f, 1.f};

    Batch pending_;
    RenderQueue scratch_;  // keeps the capacity of the last executed queue
    RenderStats stats_;
    PixelPaths paths_;
    bool cheapPixels_ = true;

    // What GL has bound and set, to skip redundant calls. Only this class changes them.
    int boundProgram_ = -1;
    int64_t boundTexture_ = -1;
    BlendFunc boundBlend_{0xFFFFFFFFu, 0xFFFFFFFFu};
    bool projectionDirty_[kPrograms] = {true, true, true, true, true, true};
    ColorMask mask_;
    bool scissorOn_ = false;
    bool blendOn_ = true;

    bool damageOn_ = false;
    std::vector<PixelRect> damage_;
    std::vector<PixelRect> opaqueBase_;  // of damage_, covered by opaque quads first
    std::vector<PixelRect> scissors_;    // the damaged rectangles the batch being drawn reaches
    std::vector<PixelRect> baseRects_;   // of damage_, copied from the composed base
    size_t baseItems_ = 0;               // the screen quads the base holds
    const Texture* base_ = nullptr;
    Texture baseView_;        // the base's texture drawn as a plain picture
    size_t screenItems_ = 0;  // screen quads and clears executed this frame
    ChangedTextures changed_;
    bool collectChanges_ = false;
};

}  // namespace qe
