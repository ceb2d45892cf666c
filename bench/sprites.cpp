// links: engine_render engine_core PkgConfig::SDL2
//
// Textured sprites per 16.7 ms frame: our renderer (scene graph visit + batched GLES2 backend on
// a headless EGL context) against SDL2's own SDL_Renderer (its GLES2 driver, with command
// batching on, under the offscreen video driver). Both run on the same Mesa driver in one
// process, draw the same 32 x 32 picture (linear filtering, alpha blending) at the same places,
// at several sizes, into a 768 x 1024 framebuffer, and wait for the GPU at the end of every frame
// (glFinish). The ratio ours / SDL is printed last.
#include <GLES2/gl2.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/Sprite.h"
#include "engine/render/GLContext.h"
#include "engine/render/GLRenderBackend.h"
#include "engine/render/Image.h"
#include "engine/render/TextureCache.h"

namespace {

constexpr int kWidth = 768, kHeight = 1024, kSprite = 32;
constexpr double kFrameMs = 1000.0 / 60.0;

qe::Image spritePicture() {
    qe::Image image(kSprite, kSprite);
    for (int y = 0; y < kSprite; ++y)
        for (int x = 0; x < kSprite; ++x) {
            int dx = x - kSprite / 2, dy = y - kSprite / 2;
            bool inside = dx * dx + dy * dy < (kSprite / 2) * (kSprite / 2);
            image.setPixel(x, y,
                           inside ? qe::Color4B{uint8_t(x * 8), 200, uint8_t(y * 8), 255}
                                  : qe::Color4B{0, 0, 0, 0});
        }
    return image;
}

struct Place {
    float x, y;
};

std::vector<Place> places(int n) {
    std::vector<Place> out(static_cast<size_t>(n));
    uint32_t s = 12345;
    for (Place& p : out) {
        s = s * 1664525u + 1013904223u;
        p.x = float(s % (kWidth - kSprite));
        s = s * 1664525u + 1013904223u;
        p.y = float(s % (kHeight - kSprite));
    }
    return out;
}

struct Ours {
    qe::HeadlessContext context;
    qe::GLRenderBackend backend;
    qe::TexturePtr texture;
    bool ok = false;
    Ours() {
        std::string error;
        // The pbuffer is the screen, as a window's framebuffer would be.
        ok = context.create(kWidth, kHeight) && backend.init(kWidth, kHeight, &error);
        if (!ok)
            std::fprintf(stderr, "headless GL: %s %s\n", context.error().c_str(), error.c_str());
        if (ok) texture = qe::TextureCache::createTexture("sprite", spritePicture());
    }
};

struct Sdl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    bool ok = false;
    explicit Sdl(bool batching) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengles2");
        SDL_SetHint(SDL_HINT_RENDER_BATCHING, batching ? "1" : "0");
        // Our textures filter linearly; the same work is asked of SDL.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_Init(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
            return;
        }
        window =
            SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        if (!renderer) {
            std::fprintf(stderr, "SDL renderer: %s\n", SDL_GetError());
            return;
        }
        SDL_RendererInfo info;
        SDL_GetRendererInfo(renderer, &info);
        std::printf("SDL renderer: %s, batching %s\n", info.name, batching ? "on" : "off");
        qe::Image image = spritePicture();
        SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormatFrom(image.rgba.data(), image.width, image.height, 32,
                                               image.width * 4, SDL_PIXELFORMAT_ABGR8888);
        texture = SDL_CreateTextureFromSurface(renderer, surface);
        SDL_FreeSurface(surface);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        ok = texture != nullptr;
    }
};

Ours& ours() {
    static Ours* o = new Ours;
    return *o;
}
Sdl& sdl() {
    static Sdl* s = new Sdl(true);
    return *s;
}
// SDL with its command batching off: one draw call per sprite, as renderers without batching do.
Sdl& sdlUnbatched() {
    static Sdl* s = new Sdl(false);
    return *s;
}

bool gWallClock = false;
std::map<std::string, double> gOurs, gSdl, gSdlUnbatched;  // sprites per frame by "count/size"

void BM_OurRenderer(benchmark::State& state) {
    Ours& o = ours();
    if (!o.ok) {
        state.SkipWithError("no headless GL context");
        return;
    }
    SDL_GL_MakeCurrent(sdl().window, nullptr);  // SDL must not think its context is current
    o.context.makeCurrent();
    int n = int(state.range(0));
    float size = float(state.range(1));
    auto root = qe::Node::create();
    for (const Place& p : places(n)) {
        auto s = qe::Sprite::create(o.texture);
        s->setAnchorPoint({0.f, 0.f});
        s->setPosition(p.x, p.y);
        s->setScale(size / float(kSprite));
        root->addChild(s);
    }
    qe::RenderQueue queue;
    for (auto _ : state) {
        o.backend.beginFrame();
        root->visit(queue, qe::Affine::identity());
        o.backend.execute(queue);
        o.backend.endFrame();
        glFinish();
    }
    qe::RenderStats stats = o.backend.stats();
    state.counters["draw_calls"] = double(stats.drawCalls);
    // The last sprite is drawn last: its centre must show the picture's green.
    Place last = places(n).back();
    qe::Color4B c = qe::GLRenderBackend::readPixel(int(last.x + size / 2), int(last.y + size / 2));
    if (c.g < 150) state.SkipWithError("our renderer drew nothing");
    state.counters["sprites_per_16.7ms"] = benchmark::Counter(
        double(n) * double(state.iterations()) * kFrameMs / 1000.0, benchmark::Counter::kIsRate);
}

void runSdl(benchmark::State& state, Sdl& s) {
    if (!s.ok) {
        state.SkipWithError("no SDL renderer");
        return;
    }
    SDL_GL_MakeCurrent(s.window, nullptr);  // forget ours; the renderer binds its own
    int n = int(state.range(0));
    float size = float(state.range(1));
    std::vector<SDL_FRect> rects;
    for (const Place& p : places(n))
        rects.push_back({p.x, float(kHeight) - size - p.y, size, size});
    for (auto _ : state) {
        SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
        SDL_RenderClear(s.renderer);
        for (const SDL_FRect& r : rects) SDL_RenderCopyF(s.renderer, s.texture, nullptr, &r);
        SDL_RenderFlush(s.renderer);
        glFinish();
    }
    const SDL_FRect& last = rects.back();
    SDL_Rect px{int(last.x + size / 2), int(last.y + size / 2), 1, 1};
    uint8_t rgba[4] = {0, 0, 0, 0};
    SDL_RenderReadPixels(s.renderer, &px, SDL_PIXELFORMAT_ABGR8888, rgba, 4);
    if (rgba[1] < 150) state.SkipWithError("SDL drew nothing");
    state.counters["sprites_per_16.7ms"] = benchmark::Counter(
        double(n) * double(state.iterations()) * kFrameMs / 1000.0, benchmark::Counter::kIsRate);
}

void BM_SdlRenderer(benchmark::State& state) {
    runSdl(state, sdl());
}
void BM_SdlUnbatched(benchmark::State& state) {
    runSdl(state, sdlUnbatched());
}

// {sprites, side in pixels}: small sprites show the cost per sprite, large ones the fill rate.
void spriteArgs(benchmark::internal::Benchmark* b) {
    for (auto [count, side] : {std::pair{2000, 8}, {10000, 8}, {2000, 32}, {10000, 32}, {1000, 64}})
        b->Args({count, side});
    // Mesa rasterises on worker threads, and this machine is shared: counting the CPU time of
    // every thread of the process measures the work a frame costs, whatever else runs beside.
    // Pass --wall to count wall-clock time instead (meaningful on an idle machine only).
    b->Unit(benchmark::kMillisecond);
    if (gWallClock)
        b->UseRealTime();
    else
        b->MeasureProcessCPUTime();
}

class CollectingReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            auto it = run.counters.find("sprites_per_16.7ms");
            if (it == run.counters.end() || run.error_occurred) continue;
            // With repetitions the median, reported after the single runs, has the last word.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            std::string name = run.benchmark_name();
            std::string args = name.substr(name.find('/') + 1);
            for (const char* suffix : {"/real_time", "/process_time"})
                args = args.substr(0, args.find(suffix));
            auto& table = name.rfind("BM_OurRenderer", 0) == 0    ? gOurs
                          : name.rfind("BM_SdlUnbatched", 0) == 0 ? gSdlUnbatched
                                                                  : gSdl;
            table[args] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::string(argv[i]) == "--wall")
            gWallClock = true;
        else
            args.push_back(argv[i]);
    }
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RegisterBenchmark("BM_OurRenderer", BM_OurRenderer)->Apply(spriteArgs);
    benchmark::RegisterBenchmark("BM_SdlRenderer", BM_SdlRenderer)->Apply(spriteArgs);
    benchmark::RegisterBenchmark("BM_SdlUnbatched", BM_SdlUnbatched)->Apply(spriteArgs);
    sdl();  // SDL first: its video init must not replace our current context later
    sdlUnbatched();
    ours();
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\ntextured sprites drawn per 16.7 ms of %s (768x1024, same Mesa driver):\n",
                gWallClock ? "wall-clock time" : "process CPU time, all threads");
    for (const auto& [args, mine] : gOurs) {
        auto it = gSdl.find(args);
        if (it == gSdl.end() || it->second <= 0) continue;
        double unbatched = gSdlUnbatched.count(args) ? gSdlUnbatched[args] : 0.0;
        std::printf(
            "  %-9s (sprites/side): ours %7.0f  SDL_Renderer %7.0f  ours/SDL %.2f"
            "   | SDL unbatched %7.0f  ours/unbatched %.2f\n",
            args.c_str(), mine, it->second, mine / it->second, unbatched,
            unbatched > 0 ? mine / unbatched : 0.0);
    }
    benchmark::Shutdown();
    return 0;
}
