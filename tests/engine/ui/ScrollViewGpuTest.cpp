// A scroll view's clip on the headless GL renderer: items show only inside the view, on the
// screen and in a render target, and nothing of the clip leaks past it.
#include <gtest/gtest.h>

#include <string>

#include "../render/GpuTestContext.h"
#include "../render/QuadHelpers.h"
#include "engine/core/Sprite.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/ScrollView.h"

namespace qe::test {
namespace {

constexpr Color4B kGreen{0, 255, 0, 255};
constexpr Color4B kRed{255, 0, 0, 255};
constexpr Color4B kBlack{0, 0, 0, 255};

std::string show(Color4B c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

class ScrollViewGpu : public GpuTest {
  protected:
    // A 320 x 160 view at (160, 320) whose row is covered by one big green picture.
    std::shared_ptr<ScrollView> greenStrip() {
        auto view = ScrollView::create({320, 160}, {1000, 160});
        view->setPosition(160, 320);
        auto green = Sprite::create(solidTexture(kGreen));
        green->setAnchorPoint({0, 0});
        green->setPosition(-200, -200);
        green->setScale(400.f, 200.f);  // 1600 x 800, far beyond the view on every side
        view->innerContainer()->addChild(green);
        return view;
    }
};

TEST_F(ScrollViewGpu, ItemsShowOnlyInsideTheView) {
    auto view = greenStrip();
    RenderQueue q;
    view->visit(q, Affine::identity());
    // Drawn after the view: the clip must be gone by then.
    q.addQuad(nullptr, ShaderKind::Solid, BlendFunc::premultiplied(),
              quadFor({0, 0, 64, 64}, kRed));
    backend().execute(q);
    EXPECT_EQ(backend().clipDepth(), 0u);
    Image screen = backend().readScreen();
    struct Probe {
        float x, y;
        Color4B expect;
    } probes[] = {
        {164, 324, kGreen}, {476, 476, kGreen}, {320, 400, kGreen},  // inside
        {156, 400, kBlack}, {484, 400, kBlack},                      // left, right
        {320, 316, kBlack}, {320, 484, kBlack},                      // below, above
        {20, 20, kRed},                                              // after the view
    };
    for (const Probe& p : probes)
        EXPECT_EQ(atDesign(screen, p.x, p.y), p.expect)
            << p.x << "," << p.y << " " << show(atDesign(screen, p.x, p.y));
}

TEST_F(ScrollViewGpu, NestedClipsIntersect) {
    auto outer = ScrollView::create({200, 200}, {200, 200});
    outer->setPosition(100, 100);  // 100..300
    auto inner = greenStrip();     // 160..480 x 320..480
    inner->setPosition(60, 60);    // inside outer: world 160..480 x 160..320
    outer->innerContainer()->addChild(inner);
    RenderQueue q;
    outer->visit(q, Affine::identity());
    backend().execute(q);
    Image screen = backend().readScreen();
    EXPECT_EQ(atDesign(screen, 200, 200), kGreen);
    EXPECT_EQ(atDesign(screen, 316, 200), kBlack);  // inside inner, outside outer
    EXPECT_EQ(atDesign(screen, 140, 200), kBlack);  // inside outer, outside inner
}

TEST_F(ScrollViewGpu, ClipsInsideARenderTargetToo) {
    auto target = RenderTexture::create(384, 512);  // shows design (0, 0, 384, 512), 1:1
    ASSERT_TRUE(target);
    auto view = greenStrip();  // 160..480 x 320..480: the target cuts it at x = 384
    view->setPosition(100, 100);
    RenderQueue q;
    target->beginWithClear(q, 0, 0, 0, 1);
    view->visit(q, Affine::identity());
    target->end(q);
    Image pixels = target->readPixels(q);
    ASSERT_EQ(pixels.width, 384);
    auto at = [&](int x, int y) { return pixels.pixel(x, pixels.height - 1 - y); };
    EXPECT_EQ(at(102, 102), kGreen);
    EXPECT_EQ(at(418 - 100, 258), kGreen);
    EXPECT_EQ(at(98, 150), kBlack);
    EXPECT_EQ(at(200, 262), kBlack);  // above the 160-high view
    EXPECT_EQ(at(200, 98), kBlack);
}

}  // namespace
}  // namespace qe::test
