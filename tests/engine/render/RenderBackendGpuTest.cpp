// The GLES2 renderer on a headless context: where quads land, blending, batching, custom
// commands at their place, colour masks, reference pictures and frame capture.
//
// Reference pictures live in data/. To regenerate them after an intended change in drawing, run
// the test binary once with QUILLAMON_UPDATE_REFERENCES=1 and review the new files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "GpuTestContext.h"
#include "QuadHelpers.h"
#include "engine/render/Image.h"
#include "engine/render/TextureCache.h"

namespace qe::test {
namespace {

// Quads and commands are put into a RenderQueue, executed by the GL backend, and the resulting
// pixels or draw statistics are checked. The fixture supplies the backend. Most checks read single
// pixels at design positions, while one shared scene is compared as a whole with a stored picture,
// with a calculation on the CPU and with its own saved capture. Executing empties the queue, so
// several tests fill the same one again.
constexpr Color4B kRed{255, 0, 0, 255};
constexpr Color4B kGreen{0, 255, 0, 255};
constexpr Color4B kBlue{0, 0, 255, 255};
// Also the value expected wherever nothing was drawn, since a cleared screen is opaque black.
constexpr Color4B kBlack{0, 0, 0, 255};

// The tolerance applies to each channel by itself, alpha included, and not to their sum.
MATCHER_P2(NearColor, c, tolerance, "") {
    return std::abs(int(arg.r) - int(c.r)) <= tolerance &&
           std::abs(int(arg.g) - int(c.g)) <= tolerance &&
           std::abs(int(arg.b) - int(c.b)) <= tolerance &&
           std::abs(int(arg.a) - int(c.a)) <= tolerance;
}

std::string show(Color4B c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a) + ")";
}

class RenderGpu : public GpuTest {};

TEST_F(RenderGpu, QuadsLandWhereTheDesignSpaceSays) {
    RenderQueue q;
    TexturePtr green = solidTexture(kGreen);
    q.addQuad(nullptr, ShaderKind::Solid, BlendFunc::premultiplied(),
              quadFor({0, 0, 384, 512}, kRed));
    q.addQuad(green.get(), ShaderKind::Textured, BlendFunc::premultiplied(),
              quadFor({384, 512, 384, 512}));
    backend().execute(q);
    EXPECT_TRUE(q.emptyQueue());
    Image screen = backend().readScreen();
    ASSERT_EQ(screen.width, kScreenW);
    EXPECT_EQ(atDesign(screen, 4, 4), kRed);
    EXPECT_EQ(atDesign(screen, 380, 508), kRed);
    // Design x = 390 falls in pixel column 48 and 380 in column 47, so the two checks sit on
    // either side of the edge at 384 / 8 = 48.
    EXPECT_EQ(atDesign(screen, 390, 4), kBlack);  // just right of the red quad
    EXPECT_EQ(atDesign(screen, 764, 1020), kGreen);
    EXPECT_EQ(atDesign(screen, 388, 516), kGreen);
    EXPECT_EQ(atDesign(screen, 4, 1020), kBlack);
}

TEST_F(RenderGpu, OpacityAndPerQuadBlendMixAsPremultipliedColour) {
    RenderQueue q;
    TexturePtr white = solidTexture({255, 255, 255, 255});
    q.addQuad(nullptr, ShaderKind::Solid, BlendFunc::premultiplied(),
              quadFor({0, 0, 768, 1024}, kBlue));
    // Half opacity, premultiplied: colour (128,128,128,128) over blue.
    q.addQuad(white.get(), ShaderKind::Textured, BlendFunc::premultiplied(),
              quadFor({0, 0, 384, 1024}, {128, 128, 128, 128}));
    // Additive straight-alpha blend on the right half: red * 1 + dst.
    q.addQuad(nullptr, ShaderKind::Solid, BlendFunc::additive(),
              quadFor({384, 0, 384, 1024}, kRed));
    backend().execute(q);
    Image screen = backend().readScreen();
    // The half-opaque white adds 128 to what remains of the blue: 255 * (1 - 128 / 255) + 128 =
    // 255 in blue and 128 in red and green. One step is allowed for rounding.
    EXPECT_THAT(atDesign(screen, 100, 500), NearColor(Color4B{128, 128, 255, 255}, 1))
        << show(atDesign(screen, 100, 500));
    // Red plus blue needs no rounding, and the alpha sum of 510 stops at 255, so the match must be
    // exact.
    EXPECT_THAT(atDesign(screen, 600, 500), NearColor(Color4B{255, 0, 255, 255}, 0));
}

// How many draw calls a queue costs: consecutive quads of the same texture, shader and blend are
// one call; anything that changes state or runs code breaks the batch.
TEST_F(RenderGpu, BatchesOnlyWhatSharesTextureShaderAndBlend) {
    TexturePtr a = solidTexture(kRed);
    TexturePtr b = solidTexture(kGreen);
    const size_t n = 50;
    struct Case {
        const char* name;
        // Queues sprite number i, plus whatever else the case puts behind it.
        std::function<void(RenderQueue&, size_t i)> add;
        size_t drawCalls;
        // Expected number of state commands, compared with stats().stateChanges.
        size_t customs;
    };
    auto quad = quadFor({10, 10, 20, 20});
    std::vector<Case> cases = {
        {"one texture",
         [&](RenderQueue& q, size_t) {
             q.addQuad(a.get(), ShaderKind::Textured, BlendFunc::premultiplied(), quad);
         },
         1, 0},
        {"alternating textures",
         [&](RenderQueue& q, size_t i) {
             // No two neighbours share a texture, so all 50 quads cost a call of their own. The
             // backend must keep the queue's order and not gather equal textures, as later quads
             // are drawn over earlier ones.
             q.addQuad((i % 2 ? b : a).get(), ShaderKind::Textured, BlendFunc::premultiplied(),
                       quad);
         },
         n, 0},
        {"blend changes every other sprite",
         [&](RenderQueue& q, size_t i) {
             q.addQuad(a.get(), ShaderKind::Textured,
                       i % 2 ? BlendFunc::additive() : BlendFunc::premultiplied(), quad);
         },
         n, 0},
        {"blend changes once halfway",
         [&](RenderQueue& q, size_t i) {
             // Sprites 0 to 24 use one blend and 25 to 49 the other, which makes two unbroken runs
             // and two calls.
             q.addQuad(a.get(), ShaderKind::Textured,
                       i < n / 2 ? BlendFunc::premultiplied() : BlendFunc{0, 0x0303}, quad);
         },
         2, 0},
        {"shader changes",
         [&](RenderQueue& q, size_t i) {
             if (i % 2)
                 q.addQuad(nullptr, ShaderKind::Solid, BlendFunc::premultiplied(), quad);
             else
                 q.addQuad(a.get(), ShaderKind::Textured, BlendFunc::premultiplied(), quad);
         },
         n, 0},
        {"colour mask every tenth sprite",
         [&](RenderQueue& q, size_t i) {
             q.addQuad(a.get(), ShaderKind::Textured, BlendFunc::premultiplied(), quad);
             // Masks follow sprites 9, 19, 29 and 39. The one after sprite 49 is left out because
             // it would have no quads behind it, so four commands split the sprites into five
             // batches.
             if (i % 10 == 9 && i + 1 < n) q.setColorMask({});
         },
         n / 10, n / 10 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is a frame of its own, because the counts are expected per case. They are read
        // after endFrame, which therefore has to leave them standing.
        backend().beginFrame();
        RenderQueue q;
        for (size_t i = 0; i < n; ++i) c.add(q, i);
        backend().execute(q);
        backend().endFrame();
        EXPECT_EQ(backend().stats().drawCalls, c.drawCalls);
        EXPECT_EQ(backend().stats().quads, n);
        EXPECT_EQ(backend().stats().stateChanges, c.customs);
    }
}

TEST_F(RenderGpu, SeparateExecutesOfOneStateStillMergeOnlyWithinAQueue) {
    TexturePtr a = solidTexture(kRed);
    RenderQueue q;
    for (int i = 0; i < 3; ++i) {
        q.addQuad(a.get(), ShaderKind::Textured, BlendFunc::premultiplied(), quadFor({0, 0, 8, 8}));
        // Executing after each quad ends the batch, although texture, shader and blend never
        // change. The statistics add up over the three executes of the frame.
        backend().execute(q);
    }
    EXPECT_EQ(backend().stats().drawCalls, 3u);
}

TEST_F(RenderGpu, HugeBatchesSplitAtTheIndexLimit) {
    TexturePtr a = solidTexture(kRed);
    // A 16-bit index reaches 65536 vertices, which is 16384 quads of four. These 20000 quads need
    // 80000 vertices, so one call is too few and two are enough.
    std::vector<Quad> quads(20000, quadFor({0, 0, 8, 8}));
    RenderQueue q;
    q.addQuads(a.get(), ShaderKind::Textured, BlendFunc::premultiplied(), quads.data(),
               quads.size());
    backend().execute(q);
    EXPECT_EQ(backend().stats().drawCalls, 2u);
    EXPECT_EQ(backend().stats().quads, 20000u);
    EXPECT_EQ(atDesign(backend().readScreen(), 4, 4), kRed);
}

TEST_F(RenderGpu, ReadCommandSeesExactlyWhatWasQueuedBeforeIt) {
    RenderQueue q;
    q.addQuad(nullptr, ShaderKind::Solid, BlendFunc::premultiplied(),
              quadFor({0, 0, 768, 1024}, kRed));
    // Nothing is read yet: the returned object is filled in when the queue reaches this command,
    // so done stays false until execute. The rectangle is 2 x 1 pixels, hence 8 bytes, and the
    // check below uses the second pixel, bytes 4 to 7.
    auto read = q.readPixels({10, 10, 2, 1});
    q.addQuad(nullptr, ShaderKind::Solid, BlendFunc::premultiplied(),
              quadFor({0, 0, 768, 1024}, kBlue));
    EXPECT_FALSE(read->done);
    backend().execute(q);
    ASSERT_TRUE(read->done);
    ASSERT_EQ(read->rgba.size(), 8u);
    EXPECT_EQ((Color4B{read->rgba[4], read->rgba[5], read->rgba[6], read->rgba[7]}), kRed);
    // By now the blue quad has covered the red one, so red in the command's result can only come
    // from reading at its place in the queue.
    EXPECT_EQ(GLRenderBackend::readPixel(10, 10), kBlue);
}

TEST_F(RenderGpu, ColourMaskCommandIsolatesChannelsUntilTheFrameEnds) {
    RenderQueue q;
    q.setColorMask(false, true, false, false);
    // One and Zero replace what is on the screen, so each channel the mask lets through holds the
    // quad's own value without any mixing.
    q.addQuad(nullptr, ShaderKind::Solid, BlendFunc{blend::One, blend::Zero},
              quadFor({0, 0, 768, 1024}, {200, 150, 100, 50}));
    backend().execute(q);
    // Only green was written; alpha keeps the clear value.
    EXPECT_EQ(GLRenderBackend::readPixel(5, 5), (Color4B{0, 150, 0, 255}));
    q.setColorMask(true, true, true, true);
    // Just the left half is drawn again, up to pixel column 48, so column 90 still shows the
    // result of the masked pass.
    q.addQuad(nullptr, ShaderKind::Solid, BlendFunc{blend::One, blend::Zero},
              quadFor({0, 0, 384, 1024}, {200, 150, 100, 50}));
    backend().execute(q);
    EXPECT_EQ(GLRenderBackend::readPixel(5, 5), (Color4B{200, 150, 100, 50}));
    EXPECT_EQ(GLRenderBackend::readPixel(90, 5), (Color4B{0, 150, 0, 255}));

    // A mask left on at the end of a frame does not leak into the next one.
    q.setColorMask(false, false, false, true);
    backend().execute(q);
    backend().endFrame();
    backend().beginFrame();
    EXPECT_EQ(GLRenderBackend::readPixel(5, 5), kBlack);
}

TEST_F(RenderGpu, ClipsShowOnlyInsideTheirRectangleAndNest) {
    RenderQueue q;
    // Fills the whole design space, so the visible part of a colour is exactly what the clips let
    // through.
    auto fill = [&](Color4B c) {
        q.addQuad(nullptr, ShaderKind::Solid, BlendFunc::premultiplied(),
                  quadFor({0, 0, 768, 1024}, c));
    };
    q.pushClip({0, 0, 384, 1024});  // left half
    fill(kRed);
    q.pushClip({192, 512, 384, 512});  // intersected: (192, 512)-(384, 1024)
    fill(kGreen);
    q.popClip();
    q.popClip();
    q.addQuad(nullptr, ShaderKind::Solid, BlendFunc::premultiplied(),
              quadFor({700, 0, 68, 64}, kBlue));  // unclipped again
    backend().execute(q);
    // Two pushes and two pops must leave no clip behind, or whatever is drawn next would be cut as
    // well.
    EXPECT_EQ(backend().clipDepth(), 0u);
    Image screen = backend().readScreen();
    EXPECT_EQ(atDesign(screen, 100, 100), kRed);
    EXPECT_EQ(atDesign(screen, 300, 800), kGreen);
    EXPECT_EQ(atDesign(screen, 100, 800), kRed);
    EXPECT_EQ(atDesign(screen, 500, 800), kBlack);  // the inner clip does not widen the outer
    EXPECT_EQ(atDesign(screen, 500, 100), kBlack);
    EXPECT_EQ(atDesign(screen, 740, 30), kBlue);
}

TEST_F(RenderGpu, ScreenMapsTheWholeDesignSpaceWhateverItsSize) {
    // This design space is wider than high while the screen is higher than wide, so each axis
    // needs a scale of its own. The quad is the upper right quarter, and the last two checks read
    // the pixels on either side of its corner at the centre.
    backend().setDesignSize({384.f, 256.f});
    RenderQueue q;
    q.addQuad(nullptr, ShaderKind::Solid, BlendFunc::premultiplied(),
              quadFor({192, 128, 192, 128}, kRed));
    backend().execute(q);
    EXPECT_EQ(GLRenderBackend::readPixel(kScreenW - 1, kScreenH - 1), kRed);
    EXPECT_EQ(GLRenderBackend::readPixel(kScreenW / 2 - 1, kScreenH / 2 - 1), kBlack);
    EXPECT_EQ(GLRenderBackend::readPixel(kScreenW / 2, kScreenH / 2), kRed);
}

// A small scene with rotation, a vertex-colour gradient, a picture with soft alpha and two blend
// modes, compared with its reference picture within a small error (drivers round differently).
Image drawReferenceScene(GLRenderBackend& backend) {
    Image soft(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            float dx = x - 7.5f, dy = y - 7.5f;
            // Alpha falls from the middle of the picture and reaches 0 at a distance of 8 texels.
            // Texel (7, 7) is 0.707 away, which gives 0.9116 * 255 = 232 after cutting off the
            // fraction; the corners are fully transparent.
            float a = std::max(0.f, 1.f - std::sqrt(dx * dx + dy * dy) / 8.f);
            soft.setPixel(x, y, {255, uint8_t(16 * x), uint8_t(16 * y), uint8_t(a * 255)});
        }
    TexturePtr tex = TextureCache::createTexture("soft", soft);
    RenderQueue q;
    Quad bg = quadFor({0, 0, 768, 1024});
    bg.bl.color = {20, 40, 120, 255};
    bg.br.color = {120, 40, 20, 255};
    bg.tl.color = {20, 160, 60, 255};
    bg.tr.color = {250, 250, 250, 255};
    q.addQuad(nullptr, ShaderKind::Solid, BlendFunc::premultiplied(), bg);
    for (int i = 0; i < 6; ++i) {
        float angle = float(i) * 0.5f, cx = 130.f + 100.f * float(i), cy = 300.f + 80.f * float(i);
        float c = std::cos(angle) * 90.f, s = std::sin(angle) * 90.f;
        // The unit rectangle only serves to set up the texture coordinates. All four positions are
        // replaced in the loop below.
        Quad r = quadFor({0, 0, 1, 1}, {255, 255, 255, uint8_t(255 - 30 * i)});
        for (Vertex* v : {&r.bl, &r.br, &r.tl, &r.tr}) {
            // Turns texture coordinates into corners from -1 to 1. v is subtracted because it
            // grows downwards in the picture while y grows upwards on the screen.
            float lx = (v->u - 0.5f) * 2.f, ly = (0.5f - v->v) * 2.f;
            // c and s already contain the factor 90, so this rotates and scales in one step to a
            // square with sides of 180.
            v->x = cx + lx * c - ly * s;
            v->y = cy + lx * s + ly * c;
            uint8_t a = v->color.a;
            // White with opacity a, premultiplied: square 2 has alpha 255 - 60 = 195, so all four
            // channels become 195.
            v->color = {a, a, a, a};
        }
        q.addQuad(tex.get(), ShaderKind::Textured,
                  i % 2 ? BlendFunc{blend::One, blend::One} : BlendFunc::premultiplied(), r);
    }
    backend.execute(q);
    return backend.readScreen();
}

TEST_F(RenderGpu, SceneMatchesItsReferencePicture) {
    Image drawn = drawReferenceScene(backend());
    std::string path = std::string(QUILLAMON_RENDER_TEST_DATA) + "/reference_scene.png";
    const char* update = std::getenv("QUILLAMON_UPDATE_REFERENCES");
    // In this mode the picture just drawn becomes the reference. The test then reports itself as
    // skipped and not passed, since nothing was compared.
    if (update && std::string(update) == "1") {
        ASSERT_TRUE(savePngFile(path, drawn));
        GTEST_SKIP() << "reference written to " << path;
    }
    Image reference;
    std::string error;
    ASSERT_TRUE(loadPngFile(path, reference, &error)) << error;
    int maxError = 0;
    double meanError = 0;
    ASSERT_TRUE(compareImages(drawn, reference, maxError, meanError));
    // A single channel may be off by up to 8 steps, but the mean has to stay within half a step,
    // so a slight shift over the whole picture is noticed too.
    EXPECT_LE(maxError, 8);
    EXPECT_LE(meanError, 0.5);
}

// The same scene worked out on the CPU from its definition, pixel by pixel: the background's
// two triangles interpolated, each rotated square's soft picture sampled bilinearly (clamped at
// the edge), premultiplied, times its vertex colour, blended over what is below. Pixels within
// a pixel and a half of a triangle edge are left out: coverage rules there are the driver's.
TEST_F(RenderGpu, SceneMatchesAPictureWorkedOutOnTheCpu) {
    Image drawn = drawReferenceScene(backend());
    ASSERT_EQ(drawn.width, kScreenW);
    ASSERT_EQ(drawn.height, kScreenH);
    // Has to repeat the formula of drawReferenceScene, including the cut to whole bytes; change
    // both together. Colours are premultiplied and rounded before any filtering: at (7, 7) alpha
    // is 232, so green 112 becomes 112 * 232 / 255, rounded to 102.
    auto softAt = [](int x, int y, int channel) {
        x = std::clamp(x, 0, 15);
        y = std::clamp(y, 0, 15);
        float dx = x - 7.5f, dy = y - 7.5f;
        float a = std::max(0.f, 1.f - std::sqrt(dx * dx + dy * dy) / 8.f);
        float alpha = float(uint8_t(a * 255));
        float straight[3] = {255.f, float(uint8_t(16 * x)), float(uint8_t(16 * y))};
        return channel == 3 ? alpha : std::round(straight[channel] * alpha / 255.f);
    };
    const float px = 768.f / kScreenW;  // design units per screen pixel
    int compared = 0, maxError = 0;
    double sumError = 0;
    for (int sy = 0; sy < kScreenH; ++sy)
        for (int sx = 0; sx < kScreenW; ++sx) {
            // Uses the pixel's centre. Image rows count from the top and design y from the bottom,
            // so the last row, with 8 design units to a pixel, lies at y = 4.
            float x = (float(sx) + 0.5f) * px, y = (float(kScreenH - 1 - sy) + 0.5f) * px;
            float s = x / 768.f, t = y / 1024.f;
            // Skips a band along the diagonal s + t = 1, where the two background triangles meet.
            // At 8 design units to a pixel its half width is 0.03125.
            if (std::fabs(s + t - 1.f) < 1.5f * px / 768.f * 2.f) continue;
            const float bl[3] = {20, 40, 120}, br[3] = {120, 40, 20}, tl[3] = {20, 160, 60},
                        tr[3] = {250, 250, 250};
            float c[3];
            // The colour is linear within each triangle, measured from bl in the lower one and
            // from tr in the upper one. For s = 0.5 and t = 0.25, red is 20 + 0.5 * 100 + 0.25 * 0
            // = 70.
            for (int k = 0; k < 3; ++k)
                c[k] = s + t <= 1.f ? bl[k] + s * (br[k] - bl[k]) + t * (tl[k] - bl[k])
                                    : tr[k] + (1 - s) * (tl[k] - tr[k]) + (1 - t) * (br[k] - tr[k]);
            bool nearEdge = false;
            for (int i = 0; i < 6 && !nearEdge; ++i) {
                float angle = float(i) * 0.5f, cx = 130.f + 100.f * float(i),
                      cy = 300.f + 80.f * float(i);
                float ca = std::cos(angle) * 90.f, sa = std::sin(angle) * 90.f;
                float dx = x - cx, dy = y - cy;
                // Undoes the rotation and scaling of the scene. ca and sa each carry a factor of
                // 90, so dividing by 90 * 90 = 8100 brings the square back to -1 to 1: for square
                // 0, dx = 90 gives 8100 / 8100 = 1, its edge.
                float lx = (dx * ca + dy * sa) / 8100.f, ly = (-dx * sa + dy * ca) / 8100.f;
                float margin = 1.5f * px / 90.f;
                // This comes before the inside test, so pixels just outside an edge are left out
                // too. It measures to the endless line through an edge, which also drops some
                // pixels far from the square.
                if (std::fabs(std::fabs(lx) - 1.f) < margin ||
                    std::fabs(std::fabs(ly) - 1.f) < margin)
                    nearEdge = true;
                if (std::fabs(lx) >= 1.f || std::fabs(ly) >= 1.f) continue;
                float u = lx / 2.f + 0.5f, v = 0.5f - ly / 2.f;
                // Texel centres lie at halves, so the shift by 0.5 makes tx a whole number at a
                // centre. In the middle of the square tx is 7.5, an equal mix of texels 7 and 8.
                float tx = u * 16.f - 0.5f, ty = v * 16.f - 0.5f;
                // floor is needed because tx can go down towards -0.5. A plain cast would give 0
                // instead of -1 and a negative weight; softAt then clamps the -1 to the edge
                // texel.
                int x0 = int(std::floor(tx)), y0 = int(std::floor(ty));
                float fx = tx - float(x0), fy = ty - float(y0);
                float texel[4];
                for (int k = 0; k < 4; ++k)
                    texel[k] =
                        (softAt(x0, y0, k) * (1 - fx) + softAt(x0 + 1, y0, k) * fx) * (1 - fy) +
                        (softAt(x0, y0 + 1, k) * (1 - fx) + softAt(x0 + 1, y0 + 1, k) * fx) * fy;
                float vertex = float(255 - 30 * i) / 255.f;
                // Brings the alpha to 0 to 1 for the blend below: both the texel and the vertex
                // colour weaken it.
                float srcAlpha = texel[3] * vertex / 255.f;
                for (int k = 0; k < 3; ++k) {
                    float src = texel[k] * vertex;
                    c[k] = i % 2 ? c[k] + src : src + c[k] * (1.f - srcAlpha);
                    // The screen cannot hold more than 255, so the sum is cut after each square
                    // and not once at the end. Otherwise a later covering square would start from
                    // too bright a value.
                    c[k] = std::min(c[k], 255.f);
                }
            }
            if (nearEdge) continue;
            Color4B got = drawn.pixel(sx, sy);
            const int values[3] = {got.r, got.g, got.b};
            for (int k = 0; k < 3; ++k) {
                int e = std::abs(values[k] - int(std::lround(c[k])));
                maxError = std::max(maxError, e);
                sumError += e;
            }
            ++compared;
        }
    // Makes sure that the skipped edges have left more than a third of the screen to compare, so
    // the limits below mean something.
    ASSERT_GT(compared, kScreenW * kScreenH / 3);
    EXPECT_LE(maxError, 6);
    // sumError counts three channels for each compared pixel, hence the factor 3 in the mean.
    EXPECT_LE(sumError / (3.0 * compared), 1.0);
}

TEST_F(RenderGpu, CapturedFrameReadsBackAsDrawn) {
    Image drawn = drawReferenceScene(backend());
    // mkdtemp writes the chosen name over the X letters, so this must be a writable array and not
    // a pointer to a literal. A fresh directory also keeps runs at the same time out of each
    // other's way.
    char dir[] = "/tmp/quillamon-capture-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/frame.png";
    ASSERT_TRUE(backend().captureFrame(path));
    Image saved;
    ASSERT_TRUE(loadPngFile(path, saved));
    int maxError = 0;
    double meanError = 0;
    ASSERT_TRUE(compareImages(drawn, saved, maxError, meanError));
    EXPECT_EQ(maxError, 0);  // the screen is opaque: un-premultiplying changes nothing
    // The file goes first, because rmdir removes only an empty directory.
    std::remove(path.c_str());
    rmdir(dir);
}

TEST_F(RenderGpu, OffscreenScreenDrawsAndCapturesLikeTheDefaultFramebuffer) {
    ASSERT_TRUE(backend().createOffscreenScreen(48, 64));
    // A new frame is begun after the switch, so that the drawing starts on a cleared 48 x 64
    // screen.
    backend().beginFrame();
    EXPECT_EQ(backend().screenWidth(), 48);
    RenderQueue q;
    q.addQuad(nullptr, ShaderKind::Solid, BlendFunc::premultiplied(),
              quadFor({0, 0, 768, 512}, kRed));
    backend().execute(q);
    Image screen = backend().readScreen();
    ASSERT_EQ(screen.width, 48);
    ASSERT_EQ(screen.height, 64);
    // Rows count from the top of the image. The quad covers the lower half of the design height,
    // which is rows 32 to 63, so row 60 is red and row 3 is untouched.
    EXPECT_EQ(screen.pixel(5, 60), kRed);   // bottom half
    EXPECT_EQ(screen.pixel(5, 3), kBlack);  // top half
    char dir[] = "/tmp/quillamon-capture-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/frame.png";
    ASSERT_TRUE(backend().captureFrame(path));
    Image saved;
    ASSERT_TRUE(loadPngFile(path, saved));
    // The saved file must give back exactly the bytes read from the screen, with no tolerance for
    // rounding.
    EXPECT_EQ(saved.rgba, screen.rgba);
    std::remove(path.c_str());
    rmdir(dir);
    // Back to the pbuffer for the other tests of this process.
    backend().setWindowSize(kScreenW, kScreenH);
}

}  // namespace
}  // namespace qe::test
