// Which screen pixels a frame changes: the tracker against hand-built queues, and through the
// Director with a moving sprite on the recording backend.
#include "engine/render/DamageTracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>

#include "QuadHelpers.h"
#include "engine/core/Actions.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "engine/testing/TestDriver.h"

namespace qe::test {
namespace {

// 96 x 128 pixels showing the 768 x 1024 design space: one pixel is 8 units.
RenderTargetState smallScreen() {
    RenderTargetState s;
    s.viewport[2] = 96;
    s.viewport[3] = 128;
    s.projection = Projection::ortho({0.f, 0.f, 768.f, 1024.f});
    return s;
}

using Pixels = std::set<std::pair<int, int>>;

Pixels pixelsOf(const std::vector<PixelRect>& rects) {
    Pixels out;
    for (const PixelRect& r : rects)
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x) out.insert({x, y});
    return out;
}

std::shared_ptr<Texture> texture(const std::string& name, uint32_t framebuffer = 0, int w = 4,
                                 int h = 4) {
    auto t = std::make_shared<Texture>();
    t->name = name;
    t->pixelWidth = w;
    t->pixelHeight = h;
    t->glFramebuffer = framebuffer;
    return t;
}

struct Scene2 {
    std::shared_ptr<Texture> background = texture("background");
    std::shared_ptr<Texture> candy = texture("candy");
    std::shared_ptr<Texture> other = texture("other");
    std::shared_ptr<Texture> target = texture("target", 7);
};

// What a frame draws: a full-screen background, then a candy at design (80, 80)-(160, 160),
// that is pixels (10, 10)-(20, 20). Each case changes the second frame.
struct Frame {
    Rect candy{80.f, 80.f, 80.f, 80.f};
    Color4B candyColor{255, 255, 255, 255};
    bool otherTexture = false;
    bool candyFirst = false;
    bool withCandy = true;
    bool extraQuad = false;  // at (400, 400)-(480, 480): pixels (50, 50)-(60, 60)
    BlendFunc blend = BlendFunc::premultiplied();
    ColorMap candyMap;  // a veil folded into it
    bool clipped = false;
    Rect clip{0.f, 0.f, 120.f, 1024.f};
    bool targetOnScreen = false;  // the render target's texture at (400, 800)-(480, 880)
    bool drawIntoTarget = false;  // the frame draws into that target first
    bool quadsInsideTarget = false;
    Rect insideTarget{0.f, 0.f, 10.f, 10.f};
};

void build(RenderQueue& q, const Scene2& s, const Frame& f) {
    if (f.drawIntoTarget || f.quadsInsideTarget) {
        TargetCommand t;
        t.state.framebuffer = 7;
        t.state.viewport[2] = t.state.viewport[3] = 4;
        q.pushTarget(t, s.target);
        q.addQuad(s.candy.get(), ShaderKind::Textured, BlendFunc::premultiplied(),
                  quadFor(f.insideTarget));
        q.popTarget();
    }
    auto candy = [&] {
        if (!f.withCandy) return;
        if (f.clipped) q.pushClip(f.clip);
        q.addQuad((f.otherTexture ? s.other : s.candy).get(), ShaderKind::Textured, f.blend,
                  quadFor(f.candy, f.candyColor), f.candyMap);
        if (f.clipped) q.popClip();
    };
    if (f.candyFirst) candy();
    q.addQuad(s.background.get(), ShaderKind::Textured, BlendFunc::premultiplied(),
              quadFor({0.f, 0.f, 768.f, 1024.f}));
    if (!f.candyFirst) candy();
    if (f.extraQuad)
        q.addQuad(s.other.get(), ShaderKind::Textured, BlendFunc::premultiplied(),
                  quadFor({400.f, 400.f, 80.f, 80.f}));
    if (f.targetOnScreen)
        q.addQuad(s.target.get(), ShaderKind::Textured, BlendFunc::premultiplied(),
                  quadFor({400.f, 800.f, 80.f, 80.f}, {255, 255, 255, 255}, true));
}

struct Case {
    const char* name;
    std::function<void(Frame&)> first, second;
    ChangedTextures changed;
    bool full;
    std::vector<PixelRect> dirty;  // the pixels expected, when not full
};

TEST(DamageTracker, DirtyPixelsOfAChangedFrame) {
    const std::vector<Case> cases = {
        {"nothing changed", [](Frame&) {}, [](Frame&) {}, {}, false, {}},
        {"moved apart: old and new place",
         [](Frame&) {},
         [](Frame& f) {
             f.candy.origin = {400.f, 96.f};
         },
         {},
         false,
         {{10, 10, 10, 10}, {50, 12, 10, 10}}},
        // Overlapping places are redrawn as one rectangle around both.
        {"moved a little",
         [](Frame&) {},
         [](Frame& f) {
             f.candy.origin = {120.f, 96.f};
         },
         {},
         false,
         {{10, 10, 10, 10}, {15, 12, 10, 10}}},  // the two places, not the box around both
        {"colour changed",
         [](Frame&) {},
         [](Frame& f) {
             f.candyColor = {255, 0, 0, 255};
         },
         {},
         false,
         {{10, 10, 10, 10}}},
        {"texture changed",
         [](Frame&) {},
         [](Frame& f) { f.otherTexture = true; },
         {},
         false,
         {{10, 10, 10, 10}}},
        {"blend changed",
         [](Frame&) {},
         [](Frame& f) { f.blend = BlendFunc::additive(); },
         {},
         false,
         {{10, 10, 10, 10}}},
        {"colour map changed",
         [](Frame&) {},
         [](Frame& f) { f.candyMap.scale = 0.5f; },
         {},
         false,
         {{10, 10, 10, 10}}},
        {"added",
         [](Frame&) {},
         [](Frame& f) { f.extraQuad = true; },
         {},
         false,
         {{50, 50, 10, 10}}},
        {"removed",
         [](Frame&) {},
         [](Frame& f) { f.withCandy = false; },
         {},
         false,
         {{10, 10, 10, 10}}},
        {"removed and added",
         [](Frame& f) { f.extraQuad = true; },
         [](Frame& f) {
             f.withCandy = false;
             f.extraQuad = false;
             f.targetOnScreen = true;
         },
         {},
         false,
         {{10, 10, 10, 10}, {50, 50, 10, 10}, {50, 100, 10, 10}}},
        // The clip first shows the candy's pixels 10-14, then 10-12.
        {"clip changed",
         [](Frame& f) { f.clipped = true; },
         [](Frame& f) {
             f.clipped = true;
             f.clip.size.width = 100.f;
         },
         {},
         false,
         {{10, 10, 5, 10}}},
        {"clip added",
         [](Frame&) {},
         [](Frame& f) { f.clipped = true; },
         {},
         false,
         {{10, 10, 10, 10}}},
        // Drawn under the background now: the background's place in the order changed.
        {"order changed", [](Frame&) {}, [](Frame& f) { f.candyFirst = true; }, {}, true, {}},
        {"render target drawn between the frames",
         [](Frame& f) { f.targetOnScreen = true; },
         [](Frame& f) { f.targetOnScreen = true; },
         {{7}, {}},
         false,
         {{50, 100, 10, 10}}},
        {"render target drawn in the frame",
         [](Frame& f) { f.targetOnScreen = true; },
         [](Frame& f) {
             f.targetOnScreen = true;
             f.drawIntoTarget = true;
         },
         {},
         false,
         {{50, 100, 10, 10}}},
        {"render target not drawn",
         [](Frame& f) { f.targetOnScreen = true; },
         [](Frame& f) { f.targetOnScreen = true; },
         {{8}, {}},
         false,
         {}},
        {"picture uploaded again",
         [](Frame& f) { f.otherTexture = true; },
         [](Frame& f) { f.otherTexture = true; },
         {{}, {41}},
         false,
         {{10, 10, 10, 10}}},
        // Quads drawn into a target change only what shows the target.
        {"quads inside a render target moved",
         [](Frame& f) { f.quadsInsideTarget = true; },
         [](Frame& f) {
             f.quadsInsideTarget = true;
             f.insideTarget.origin.x = 2.f;
         },
         {},
         false,
         {}},
        {"most of the screen moved",
         [](Frame& f) {
             f.candy = {0.f, 0.f, 700.f, 1000.f};
         },
         [](Frame& f) {
             f.candy = {8.f, 0.f, 700.f, 1000.f};
         },
         {},
         true,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene2 scene;
        scene.other->glName = 41;
        DamageTracker tracker;
        Frame a, b;
        c.first(a);
        c.second(b);
        RenderQueue q1, q2;
        build(q1, scene, a);
        build(q2, scene, b);
        EXPECT_TRUE(tracker.update(q1, smallScreen()).full) << "the first frame is whole";
        Damage d = tracker.update(q2, smallScreen(), c.changed);
        EXPECT_EQ(d.full, c.full);
        if (d.full || c.full) continue;
        EXPECT_EQ(pixelsOf(d.rects), pixelsOf(c.dirty));
        EXPECT_EQ(pixelsOf(d.rects).size(), [&] {
            size_t n = 0;
            for (const PixelRect& r : d.rects) n += size_t(r.width * r.height);
            return n;
        }()) << "the rectangles overlap";
    }
}

// The rectangles a frame need not clear first: those whose pixels opaque quads fill before
// anything else draws there. A translucent candy moves from pixels (10, 10)-(20, 20) to
// (50, 12)-(60, 22), two rectangles; each case draws what lies under it.
TEST(DamageTracker, RectanglesOpaqueQuadsFillFirstNeedNoClear) {
    enum class Under { Opaque, Translucent, Turned, Picture, PictureNotOnGpu, Masked, Clipped };
    struct Draw {
        Under kind;
        Rect rect{0.f, 0.f, 768.f, 1024.f};
    };
    struct OpaqueCase {
        const char* name;
        bool clearFirst;
        std::vector<Draw> under;
        std::vector<PixelRect> covered;  // of the two rectangles
    };
    const PixelRect first{10, 10, 10, 10}, second{50, 12, 10, 10};
    const Rect left{0.f, 0.f, 384.f, 1024.f}, right{384.f, 0.f, 384.f, 1024.f};
    // Through the second rectangle, at pixel 55.
    const Rect toCut{0.f, 0.f, 440.f, 1024.f}, fromCut{440.f, 0.f, 328.f, 1024.f};
    const std::vector<OpaqueCase> cases = {
        {"nothing under", false, {}, {}},
        {"an opaque colour", false, {{Under::Opaque}}, {first, second}},
        {"an opaque picture", false, {{Under::Picture}}, {first, second}},
        {"a picture not yet on the GPU draws nothing", false, {{Under::PictureNotOnGpu}}, {}},
        {"a translucent colour", false, {{Under::Translucent}}, {}},
        {"translucent before the opaque one",
         false,
         {{Under::Translucent, {0.f, 0.f, 200.f, 200.f}}, {Under::Opaque}},
         {second}},
        {"translucent after it", false, {{Under::Opaque}, {Under::Translucent}}, {first, second}},
        {"turned", false, {{Under::Turned}}, {}},
        {"under a colour mask", false, {{Under::Masked}}, {}},
        {"a clear of the screen first", true, {{Under::Opaque}}, {}},
        {"the left half", false, {{Under::Opaque, left}}, {first}},
        {"two halves", false, {{Under::Opaque, left}, {Under::Opaque, right}}, {first, second}},
        {"halves meeting inside a rectangle",
         false,
         {{Under::Opaque, toCut}, {Under::Opaque, fromCut}},
         {first, second}},
        {"clipped through a rectangle", false, {{Under::Clipped}}, {first}},
        // Pixel 19's centre is at x = 19.5 pixels, 156 units: a quad to 164 holds it.
        {"an edge past the last centre",
         false,
         {{Under::Opaque, {0.f, 0.f, 164.f, 1024.f}}},
         {first}},
        {"an edge on the last centre", false, {{Under::Opaque, {0.f, 0.f, 156.f, 1024.f}}}, {}},
        {"an edge past the first centre",
         false,
         {{Under::Opaque, {84.f, 0.f, 684.f, 1024.f}}},
         {second}},
    };
    auto picture = texture("picture");
    picture->glName = 5;
    picture->coverage.known = true;
    picture->coverage.opaque = true;
    auto notOnGpu = texture("not on the GPU");
    notOnGpu->coverage = picture->coverage;
    auto candy = texture("candy");
    const Color4B white{255, 255, 255, 255}, half{128, 128, 128, 128};
    for (const OpaqueCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto frame = [&](RenderQueue& q, float candyX, float candyY) {
            if (c.clearFirst) q.clear({0.f, 0.f, 0.f, 1.f});
            for (const Draw& d : c.under) {
                switch (d.kind) {
                    case Under::Opaque:
                        q.addQuad(nullptr, ShaderKind::Solid, BlendFunc::premultiplied(),
                                  quadFor(d.rect, white));
                        break;
                    case Under::Translucent:  // a picture, so that it is a command of its own
                        q.addQuad(candy.get(), ShaderKind::Textured, BlendFunc::premultiplied(),
                                  quadFor(d.rect, half));
                        break;
                    case Under::Turned: {
                        Quad t = quadFor(d.rect);
                        t.br.x += 1.f;
                        t.tl.x -= 1.f;
                        q.addQuad(nullptr, ShaderKind::Solid, BlendFunc::premultiplied(), t);
                        break;
                    }
                    case Under::Picture:
                    case Under::PictureNotOnGpu:
                        q.addQuad((d.kind == Under::Picture ? picture : notOnGpu).get(),
                                  ShaderKind::Textured, BlendFunc::premultiplied(),
                                  quadFor(d.rect));
                        break;
                    case Under::Masked:
                        q.setColorMask(true, true, true, false);
                        q.addQuad(nullptr, ShaderKind::Solid, BlendFunc::premultiplied(),
                                  quadFor(d.rect));
                        q.setColorMask({});
                        break;
                    case Under::Clipped:
                        q.pushClip(toCut);
                        q.addQuad(nullptr, ShaderKind::Solid, BlendFunc::premultiplied(),
                                  quadFor(d.rect));
                        q.popClip();
                        break;
                }
            }
            q.addQuad(candy.get(), ShaderKind::Textured, BlendFunc::premultiplied(),
                      quadFor({candyX, candyY, 80.f, 80.f}, half));
        };
        RenderQueue q1, q2;
        frame(q1, 80.f, 80.f);
        frame(q2, 400.f, 96.f);
        DamageTracker tracker;
        tracker.update(q1, smallScreen());
        Damage d = tracker.update(q2, smallScreen());
        ASSERT_FALSE(d.full);
        ASSERT_EQ(pixelsOf(d.rects), pixelsOf({first, second}));
        EXPECT_EQ(pixelsOf(d.opaqueBase), pixelsOf(c.covered));
    }
}

// A render target drawn into dirties what shows it once; the frame after is clean again.
TEST(DamageTracker, ChangedTextureDirtiesOneFrame) {
    Scene2 scene;
    Frame f;
    f.targetOnScreen = true;
    DamageTracker tracker;
    for (int i = 0; i < 3; ++i) {
        RenderQueue q;
        build(q, scene, f);
        Damage d =
            tracker.update(q, smallScreen(), i == 1 ? ChangedTextures{{7}, {}} : ChangedTextures{});
        if (i == 0) {
            EXPECT_TRUE(d.full);
        } else if (i == 1) {
            EXPECT_EQ(pixelsOf(d.rects), pixelsOf({{50, 100, 10, 10}}));
        } else {
            EXPECT_TRUE(d.none());
        }
    }
}

TEST(DamageTracker, FullAfterInvalidateAndScreenChange) {
    Scene2 scene;
    RenderQueue q;
    build(q, scene, {});
    DamageTracker tracker;
    tracker.update(q, smallScreen());
    EXPECT_TRUE(tracker.update(q, smallScreen()).none());
    tracker.invalidate();
    EXPECT_TRUE(tracker.update(q, smallScreen()).full);
    RenderTargetState bigger = smallScreen();
    bigger.viewport[2] = 192;
    EXPECT_TRUE(tracker.update(q, bigger).full);
    EXPECT_TRUE(tracker.update(q, bigger).none());
}

// A turned picture: every pixel whose centre it covers is dirty, the corners of its bounding
// box are not.
TEST(DamageTracker, TurnedQuadDirtiesBandsAroundIt) {
    auto t = texture("light");
    RenderQueue empty, turned;
    // A square turned by 45 degrees around design (384, 512): corners 200 units from the centre.
    const float cx = 384.f, cy = 512.f, r = 200.f;
    const Color4B white{255, 255, 255, 255};
    Quad q;
    q.bl = {cx, cy - r, white, 0.f, 1.f};
    q.br = {cx + r, cy, white, 1.f, 1.f};
    q.tl = {cx - r, cy, white, 0.f, 0.f};
    q.tr = {cx, cy + r, white, 1.f, 0.f};
    turned.addQuad(t.get(), ShaderKind::Textured, BlendFunc::premultiplied(), q);
    DamageTracker tracker;
    tracker.update(empty, smallScreen());
    Damage d = tracker.update(turned, smallScreen());
    ASSERT_FALSE(d.full);
    Pixels dirty = pixelsOf(d.rects);
    size_t inside = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 96; ++x) {
            // The pixel's centre in design units.
            float dx = (float(x) + 0.5f) * 8.f - cx, dy = (float(y) + 0.5f) * 8.f - cy;
            if (std::abs(dx) + std::abs(dy) < r) {
                ++inside;
                EXPECT_TRUE(dirty.count({x, y})) << x << "," << y;
            }
        }
    EXPECT_GT(inside, 1000u);
    // Bounding box: pixels 23-73 by 39-89; its corners are outside the turned square.
    EXPECT_FALSE(dirty.count({23, 39}));
    EXPECT_FALSE(dirty.count({72, 88}));
    EXPECT_LT(dirty.size(), size_t(50 * 50) * 3 / 4) << "bands, not the bounding box";
}

// The composed base: a menu of a background, a cloud and a front picture under a light that
// moves every frame (pixels: the light (10 + t % 20, 10), 10 x 10; the cloud (50, 100)).
struct BaseScene {
    std::shared_ptr<Texture> background = texture("background");
    std::shared_ptr<Texture> cloud = texture("cloud");
    std::shared_ptr<Texture> front = texture("front", 9);  // a render target's picture
    std::shared_ptr<Texture> light = texture("light");
};
struct BaseFrame {
    int t = 0;  // the light's step
    Vec2 cloud{400.f, 800.f};
    bool cloudClipped = false;
    bool readBack = false;       // the screen is read after the front picture
    bool drawIntoFront = false;  // the front picture's target is drawn into first
    float lightX() const { return 80.f + 8.f * float(t % 20); }
};

void buildBase(RenderQueue& q, const BaseScene& s, const BaseFrame& f) {
    if (f.drawIntoFront) {
        TargetCommand t;
        t.state.framebuffer = 9;
        t.state.viewport[2] = t.state.viewport[3] = 4;
        q.pushTarget(t, s.front);
        q.addQuad(nullptr, ShaderKind::Solid, BlendFunc::premultiplied(),
                  quadFor({0.f, 0.f, 4.f, 4.f}));
        q.popTarget();
    }
    q.addQuad(s.background.get(), ShaderKind::Textured, BlendFunc::premultiplied(),
              quadFor({0.f, 0.f, 768.f, 1024.f}));
    if (f.cloudClipped) q.pushClip({0.f, 0.f, 768.f, 1024.f});
    q.addQuad(s.cloud.get(), ShaderKind::Textured, BlendFunc::premultiplied(),
              quadFor({f.cloud.x, f.cloud.y, 80.f, 80.f}));
    if (f.cloudClipped) q.popClip();
    q.addQuad(s.front.get(), ShaderKind::Textured, BlendFunc::premultiplied(),
              quadFor({0.f, 0.f, 768.f, 200.f}, {255, 255, 255, 255}, true));
    if (f.readBack) q.readPixels({0, 0, 1, 1});
    q.addQuad(s.light.get(), ShaderKind::Textured, BlendFunc::premultiplied(),
              quadFor({f.lightX(), 80.f, 80.f, 80.f}));
}

// When a base is composed, and where it stands for the quads under the light in the frames
// after.
TEST(DamageTracker, ComposedBaseIsMadeOnceAndUsedWhereItsQuadsStay) {
    constexpr int kWait = DamageTracker::kPoorFrames;
    // The frame's rectangles the base rectangles cover: none, all, or those of the light.
    enum class Used { None, All, Light };
    struct BaseCase {
        const char* name;
        bool on;
        std::function<void(BaseFrame&)> always;  // every frame
        int composedAt;                          // the frame composing it, -1: none
        // What frame `composedAt + k` changes and where its base is used, by k = 1, 2, ...
        std::vector<std::function<void(BaseFrame&)>> after;
        std::vector<Used> used;
        ChangedTextures changedAfter = {};  // in the first frame after
    };
    auto none = [](BaseFrame&) {};
    auto moved = [](BaseFrame& f) { f.cloud.x = 480.f; };
    const std::vector<BaseCase> cases = {
        {"off by default", false, none, -1, {}, {}},
        {"only the top quad moves", true, none, kWait, {none, none}, {Used::All, Used::All}},
        {"a quad under it moves: drawn there",
         true,
         none,
         kWait,
         {moved, moved},
         {Used::Light, Used::All}},
        {"a quad under it moves and comes back: as composed again",
         true,
         none,
         kWait,
         {moved, none},
         {Used::Light, Used::All}},
        {"a picture under it drawn into in the frame: the base goes",
         true,
         none,
         kWait,
         {[](BaseFrame& f) { f.drawIntoFront = true; }, none},
         {Used::None, Used::None}},
        {"a picture under it drawn into between frames: the base goes",
         true,
         none,
         kWait,
         {none, none},
         {Used::None, Used::None},
         ChangedTextures{{9}, {}}},
        {"the screen read under the light: not used that frame",
         true,
         none,
         kWait,
         {[](BaseFrame& f) { f.readBack = true; }, none},
         {Used::None, Used::All}},
        {"a clip under it: never composed",
         true,
         [](BaseFrame& f) { f.cloudClipped = true; },
         -1,
         {},
         {}},
    };
    for (const BaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        BaseScene scene;
        DamageTracker tracker;
        if (c.on) tracker.setComposeBase(true);
        int composed = -1;
        const int last = c.composedAt >= 0 ? c.composedAt : 3 * kWait;
        for (int t = 0; t <= last + int(c.after.size()); ++t) {
            BaseFrame f;
            f.t = t;
            c.always(f);
            const int k = t - last;
            if (k > 0) c.after[size_t(k - 1)](f);
            RenderQueue q;
            buildBase(q, scene, f);
            const Damage d =
                tracker.update(q, smallScreen(), k == 1 ? c.changedAfter : ChangedTextures{});
            if (d.composeBase) {
                EXPECT_EQ(composed, -1) << "composed again at " << t;
                composed = t;
                EXPECT_TRUE(d.full) << "composed on the screen: the frame is drawn whole";
                ASSERT_EQ(tracker.baseDraws().size(), 3u) << "the quads under the light";
                EXPECT_EQ(tracker.baseDraws()[1].texture, scene.cloud.get());
                EXPECT_EQ(tracker.baseDraws()[1].quad.bl.x, f.cloud.x);
                EXPECT_EQ(tracker.baseDraws()[2].texture, scene.front.get());
            } else if (k <= 0 && t > 0) {
                EXPECT_TRUE(d.baseRects.empty()) << "no base yet at " << t;
            }
            if (k <= 0) continue;
            SCOPED_TRACE(k);
            ASSERT_FALSE(d.full);
            Pixels expected;
            for (const auto& p : pixelsOf(d.rects))
                if (c.used[size_t(k - 1)] == Used::All ||
                    (c.used[size_t(k - 1)] == Used::Light && p.second < 50))
                    expected.insert(p);
            EXPECT_EQ(pixelsOf(d.baseRects), expected);
            EXPECT_EQ(d.baseItems, d.baseRects.empty() ? 0u : 3u);
            for (const PixelRect& r : d.baseRects)
                EXPECT_NE(std::find(d.rects.begin(), d.rects.end(), r), d.rects.end())
                    << "a base rectangle is one of the frame's";
        }
        EXPECT_EQ(composed, c.composedAt);
    }
}

// A base that stands for too little of the changed pixels is composed again, after twice the
// wait each time it stays so; a change of screen drops it and starts over.
TEST(DamageTracker, ComposedBaseIsMadeAgainWhenItServesLittle) {
    BaseScene scene;
    DamageTracker tracker;
    tracker.setComposeBase(true);
    std::vector<int> composed;
    for (int t = 0; t < 200; ++t) {
        BaseFrame f;
        f.t = t;
        // From frame 40 the light steps to and fro and the cloud with it, a pixel to its
        // right and never twice in one place: no base helps.
        if (t >= 40) {
            f.t = t % 2;
            f.cloud = {f.lightX() + 8.f, 80.f + 0.01f * float(t - 40)};
        }
        RenderQueue q;
        buildBase(q, scene, f);
        RenderTargetState screen = smallScreen();
        if (t >= 150) screen.viewport[2] = 192;
        if (tracker.update(q, screen).composeBase) composed.push_back(t);
    }
    const int w = DamageTracker::kPoorFrames;
    // Frame 40 still finds the light's old place served; from 41 on the frames are poor.
    EXPECT_EQ(composed, (std::vector<int>{w, 40 + w, 40 + 3 * w, 150 + w}));
}

// Within the limit the rectangles cover exactly the input's pixels; over it, merges add
// pixels, but never more rectangles than the limit, and never an overlap.
TEST(DamageTracker, MergedRectanglesCoverTheirInputsWithoutOverlap) {
    struct MergeCase {
        const char* name;
        std::vector<PixelRect> in;
        size_t max;
        size_t expectCount;
        bool exact;  // no pixel the input does not have
    };
    std::vector<PixelRect> heap;
    for (int i = 0; i < 100; ++i) heap.push_back({i, (i * 7) % 13, 10, 10});
    const std::vector<MergeCase> cases = {
        {"overlapping are split", {{0, 0, 10, 10}, {5, 5, 10, 10}}, 4, 3, true},
        {"a cross is split, not boxed", {{0, 10, 30, 10}, {10, 0, 10, 30}}, 4, 3, true},
        {"one inside another adds nothing", {{0, 0, 10, 10}, {2, 2, 3, 3}}, 4, 1, true},
        {"apart stay apart", {{0, 0, 10, 10}, {20, 0, 10, 10}, {0, 40, 5, 5}}, 4, 3, true},
        {"touching stay apart", {{0, 0, 10, 10}, {10, 0, 10, 10}}, 4, 2, true},
        {"empty ones dropped", {{0, 0, 0, 10}, {3, 3, 4, 0}}, 4, 0, true},
        {"too many: the closest merge",
         {{0, 0, 2, 2}, {4, 0, 2, 2}, {50, 50, 2, 2}, {90, 90, 2, 2}, {0, 90, 2, 2}},
         3,
         3,
         false},
        {"a merge that overlaps a third takes it in",
         {{0, 0, 4, 4}, {10, 0, 4, 4}, {5, 1, 2, 20}, {60, 60, 2, 2}, {90, 0, 2, 2}},
         2,
         2,
         false},
        {"a merge that cuts a third keeps the rest of it",
         {{0, 0, 4, 4}, {5, 2, 4, 4}, {4, 0, 1, 10}, {80, 80, 2, 2}},
         3,
         3,
         false},
        {"split pieces over the limit", {{0, 0, 10, 10}, {5, 5, 10, 10}}, 1, 1, false},
        {"a heap of overlapping ones is boxed", heap, 12, 1, false},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PixelRect> out = mergeRects(c.in, c.max);
        EXPECT_EQ(out.size(), c.expectCount);
        EXPECT_LE(out.size(), c.max);
        Pixels covered = pixelsOf(out);
        const Pixels wanted = pixelsOf(c.in);
        for (const auto& p : wanted) EXPECT_TRUE(covered.count(p)) << p.first << "," << p.second;
        if (c.exact) {
            EXPECT_EQ(covered.size(), wanted.size()) << "pixels added";
        }
        size_t sum = 0;
        for (const PixelRect& r : out) sum += size_t(r.width * r.height);
        EXPECT_EQ(sum, covered.size()) << "the rectangles overlap";
        EXPECT_EQ(unionArea(c.in), int64_t(wanted.size()));
        EXPECT_EQ(unionArea(out), int64_t(covered.size()));
    }
}

// The reach of a batch of quads: every pixel whose centre a quad covers, and at most two pixels
// more on each side of the corners' box (the margin, and a design unit's rounding).
TEST(DamageTracker, QuadPixelBoundsHoldTheirQuads) {
    const Color4B white{255, 255, 255, 255};
    auto turned = [&](float cx, float cy, float r) {
        Quad q;
        q.bl = {cx, cy - r, white, 0.f, 1.f};
        q.br = {cx + r, cy, white, 1.f, 1.f};
        q.tl = {cx - r, cy, white, 0.f, 0.f};
        q.tr = {cx, cy + r, white, 1.f, 0.f};
        return q;
    };
    struct BoundsCase {
        const char* name;
        std::vector<Quad> quads;
        PixelRect box;  // the corners' box in pixels (8 design units a pixel)
    };
    const std::vector<BoundsCase> cases = {
        {"upright on pixel edges", {quadFor({80.f, 80.f, 80.f, 80.f})}, {10, 10, 10, 10}},
        {"upright between pixels", {quadFor({84.f, 90.f, 70.f, 3.f})}, {10, 11, 10, 1}},
        {"two apart",
         {quadFor({0.f, 0.f, 8.f, 8.f}), quadFor({400.f, 800.f, 8.f, 8.f})},
         {0, 0, 51, 101}},
        {"turned", {turned(384.f, 512.f, 200.f)}, {23, 39, 50, 50}},
        {"off the screen", {quadFor({-800.f, 2000.f, 80.f, 80.f})}, {-100, 250, 10, 10}},
    };
    for (const BoundsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PixelRect b = quadPixelBounds(c.quads.data(), c.quads.size(), smallScreen());
        EXPECT_LE(b.x, c.box.x);
        EXPECT_LE(b.y, c.box.y);
        EXPECT_GE(b.x + b.width, c.box.x + c.box.width);
        EXPECT_GE(b.y + b.height, c.box.y + c.box.height);
        EXPECT_GE(b.x, c.box.x - 2);
        EXPECT_GE(b.y, c.box.y - 2);
        EXPECT_LE(b.x + b.width, c.box.x + c.box.width + 2);
        EXPECT_LE(b.y + b.height, c.box.y + c.box.height + 2);
    }
    EXPECT_EQ(quadPixelBounds(nullptr, 0, smallScreen()).width, 0);
}

// Through the Director: a sprite moving one design unit a frame dirties its old and new place;
// once its action is done nothing is dirty; the renderer's frame begins after the look.
TEST(DamageTracker, MovingSpriteThroughTheDirector) {
    TestDriver drv;
    auto scene = Scene::create();
    auto background = Sprite::create(texture("background", 0, 768, 1024));
    background->setAnchorPoint({0.f, 0.f});
    scene->addChild(background);
    auto candy = Sprite::create(texture("candy", 0, 80, 80));
    candy->setAnchorPoint({0.f, 0.f});
    candy->setPosition({80.f, 80.f});
    candy->runAction(moveBy(10.f / 60.f, {80.f, 0.f}));  // 8 units a frame: one pixel
    scene->addChild(candy);
    drv.run(scene);

    DamageTracker tracker;
    std::vector<Damage> damages;
    size_t framesBegunAtLook = 0;
    drv.director().setBeforeRender([&](const RenderQueue& q) {
        framesBegunAtLook = drv.backend().framesDrawn();
        damages.push_back(tracker.update(q, smallScreen()));
    });
    drv.step(1);
    EXPECT_EQ(framesBegunAtLook + 1, drv.backend().framesDrawn());
    ASSERT_EQ(damages.size(), 1u);
    EXPECT_TRUE(damages[0].full);
    drv.step(1);
    ASSERT_EQ(damages.size(), 2u);
    Pixels moved = pixelsOf(damages[1].rects);
    EXPECT_FALSE(damages[1].full);
    // The candy covers 10 pixels; one frame later it starts a pixel further right: old and new
    // places together are 11 columns.
    EXPECT_EQ(moved.size(), 11u * 10u);
    drv.step(30);
    EXPECT_TRUE(damages.back().none());
    drv.director().setBeforeRender(nullptr);
}

}  // namespace
}  // namespace qe::test
