// The desktop program: command line, window or headless context, audio, folders and the frame
// loop that feeds the Director with time, mouse and keys.
#include <SDL.h>
#include <SDL_syswm.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Random.h"
#include "engine/desktop/Application.h"
#include "engine/desktop/AssetFolders.h"
#include "engine/desktop/CacheFillRun.h"
#include "engine/desktop/DriverCache.h"
#include "engine/desktop/FrameRecorder.h"
#include "engine/desktop/HeadlessRuntime.h"
#include "engine/desktop/Options.h"
#include "engine/desktop/QuitSignals.h"
#include "engine/desktop/SceneStats.h"
#include "engine/desktop/SharedFiles.h"
#include "engine/desktop/UnwatchedRun.h"
#include "engine/render/GLContext.h"
#include "engine/render/GLRenderBackend.h"
#include "engine/render/Image.h"
#include "engine/render/KeptScreen.h"
#include "engine/render/TextureCache.h"
#include "engine/services/Engine.h"
#include "engine/storage/FileSystem.h"
#include "engine/storage/KeyValueStore.h"

namespace qe {
namespace {

constexpr int kDesignWidth = 768;
constexpr int kDesignHeight = 1024;

std::atomic<bool> g_quit{false};

// The window keeps the design space's 3:4 shape and fits the usable area of the screen.
void fittedWindowSize(int& width, int& height) {
    width = kDesignWidth;
    height = kDesignHeight;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.h <= 0) return;
    int maxHeight = std::max(320, int(usable.h * 0.92));
    int maxWidth = std::max(240, int(usable.w * 0.92));
    double scale =
        std::min({1.0, double(maxHeight) / kDesignHeight, double(maxWidth) / kDesignWidth});
    width = int(kDesignWidth * scale);
    height = int(kDesignHeight * scale);
}

// Everything a window-backed run owns, released in reverse order.
struct Window {
    SDL_Window* window = nullptr;
    SdlGlContext context;
    bool videoStarted = false;

    bool open(std::string& error) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            error = std::string("cannot start SDL video: ") + SDL_GetError();
            return false;
        }
        videoStarted = true;
        setSdlGlAttributes();
        int w = 0, h = 0;
        fittedWindowSize(w, h);
        window =
            SDL_CreateWindow("Quillamon", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                             SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window) {
            error = std::string("cannot open a window: ") + SDL_GetError();
            return false;
        }
        if (!context.create(window)) {
            error = "cannot create a GL ES 2 context: " + context.error();
            return false;
        }
        return true;
    }
    void drawableSize(int& w, int& h) const { context.drawableSize(w, h); }
    // Copying part of the back buffer to the screen without a swap (GLX_MESA_copy_sub_buffer),
    // null where the window has no such call (not X11, or EGL there).
    KeptScreen::CopyToWindow copySubBuffer() const {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
#if defined(SDL_VIDEO_DRIVER_X11)
        using QueryExtensions = const char* (*)(void*, int);
        using CopySubBuffer = void (*)(void*, unsigned long, int, int, int, int);
        auto query =
            reinterpret_cast<QueryExtensions>(SDL_GL_GetProcAddress("glXQueryExtensionsString"));
        auto copy = reinterpret_cast<CopySubBuffer>(SDL_GL_GetProcAddress("glXCopySubBufferMESA"));
        // Only a GLX context (no EGL one) is current when SDL made it through GLX.
        auto current = reinterpret_cast<void* (*)()>(SDL_GL_GetProcAddress("glXGetCurrentContext"));
        if (!query || !copy || !current || !current()) return nullptr;
        void* display = info.info.x11.display;
        const char* extensions = query(display, DefaultScreen(info.info.x11.display));
        if (!extensions || !std::strstr(extensions, "GLX_MESA_copy_sub_buffer")) return nullptr;
        unsigned long drawable = info.info.x11.window;
        return [copy, display, drawable](const PixelRect& r) {
            copy(display, drawable, r.x, r.y, r.width, r.height);
        };
#else
        return nullptr;
#endif
    }
    // Window coordinates (what mouse events carry) to drawable pixels.
    Vec2 toPixels(int x, int y) const {
        int ww = 1, wh = 1, dw = 1, dh = 1;
        SDL_GetWindowSize(window, &ww, &wh);
        context.drawableSize(dw, dh);
        return {float(x) * float(dw) / float(std::max(ww, 1)),
                float(y) * float(dh) / float(std::max(wh, 1))};
    }
    void close() {
        context.destroy();
        if (window) SDL_DestroyWindow(window);
        window = nullptr;
        if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        videoStarted = false;
    }
};

bool isBackKey(SDL_Keycode key) {
    return key == SDLK_ESCAPE || key == SDLK_BACKSPACE || key == SDLK_AC_BACK;
}

// Turns SDL events into the Director's touches and keys and the application's life cycle.
class EventPump {
  public:
    EventPump(Application& app, const Window* window, KeptScreen* kept)
        : app_(app), window_(window), kept_(kept) {}

    void poll() {
        SDL_Event e;
        Director& director = Director::instance();
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT:
                    g_quit = true;
                    break;
                case SDL_MOUSEBUTTONDOWN:
                    if (e.button.button == SDL_BUTTON_LEFT) {
                        fingerDown_ = true;
                        director.dispatchTouch(TouchPhase::Began, 0,
                                               toDesign(e.button.x, e.button.y));
                    }
                    break;
                case SDL_MOUSEMOTION:
                    if (fingerDown_)
                        director.dispatchTouch(TouchPhase::Moved, 0,
                                               toDesign(e.motion.x, e.motion.y));
                    break;
                case SDL_MOUSEBUTTONUP:
                    if (e.button.button == SDL_BUTTON_LEFT && fingerDown_) {
                        fingerDown_ = false;
                        director.dispatchTouch(TouchPhase::Ended, 0,
                                               toDesign(e.button.x, e.button.y));
                    }
                    break;
                case SDL_KEYDOWN:
                    if (isBackKey(e.key.keysym.sym) && !e.key.repeat)
                        director.dispatchKey(KeyCode::Back, true);
                    break;
                case SDL_KEYUP:
                    if (isBackKey(e.key.keysym.sym)) director.dispatchKey(KeyCode::Back, false);
                    break;
                case SDL_WINDOWEVENT:
                    redraw_ = true;  // shown again, resized, exposed: the picture is needed
                    windowEvent(e.window);
                    break;
                default:
                    break;
            }
        }
    }

    // A window event since the last call asks for the picture to be drawn again.
    bool takeRedraw() {
        bool r = redraw_;
        redraw_ = false;
        return r;
    }

  private:
    Vec2 toDesign(int x, int y) const {
        return Director::instance().frameToDesign(window_->toPixels(x, y));
    }

    void windowEvent(const SDL_WindowEvent& w) {
        switch (w.event) {
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_FOCUS_LOST:
                setBackground(true);
                break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                setBackground(false);
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED: {
                int dw = 0, dh = 0;
                window_->drawableSize(dw, dh);
                if (kept_ && kept_->active())
                    kept_->resize(dw, dh);
                else if (auto* gl = GLRenderBackend::active())
                    gl->setWindowSize(dw, dh);
                Director::instance().setFrameSize(float(dw), float(dh));
                break;
            }
            default:
                break;
        }
    }

    void setBackground(bool background) {
        if (background == inBackground_) return;
        inBackground_ = background;
        if (fingerDown_ && background) {
            fingerDown_ = false;
            Director::instance().dispatchTouch(TouchPhase::Cancelled, 0, Vec2());
        }
        if (background)
            app_.applicationDidEnterBackground();
        else
            app_.applicationWillEnterForeground();
    }

    Application& app_;
    const Window* window_;
    KeptScreen* kept_;
    bool fingerDown_ = false;
    bool inBackground_ = false;
    bool redraw_ = true;
};

// What the window presented, and the diagnostics asked for by the environment:
// QUILLAMON_REDRAW_CHECK=N draws every N-th partly redrawn frame again whole and compares the
// two pictures, and the window's framebuffer with the kept picture after the copy (a run with
// a difference exits with 3); QUILLAMON_REDRAW_REPORT=1 prints the counts when the run ends.
class PresentLog {
  public:
    PresentLog() {
        if (const char* every = std::getenv("QUILLAMON_REDRAW_CHECK"))
            checkEvery_ = std::atoi(every);
        const char* report = std::getenv("QUILLAMON_REDRAW_REPORT");
        report_ = checkEvery_ > 0 || (report && *report && *report != '0');
    }

    // After a drawn frame that changed pixels, before it is presented.
    void drawn(KeptScreen& kept, GLRenderBackend& gl, Director& director) {
        const Damage& damage = kept.lastDamage();
        if (damage.composeBase) ++composed_;
        if (damage.full) {
            ++whole_;
        } else {
            ++partial_;
            for (const PixelRect& r : damage.rects) pixels_ += double(r.width) * r.height;
            for (const PixelRect& r : damage.baseRects) based_ += double(r.width) * r.height;
            changed_ += double(damage.changedPixels);
            filled_ += double(damage.filledPixels);
        }
        screenPixels_ = double(gl.screenWidth()) * gl.screenHeight();
        checkNow_ = checkEvery_ > 0 && !damage.full && partial_ % unsigned(checkEvery_) == 0;
        if (!checkNow_) return;
        Image partly = gl.readScreen();
        kept.invalidate();
        director.drawFrame();
        whole_picture_ = gl.readScreen();
        time_ = director.totalTime();
        compare("partly redrawn", partly, whole_picture_);
    }
    bool wantsReadBack() const { return checkNow_; }
    void presented(const Image& window) {
        ++presented_;
        if (report_) times_.push_back(std::chrono::steady_clock::now());
        if (checkNow_) compare("presented", window, whole_picture_);
        checkNow_ = false;
    }
    void finish(double seconds, const char* kept) const {
        if (!report_) return;
        // The pace of the last 20 s (a menu after its loading screen).
        const auto end = std::chrono::steady_clock::now();
        const size_t recent = size_t(std::count_if(times_.begin(), times_.end(), [&](auto t) {
            return end - t <= std::chrono::seconds(20);
        }));
        // A steady 60 a second has no gap between two presented frames of more than one and a
        // half frames' time.
        size_t late = 0;
        for (size_t i = times_.size() - recent + (recent > 0 ? 1 : 0); i < times_.size(); ++i)
            if (times_[i] - times_[i - 1] > std::chrono::microseconds(25000)) ++late;
        std::fprintf(stderr,
                     "redraw: %zu frames presented in the last 20 s, %zu of them over 25 ms after "
                     "the one before\n",
                     recent, late);
        const double perFrame = partial_ && screenPixels_ > 0 ? 1.0 / partial_ / screenPixels_ : 0;
        std::fprintf(stderr,
                     "redraw: a frame drawn in part changed %.3f of the screen (the changed quads' "
                     "bounds), redrew %.3f and filled %.3f screens (%.2f layers a redrawn "
                     "pixel)\n",
                     changed_ * perFrame, pixels_ * perFrame, filled_ * perFrame,
                     pixels_ > 0 ? filled_ / pixels_ : 0.0);
        std::fprintf(stderr,
                     "redraw: the composed base was made %u times and copied into %.3f of the "
                     "screen a frame drawn in part\n",
                     composed_, based_ * perFrame);
        std::fprintf(
            stderr,
            "redraw (kept %s): %u frames presented in %.1f s (%.1f a second), %u whole, %u in "
            "part (%.3f of the screen on average); %u checked, %u differ\n",
            kept, presented_, seconds, seconds > 0 ? presented_ / seconds : 0.0, whole_, partial_,
            pixels_ * perFrame, checked_, differ_);
    }
    bool failed() const { return differ_ > 0; }
    bool reports() const { return report_; }

  private:
    void compare(const char* what, const Image& a, const Image& b) {
        ++checked_;
        if (a.width == b.width && a.height == b.height && a.rgba == b.rgba) return;
        ++differ_;
        // The pixels that differ, from the top-left corner.
        int x0 = a.width, y0 = a.height, x1 = -1, y1 = -1, count = 0;
        const size_t n = std::min(a.rgba.size(), b.rgba.size()) / 4;
        const int w = std::max(a.width, 1);
        for (size_t i = 0; i < n; ++i) {
            if (std::memcmp(&a.rgba[i * 4], &b.rgba[i * 4], 4) == 0) continue;
            const int x = int(i) % w, y = int(i) / w;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            ++count;
        }
        std::fprintf(stderr,
                     "redraw check: at %.2f s the %s picture differs from a whole redraw in %d "
                     "pixels within (%d, %d)-(%d, %d)\n",
                     time_, what, count, x0, y0, x1, y1);
    }

    int checkEvery_ = 0;
    bool report_ = false;
    bool checkNow_ = false;
    Image whole_picture_;
    double time_ = 0;
    std::vector<std::chrono::steady_clock::time_point> times_;
    unsigned presented_ = 0, whole_ = 0, partial_ = 0, checked_ = 0, differ_ = 0, composed_ = 0;
    double pixels_ = 0, screenPixels_ = 0, changed_ = 0, filled_ = 0, based_ = 0;
};

void printUsage(FILE* out) {
    std::fputs(usageText("quillamon").c_str(), out);
}

// --assets DIR is taken as given; without it the places of AssetFolders.h are tried. Prints
// where it looked and returns "" when there is no asset folder.
std::string findAssets(const Options& options, const ProgramInfo& program, const char* argv0) {
    if (!options.assetsDir.empty()) {
        std::string problem = assetFolderProblem(options.assetsDir);
        if (problem.empty()) return options.assetsDir;
        std::fprintf(stderr, "quillamon: asset folder '%s' %s\n",
                     printable(options.assetsDir).c_str(), problem.c_str());
        return {};
    }
    std::vector<std::string> tried = assetFolderCandidates(
        programFolder(argv0), program.assetsNearProgram, program.builtAssets, program.buildDir);
    std::string found = firstExistingFolder(tried);
    if (found.empty()) {
        std::fprintf(stderr, "quillamon: no asset folder found; looked in:\n");
        for (const std::string& t : tried) std::fprintf(stderr, "  %s\n", printable(t).c_str());
        std::fprintf(stderr, "(build the 'assets' target or pass --assets DIR)\n");
        return {};
    }
    std::string problem = assetFolderProblem(found);
    if (!problem.empty()) {
        std::fprintf(stderr,
                     "quillamon: asset folder '%s' %s (build the 'assets' target or pass "
                     "--assets DIR)\n",
                     printable(found).c_str(), problem.c_str());
        return {};
    }
    return found;
}

// Mesa's software rasteriser (llvmpipe) starts a thread per core and hands each frame to all
// of them. A window redraws only the few pixels a frame changes, and for so little work the
// threads spend more waiting on one another than drawing: the main menu took twice the CPU with
// fifteen threads as with two, at the same 60 frames a second. A window run asks for two unless
// the user chose; other drivers do not read the setting.
void keepRasteriserThreadsFew() {
    ::setenv("LP_NUM_THREADS", "2", 0);
}

}  // namespace

void requestQuit() {
    g_quit = true;
}

int runDesktop(int argc, char** argv, Application& app, const ProgramInfo& program) {
    OptionsResult parsed = parseOptions(argc, argv);
    if (!parsed.ok()) {
        std::fprintf(stderr, "quillamon: %s\n\n", printable(parsed.error).c_str());
        printUsage(stderr);
        return 2;
    }
    const Options& options = parsed.options;
    if (options.help) {
        printUsage(stdout);
        return 0;
    }
    if (options.version) {
        std::printf("quillamon %s\n", program.version.c_str());
        return 0;
    }

    std::string assets = findAssets(options, program, argc > 0 ? argv[0] : nullptr);
    if (assets.empty()) return 1;
    // The run's services; it lets go of whatever is left of them when it returns.
    Engine engine;
    FileSystem& files = FileSystem::shared();
    files.setAssetSearchPaths({assets});
    if (!options.dataDir.empty()) files.setWritableFolder(options.dataDir);
    if (options.seed) Random::seed(*options.seed);
    useSharedFileSystem();

    g_quit = false;
    QuitSignals quitSignals(g_quit);

    if (!app.configure(options)) return 1;
    // The store is read now, not when a scene first asks: the lock is taken at start, and the
    // temporaries of an earlier run that was killed are cleared on every start.
    KeyValueStore::shared();

    // Audio first: SDL_mixer's device is independent of the video path.
    if (SDL_Init(0) != 0) {
        std::fprintf(stderr, "quillamon: cannot start SDL: %s\n", SDL_GetError());
        return 1;
    }
    Audio::instance().open(options.mute, files);

    // Window runs own their context, renderer and textures here; headless runs get all three
    // from HeadlessRuntime.
    // Mesa keeps a shader cache in the user's cache folder. A headless run writes nothing outside
    // its data folder: it reads the build's cache and writes into a folder of its own there
    // (engine/desktop/DriverCache.h), or has none, unless the user chose a cache setting.
    DriverCache driverCache;
    HeadlessRuntime headless;
    Window window;
    std::shared_ptr<GLRenderBackend> windowBackend;
    std::shared_ptr<TextureCache> windowTextures;
    GLRenderBackend* gl = nullptr;
    std::string error;
    // A run that draws only its render targets (engine/desktop/UnwatchedRun.h) decodes nothing
    // ahead, copies the pictures it reads again and has the driver compile its shaders quickly.
    // The build's run that fills the driver's cache draws (engine/desktop/CacheFillRun.h).
    const bool fillsCache = isCacheFillRun(options, std::getenv(kCacheFillVariable));
    const UnwatchedRun unwatched = fillsCache ? UnwatchedRun{} : unwatchedRunFor(options);
    if (!options.headless) keepRasteriserThreadsFew();
    if (options.headless) {
        if (unwatched.quickShaderCompile) ::setenv("GALLIVM_PERF", "nopt", 0);
        driverCache.setUp(
            true,
            shippedDriverCacheFolder(programFolder(argc > 0 ? argv[0] : nullptr), program.buildDir),
            files.writableFolder());
        keepRecentPictures(unwatched.recentPictureBytes);
        savePicturesAside(unwatched.savesPicturesAside);
        // The driver starts on another thread while the game makes its first scenes; nothing
        // may change the environment after this (the driver reads it there).
        if (headless.create(kDesignWidth, kDesignHeight, HeadlessRuntime::Start::Aside)) {
            gl = &headless.renderer();
            headless.textures().setDecodeAhead(unwatched.decodeAhead);
        } else {
            error = headless.error();
        }
    } else if (window.open(error)) {
        int frameW = 0, frameH = 0;
        window.drawableSize(frameW, frameH);
        windowBackend = std::make_shared<GLRenderBackend>();
        if (windowBackend->init(frameW, frameH, &error)) {
            gl = windowBackend.get();
            windowTextures = std::make_shared<TextureCache>(
                [&files](const std::string& name) { return files.resolveAsset(name); });
            engine.adopt(windowTextures, ServiceStage::Textures, "texture cache",
                         std::function<void(TextureCache&)>(&TextureCache::clear));
            engine.adopt(windowBackend, ServiceStage::Renderer, "renderer",
                         std::function<void(GLRenderBackend&)>(&GLRenderBackend::shutdown));
            Director& director = Director::instance();
            director.setFrameSize(float(frameW), float(frameH));
            director.setRenderBackend(windowBackend);
            director.setTextureSource(windowTextures);
        } else if (error.empty()) {
            error = "cannot set up the renderer";
        }
    }
    if (!gl) {
        std::fprintf(stderr, "quillamon: %s\n", error.c_str());
        keepRecentPictures(0);
        windowBackend.reset();
        window.close();
        Audio::instance().close();
        SDL_Quit();
        return 1;
    }

    Director& director = Director::instance();
    const bool fixedStep = options.fast || options.headless;
    director.setClockMode(fixedStep ? ClockMode::FixedStep : ClockMode::RealTime);
    FrameRecorder frames(options.framesDir);
    FadeRecorder fades(options.fadeFramesDir);
    // Nobody watches a fast headless run: the scene is drawn only for the pictures --frames
    // saves (--stats measures the other frames without drawing them). --fade-frames also draws
    // every frame of a fade and every sixth frame between fades, for the picture before each fade.
    // Render targets and read-backs are queued work, which runs every frame. A frame that begins
    // while a fade runs is drawn whole, the one where it ends included.
    bool fadeAtFrameStart = false;
    if (options.headless && options.fast) {
        const bool fadeFrames = fades.enabled();
        director.setDrawFilter([&frames, &fadeAtFrameStart, fadeFrames](const Director& d) {
            return frames.wantsFrame(d) ||
                   (fadeFrames && (fadeAtFrameStart || d.isFading() || d.totalFrames() % 6 == 0));
        });
    }
    SceneStats stats(options.stats);
    director.setMeasureFill(options.stats || fillsCache);
    director.setDrawNewWays(fillsCache);
    int exitCode = 0;
    if (!app.applicationDidFinishLaunching()) {
        std::fprintf(stderr, "quillamon: the game could not start\n");
        exitCode = 1;
        g_quit = true;
    }

    // A window keeps its picture and redraws only the pixels a frame changes (KeptScreen).
    KeptScreen kept;
    if (windowBackend) {
        int w = 0, h = 0;
        window.drawableSize(w, h);
        // QUILLAMON_REDRAW_OFFSCREEN=1 keeps it offscreen even where the back buffer could.
        const char* offscreen = std::getenv("QUILLAMON_REDRAW_OFFSCREEN");
        const bool inBackBuffer = !(offscreen && *offscreen && *offscreen != '0');
        if (kept.attach(*windowBackend, w, h,
                        inBackBuffer ? window.copySubBuffer() : KeptScreen::CopyToWindow()))
            director.setBeforeRender(
                [&kept](const RenderQueue& queue) { kept.beforeRender(queue); });
    }
    // QUILLAMON_FADE_COPY=1 draws the fades' first halves from a copy of the scene going out
    // (Director::setKeepLeavingPicture), taken as the next frame starts where the screen keeps
    // its picture between frames.
    const char* fadeCopy = std::getenv("QUILLAMON_FADE_COPY");
    director.setKeepLeavingPicture(fadeCopy && *fadeCopy && *fadeCopy != '0');
    director.setScreenKeptBetweenFrames(options.headless || kept.active());
    PresentLog presentLog;
    kept.setMeasure(presentLog.reports());
    EventPump pump(app, &window, &kept);
    // A window redraws only when something may have changed (see Director::lastFrameQuiet), or
    // was shown again (then whole); once a second all the same, for changes made from outside
    // the frame.
    unsigned quietFrames = 0;
    if (!options.headless && !options.stats) {
        director.setDrawFilter([&pump, &quietFrames, &kept](const Director& d) {
            bool shown = pump.takeRedraw();
            if (shown) kept.invalidate();
            bool draw = shown || !d.lastFrameQuiet() || ++quietFrames >= 60;
            if (draw) quietFrames = 0;
            return draw;
        });
    }
    // The first frame finds its pictures uploaded and its ways of drawing readied; a run that
    // never draws its scenes would only decode and compile for nothing.
    if (exitCode == 0 && !unwatched.drawsOnlyRenderTargets) director.readyFirstFrame(2.0);
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    const auto started = last;
    auto deadline = last;
    while (!g_quit) {
        if (!options.headless) pump.poll();
        auto now = Clock::now();
        double real = std::chrono::duration<double>(now - last).count();
        last = now;
        fadeAtFrameStart = director.isFading();
        stats.beforeFrame();
        director.mainLoop(real);
        // A frame that changed no pixel is not presented: the window still shows it.
        const bool present = !options.headless && director.frameDrawn() && !kept.unchanged();
        if (options.headless && director.frameDrawn()) headless.present();
        // Checked before anything outside the frame (autoplay) moves the scene on.
        if (present && kept.active()) presentLog.drawn(kept, *gl, director);
        app.afterUpdate(director.totalTime());
        frames.afterFrame(app.runningSceneName(), director, *gl);
        fades.afterFrame(app.runningSceneName(), director, *gl);
        stats.afterFrame(app.runningSceneName(), director);
        if (present) {
            Image shown;
            bool swap = true;
            if (kept.active()) swap = kept.present(presentLog.wantsReadBack(), &shown);
            presentLog.presented(shown);
            if (swap) window.context.swap();
        }
        if (headless.startFailed()) break;
        if (options.quitAfter && director.totalTime() >= *options.quitAfter) break;
        // Without --fast a run keeps the pace of real time: a headless one as a window with
        // vsync would, a window whose swap does not wait for vsync (or that drew nothing)
        // by itself. Frames start on a fixed beat, so a frame's work does not add to the wait.
        if (!options.fast) {
            const auto interval = std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(director.animationInterval()));
            deadline += interval;
            if (deadline < Clock::now() - interval) deadline = Clock::now();  // fell behind
            std::this_thread::sleep_until(deadline);
        }
    }
    if (!options.headless)
        presentLog.finish(std::chrono::duration<double>(Clock::now() - started).count(),
                          kept.inBackBuffer() ? "in the back buffer"
                          : kept.active()     ? "offscreen"
                                              : "nowhere");
    if (presentLog.failed() && exitCode == 0) exitCode = 3;
    // A start made aside that no frame waited for is waited for now: a run with no GL fails.
    if (options.headless && !headless.awaitStart()) {
        std::fprintf(stderr, "quillamon: %s\n", headless.error().c_str());
        exitCode = 1;
    }
    // The pictures still being written are waited for (and a failed write told) first.
    savePicturesAside(false);
    director.setBeforeRender(nullptr);  // `kept` goes before the director does
    frames.finish();
    // Whatever the store still holds (a failed write, a quit signal) gets one more try.
    KeyValueStore::flushShared();
    stats.finish();
    if (exitCode == 0) exitCode = app.exitCode();
    // Every file is written and every line printed: a run nobody watches leaves now, its own
    // driver cache folder removed as at the end (engine/desktop/UnwatchedRun.h).
    if (options.headless && unwatched.leavesWithoutTeardown) {
        driverCache.finish();
        leaveNow(exitCode);
    }

    // The one order of release (engine/services/Engine.h): what the game keeps, the scenes,
    // the cache, the renderer (which deletes whatever GL object is still held), then the
    // context, which the window or the headless runtime holds.
    app.applicationWillTerminate();
    engine.shutdownThrough(ServiceStage::Renderer);
    windowBackend.reset();
    headless.destroy();
    driverCache.finish();
    keepRecentPictures(0);
    Audio::instance().close();
    window.close();
    SDL_Quit();
    return exitCode;
}

}  // namespace qe
