// Screens of pixels a queue fills, clipped to the screen, measured from its quads.
#include "engine/core/FillMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace qe;

namespace {

// 768 x 1024 is 786432 pixels. The expected values below are shares of that number.
const Size kScreen{768, 1024};

// A w x h rectangle with its centre at (cx, cy), turned `degrees` about the centre.
Quad box(float cx, float cy, float w, float h, float degrees = 0) {
    const double r = degrees * 3.14159265358979323846 / 180.0;
    const float c = float(std::cos(r)), s = float(std::sin(r));
    auto at = [&](float x, float y) {
        // The offset is turned about the origin first and only then moved to the centre, so the
        // turn doesn't shift the box. With cos and sin both about 0.707, the offset (50, 50) lands
        // at (0, 70.7): a 100 x 100 box becomes a diamond of the same area.
        return Vertex{cx + x * c - y * s, cy + x * s + y * c, {255, 255, 255, 255}, 0, 0};
    };
    // Corners go bottom left, bottom right, top left, top right: two rows, not a walk round the
    // outline.
    return {at(-w / 2, -h / 2), at(w / 2, -h / 2), at(-w / 2, h / 2), at(w / 2, h / 2)};
}

// Each expected value is the area left inside the screen over the screen's area. For the corner
// case only x 668 to 768 and y 924 to 1024 remain, so 10000 of the 40000 pixels count. The turned
// cases need the quad's true area: the diamond's bounding box would give twice as much.
TEST(FillMeter, QuadsAreClippedToTheScreen) {
    struct Case {
        const char* what;
        Quad quad;
        double screens;
    } cases[] = {
        {"the whole screen", box(384, 512, 768, 1024), 1.0},
        {"half off the left edge", box(0, 512, 768, 1024), 0.5},
        {"twice the screen, centred", box(384, 512, 1536, 2048), 1.0},
        {"off screen", box(-500, 512, 200, 200), 0.0},
        {"a corner: a quarter inside", box(768, 1024, 200, 200), 0.25 * 200 * 200 / (768. * 1024)},
        {"turned 45 degrees, inside", box(384, 512, 100, 100, 45), 100. * 100 / (768. * 1024)},
        // A diamond on the bottom edge: half of it is below the screen.
        {"turned 45 degrees, on the edge", box(384, 0, 100, 100, 45),
         0.5 * 100 * 100 / (768. * 1024)},
        {"zero height", box(384, 512, 100, 0), 0.0},
    };
    for (const Case& c : cases) {
        RenderQueue queue;
        queue.addQuad(nullptr, ShaderKind::Solid, BlendFunc::premultiplied(), c.quad);
        // The corners are floats that went through a sine and cosine, hence the tolerance, which
        // is a little under one pixel of this screen.
        EXPECT_NEAR(screensFilled(queue, 0, kScreen), c.screens, 1e-6) << c.what;
    }
}

TEST(FillMeter, SumsEveryCommandFromTheFirstAskedAndSkipsOtherKinds) {
    RenderQueue queue;
    Quad full = box(384, 512, 768, 1024);
    queue.addQuad(nullptr, ShaderKind::Solid, BlendFunc::premultiplied(), full);
    // This puts a command that is not a quad at index 1, which is where the second measurement
    // below starts.
    queue.setColorMask(true, true, true, true);
    Texture t;
    queue.addQuad(&t, ShaderKind::Textured, BlendFunc::premultiplied(), full);
    // Centred on the screen's corner, this box has a quarter of itself inside, the 0.25 in both
    // sums: 1 + 1 + 0.25 from command 0, and 1 + 0.25 from command 1.
    queue.addQuad(&t, ShaderKind::Textured, BlendFunc::premultiplied(), box(0, 0, 768, 1024));
    EXPECT_NEAR(screensFilled(queue, 0, kScreen), 2.25, 1e-9);
    EXPECT_NEAR(screensFilled(queue, 1, kScreen), 1.25, 1e-9);
    // A screen without area must give exactly 0, not the result of a division by zero.
    EXPECT_EQ(screensFilled(queue, 0, Size(0, 0)), 0.0);
}

// The last argument of add marks a fade frame. The 2.5 of the fade frame must not raise fillMax,
// but its 7 draw calls do count in drawCallsMax, which is shared by both sorts of frame.
TEST(FillMeter, RecordKeepsSteadyAndFadeMaximaApart) {
    FillRecord r;
    r.add(3, 1.5, false);
    r.add(7, 2.5, true);
    r.add(5, 1.2, false);
    EXPECT_EQ(r.frames, 3u);
    EXPECT_EQ(r.drawCallsMax, 7u);
    EXPECT_DOUBLE_EQ(r.fillMax, 1.5);
    EXPECT_DOUBLE_EQ(r.fillFadeMax, 2.5);
}

}  // namespace

TEST(FillMeter, DrawCallsAreRunsOfOneTextureShaderAndBlend) {
    // Both textures have the same default contents, so the a, b, a case reaches 3 only if they are
    // told apart by identity.
    Texture a, b;
    const Quad q = box(100, 100, 50, 50);
    const BlendFunc normal = BlendFunc::premultiplied();
    struct Case {
        const char* what;
        std::function<void(RenderQueue&)> fill;
        size_t calls;
    } cases[] = {
        {"an empty queue", [](RenderQueue&) {}, 0},
        {"one texture, then another, then the first again",
         [&](RenderQueue& r) {
             r.addQuad(&a, ShaderKind::Textured, normal, q);
             r.addQuad(&b, ShaderKind::Textured, normal, q);
             r.addQuad(&a, ShaderKind::Textured, normal, q);
         },
         3},
        {"the same texture with another blend",
         [&](RenderQueue& r) {
             r.addQuad(&a, ShaderKind::Textured, normal, q);
             r.addQuad(&a, ShaderKind::Textured, BlendFunc::additive(), q);
         },
         2},
        {"a state change between quads of one texture",
         [&](RenderQueue& r) {
             r.addQuad(&a, ShaderKind::Textured, normal, q);
             r.setColorMask(true, true, true, false);
             r.addQuad(&a, ShaderKind::Textured, normal, q);
         },
         2},
        {"more quads than one call takes",
         [&](RenderQueue& r) {
             // One quad over the limit, all in the same state, so the second call can only come
             // from the limit.
             std::vector<Quad> many(kMaxQuadsPerDraw + 1, q);
             r.addQuads(&a, ShaderKind::Textured, normal, many.data(), many.size());
         },
         2},
        {"a textured quad without a texture draws nothing",
         [&](RenderQueue& r) { r.addQuad(nullptr, ShaderKind::Textured, normal, q); }, 0},
        {"solid quads need no texture",
         [&](RenderQueue& r) { r.addQuad(nullptr, ShaderKind::Solid, normal, q); }, 1},
    };
    for (const Case& c : cases) {
        RenderQueue queue;
        c.fill(queue);
        EXPECT_EQ(drawCallsOf(queue), c.calls) << c.what;
    }
}
