// The renderer's byte order on the driver: RGBA unless BGRA is asked for, and in either order
// pictures, render targets and the screen keep their colours.

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>

#include "GpuTestContext.h"
#include "QuadHelpers.h"
#include "engine/render/RenderTexture.h"

namespace qe::test {
namespace {

// Within a unit a channel: the driver's linear path rounds in eight bits.
void expectNear(Color4B got, Color4B want) {
    auto near = [](int a, int b) { return std::abs(a - b) <= 1; };
    EXPECT_TRUE(near(got.r, want.r) && near(got.g, want.g) && near(got.b, want.b) &&
                near(got.a, want.a))
        << int(got.r) << "," << int(got.g) << "," << int(got.b) << "," << int(got.a) << " for "
        << int(want.r) << "," << int(want.g) << "," << int(want.b) << "," << int(want.a);
}

class TexelOrderGpu : public GpuTest {
  protected:
    void TearDown() override {
        unsetenv("QUILLAMON_TEXEL_ORDER");
        EXPECT_TRUE(backend().init(kScreenW, kScreenH));
        GpuTest::TearDown();
    }
    void initWith(const char* wanted) {
        if (wanted)
            setenv("QUILLAMON_TEXEL_ORDER", wanted, 1);
        else
            unsetenv("QUILLAMON_TEXEL_ORDER");
        ASSERT_TRUE(backend().init(kScreenW, kScreenH));
        backend().setDesignSize({768.f, 1024.f});
        backend().setClearColor({0.f, 0.f, 0.f, 1.f});
        backend().beginFrame();
    }
};

TEST_F(TexelOrderGpu, RgbaUnlessBgraIsAskedFor) {
    // Mesa's GLES has the BGRA extension.
    initWith("bgra");
    EXPECT_EQ(backend().texelOrder(), TexelOrder::Bgra);
    initWith(nullptr);
    EXPECT_EQ(backend().texelOrder(), TexelOrder::Rgba);
    initWith("rgba");
    EXPECT_EQ(backend().texelOrder(), TexelOrder::Rgba);
}

TEST_F(TexelOrderGpu, PicturesTargetsAndTheScreenKeepTheirColours) {
    const Color4B warm{200, 40, 10, 255}, cool{10, 90, 220, 255}, half{0, 60, 120, 128};
    for (const char* wanted : {"rgba", "bgra"}) {
        SCOPED_TRACE(wanted);
        initWith(wanted);
        // A picture of two colours side by side, drawn one texel a pixel, and blended over.
        Image picture(2, 1);
        picture.setPixel(0, 0, warm);
        picture.setPixel(1, 0, cool);
        TexturePtr t = TextureCache::createTexture("two", picture);
        ASSERT_TRUE(t);
        RenderTexturePtr rt = RenderTexture::create(8, 8);
        ASSERT_TRUE(rt);
        RenderQueue q;
        rt->beginWithClear(q, 0, 0, 0, 0);
        q.addQuad(nullptr, ShaderKind::Solid, BlendFunc::premultiplied(),
                  quadFor({0, 0, 8, 8}, cool));
        rt->end(q);
        q.addQuad(t.get(), ShaderKind::Textured, BlendFunc::premultiplied(),
                  quadFor({0, 0, 16, 8}));
        q.addQuad(rt->texture().get(), ShaderKind::Textured, BlendFunc::premultiplied(),
                  quadFor({0, 512, 768, 1024}, {255, 255, 255, 255}, true));
        q.addQuad(nullptr, ShaderKind::Solid, BlendFunc::premultiplied(),
                  quadFor({384, 0, 768, 256}, half));
        backend().execute(q);
        expectNear(rt->readPixel(q, 3, 3), cool);
        Image screen = backend().readScreen();
        expectNear(screen.pixel(0, screen.height - 1), warm);
        expectNear(screen.pixel(1, screen.height - 1), cool);
        expectNear(atDesign(screen, 400, 800), cool);
        expectNear(atDesign(screen, 600, 100), {0, 60, 120, 255});
    }
}

}  // namespace
}  // namespace qe::test
