// links: game
//
// The pixel-exact touch test per call: answered from the pictures' alpha masks, against the
// read-back it replaced (draw into a 1 x 1 target, read the pixel from the GPU), on a headless
// EGL context. "AfterFrame" queues a full frame of drawing first, as a touch handler finds it
// in a running game: the read-back then waits for that work too.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/core/Director.h"
#include "engine/core/Sprite.h"
#include "engine/render/GLContext.h"
#include "engine/render/GLRenderBackend.h"
#include "engine/render/Image.h"
#include "engine/render/TextureCache.h"
#include "toolkit/PerfectTouchTest.h"

namespace {

constexpr int kWidth = 768, kHeight = 1024;

// A round candy on a transparent box, 320 x 400.
qe::Image candyPicture() {
    qe::Image image(320, 400);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            float dx = (x - 160.f) / 150.f, dy = (y - 200.f) / 190.f;
            if (dx * dx + dy * dy <= 1.f) image.setPixel(x, y, {240, 120, 160, 255});
        }
    return image;
}

struct Gpu {
    qe::HeadlessContext context;
    std::shared_ptr<qe::GLRenderBackend> backend = std::make_shared<qe::GLRenderBackend>();
    std::shared_ptr<qe::Sprite> candy;
    std::shared_ptr<qe::Sprite> background;
    bool ok = false;
    Gpu() {
        std::string error;
        ok = context.create() && backend->init(kWidth, kHeight, &error) &&
             backend->createOffscreenScreen(kWidth, kHeight);
        if (!ok) {
            std::fprintf(stderr, "headless GL: %s %s\n", context.error().c_str(), error.c_str());
            return;
        }
        qe::Director& d = qe::Director::instance();
        d.setFrameSize(kWidth, kHeight);
        d.setDesignResolution(kWidth, kHeight);
        d.setRenderBackend(backend);
        candy = qe::Sprite::create(qe::TextureCache::createTexture("candy", candyPicture()));
        candy->setPosition(384, 512);
        candy->setRotation(20);
        qe::Image full(kWidth, kHeight);
        for (size_t i = 3; i < full.rgba.size(); i += 4) full.rgba[i] = 255;
        background = qe::Sprite::create(qe::TextureCache::createTexture("screen", full));
        background->setPosition(kWidth / 2.f, kHeight / 2.f);
    }
};

Gpu& gpu() {
    static Gpu* g = new Gpu;  // lives until exit, with the context
    return *g;
}

// Points over the candy and its transparent corners, in its node space.
qe::Vec2 pointAt(size_t i) {
    return {float((i * 37) % 320), float((i * 53) % 400)};
}

template <bool kReadBack, bool kAfterFrame>
void BM_Touch(benchmark::State& state) {
    Gpu& g = gpu();
    if (!g.ok) {
        state.SkipWithError("no headless GL");
        return;
    }
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        if (kAfterFrame) {
            state.PauseTiming();
            g.backend->beginFrame();
            for (int k = 0; k < 4; ++k) g.background->visit();
            state.ResumeTiming();
        }
        qe::Vec2 p = pointAt(i++);
        bool hit = kReadBack ? PerfectTouchTest::TouchTestByReadBack(g.candy.get(), p)
                             : PerfectTouchTest::TouchTest(g.candy.get(), p);
        hits += hit ? 1 : 0;
        if (kAfterFrame) {
            state.PauseTiming();
            g.backend->execute(qe::Director::instance().renderQueue());
            g.backend->endFrame();
            state.ResumeTiming();
        }
    }
    state.counters["per_call"] =
        benchmark::Counter(double(state.iterations()) * 1e-6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["hit_share"] = double(hits) / double(state.iterations());
}

BENCHMARK_TEMPLATE(BM_Touch, false, false)->Name("Touch/Mask")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Touch, true, false)->Name("Touch/ReadBack")->Unit(benchmark::kMicrosecond);
// The frame around each call is not timed, so the runs are held to a fixed count.
BENCHMARK_TEMPLATE(BM_Touch, false, true)
    ->Name("Touch/MaskAfterFrame")
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Touch, true, true)
    ->Name("Touch/ReadBackAfterFrame")
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
