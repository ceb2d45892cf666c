// The desktop program: command line, window or headless context, audio, folders and the frame
// loop that feeds the Director with time, mouse and keys.
#include <SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
#include "engine/desktop/FrameRecorder.h"
#include "engine/desktop/HeadlessRuntime.h"
#include "engine/desktop/Options.h"
#include "engine/desktop/QuitSignals.h"
#include "engine/desktop/SceneStats.h"
#include "engine/desktop/SharedFiles.h"
#include "engine/render/GLContext.h"
#include "engine/render/GLRenderBackend.h"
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
    EventPump(Application& app, const Window* window) : app_(app), window_(window) {}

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
                if (auto* gl = GLRenderBackend::active()) gl->setWindowSize(dw, dh);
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
    bool fingerDown_ = false;
    bool inBackground_ = false;
    bool redraw_ = true;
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

// Mesa keeps a shader cache in the user's cache folder. A headless run writes nothing outside
// its --data folder, so it turns the cache off unless the user chose a cache setting.
void keepDriverCacheOff() {
    for (const char* name : {"MESA_SHADER_CACHE_DISABLE", "MESA_SHADER_CACHE_DIR",
                             "MESA_GLSL_CACHE_DISABLE", "MESA_GLSL_CACHE_DIR"})
        if (std::getenv(name)) return;
    ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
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
    HeadlessRuntime headless;
    Window window;
    std::shared_ptr<GLRenderBackend> windowBackend;
    std::shared_ptr<TextureCache> windowTextures;
    GLRenderBackend* gl = nullptr;
    std::string error;
    if (options.headless) {
        keepDriverCacheOff();
        if (headless.create(kDesignWidth, kDesignHeight)) {
            gl = &headless.renderer();
            // A fast run that saves no frame draws only its render targets: the pictures they
            // use are decoded when drawn, and no other is worth decoding ahead.
            if (options.fast && !options.stats && options.framesDir.empty() &&
                options.fadeFramesDir.empty())
                headless.textures().setDecodeAhead(false);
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
    director.setMeasureFill(options.stats);
    int exitCode = 0;
    if (!app.applicationDidFinishLaunching()) {
        std::fprintf(stderr, "quillamon: the game could not start\n");
        exitCode = 1;
        g_quit = true;
    }

    EventPump pump(app, &window);
    // A window redraws only when something may have changed (see Director::lastFrameQuiet), or
    // was shown again; once a second all the same, for changes made from outside the frame.
    unsigned quietFrames = 0;
    if (!options.headless && !options.stats) {
        director.setDrawFilter([&pump, &quietFrames](const Director& d) {
            bool draw = pump.takeRedraw() || !d.lastFrameQuiet() || ++quietFrames >= 60;
            if (draw) quietFrames = 0;
            return draw;
        });
    }
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    while (!g_quit) {
        if (!options.headless) pump.poll();
        auto now = Clock::now();
        double real = std::chrono::duration<double>(now - last).count();
        last = now;
        fadeAtFrameStart = director.isFading();
        stats.beforeFrame();
        director.mainLoop(real);
        app.afterUpdate(director.totalTime());
        frames.afterFrame(app.runningSceneName(), director, *gl);
        fades.afterFrame(app.runningSceneName(), director, *gl);
        stats.afterFrame(app.runningSceneName(), director);
        if (!options.headless && director.frameDrawn()) window.context.swap();
        if (options.quitAfter && director.totalTime() >= *options.quitAfter) break;
        // Without --fast a run keeps the pace of real time: a headless one as a window with
        // vsync would, a window whose swap does not wait for vsync (or that drew nothing)
        // by itself.
        if (!options.fast) {
            auto next = now + std::chrono::duration<double>(director.animationInterval());
            std::this_thread::sleep_until(next);
        }
    }
    frames.finish();
    // Whatever the store still holds (a failed write, a quit signal) gets one more try.
    KeyValueStore::flushShared();
    stats.finish();
    if (exitCode == 0) exitCode = app.exitCode();

    // The one order of release (engine/services/Engine.h): what the game keeps, the scenes,
    // the cache, the renderer (which deletes whatever GL object is still held), then the
    // context, which the window or the headless runtime holds.
    app.applicationWillTerminate();
    engine.shutdownThrough(ServiceStage::Renderer);
    windowBackend.reset();
    headless.destroy();
    Audio::instance().close();
    window.close();
    SDL_Quit();
    return exitCode;
}

}  // namespace qe
