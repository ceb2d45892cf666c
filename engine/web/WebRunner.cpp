// The browser's runner: options from the page's query, the writable folder in IndexedDB, WebGL 1,
// Web Audio, html5 input callbacks and the frame loop on animation frames.
#include "engine/web/WebRunner.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Random.h"
#include "engine/desktop/Application.h"
#include "engine/desktop/FrameRecorder.h"
#include "engine/desktop/Options.h"
#include "engine/desktop/SharedFiles.h"
#include "engine/render/GLRenderBackend.h"
#include "engine/render/TextureCache.h"
#include "engine/services/Engine.h"
#include "engine/storage/FileSystem.h"

// clang-format off
EM_JS(char*, qw_query, (), {
    var s = (window.location && window.location.search) || "";
    var n = lengthBytesUTF8(s) + 1;
    var p = _malloc(n);
    stringToUTF8(s, p, n);
    return p;
});

// Mounts IndexedDB at `dir`, reads it back, then calls qw_started. Every rename into the folder
// (the store"s flush and every saved picture end with one) writes it back; writes that come
// while one runs are gathered into the next.
EM_JS(void, qw_mount, (const char* dirName), {
    var dir = UTF8ToString(dirName);
    var q = window.quillamon = window.quillamon || {};
    var busy = false, again = false, waiters = [];
    var sync = function() {
        // Only a flag is kept, so ten renames during one save lead to a single further save.
        if (busy) { again = true; return; }
        busy = true;
        // The argument false copies from memory to IndexedDB; true, used at the mount below,
        // copies the other way.
        FS.syncfs(false, function(err) {
            busy = false;
            if (err) console.warn("quillamon warning: cannot save to IndexedDB (" + err + ")");
            else console.log("idbfs: synced");
            // The waiters stay queued for the follow-up save, because the one just finished may
            // have begun before their request.
            if (again) { again = false; sync(); return; }
            // The list is swapped out before the calls, so a request made from a callback lands in
            // the new list. Waiters are released after a failed save too, which is only logged.
            var w = waiters; waiters = [];
            w.forEach(function(done) { done(); });
        });
    };
    q.syncNow = function() {
        // The waiter is queued before sync() so that the save it starts, or the one it schedules,
        // finds it in the list.
        return new Promise(function(resolve) { waiters.push(resolve); sync(); });
    };
    var rename = FS.rename;
    FS.rename = function(from, to) {
        // The rename must come first, or the save could miss the new name. The slash in the test
        // below keeps other folders out: with "/data", "/data/a" matches and "/database/a" does
        // not.
        rename(from, to);
        if (String(to).indexOf(dir + "/") === 0) sync();
    };
    try { FS.mkdir(dir); } catch (e) {}
    var started = false;
    var start = function() { if (!started) { started = true; _qw_started(); } };
    try {
        FS.mount(IDBFS, {}, dir);
        FS.syncfs(true, function(err) {
            if (err) console.warn("quillamon warning: cannot read saved files from IndexedDB (" + err + ")");
            // The game starts even when reading failed, then without the earlier saves.
            start();
        });
    } catch (e) {
        console.warn("quillamon warning: no IndexedDB (" + e + "); nothing will be kept");
        // Reached when mounting throws. The call is then made before qw_mount returns, and the
        // `started` flag keeps a second path from starting the game again.
        start();
    }
});

// Page hooks: back as a history entry the game keeps, the canvas"s place on the page.
EM_JS(void, qw_install_page, (), {
    var q = window.quillamon = window.quillamon || {};
    q.leaving = false;
    try { history.pushState({quillamon: 1}, ""); } catch (e) {}
    window.addEventListener("popstate", function() {
        if (q.leaving) return;
        // Going back has used up the history entry, so a new one is pushed; the next back press
        // then arrives here again instead of leaving the page.
        try { history.pushState({quillamon: 1}, ""); } catch (e) {}
        _qw_back();
    });
    var canvas = document.getElementById("canvas");
    if (canvas) canvas.addEventListener("contextmenu", function(e) { e.preventDefault(); });
});

// Fills four doubles: left, top, width and height in CSS pixels. The byte address is divided by 8
// to index the heap of doubles, so address 64 is element 8.
EM_JS(void, qw_canvas_rect, (double* out), {
    var canvas = document.getElementById("canvas");
    var r = canvas ? canvas.getBoundingClientRect() : {left: 0, top: 0, width: 1, height: 1};
    HEAPF64[out >> 3] = r.left;
    HEAPF64[(out >> 3) + 1] = r.top;
    HEAPF64[(out >> 3) + 2] = r.width;
    HEAPF64[(out >> 3) + 3] = r.height;
});

// Fills two doubles with the window size in CSS pixels; a size of 0 falls back to 768 x 1024.
EM_JS(void, qw_page_size, (double* out), {
    HEAPF64[out >> 3] = window.innerWidth || 768;
    HEAPF64[(out >> 3) + 1] = window.innerHeight || 1024;
});

// The meaning of `value` and `text` depends on `what`: 0 started, 1 first frame, 2 stopped with an
// exit code and a message, 3 frame count and scene name, 4 busy milliseconds.
EM_JS(void, qw_status, (int what, double value, const char* text), {
    var q = window.quillamon = window.quillamon || {};
    if (what === 0) { q.started = true; }
    else if (what === 1) {
        // performance.now() counts from the start of the page load, so the figure includes
        // download and start-up.
        q.firstFrameMs = performance.now();
        try { performance.mark("quillamon-first-frame"); } catch (e) {}
        console.log("first frame after " + Math.round(q.firstFrameMs) + " ms");
    }
    else if (what === 2) {
        q.exitCode = value;
        console.log("quillamon: stopped (exit code " + value + ")");
        var status = document.getElementById("status");
        if (status && text) status.textContent = UTF8ToString(text);
    }
    else if (what === 3) { q.frames = value; q.scene = UTF8ToString(text); }
    else if (what === 4) { q.busyMs = value; }
});
// clang-format on

namespace qe {
namespace {

// A CSS selector for the html5 calls; the scripts above look up the same element by its id, so the
// two must agree.
constexpr const char* kCanvas = "#canvas";
// Both the folder the FileSystem writes to and the mount point of IndexedDB; saves last only while
// these are the same.
constexpr const char* kDataDir = "/data";

// State shared by the callbacks, filled in two stages: runWeb sets the engine, app and options,
// and qw_started sets the context, renderer, textures and recorder.
struct WebRun {
    // The page's services. The page never ends the run (closing the tab does), so they live as
    // long as the page.
    std::unique_ptr<Engine> engine;
    // Not owned: the application given to runWeb must outlive the frame loop and the callbacks.
    Application* app = nullptr;
    Options options;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    std::shared_ptr<GLRenderBackend> backend;
    std::shared_ptr<TextureCache> textures;
    double last = 0;
    bool quit = false;
    bool firstFrameReported = false;
    bool inBackground = false;
    long touchId = -1;  // the finger the game follows
    bool mouseDown = false;
    // The canvas size in device pixels, whereas `rect` is its place on the page in CSS pixels;
    // toDesign converts between them.
    int widthPx = 0, heightPx = 0;
    double rect[4] = {0, 0, 1, 1};
    unsigned long drawn = 0;
    double busyMs = 0;  // time spent inside the frame callback, for the frame-rate figures
    std::unique_ptr<FrameRecorder> frames;
};

WebRun& run() {
    static WebRun r;
    return r;
}

// Gives the canvas the page's size in CSS pixels and a drawing buffer in device pixels: a 400 x
// 300 page at ratio 2 gets 800 x 600.
void resizeCanvas() {
    WebRun& r = run();
    double page[2];
    qw_page_size(page);
    double ratio = emscripten_get_device_pixel_ratio();
    // Written as a negation so that NaN also falls back to 1.
    if (!(ratio > 0)) ratio = 1;
    int w = std::max(1, int(std::lround(page[0] * ratio)));
    int h = std::max(1, int(std::lround(page[1] * ratio)));
    emscripten_set_element_css_size(kCanvas, page[0], page[1]);
    // Setting a canvas's size clears it, so this is skipped when nothing changed.
    if (w != r.widthPx || h != r.heightPx) {
        emscripten_set_canvas_element_size(kCanvas, w, h);
        r.widthPx = w;
        r.heightPx = h;
        // There is no backend yet on the first call from qw_started, which passes the size to
        // init() itself.
        if (r.backend) r.backend->setWindowSize(w, h);
        Director::instance().setFrameSize(float(w), float(h));
    }
    // Read even when the pixel size is unchanged, since toDesign depends on the canvas's current
    // place.
    qw_canvas_rect(r.rect);
}

// Page coordinates (CSS pixels from the viewport's corner) to the design space.
Vec2 toDesign(double clientX, double clientY) {
    WebRun& r = run();
    // With the canvas at left 100, 400 CSS pixels wide and 800 device pixels wide, clientX 300
    // gives (300 - 100) * 800 / 400 = 400.
    double x = (clientX - r.rect[0]) * r.widthPx / (r.rect[2] > 0 ? r.rect[2] : 1);
    double y = (clientY - r.rect[1]) * r.heightPx / (r.rect[3] > 0 ? r.rect[3] : 1);
    return Director::instance().frameToDesign(Vec2(float(x), float(y)));
}

void setBackground(bool background) {
    WebRun& r = run();
    // Repeated events for the same state must not reach the application twice.
    if (background == r.inBackground) return;
    r.inBackground = background;
    // The release may never arrive while the page is hidden, so a held press is cancelled now,
    // before the application is told.
    if (background && (r.mouseDown || r.touchId >= 0)) {
        r.mouseDown = false;
        r.touchId = -1;
        Director::instance().dispatchTouch(TouchPhase::Cancelled, 0, Vec2());
    }
    if (background)
        r.app->applicationDidEnterBackground();
    else
        r.app->applicationWillEnterForeground();
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void*) {
    WebRun& r = run();
    // While a finger is followed the mouse is ignored; onTouch does the reverse. Both report touch
    // id 0, so the game sees a single pointer.
    if (r.touchId >= 0) return EM_FALSE;
    Director& director = Director::instance();
    Vec2 at = toDesign(e->clientX, e->clientY);
    switch (type) {
        case EMSCRIPTEN_EVENT_MOUSEDOWN:
            if (e->button != 0) return EM_FALSE;
            r.mouseDown = true;
            director.dispatchTouch(TouchPhase::Began, 0, at);
            return EM_TRUE;
        case EMSCRIPTEN_EVENT_MOUSEMOVE:
            if (r.mouseDown) director.dispatchTouch(TouchPhase::Moved, 0, at);
            return EM_FALSE;
        case EMSCRIPTEN_EVENT_MOUSEUP:
            // The handler sits on the window, so it also sees releases of presses that did not
            // begin on the canvas; those are ignored.
            if (e->button != 0 || !r.mouseDown) return EM_FALSE;
            r.mouseDown = false;
            director.dispatchTouch(TouchPhase::Ended, 0, at);
            return EM_TRUE;
        default:
            return EM_FALSE;
    }
}

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void*) {
    WebRun& r = run();
    Director& director = Director::instance();
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        // The event lists the other fingers still down as well, and only the changed ones concern
        // it.
        if (!t.isChanged) continue;
        Vec2 at = toDesign(t.clientX, t.clientY);
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
            // A further finger is skipped for its whole stay: its id is not stored, so its moves
            // and its release match nothing below.
            if (r.touchId >= 0 || r.mouseDown) continue;  // one finger plays
            r.touchId = t.identifier;
            director.dispatchTouch(TouchPhase::Began, 0, at);
        } else if (t.identifier == r.touchId) {
            if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
                director.dispatchTouch(TouchPhase::Moved, 0, at);
            } else {
                // Freed before the dispatch, so the next finger to go down can be followed.
                r.touchId = -1;
                director.dispatchTouch(
                    type == EMSCRIPTEN_EVENT_TOUCHEND ? TouchPhase::Ended : TouchPhase::Cancelled,
                    0, at);
            }
        }
    }
    return EM_TRUE;  // no scrolling, zooming or emulated mouse events
}

bool isBackKey(const EmscriptenKeyboardEvent* e) {
    // The desktop's back keys, and the back keys some devices' keyboards send.
    const std::string key = e->key;
    return key == "Escape" || key == "Backspace" || key == "GoBack" || key == "BrowserBack";
}

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void*) {
    if (!isBackKey(e)) return EM_FALSE;
    // A held key repeats its keydown event; the game gets one press and later one release.
    if (type == EMSCRIPTEN_EVENT_KEYDOWN && !e->repeat)
        Director::instance().dispatchKey(KeyCode::Back, true);
    else if (type == EMSCRIPTEN_EVENT_KEYUP)
        Director::instance().dispatchKey(KeyCode::Back, false);
    // Returned for repeats too, which keeps the browser from acting on the key itself.
    return EM_TRUE;
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    setBackground(e->hidden != 0);
    return EM_FALSE;
}

EM_BOOL onResize(int, const EmscriptenUiEvent*, void*) {
    resizeCanvas();
    return EM_FALSE;
}

EM_BOOL onContextLost(int, const void*, void*) {
    logf(LogLevel::Error, "the WebGL context was lost; reload the page");
    // Only marks the end; the next frame() still runs its step and then calls finish().
    run().quit = true;
    return EM_TRUE;
}

// Called from frame() only, so the recorder exists by then. The application stays in memory, and
// only the loop ends.
void finish(int code) {
    emscripten_cancel_main_loop();
    run().frames->finish();
    qw_status(2, code, "");
}

// One animation frame, in one of three ways: fast with pictures, fast without, or a single step by
// real elapsed time. Each path calls mainLoop first and afterUpdate next, so the application sees
// the updated total time.
void frame() {
    WebRun& r = run();
    Director& director = Director::instance();
    double now = emscripten_get_now();
    // Milliseconds to seconds; used only by the real-time path.
    double real = (now - r.last) / 1000.0;
    r.last = now;
    if (r.options.fast && r.frames->enabled()) {
        // Pictures of the run are taken at the same steps as the desktop's --headless --fast
        // --frames: a draw every 6th step, the recorder after every step. A batch ends on a
        // drawn step so that the page shows a whole frame.
        director.setDrawEvery(6);
        // Runs for at least 10 ms, then on to the next multiple of 6: if time is up at step 40, it
        // stops after step 42.
        do {
            director.mainLoop(director.animationInterval());
            r.app->afterUpdate(director.totalTime());
            r.frames->afterFrame(r.app->runningSceneName(), director, *r.backend);
        } while (!r.quit && (emscripten_get_now() - now < 10.0 || director.totalFrames() % 6 != 0));
    } else if (r.options.fast) {
        // As many fixed steps as fit in part of a frame, drawing only the last one.
        int steps = 0;
        do {
            // Decided before the step, because the step must know whether to draw. It is the last
            // once 10 ms have passed, or at the 60th step, when `steps` is 59.
            bool lastStep = emscripten_get_now() - now > 10.0 || steps == 59;
            // UINT_MAX stands for practically no drawing; the last step sets 1 so that it is
            // drawn.
            director.setDrawEvery(lastStep ? 1 : UINT_MAX);
            director.mainLoop(director.animationInterval());
            r.app->afterUpdate(director.totalTime());
            ++steps;
            if (lastStep) break;
        } while (!r.quit);
    } else {
        director.mainLoop(real);
        r.app->afterUpdate(director.totalTime());
        r.frames->afterFrame(r.app->runningSceneName(), director, *r.backend);
    }
    // Counts animation frames, not engine steps; a fast frame may hold many steps.
    ++r.drawn;
    if (!r.firstFrameReported) {
        r.firstFrameReported = true;
        qw_status(1, 0, "");
    }
    r.busyMs += emscripten_get_now() - now;
    // True on every 16th frame, which keeps the calls into the page rare. busyMs is a running
    // total, so a rate comes from the difference of two reports.
    if ((r.drawn & 15) == 0) {
        qw_status(4, r.busyMs, "");
        qw_status(3, double(r.drawn), r.app->runningSceneName().c_str());
    }
    // Checked last, so the frame in which the quit was requested is completed and counted.
    if (r.quit) finish(r.app->exitCode());
}

}  // namespace

// Sets a flag only, so game code may call it in the middle of an update.
void requestQuit() {
    run().quit = true;
}

// Prepares everything that needs no saved files and returns 0 before the game has started; the
// start continues in qw_started once the folder is mounted. A result of 1 means the options were
// refused and nothing was mounted.
int runWeb(Application& app, const std::string& assetDir) {
    WebRun& r = run();
    r.engine = std::make_unique<Engine>();
    r.app = &app;
    char* query = qw_query();
    std::vector<std::string> warnings;
    r.options = optionsFromQuery(query ? query : "", &warnings);
    // qw_query allocates the string with malloc, so it is released here, after the options have
    // been parsed.
    std::free(query);
    for (const std::string& w : warnings) logf(LogLevel::Warn, "%s", w.c_str());

    FileSystem& files = FileSystem::shared();
    files.setAssetSearchPaths({assetDir});
    files.setWritableFolder(kDataDir);
    // Seeded only when the query names a seed, and before configure() so that the application's
    // set-up already runs with it.
    if (r.options.seed) Random::seed(*r.options.seed);
    useSharedFileSystem();
    if (!app.configure(r.options)) {
        std::fprintf(stderr, "quillamon: the game refused its options\n");
        return 1;
    }
    // Must stay last: if mounting fails, qw_started runs inside this call and needs the engine,
    // app and options.
    qw_mount(kDataDir);
    return 0;
}

}  // namespace qe

// The saved files are back from IndexedDB: open the screen and the sound and start the game.
extern "C" EMSCRIPTEN_KEEPALIVE void qw_started() {
    using namespace qe;
    // Runs on the state that runWeb left. Each failure below reports status 2 with a message and
    // returns before the frame loop is set.
    WebRun& r = run();
    Audio::instance().open(r.options.mute, FileSystem::shared());

    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    // An opaque canvas, so the page behind it does not show through the game's picture.
    attrs.alpha = EM_FALSE;
    attrs.depth = EM_FALSE;
    attrs.stencil = EM_FALSE;
    attrs.antialias = EM_FALSE;
    attrs.premultipliedAlpha = EM_TRUE;
    // The frame recorder may read the screen in a later animation frame than the one that drew it.
    attrs.preserveDrawingBuffer = r.options.framesDir.empty() ? EM_FALSE : EM_TRUE;
    attrs.majorVersion = 1;
    attrs.minorVersion = 0;
    r.context = emscripten_webgl_create_context(kCanvas, &attrs);
    // Emscripten returns a handle above 0 on success and 0 or a negative error code otherwise.
    if (r.context <= 0 ||
        emscripten_webgl_make_context_current(r.context) != EMSCRIPTEN_RESULT_SUCCESS) {
        logf(LogLevel::Error, "cannot create a WebGL 1 context (error %d)", int(r.context));
        qw_status(2, 1, "This browser cannot show the game (it has no WebGL).");
        return;
    }
    // Must come before init(), which takes the pixel size that this call stores.
    resizeCanvas();
    r.backend = std::make_shared<GLRenderBackend>();
    std::string error;
    if (!r.backend->init(r.widthPx, r.heightPx, &error)) {
        logf(LogLevel::Error, "cannot set up the renderer: %s", error.c_str());
        qw_status(2, 1, "The game cannot draw in this browser.");
        return;
    }
    FileSystem& files = FileSystem::shared();
    r.textures = std::make_shared<TextureCache>(
        [&files](const std::string& name) { return files.resolveAsset(name); });
    r.engine->adopt(r.textures, ServiceStage::Textures, "texture cache",
                    std::function<void(TextureCache&)>(&TextureCache::clear));
    r.engine->adopt(r.backend, ServiceStage::Renderer, "renderer",
                    std::function<void(GLRenderBackend&)>(&GLRenderBackend::shutdown));
    Director& director = Director::instance();
    director.setFrameSize(float(r.widthPx), float(r.heightPx));
    director.setRenderBackend(r.backend);
    director.setTextureSource(r.textures);
    // Matches frame(), which passes the fixed animation interval in fast mode and measured time
    // otherwise.
    director.setClockMode(r.options.fast ? ClockMode::FixedStep : ClockMode::RealTime);

    // Presses count only on the canvas, but moves and releases are taken from the window, so a
    // drag that leaves the canvas still goes on and ends.
    emscripten_set_mousedown_callback(kCanvas, nullptr, EM_TRUE, onMouse);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onMouse);
    // The canvas is enough for touches, since the browser keeps sending a touch's events to the
    // element where it began.
    emscripten_set_touchstart_callback(kCanvas, nullptr, EM_TRUE, onTouch);
    emscripten_set_touchmove_callback(kCanvas, nullptr, EM_TRUE, onTouch);
    emscripten_set_touchend_callback(kCanvas, nullptr, EM_TRUE, onTouch);
    emscripten_set_touchcancel_callback(kCanvas, nullptr, EM_TRUE, onTouch);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onKey);
    emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, onVisibility);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onResize);
    emscripten_set_webglcontextlost_callback(kCanvas, nullptr, EM_TRUE, onContextLost);
    qw_install_page();

    if (!r.app->applicationDidFinishLaunching()) {
        logf(LogLevel::Error, "the game could not start");
        qw_status(2, 1, "The game could not start.");
        return;
    }
    // Must exist before the loop starts, because frame() uses it without a check.
    r.frames = std::make_unique<FrameRecorder>(r.options.framesDir);
    qw_status(0, 0, "");
    // Set just before the loop so that the first real-time step does not include the loading time.
    r.last = emscripten_get_now();
    // A rate of 0 means the browser's animation frames, and the last 0 lets this call return
    // instead of blocking; the state survives in run().
    emscripten_set_main_loop(frame, 0, 0);
}

// The browser's back: the back key, pressed and let go.
extern "C" EMSCRIPTEN_KEEPALIVE void qw_back() {
    // A history event has no release of its own, so both halves are sent at once and the key does
    // not stay down.
    qe::Director::instance().dispatchKey(qe::KeyCode::Back, true);
    qe::Director::instance().dispatchKey(qe::KeyCode::Back, false);
}
