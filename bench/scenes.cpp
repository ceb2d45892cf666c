// links: game PkgConfig::SDL2
//
// Every scene of the four levels, drawn as the game draws it and as a plain SDL_Renderer program
// would. The game plays itself (the autoplay, seed 1) on the real renderer in a headless EGL
// context; a while after each scene has settled (its fade-in over) the game is held and that
// frame is timed three ways, all waiting for the GPU to finish:
//  - ours: Director::drawFrame, the visit, render queue and GLES2 backend the program uses;
//  - naive: the same scene graph walked here, every visible sprite sent as it asks (opacity 0
//    included) to SDL2's own SDL_Renderer (its GLES2 driver, batching on) with the same
//    pictures, quads, colours and blend;
//  - screen: our renderer drawing one opaque full-screen picture, the unit of frame cost (drawn
//    filtered, as every quad was before the renderer copied such pictures: the unit stays one
//    screen of pixels filled by sampling, whatever ours saves).
// Then the game goes on to the next scene. The naive picture is compared with ours (the share
// of pixels that agree; below 99.9 % the program fails), so a wrong walk shows. The last line
// sums up the worst scenes; the exit code is 0 only when every scene was measured.
//
// The naive side is a fair SDL_Renderer program: each picture is one SDL texture filtered as the
// game asks (linear, SDL_ScaleModeLinear, where SDL's own default would be nearest), every sprite
// one SDL_RenderGeometry call with the sprite's own quad, colour and blend, batching on; nothing
// is trimmed, culled or copied.
// Ours draws the same pictures with the same (bilinear) filtering, but samples the nearest texel
// where a quad shows its picture one texel per pixel on whole pixels, and copies opaque quads of
// that kind (GLRenderBackend): the same pixels for less work. The last column of the table says
// how many of our textured quads were copied, sampled nearest and filtered.
//
//   bench/scenes [--quick] [--wall] [--plain-pixels] [--levels 1,2] [--seed N] [--settle S]
//                [--assets DIR] [benchmark flags]
// --quick: level one only and a few frames per figure (the test's run); --wall: wall-clock time
// instead of the process's CPU time (Mesa rasterises on worker threads, so CPU time of the whole
// process is the work a frame costs on a shared machine); --plain-pixels: ours without the copies
// and nearest sampling (every textured quad filtered), for a before-and-after in one build.
#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/Autoplay.h"
#include "engine/audio/Audio.h"
#include "engine/audio/RecordingBackend.h"
#include "engine/core/Director.h"
#include "engine/core/FillMeter.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "engine/desktop/HeadlessRuntime.h"
#include "engine/render/GLRenderBackend.h"
#include "engine/render/Image.h"
#include "engine/storage/FileSystem.h"
#include "engine/ui/ScrollView.h"
#include "platform/HostBridge.h"
#include "platform/RecordingHost.h"

namespace {

constexpr int kWidth = 768, kHeight = 1024;
// Share of pixels that must agree between the naive picture and ours.
constexpr double kSamePicture = 0.999;
// A picture without an alpha channel, the size of the screen.
constexpr const char* kOpaqueScreen = "V1_bg_back.png";

struct Settings {
    bool quick = false;
    bool wall = false;
    bool plainPixels = false;  // our renderer without its cheaper pixels (copies, nearest)
    std::vector<int> levels{1, 2, 3, 4};
    uint32_t seed = 1;
    double settle = 1.0;  // seconds after the fade-in before the frame is taken
    std::string assets = QUILLAMON_DEFAULT_ASSETS;
};
Settings gSettings;

// ---- Contexts: SDL's renderer and ours live side by side on the same Mesa driver ----

struct Sdl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    bool create() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);  // a hidden window, with or without a display
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengles2");
        SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
            return false;
        }
        window = SDL_CreateWindow("scenes", 0, 0, kWidth, kHeight,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        if (!renderer) {
            std::fprintf(stderr, "SDL renderer: %s\n", SDL_GetError());
            return false;
        }
        SDL_RendererInfo info;
        SDL_GetRendererInfo(renderer, &info);
        std::printf("SDL renderer: %s, batching on\n", info.name);
        return true;
    }
    // SDL binds its own context again on its next call once it believes none is current.
    void use() { SDL_GL_MakeCurrent(window, nullptr); }
};
Sdl gSdl;

struct OurContext {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLSurface draw = EGL_NO_SURFACE, read = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
    void remember() {
        display = eglGetCurrentDisplay();
        draw = eglGetCurrentSurface(EGL_DRAW);
        read = eglGetCurrentSurface(EGL_READ);
        context = eglGetCurrentContext();
    }
    void use() {
        SDL_GL_MakeCurrent(gSdl.window, nullptr);
        eglMakeCurrent(display, draw, read, context);
    }
};
OurContext gOurs;

// ---- The naive renderer: the scene graph walked here, each sprite sent to SDL as asked ----

SDL_BlendFactor sdlFactor(uint32_t f) {
    switch (f) {
        case qe::blend::Zero:
            return SDL_BLENDFACTOR_ZERO;
        case qe::blend::One:
            return SDL_BLENDFACTOR_ONE;
        case qe::blend::SrcColor:
            return SDL_BLENDFACTOR_SRC_COLOR;
        case qe::blend::OneMinusSrcColor:
            return SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR;
        case qe::blend::SrcAlpha:
            return SDL_BLENDFACTOR_SRC_ALPHA;
        case qe::blend::OneMinusSrcAlpha:
            return SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA;
        case qe::blend::DstAlpha:
            return SDL_BLENDFACTOR_DST_ALPHA;
        case qe::blend::OneMinusDstAlpha:
            return SDL_BLENDFACTOR_ONE_MINUS_DST_ALPHA;
        case qe::blend::DstColor:
            return SDL_BLENDFACTOR_DST_COLOR;
        case qe::blend::OneMinusDstColor:
            return SDL_BLENDFACTOR_ONE_MINUS_DST_COLOR;
        default:
            return SDL_BLENDFACTOR_ONE;
    }
}

SDL_BlendMode sdlBlend(qe::BlendFunc b) {
    SDL_BlendFactor src = sdlFactor(b.src), dst = sdlFactor(b.dst);
    return SDL_ComposeCustomBlendMode(src, dst, SDL_BLENDOPERATION_ADD, src, dst,
                                      SDL_BLENDOPERATION_ADD);
}

// The pixels of one of our textures as the GPU holds them (premultiplied, first row first),
// read back through a framebuffer in our context.
bool readTexture(const qe::Texture& t, std::vector<uint8_t>& rgba) {
    if (!t.glName || t.pixelWidth <= 0 || t.pixelHeight <= 0) return false;
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    GLuint fb = 0;
    glGenFramebuffers(1, &fb);
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.glName, 0);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok) {
        rgba.assign(size_t(t.pixelWidth) * size_t(t.pixelHeight) * 4, 0);
        glReadPixels(0, 0, t.pixelWidth, t.pixelHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    }
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(bound));
    glDeleteFramebuffers(1, &fb);
    return ok;
}

// One scene's textures on SDL's side, keyed by our texture.
class SdlTextures {
  public:
    ~SdlTextures() { clear(); }
    void clear() {
        for (auto& [key, t] : textures_)
            if (t.sdl) SDL_DestroyTexture(t.sdl);
        textures_.clear();
    }
    // Collected in our context, uploaded in SDL's.
    void want(const qe::Texture* t) {
        if (!t || textures_.count(t)) return;
        Entry& e = textures_[t];
        e.width = t->pixelWidth;
        e.height = t->pixelHeight;
        // Pictures our renderer never drew (hidden, covered) are decoded on first use: the naive
        // side draws every sprite, so it needs them all.
        t->ensurePixels();
        if (!readTexture(*t, e.pixels)) std::fprintf(stderr, "cannot read %s\n", t->name.c_str());
    }
    void upload(SDL_Renderer* r) {
        for (auto& [key, e] : textures_) {
            if (e.sdl || e.pixels.empty()) continue;
            e.sdl = SDL_CreateTexture(r, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC,
                                      e.width, e.height);
            if (!e.sdl) {
                std::fprintf(stderr, "SDL texture %s: %s\n", key->name.c_str(), SDL_GetError());
                continue;
            }
            SDL_UpdateTexture(e.sdl, nullptr, e.pixels.data(), e.width * 4);
            SDL_SetTextureScaleMode(e.sdl, SDL_ScaleModeLinear);
            e.pixels.clear();
            e.pixels.shrink_to_fit();
        }
    }
    SDL_Texture* get(const qe::Texture* t) {
        auto it = textures_.find(t);
        return it == textures_.end() ? nullptr : it->second.sdl;
    }

  private:
    struct Entry {
        int width = 0, height = 0;
        std::vector<uint8_t> pixels;
        SDL_Texture* sdl = nullptr;
    };
    std::map<const qe::Texture*, Entry> textures_;
};

// The quad a sprite asks for, worked out here from its picture, rect, flips, colour and
// opacity, so that nothing the engine may trim or skip reaches the naive side.
qe::Quad spriteQuad(const qe::Sprite& s, const qe::Affine& m) {
    const qe::Texture& t = *s.texture();
    const float w = s.contentSize().width, h = s.contentSize().height;
    float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
    if (t.pixelWidth > 0 && t.pixelHeight > 0) {
        const qe::Rect& r = s.textureRect();
        u0 = r.minX() / float(t.pixelWidth);
        u1 = r.maxX() / float(t.pixelWidth);
        v0 = r.minY() / float(t.pixelHeight);
        v1 = r.maxY() / float(t.pixelHeight);
        if (t.flippedY) {
            v0 = 1.f - v0;
            v1 = 1.f - v1;
        }
    }
    if (s.isFlippedX()) std::swap(u0, u1);
    if (s.isFlippedY()) std::swap(v0, v1);
    qe::Color4B c = qe::vertexColor(s.color(), s.opacity(), t.premultiplied);
    qe::Vec2 bl = m.apply({0, 0}), br = m.apply({w, 0}), tl = m.apply({0, h}), tr = m.apply({w, h});
    qe::Quad q;
    q.bl = {bl.x, bl.y, c, u0, v1};
    q.br = {br.x, br.y, c, u1, v1};
    q.tl = {tl.x, tl.y, c, u0, v0};
    q.tr = {tr.x, tr.y, c, u1, v0};
    return q;
}

// Walks a scene graph in draw order (negative z under the parent's own picture), skipping only
// what the scene hides. Sprites give their own quad; other drawing nodes (layer colours,
// particles, skeletons, bars, buttons) draw into a scratch queue whose quads are taken as they
// come. `emit` gets each quad with its texture (null: solid colour) and blend; clip rectangles
// of clipping scroll views go to `clip` (empty optional: back to the one before).
class NaiveWalk {
  public:
    std::function<void(const qe::Texture*, qe::BlendFunc, const qe::Quad&)> emit;
    std::function<void(const qe::Rect*)> clip;

    void walk(qe::Node& node, const qe::Affine& parentToWorld) {
        if (!node.isVisible()) return;
        const qe::Affine world = parentToWorld * node.nodeToParentTransform();
        auto* scroll = dynamic_cast<qe::ScrollView*>(&node);
        const bool clips = scroll && scroll->clipsChildren();
        if (clips) {
            qe::Size s = node.contentSize();
            qe::Rect r = world.applyRect(qe::Rect(0, 0, s.width, s.height));
            clip(&r);
        }
        const auto& children = node.children();
        size_t i = 0;
        for (; i < children.size() && children[i]->localZOrder() < 0; ++i)
            walk(*children[i], world);
        drawSelf(node, world);
        for (; i < children.size(); ++i) walk(*children[i], world);
        if (clips) clip(nullptr);
    }

  private:
    void drawSelf(qe::Node& node, const qe::Affine& world) {
        if (auto* sprite = dynamic_cast<qe::Sprite*>(&node)) {
            if (!sprite->texture() || sprite->contentSize().width <= 0 ||
                sprite->contentSize().height <= 0)
                return;
            emit(sprite->texture().get(), sprite->blendFunc(), spriteQuad(*sprite, world));
            return;
        }
        node.draw(scratch_, world);
        for (const qe::RenderCommand& cmd : scratch_.commands()) {
            if (cmd.kind != qe::RenderCommand::Kind::Quads) continue;
            for (size_t q = 0; q < cmd.quads.quadCount; ++q)
                emit(cmd.quads.shader == qe::ShaderKind::Solid ? nullptr : cmd.quads.texture,
                     cmd.quads.blend, scratch_.quads()[cmd.quads.firstQuad + q]);
        }
        scratch_.clear();
    }
    qe::RenderQueue scratch_;
};

class NaiveRenderer {
  public:
    explicit NaiveRenderer(SDL_Renderer* r) : r_(r) {}
    NaiveRenderer(const NaiveRenderer&) = delete;
    NaiveRenderer& operator=(const NaiveRenderer&) = delete;
    // Our textures this scene draws, collected in our context.
    void collect(qe::Scene& scene, SdlTextures& into) {
        walk_.emit = [&into](const qe::Texture* t, qe::BlendFunc, const qe::Quad&) {
            into.want(t);
        };
        walk_.clip = [](const qe::Rect*) {};
        walk_.walk(scene, qe::Affine::identity());
    }
    // One frame, finished on the GPU. Returns the quads sent.
    size_t frame(qe::Scene& scene, SdlTextures& textures) {
        walk_.emit = [this](const qe::Texture* t, qe::BlendFunc b, const qe::Quad& q) {
            draw(t, b, q);
        };
        walk_.clip = [this](const qe::Rect* rect) { clip(rect); };
        textures_ = &textures;
        sent_ = 0;
        clips_.clear();
        SDL_RenderSetClipRect(r_, nullptr);
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
        SDL_RenderClear(r_);
        walk_.walk(scene, qe::Affine::identity());
        SDL_RenderFlush(r_);
        glFinish();
        return sent_;
    }

  private:
    void draw(const qe::Texture* t, qe::BlendFunc b, const qe::Quad& q) {
        SDL_Texture* tex = nullptr;
        if (t) {
            tex = textures_->get(t);
            if (!tex) return;
        }
        auto key = std::make_pair(b.src, b.dst);
        auto it = modes_.find(key);
        if (it == modes_.end()) it = modes_.emplace(key, sdlBlend(b)).first;
        if (tex)
            SDL_SetTextureBlendMode(tex, it->second);
        else
            SDL_SetRenderDrawBlendMode(r_, it->second);
        SDL_Vertex v[4];
        const qe::Vertex* in[4] = {&q.bl, &q.br, &q.tl, &q.tr};
        for (int i = 0; i < 4; ++i) {
            v[i].position = {in[i]->x, float(kHeight) - in[i]->y};
            v[i].color = {in[i]->color.r, in[i]->color.g, in[i]->color.b, in[i]->color.a};
            v[i].tex_coord = {in[i]->u, in[i]->v};
        }
        static const int kIndices[6] = {0, 1, 2, 2, 1, 3};
        SDL_RenderGeometry(r_, tex, v, 4, kIndices, 6);
        ++sent_;
    }
    void clip(const qe::Rect* rect) {
        if (rect) {
            // Design units are pixels here; SDL's rows run top down.
            SDL_Rect r{int(std::floor(rect->minX())), int(std::floor(kHeight - rect->maxY())), 0,
                       0};
            r.w = int(std::ceil(rect->maxX())) - r.x;
            r.h = int(std::ceil(kHeight - rect->minY())) - r.y;
            if (!clips_.empty()) SDL_IntersectRect(&clips_.back(), &r, &r);
            clips_.push_back(r);
        } else if (!clips_.empty()) {
            clips_.pop_back();
        }
        SDL_RenderSetClipRect(r_, clips_.empty() ? nullptr : &clips_.back());
    }

    SDL_Renderer* r_;
    NaiveWalk walk_;
    SdlTextures* textures_ = nullptr;
    size_t sent_ = 0;
    std::vector<SDL_Rect> clips_;
    std::map<std::pair<uint32_t, uint32_t>, SDL_BlendMode> modes_;
};

// ---- Figures ----

struct SceneFigures {
    double ours = 0, naive = 0, screen = 0;  // ms per frame
    double fill = 0;                         // screens of pixels, as the fill meter counts
    double match = 0;                        // share of pixels where naive and ours agree
    size_t ourDrawCalls = 0;                 // draw calls of our frame
    qe::GLRenderBackend::PixelPaths paths;   // how our frame's textured quads were filled
    size_t naiveQuads = 0;                   // quads the naive walk sends
};
std::vector<std::string> gOrder;
std::map<std::string, SceneFigures> gFigures;

// Times of the benchmarks named "<what>/<scene>"; with repetitions the median has the last word.
class CollectingReporter : public benchmark::ConsoleReporter {
  public:
    bool ReportContext(const Context& context) override {
        // One table for the whole run, though each scene runs its own set.
        if (printedContext_) {
            name_field_width_ = std::max(name_field_width_, context.name_field_width);
            return true;
        }
        printedContext_ = true;
        return ConsoleReporter::ReportContext(context);
    }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            std::string name = run.run_name.function_name;
            size_t slash = name.find('/');
            if (slash == std::string::npos) continue;
            std::string what = name.substr(0, slash), scene = name.substr(slash + 1);
            double ms = gSettings.wall ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
            SceneFigures& f = gFigures[scene];
            (what == "ours" ? f.ours : what == "naive" ? f.naive : f.screen) = ms;
        }
        ConsoleReporter::ReportRuns(runs);
    }

  private:
    bool printedContext_ = false;
};

void configure(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond);
    if (gSettings.quick) b->Iterations(3);
    if (gSettings.wall)
        b->UseRealTime();
    else
        b->MeasureProcessCPUTime();
}

// The share of pixels whose colours differ by at most a few steps on every channel.
double agreement(const qe::Image& a, const std::vector<uint8_t>& b) {
    if (a.rgba.size() != b.size() || b.empty()) return 0;
    size_t same = 0, n = b.size() / 4;
    for (size_t i = 0; i < n; ++i) {
        bool close = true;
        for (int c = 0; c < 3; ++c)
            close = close && std::abs(int(a.rgba[i * 4 + c]) - int(b[i * 4 + c])) <= 8;
        same += close;
    }
    return double(same) / double(n);
}

// Holds the game at this frame and times it three ways.
void measureScene(const std::string& name, qe::HeadlessRuntime& runtime,
                  benchmark::BenchmarkReporter& reporter) {
    qe::Director& director = qe::Director::instance();
    qe::Scene* scene = director.runningScene();
    if (!scene) return;
    qe::GLRenderBackend& backend = runtime.renderer();
    SceneFigures& figures = gFigures[name];
    gOrder.push_back(name);

    // Our frame once with the fill meter (the meter's own work stays out of the timing), after
    // the frame before it, as the game would have drawn (the renderer keeps drawings of what
    // comes again).
    gOurs.use();
    director.drawFrame();
    director.setMeasureFill(true);
    director.drawFrame();
    director.setMeasureFill(false);
    figures.fill = director.lastFill();
    figures.ourDrawCalls = backend.stats().drawCalls;
    figures.paths = backend.pixelPaths();
    qe::Image ourPicture = backend.readScreen();

    SdlTextures textures;
    NaiveRenderer naive(gSdl.renderer);
    naive.collect(*scene, textures);
    gSdl.use();
    textures.upload(gSdl.renderer);
    figures.naiveQuads = naive.frame(*scene, textures);
    std::vector<uint8_t> naivePicture(size_t(kWidth) * kHeight * 4);
    SDL_RenderReadPixels(gSdl.renderer, nullptr, SDL_PIXELFORMAT_ABGR8888, naivePicture.data(),
                         kWidth * 4);
    figures.match = agreement(ourPicture, naivePicture);

    gOurs.use();
    auto screenRoot = qe::Node::create();
    auto picture = qe::Sprite::create(director.textureSource().load(kOpaqueScreen));
    picture->setAnchorPoint({0, 0});
    screenRoot->addChild(picture);

    benchmark::RegisterBenchmark(("ours/" + name).c_str(), [&](benchmark::State& state) {
        gOurs.use();
        for (auto _ : state) {
            director.drawFrame();
            glFinish();
        }
        state.counters["quads"] = double(backend.stats().quads);
    })->Apply(configure);
    benchmark::RegisterBenchmark(("naive/" + name).c_str(), [&](benchmark::State& state) {
        gSdl.use();
        size_t quads = 0;
        for (auto _ : state) quads = naive.frame(*scene, textures);
        state.counters["quads"] = double(quads);
    })->Apply(configure);
    benchmark::RegisterBenchmark(("screen/" + name).c_str(), [&](benchmark::State& state) {
        gOurs.use();
        qe::RenderQueue queue;
        // Drawn, not copied: the unit is a screen of pixels filled.
        backend.setCheapPixels(false);
        for (auto _ : state) {
            backend.beginFrame();
            screenRoot->visit(queue, qe::Affine::identity());
            backend.execute(queue);
            backend.endFrame();
            glFinish();
        }
        backend.setCheapPixels(!gSettings.plainPixels);
        state.counters["quads"] = double(backend.stats().quads);
    })->Apply(configure);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::ClearRegisteredBenchmarks();

    gSdl.use();
    textures.clear();
    gOurs.use();
}

std::vector<int> parseLevels(const std::string& text) {
    std::vector<int> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t comma = text.find(',', at);
        std::string part = text.substr(at, comma == std::string::npos ? comma : comma - at);
        int level = std::atoi(part.c_str());
        if (level >= 1 && level <= 4) out.push_back(level);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return out;
}

// Our own flags out, Google Benchmark's left in.
bool parseFlags(int argc, char** argv, std::vector<char*>& rest) {
    rest.push_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--quick") {
            gSettings.quick = true;
        } else if (a == "--wall") {
            gSettings.wall = true;
        } else if (a == "--plain-pixels") {
            gSettings.plainPixels = true;
        } else if (a == "--levels") {
            if (!value(v) || (gSettings.levels = parseLevels(v)).empty()) return false;
        } else if (a == "--seed") {
            if (!value(v)) return false;
            gSettings.seed = uint32_t(std::strtoul(v.c_str(), nullptr, 10));
        } else if (a == "--settle") {
            if (!value(v)) return false;
            gSettings.settle = std::atof(v.c_str());
        } else if (a == "--assets") {
            if (!value(gSettings.assets)) return false;
        } else {
            rest.push_back(argv[i]);
        }
    }
    return true;
}

// The game plays itself; each scene (per level) is measured once, `settle` seconds after its
// fade-in. Returns false when the autoplay did not finish.
bool playAndMeasure(qe::HeadlessRuntime& runtime, benchmark::BenchmarkReporter& reporter,
                    std::vector<std::string>& missed) {
    AppDelegate app;
    if (!app.applicationDidFinishLaunching()) return false;
    std::FILE* quiet = std::fopen("/dev/null", "w");
    Autoplay autoplay(gSettings.levels, gSettings.seed, quiet ? quiet : stdout);
    qe::Director& director = qe::Director::instance();
    // As a fast headless run without saved frames: the game runs every frame, draws none.
    director.setDrawFilter([](const qe::Director&) { return false; });
    const qe::Scene* current = nullptr;
    std::string key;
    double steadySince = -1;
    bool measured = true;
    for (long frame = 0; frame < 60L * 60 * 30 && !autoplay.finished(); ++frame) {
        director.mainLoop(director.animationInterval());
        autoplay.tick(director.totalTime());
        const qe::Scene* scene = director.runningScene();
        const double now = director.totalTime();
        if (scene != current) {
            if (!measured) missed.push_back(key);
            current = scene;
            key = "L" + std::to_string(autoplay.currentLevel()) + "/" + app.runningSceneName();
            measured = gFigures.count(key) > 0;
            steadySince = -1;
        }
        if (director.isFading()) {
            steadySince = -1;
        } else if (steadySince < 0) {
            steadySince = now;
        }
        if (!measured && steadySince >= 0 && now - steadySince >= gSettings.settle - 1e-9) {
            measureScene(key, runtime, reporter);
            measured = true;
        }
    }
    if (!measured) missed.push_back(key);
    if (quiet) std::fclose(quiet);
    return autoplay.finished() && autoplay.exitCode() == 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    if (!parseFlags(argc, argv, args)) {
        std::fprintf(
            stderr,
            "usage: scenes [--quick] [--wall] [--plain-pixels] [--levels 1,2,3,4] [--seed N] "
            "[--settle S] [--assets DIR] [benchmark flags]\n");
        return 2;
    }
    if (gSettings.quick) gSettings.levels = {1};
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());

    // SDL first: its video set-up must not replace our current context later.
    if (!gSdl.create()) return 1;
    char data[] = "/tmp/quillamon-bench-scenes-XXXXXX";
    if (!mkdtemp(data)) {
        std::perror("mkdtemp");
        return 1;
    }
    qe::FileSystem::shared().setAssetSearchPaths({gSettings.assets});
    qe::FileSystem::shared().setWritableFolder(data);
    qe::Random::seed(gSettings.seed);
    qe::Audio::instance().setBackend(std::make_unique<qe::RecordingBackend>());
    platform::setHost(std::make_unique<platform::RecordingHost>());
    useAssetFolderForParticles();

    int code = 0;
    std::vector<std::string> missed;
    {
        qe::HeadlessRuntime runtime;
        if (!runtime.create(kWidth, kHeight)) {
            std::fprintf(stderr, "%s\n", runtime.error().c_str());
            return 1;
        }
        gOurs.remember();
        runtime.renderer().setCheapPixels(!gSettings.plainPixels);
        CollectingReporter reporter;
        if (!playAndMeasure(runtime, reporter, missed)) {
            std::fprintf(stderr, "the autoplay did not finish its levels\n");
            code = 1;
        }
        gOurs.use();
    }
    platform::setHost(nullptr);
    qe::Audio::instance().setBackend(nullptr);
    std::error_code error;
    std::filesystem::remove_all(data, error);

    std::printf(
        "\nper scene (%s; frame = ours / one opaque screen by our renderer; calls:"
        " our draw calls; quads: sent by the naive walk; match: pixels alike):\n",
        gSettings.wall ? "wall-clock time" : "process CPU time, all threads");
    std::printf("  %-22s %9s %9s %9s %10s %7s %6s %6s %6s %8s %11s\n", "scene", "ours ms",
                "naive ms", "screen ms", "ours/naive", "frame", "fill", "calls", "quads", "match",
                "copy/n/f");
    struct Worst {
        double value = -1;
        std::string name = "none";
        void see(double v, const std::string& n) {
            if (v > value) {
                value = v;
                name = n;
            }
        }
    } ratio, frame, fill;
    for (const std::string& name : gOrder) {
        const SceneFigures& f = gFigures[name];
        if (f.ours <= 0 || f.naive <= 0 || f.screen <= 0) {
            std::printf("  %-22s not timed\n", name.c_str());
            code = 1;
            continue;
        }
        std::printf(
            "  %-22s %9.2f %9.2f %9.2f %10.2f %7.1f %6.2f %6zu %6zu %7.2f%% %3zu/%3zu/%3zu\n",
            name.c_str(), f.ours, f.naive, f.screen, f.ours / f.naive, f.ours / f.screen, f.fill,
            f.ourDrawCalls, f.naiveQuads, f.match * 100, f.paths.copied, f.paths.nearest,
            f.paths.filtered);
        // A naive picture unlike ours would make the comparison meaningless (or our renderer
        // would be leaving out what the scene asks for).
        if (f.match < kSamePicture) {
            std::fprintf(stderr, "ours and naive draw different pictures in %s (%.1f%% agree)\n",
                         name.c_str(), f.match * 100);
            code = 3;
        }
        ratio.see(f.ours / f.naive, name);
        frame.see(f.ours / f.screen, name);
        fill.see(f.fill, name);
    }
    for (const std::string& name : missed)
        std::printf("  %-22s left before it settled: not measured\n", name.c_str());
    if (gOrder.empty()) code = 1;
    benchmark::Shutdown();
    std::printf(
        "scenes: worst ours/naive %.2f in %s; worst frame %.1f x one opaque screen in %s; "
        "worst fill %.2f in %s\n",
        std::max(ratio.value, 0.0), ratio.name.c_str(), std::max(frame.value, 0.0),
        frame.name.c_str(), std::max(fill.value, 0.0), fill.name.c_str());
    return code;
}
