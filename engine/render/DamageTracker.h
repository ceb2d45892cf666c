// Which pixels of the screen a frame changes, found by comparing its render queue with the one
// of the frame before.
//
// Each quad drawn on the screen (not into a render target) is an item: its texture, shader,
// blend, colour mask, clip and vertices. Items of the two frames are matched in order (a common
// subsequence); the pixel bounds of every item left unmatched on either side are dirty. Outside
// them each pixel is covered by the same items in the same order as in the last frame, so it
// would be drawn the same: the queue redrawn clipped to the dirty rectangles over the last
// frame's picture gives exactly the picture a full redraw gives.
//
// A texture's pixels can change without its quads changing: render targets drawn into, and
// pictures uploaded again. The renderer reports those (GLRenderBackend::takeChangedTextures) and
// every quad drawing from one is dirty.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/RenderQueue.h"

namespace qe {

struct Damage {
    bool full = true;              // redraw everything (rects then holds the whole screen)
    std::vector<PixelRect> rects;  // pixels of the screen, disjoint
    // Those of `rects` that the frame's first drawing there covers wholly with opaque quads
    // (drawn with blending off, under the full colour mask): clearing them first changes no
    // pixel, so the renderer leaves them uncleared.
    std::vector<PixelRect> opaqueBase{};
    bool none() const { return !full && rects.empty(); }
    // Measured only when asked (DamageTracker::setMeasure), for frames drawn in part: the pixels
    // the changed quads touch (their bounds united, before any merging), and the pixels the
    // redraw fills, each quad's bounds within the rectangles counted once per quad.
    int64_t changedPixels = 0;
    int64_t filledPixels = 0;
    // The composed base (DamageTracker::setComposeBase): the frame's first `baseItems` quads on
    // the screen are drawn as they were composed into it, so in `baseRects` (those of `rects`
    // where that holds) the base is copied instead of drawing them, and the opening clear left
    // out. `composeBase` asks for the base to be made again from this frame's
    // DamageTracker::baseDraws() before the frame is drawn.
    size_t baseItems = 0;
    std::vector<PixelRect> baseRects{};
    bool composeBase = false;
};

// One quad of a composed base, drawn as the frame drew it.
struct BaseDraw {
    const Texture* texture = nullptr;
    ShaderKind shader = ShaderKind::Textured;
    BlendFunc blend;
    ColorMap map;
    bool opaque = false;
    Quad quad{};
};

// GL names of what changed outside the queues since the last frame.
struct ChangedTextures {
    std::vector<uint32_t> framebuffers;  // render targets drawn into (or cleared)
    std::vector<uint32_t> textures;      // textures (re)uploaded
};

class DamageTracker {
  public:
    DamageTracker();
    ~DamageTracker();

    // The damage of `frame` (its whole queue, as it will be executed) against the last frame
    // given here, on a screen with this viewport and projection. The first frame, and the one
    // after invalidate() or a change of screen, is full.
    Damage update(const RenderQueue& frame, const RenderTargetState& screen,
                  const ChangedTextures& changed = {});
    // The next frame is drawn whole (the kept picture was lost or never made).
    void invalidate() { valid_ = false; }

    // At most this many rectangles: more are merged (the ones whose union wastes least first).
    void setMaxRects(size_t n) { maxRects_ = n > 0 ? n : 1; }
    // A frame whose dirty rectangles cover more than this share of the screen is drawn whole.
    void setFullShare(double share) { fullShare_ = share; }
    // Fill in Damage::changedPixels and filledPixels.
    void setMeasure(bool on) { measure_ = on; }

    // Keep a composed base: the picture of the quads under the topmost one that changes, made
    // once and copied under the changed rectangles where those quads are as they were then
    // (Damage::baseRects), instead of drawing them again each frame. Off by default.
    void setComposeBase(bool on) {
        composeBase_ = on;
        if (!on) dropBase();
    }
    // The quads to compose the base from, when the last update asked for it (composeBase).
    const std::vector<BaseDraw>& baseDraws() const { return baseDraws_; }
    // The base was not made (or is gone): none is used until one is composed again.
    void dropBase();
    // A partial frame whose base covers under a quarter of its rectangles is poor; this many in
    // a row and the base is composed again, the wait doubling after each that stays poor.
    static constexpr int kPoorFrames = 30;
    static constexpr int kLongestWait = 600;

    struct Item;
    // A turned quad's pixels are bounded by this many bands.
    static constexpr int kBands = 6;

  private:
    std::vector<Item> items_;  // the last frame's
    std::vector<Item> next_;
    RenderTargetState screen_;
    bool valid_ = false;
    size_t maxRects_ = 12;
    double fullShare_ = 0.8;
    bool measure_ = false;

    void planBase(Damage& damage, const std::vector<uint32_t>& drawnTargets,
                  const ChangedTextures& changed, bool readsScreen);
    bool composeBase_ = false;
    std::vector<bool> newest_;  // this frame's quads matched in the last frame's
    std::vector<Item> base_;    // the quads the base was composed from, in order
    std::vector<BaseDraw> baseDraws_;
    int poorFrames_ = 0;
    int wait_ = kPoorFrames;  // poor frames before the next composition
};

// Disjoint rectangles covering every pixel of `rects` and no other, split where they overlap;
// when that takes more than `maxRects`, the pairs whose bounding box adds least are merged
// until at most `maxRects` are left. Empty ones are dropped.
std::vector<PixelRect> mergeRects(std::vector<PixelRect> rects, size_t maxRects);

// The pixels of `screen` that quads can touch: their corners' bounding box, rounded outwards.
PixelRect quadPixelBounds(const Quad* quads, size_t count, const RenderTargetState& screen);

// The pixels the rectangles cover, each counted once.
int64_t unionArea(const std::vector<PixelRect>& rects);

}  // namespace qe
