// Folding a veil of one colour into the quads under it: when the render queue does it, what the
// quads' colour maps become, and every case where the veil must be drawn as it is.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/PictureCoverage.h"
#include "engine/core/RenderQueue.h"

using namespace qe;

namespace {

// This is the area a veil is compared with. The tests' full veils match it exactly or reach past
// it.
const Size kScreen{768, 1024};
const BlendFunc kNormal = BlendFunc::premultiplied();

Quad rect(float x0, float y0, float x1, float y1, Color4B c = {255, 255, 255, 255}) {
    // The texture's v runs against y: it is 1 along the bottom edge and 0 along the top. The
    // corner order is bl, br, tl, tr.
    return {{x0, y0, c, 0, 1}, {x1, y0, c, 1, 1}, {x0, y1, c, 0, 0}, {x1, y1, c, 1, 0}};
}

// A picture of 4 x 4 pixels, every one `colour` (premultiplied), or one pixel different.
TexturePtr picture(Color4B colour, bool oneDifferent = false) {
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 16; ++i)
        for (uint8_t v : {colour.r, colour.g, colour.b, colour.a}) rgba.push_back(v);
    // Flipping the lowest bit of one red byte is the smallest possible difference, 10 becoming 11
    // for instance, so a check that allowed near matches would be caught.
    if (oneDifferent) rgba[0] = uint8_t(colour.r ^ 1);
    auto t = std::make_shared<Texture>();
    t->pixelWidth = t->pixelHeight = 4;
    // The coverage is taken from the bytes here because rgba is gone once the function returns.
    // The texture itself gets just a size and this measurement.
    t->coverage = measureCoverage(rgba.data(), 4, 4);
    return t;
}

TEST(PictureCoverage, OneColourIsNoted) {
    PictureCoverage c = picture({10, 20, 30, 76})->coverage;
    EXPECT_TRUE(c.uniform);
    // The components are widened to int so that a failure prints numbers, not characters.
    EXPECT_EQ((std::vector<int>{c.colour[0], c.colour[1], c.colour[2], c.colour[3]}),
              (std::vector<int>{10, 20, 30, 76}));
    EXPECT_FALSE(picture({10, 20, 30, 76}, true)->coverage.uniform);
}

struct Fixture {
    TexturePtr opaque = picture({200, 100, 50, 255}, true);  // not one colour
    TexturePtr shadow = picture({20, 10, 24, 76});           // a dark veil
    TexturePtr white = picture({255, 255, 255, 255});        // a flash, drawn translucent
    TexturePtr spotted = picture({20, 10, 24, 76}, true);
    TexturePtr target = [] {
        auto t = std::make_shared<Texture>();
        t->pixelWidth = t->pixelHeight = 4;
        // The coverage below is uniform and translucent, like that of the shadow picture which
        // does fold, so it gives no ground for refusal. What sets this texture apart is flippedY.
        t->flippedY = true;
        t->coverage = picture({0, 0, 0, 76})->coverage;  // as if it were one colour
        return t;
    }();
};

// A queue of: an opaque background over the whole screen (the "bottom"), a translucent quad in
// the middle ("middle"), then the veil, then a quad above it ("above").
TEST(FoldVeils, WhenAVeilIsFoldedAndWhenItIsDrawn) {
    Fixture fx;
    // Plain is the queue with nothing special in it. Each of the other values changes one thing
    // about the bottom, the middle, the veil or what happens between them.
    enum Setup {
        Plain,
        NoBottom,
        MiddleCrossesEdge,
        MiddleAdditive,
        MiddleStraight,
        MiddleClipped,
        MiddleMasked,
        MiddleInTarget,
        ReadBetween,
        VeilClipped,
        VeilInTarget,
    };
    struct Case {
        const char* what;
        const Texture* veil;  // null: a solid colour
        Color4B veilColour;   // its vertex colour
        Quad veilQuad;
        Setup setup;
        bool folded;
        float scale = 1;  // of the bottom and middle quads' map
        float add0 = 0;   // its added red
    };
    const Quad full = rect(0, 0, 768, 1024);
    // Drawing a premultiplied veil over x gives x * (1 - alpha) + colour, which is where scale and
    // add0 come from. The shadow picture (red 20, alpha 76) gives scale 179/255, about 0.702, and
    // adds 20/255, about 0.078. The white picture at 250 gives scale 5/255 and adds 250/255.
    const float a76 = 76 / 255.f, a250 = 250 / 255.f, a128 = 128 / 255.f;
    // This starts out white like full. The changed corner is then no longer pure white, so the
    // recolouring in the loop passes it by, and it keeps its own colour while the other three turn
    // into the veil's.
    Quad uneven = full;  // one corner's alpha differs
    uneven.tr.color.a = 127;
    // The top right corner moves in from 768 to 700, so the right edge leans and the veil no
    // longer covers the whole screen.
    Quad slanted = full;
    slanted.tr.x = 700;
    const Color4B black{0, 0, 0, 128}, asIs{255, 255, 255, 255};
    // clang-format off
    const Case cases[] = {
        {"black solid veil", nullptr, black, full, Plain, true, 1 - a128, 0},
        {"a picture of one colour", fx.shadow.get(), asIs, full, Plain, true, 1 - a76, 20 / 255.f},
        {"an opaque white picture at opacity 250", fx.white.get(), {250, 250, 250, 250}, full,
         Plain, true, 1 - a250, a250},
        {"beneath: the straight blend", nullptr, black, full, MiddleStraight, true, 1 - a128, 0},
        {"beneath: a clipped quad", nullptr, black, full, MiddleClipped, true, 1 - a128, 0},
        {"beneath: a quad inside a render target", nullptr, black, full, MiddleInTarget, true,
         1 - a128, 0},
        {"a picture of many colours", fx.spotted.get(), asIs, full, Plain, false},
        {"a render target", fx.target.get(), asIs, full, Plain, false},
        {"vertex colours differ", nullptr, black, uneven, Plain, false},
        {"not a rectangle on the screen's axes", nullptr, black, slanted, Plain, false},
        {"opaque: left to the cull", nullptr, {0, 0, 0, 255}, full, Plain, false},
        {"nothing opaque beneath it", nullptr, black, full, NoBottom, false},
        {"the quad beneath reaches beyond it", nullptr, black, rect(0, 0, 768, 700), Plain, false},
        {"a quad beneath crosses its edge", nullptr, black, rect(0, 0, 768, 700),
         MiddleCrossesEdge, false},
        {"beneath: an additive blend", nullptr, black, full, MiddleAdditive, false},
        {"beneath: a partial colour mask", nullptr, black, full, MiddleMasked, false},
        {"the screen read between", nullptr, black, full, ReadBetween, false},
        {"the veil clipped", nullptr, black, full, VeilClipped, false},
        {"the veil inside a render target", nullptr, black, full, VeilInTarget, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        RenderQueue q;
        // This is the opaque quad that covers everything the veil covers. Its colours can take in
        // the veil because nothing from before it shows through.
        if (c.setup != NoBottom) q.addQuad(fx.opaque.get(), ShaderKind::Textured, kNormal, full);
        // A read at this point sees the screen without the veil. Folding would change the bottom's
        // colours before the read and so change what is read.
        if (c.setup == ReadBetween) q.readPixels({0, 0, 1, 1});
        if (c.setup == MiddleClipped) q.pushClip(Rect(0, 0, 300, 300));
        if (c.setup == MiddleMasked) q.setColorMask(true, true, false, true);
        if (c.setup == MiddleInTarget) q.pushTarget({}, nullptr);
        const BlendFunc middleBlend = c.setup == MiddleAdditive   ? BlendFunc::additive()
                                      : c.setup == MiddleStraight ? BlendFunc::straight()
                                                                  : kNormal;
        // The crossing quad runs from y 600 to 800 while its veil ends at 700. One map serves a
        // whole quad, so it could not be right for both halves.
        const Quad middle =
            c.setup == MiddleCrossesEdge ? rect(100, 600, 300, 800) : rect(100, 100, 300, 300);
        q.addQuad(nullptr, ShaderKind::Solid, middleBlend, middle);
        // The middle's state is undone before the veil is queued, so in these cases the veil
        // itself is drawn in the plain state.
        if (c.setup == MiddleInTarget) q.popTarget();
        if (c.setup == MiddleMasked) q.setColorMask(true, true, true, true);
        if (c.setup == MiddleClipped) q.popClip();
        // This clip is as large as the screen and cuts nothing off, yet a veil under any clip is
        // expected to stay.
        if (c.setup == VeilClipped) q.pushClip(Rect(0, 0, 768, 1024));
        if (c.setup == VeilInTarget) q.pushTarget({}, nullptr);
        Quad veil = c.veilQuad;
        // White corners stand for "use the case's colour". Corners given another colour on purpose
        // are left alone.
        for (Vertex* v : {&veil.bl, &veil.br, &veil.tl, &veil.tr})
            if (v->color == Color4B{255, 255, 255, 255}) v->color = c.veilColour;
        q.addQuad(c.veil, c.veil ? ShaderKind::Textured : ShaderKind::Solid, kNormal, veil);
        if (c.setup == VeilInTarget) q.popTarget();
        if (c.setup == VeilClipped) q.popClip();
        // Queued after the veil, this quad was never under it and must come out unchanged.
        q.addQuad(fx.opaque.get(), ShaderKind::Textured, kNormal, rect(10, 10, 20, 20));  // above

        const size_t quadsBefore = q.quads().size();
        EXPECT_EQ(q.foldVeils(kScreen), c.folded ? 1u : 0u) << c.what;
        // A folded veil also leaves the quad list, so the list shrinks by exactly one. A refused
        // veil leaves it as long as before.
        EXPECT_EQ(q.quads().size(), quadsBefore - (c.folded ? 1 : 0)) << c.what;
        for (const RenderCommand& cmd : q.commands()) {
            if (cmd.kind != RenderCommand::Kind::Quads) continue;
            // The bottom and the quad above share a texture, so the left edge tells them apart: 0
            // for the bottom, 10 for the one above.
            const bool above =
                cmd.quads.texture == fx.opaque.get() && q.quads()[cmd.quads.firstQuad].bl.x == 10;
            // A quad drawn into a target does not land on the screen directly under the veil, so
            // it keeps the identity map while the bottom takes the veil. Once the veil has gone,
            // the middle is the one solid quad left.
            const bool inTarget =
                c.setup == MiddleInTarget && cmd.quads.shader == ShaderKind::Solid;
            // When nothing is folded, every quad command must keep the identity map, the bottom
            // and the veil included: a refusal may not leave a half-done change behind.
            if (!c.folded || above || inTarget) {
                EXPECT_TRUE(cmd.quads.map.identity()) << c.what;
                continue;
            }
            // Only the bottom and the middle get here. Both must carry the same map, otherwise the
            // two would no longer match as they did under one veil.
            EXPECT_NEAR(cmd.quads.map.scale, c.scale, 1e-6) << c.what;
            EXPECT_NEAR(cmd.quads.map.add[0], c.add0, 1e-6) << c.what;
        }
    }
}

// Without a quad beneath that covers the veil, the screen's base colour serves: a black veil
// leaves black as it is; one of another colour is folded only over the whole screen, and the
// base then becomes a clear to what the veil makes of it.
TEST(FoldVeils, TheScreenBaseServesAsTheQuadBeneath) {
    const Color4F black{0, 0, 0, 1};
    struct Case {
        const char* what;
        Color4B veil;
        Quad veilQuad;
        bool base;
        bool screenQuadFirst;  // a quad on the screen before firstCommand
        bool folded;
        float clearRed;  // < 0: no clear put in
    } cases[] = {
        {"black veil over black", {0, 0, 0, 128}, rect(0, 0, 768, 1024), true, false, true, -1},
        {"black veil over a part", {0, 0, 0, 128}, rect(0, 0, 400, 400), true, false, true, -1},
        {"white veil over all",
         {100, 100, 100, 100},
         rect(-5, -5, 800, 1100),
         true,
         false,
         true,
         100 / 255.f},
        {"white veil over a part",
         {100, 100, 100, 100},
         rect(0, 0, 400, 400),
         true,
         false,
         false,
         -1},
        {"no base known", {0, 0, 0, 128}, rect(0, 0, 768, 1024), false, false, false, -1},
        {"something drawn on the screen first",
         {0, 0, 0, 128},
         rect(0, 0, 768, 1024),
         true,
         true,
         false,
         -1},
        {"a veil of nothing, dropped whatever lies under it",
         {0, 0, 0, 0},
         rect(0, 0, 768, 1024),
         false,
         false,
         true,
         -1},
    };
    for (const Case& c : cases) {
        RenderQueue q;
        if (c.screenQuadFirst) q.addQuad(nullptr, ShaderKind::Solid, kNormal, rect(0, 0, 10, 10));
        // Folding starts at this index. It is 1 when a quad was put on the screen first, and then
        // the base colour no longer describes what lies beneath.
        const size_t first = q.commands().size();
        // This small quad lies inside each of the veils below. It covers none of them, so it can't
        // serve as the opaque quad beneath, and the outcome depends on the base.
        q.addQuad(nullptr, ShaderKind::Solid, BlendFunc::straight(), rect(50, 50, 60, 60));
        q.addQuad(nullptr, ShaderKind::Solid, kNormal, [&] {
            Quad v = c.veilQuad;
            v.bl.color = v.br.color = v.tl.color = v.tr.color = c.veil;
            return v;
        }());
        EXPECT_EQ(q.foldVeils(kScreen, first, c.base ? &black : nullptr), c.folded ? 1u : 0u)
            << c.what;
        // The command is looked up after the fold, because folding may put a clear at this index,
        // ahead of the small quad.
        const RenderCommand& at = q.commands()[first];
        if (c.clearRed < 0) {
            EXPECT_EQ(at.kind, RenderCommand::Kind::Quads) << c.what;
        } else {
            // This has to be an ASSERT, since clearColor means something only on a clear command.
            ASSERT_EQ(at.kind, RenderCommand::Kind::Clear) << c.what;
            // The base is black, so the clear is 0 * (1 - 100/255) + 100/255, about 0.39. Alpha
            // works out as 155/255 + 100/255, which stays 1.
            EXPECT_NEAR(at.clearColor.r, c.clearRed, 1e-6) << c.what;
            EXPECT_EQ(at.clearColor.a, 1.f) << c.what;
        }
    }
}

// Two veils: the quads under both get the second's map after the first's; those between them
// only the second's.
TEST(FoldVeils, VeilsOverVeilsCompose) {
    RenderQueue q;
    q.addQuad(nullptr, ShaderKind::Solid, kNormal, rect(0, 0, 768, 1024));
    // As a map this veil has scale 127/255 and adds 0.2 to red. The last veil has scale 0.8 and
    // adds 0.2 to each colour.
    q.addQuad(nullptr, ShaderKind::Solid, kNormal, rect(0, 0, 768, 1024, {51, 0, 0, 128}));
    // This quad lies over the first veil and under the second, so it must take the second map
    // alone.
    q.addQuad(nullptr, ShaderKind::Solid, kNormal, rect(100, 100, 200, 200, {255, 0, 0, 255}));
    q.addQuad(nullptr, ShaderKind::Solid, kNormal, rect(0, 0, 768, 1024, {51, 51, 51, 51}));
    EXPECT_EQ(q.foldVeils(kScreen), 2u);
    ASSERT_EQ(q.quads().size(), 2u);
    std::vector<ColorMap> maps;
    for (const RenderCommand& cmd : q.commands()) maps.push_back(cmd.quads.map);
    // The two remaining quads need different maps, so they must stay in separate commands. The
    // check also guards the indexing below.
    ASSERT_EQ(maps.size(), 2u);
    // The second map is applied to the result of the first: (x * 127/255 + 0.2) * 0.8 + 0.2. Red
    // therefore gets a scale of about 0.398 and an added 0.36. Taken the other way round, the
    // added red would be about 0.3.
    EXPECT_NEAR(maps[0].scale, (127 / 255.f) * 0.8f, 1e-6);
    EXPECT_NEAR(maps[0].add[0], 0.8f * 0.2f + 0.2f, 1e-6);
    // The first veil has no green, so only the second one's 0.2 is left.
    EXPECT_NEAR(maps[0].add[1], 0.2f, 1e-6);
    EXPECT_NEAR(maps[1].scale, 0.8f, 1e-6);
    EXPECT_NEAR(maps[1].add[1], 0.2f, 1e-6);
}

}  // namespace
