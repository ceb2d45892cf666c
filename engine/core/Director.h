// The one process-wide director: the scene stack, the frame clock, scene changes through a
// fade, input entry points and the render hand-off.
//
// Scene changes:
//  - runWithScene: the first scene, at once (later calls act as replaceScene with no fade).
//  - replaceScene(s, fade): the outgoing scene stops at once (onExit and cleanup: no more
//    actions or timers) and stays drawn, frozen, while the picture fades to black in the first
//    half; the incoming scene enters at once and runs (actions, timers) from the start of the
//    fade, drawn in the second half while the black fades away. Input is ignored until the fade
//    ends; the outgoing scene is released then. fade <= 0 replaces at once.
//  - pushScene: the new scene goes on top and runs; the one below is paused (no time passes for
//    it). popScene: the top scene is stopped and released; the one below goes on exactly where
//    it was. Popping the last scene does nothing but log a warning.
//  - replaceAllScenes(s, fade): like replaceScene, but every scene of the stack is stopped and
//    released (the top one at the end of the fade).
//  - After a scene has left (at the end of the frame, once the queue has run), the texture
//    source lets go of the pictures nobody holds any more.
//  - The scene that will be drawn next (the incoming one in the first half of a fade, or one
//    named with setUpcomingScene, such as the scene a loading screen builds while it waits, or
//    the one a scene about to leave has built) is readied for its first frame: once no
//    picture is pending in the texture source, every drawn frame adds one quad of no area for
//    each way of drawing it has that no frame has readied yet (shader, blend, opacity, the kind
//    of texture), one new way a frame. A software renderer compiles its code for a way of
//    drawing on first use, so this is done in the frames before the scene shows, not in its
//    first one. These quads change no pixel and are added after the frame is measured and
//    shown to the before-render look.
//  - With setKeepLeavingPicture: the first half of a fade draws the scene going out, stopped,
//    under the black; when the frame that starts the fade (the black still clear) shows it as
//    it is, that picture is copied from the screen (RenderBackend::copyScreen) and the frames
//    after it draw the copy, one opaque quad, under the black, in place of the scene, as long
//    as its visit gives the commands it gave then (engine/core/LeavingPicture.h: when it is
//    and is not used).
//  Every touch a scene has claimed ends as a cancel (onTouchCancelled, not onTouchEnded) when
//  the scene is covered by a push, replaced or popped; the finger's later moves and lift reach
//  nobody.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/EventDispatcher.h"
#include "engine/core/Geometry.h"
#include "engine/core/Input.h"
#include "engine/core/LeavingPicture.h"
#include "engine/core/RenderQueue.h"
#include "engine/core/Texture.h"

namespace qe {

class Scene;
class Node;
class SizeOnlyTextureSource;

enum class ClockMode {
    FixedStep,  // every mainLoop call advances exactly the animation interval
    RealTime,   // mainLoop advances the real time it is given (long stalls are cut to 0.25 s)
};

class Director {
  public:
    // The current engine's director (engine/services/Engine.h), made on first use.
    static Director& instance();
    // Stops every scene and lets go of the director: the next instance() has every setting at
    // its default.
    static void resetInstance();

    // ---- Scenes ----
    void runWithScene(std::shared_ptr<Scene> scene);
    void replaceScene(std::shared_ptr<Scene> scene, float fadeSeconds = 1.0f);
    void pushScene(std::shared_ptr<Scene> scene);
    void popScene();
    void replaceAllScenes(std::shared_ptr<Scene> scene, float fadeSeconds = 1.0f);
    // The top scene (the incoming one during a fade), or null.
    Scene* runningScene() const;
    // The scene expected to come next, held weakly (see above); an empty pointer forgets it.
    void setUpcomingScene(std::weak_ptr<Scene> next) { upcoming_ = std::move(next); }
    // Before a run's first frame, which nothing comes before to ready it in: waits, up to
    // `patienceSeconds` of real time, until the texture source has no picture pending (letting
    // it upload as at a frame's end), then readies every way of drawing of the running scene
    // at once, as above (with the fades' ways: it is drawn under the black as it goes). False,
    // with nothing readied, when pictures are still pending then.
    bool readyFirstFrame(double patienceSeconds);
    // Draw the first half of a fade from a copy of the scene going out (see above; off by
    // default). Where the fades' black is folded into the scene's quads, the copy dimmed at
    // once differs from them by rounding (a level or two in a channel, where translucent
    // pictures lie over others).
    void setKeepLeavingPicture(bool on) {
        keepLeaving_ = on;
        if (on) return;
        dropKept();
        keptStore_.reset();
    }
    // The screen still shows the last frame when the next one starts (an offscreen screen, a
    // window's kept picture): the copy is then taken there, when the driver has drawn it, and
    // not at the end of the frame, which would wait for the drawing.
    void setScreenKeptBetweenFrames(bool kept) { screenKept_ = kept; }
    // Whether the last frame queued drew the picture kept of the scene going out.
    bool drewKeptPicture() const { return drewKept_; }
    // Ways of drawing readied so far (see above).
    size_t readiedDrawStates() const { return readied_.size(); }
    size_t stackSize() const { return stack_.size(); }
    bool isFading() const { return fade_.active; }
    // 0..1 black of the fade overlay now (0 when no fade runs).
    float fadeAlpha() const;

    // ---- Frame loop ----
    void setClockMode(ClockMode m) { clockMode_ = m; }
    ClockMode clockMode() const { return clockMode_; }
    void setAnimationInterval(double seconds);
    double animationInterval() const { return interval_; }
    // One frame: advances the fade and the top scene, then draws. Does nothing while the
    // animation is stopped.
    void mainLoop(double realSecondsSinceLastCall);
    // Draws the scene only one frame in `n` (1: every frame). Runs with nobody watching use it;
    // commands queued outside a visit are executed every frame all the same.
    void setDrawEvery(unsigned n) { drawEvery_ = n; }
    unsigned drawEvery() const { return drawEvery_; }
    // When set, asked after each step instead: the scene is drawn only when it says someone
    // needs the frame (a saved picture). Queued work still runs every frame.
    void setDrawFilter(std::function<bool(const Director&)> wanted) {
        drawFilter_ = std::move(wanted);
    }
    // Whether the frame of the last step was drawn.
    bool frameDrawn() const { return frameDrawn_; }
    // Whether the last step's frame was drawn or, with setMeasureFill on, queued and measured
    // without being drawn.
    bool frameMeasured() const { return frameDrawn_ || frameMeasured_; }
    // The last step changed nothing on screen: no fade, no scene change, no input since the
    // step before, no queued work, and the scene ran no action, update or timer.
    bool lastFrameQuiet() const { return quiet_; }
    void stopAnimation() { animating_ = false; }
    void startAnimation();
    bool isAnimating() const { return animating_; }
    // Game time: seconds advanced by mainLoop since the start (or the last reset).
    double totalTime() const { return totalTime_; }
    uint64_t totalFrames() const { return totalFrames_; }
    // Frames drawn so far (fewer than totalFrames() when drawing every n-th frame).
    uint64_t drawnFrames() const { return drawnFrames_; }

    // ---- Resolution ----
    // The window's size in pixels. Until a design resolution is set the visible size is this.
    void setFrameSize(float width, float height);
    Size frameSize() const { return frameSize_; }
    // Exact fit: the design area is stretched over the whole frame.
    void setDesignResolution(float width, float height);
    Size designResolution() const { return design_; }
    Size visibleSize() const;
    Vec2 visibleOrigin() const { return {0, 0}; }
    // Pixels per design unit on each axis.
    Vec2 frameScale() const;
    // Window pixel (origin top-left, y down) to design space (origin bottom-left, y up), and back.
    Vec2 frameToDesign(Vec2 pixel) const;
    Vec2 designToFrame(Vec2 design) const;

    // ---- Input (the desktop host and the test driver feed these) ----
    // Ignored when there is no scene or while a fade runs; delivered to the top scene only.
    void dispatchTouch(TouchPhase phase, int id, Vec2 designLocation);
    void dispatchKey(KeyCode key, bool pressed);
    EventDispatcher& eventDispatcher() { return events_; }

    // ---- Rendering ----
    // Visits the top scene (and the fade overlay) into the render queue and executes it.
    void drawFrame();
    // When on, every frame measures the screens of pixels its scene's quads fill and the draw
    // calls its queue takes (engine/core/FillMeter.h); lastFill() and lastDrawCalls() are the
    // newest figures. A frame the draw filter leaves out is queued and measured all the same,
    // then its scene's commands are dropped instead of drawn: the figures need no GPU work.
    void setMeasureFill(bool on) { measureFill_ = on; }
    // For a run that fills the driver's shader cache (engine/desktop/CacheFillRun.h): with
    // measuring on, a frame the draw filter leaves out is drawn all the same when its queue has
    // a way of drawing that no frame drawn so far had, with a quad of no area for each such way
    // (the other sampling too), or a picture no frame drew on the screen without a colour map;
    // the coming scene is readied in every frame, drawn or not.
    void setDrawNewWays(bool on) { drawNewWays_ = on; }
    // When set, it sees each drawn frame's whole queue once the scene has been visited, and the
    // renderer's frame begins only after it (a window tells the renderer there which pixels to
    // redraw). Commands executed during the visit then run before the frame begins.
    void setBeforeRender(std::function<void(const RenderQueue&)> look) {
        beforeRender_ = std::move(look);
    }
    double lastFill() const { return lastFill_; }
    size_t lastDrawCalls() const { return lastDrawCalls_; }
    // Null restores the built-in NullRenderBackend.
    void setRenderBackend(std::shared_ptr<RenderBackend> backend);
    RenderBackend& renderBackend() { return *backend_; }
    RenderQueue& renderQueue() { return queue_; }
    // Null restores the built-in size-only source.
    void setTextureSource(std::shared_ptr<TextureSource> source);
    TextureSource& textureSource() { return *textureSource_; }
    // The built-in size-only source (its resolver can be set).
    const std::shared_ptr<SizeOnlyTextureSource>& defaultTextureSource() const {
        return defaultTextureSource_;
    }

    ~Director();

  private:
    Director();
    void stopAllScenes();
    void finishFade();
    void enterScene(Scene* s);
    void exitScene(Scene* s);
    void stepFrame(double dt);
    // Visits the scene and the fade overlay into the queue, leaves out what cannot be seen and
    // measures the result; returns the index of the scene's first command.
    size_t queueScene();
    // Adds the quads of no area that ready the next scene's ways of drawing (see above).
    void queueReadying();
    // In a fade's first half, with the scene going out visited from `first` on: leaves it, or
    // puts the picture kept of it in its place (see above).
    void drawLeaving(size_t first);
    void keepScreen();
    void dropKept();

    std::vector<std::shared_ptr<Scene>> stack_;
    struct Fade {
        bool active = false;
        double duration = 0;
        double elapsed = 0;
        std::vector<std::shared_ptr<Scene>> outgoing;  // released when the fade ends
        Scene* drawnOut = nullptr;                     // drawn in the first half
    } fade_;

    ClockMode clockMode_ = ClockMode::FixedStep;
    double interval_ = 1.0 / 60.0;
    bool animating_ = true;
    unsigned drawEvery_ = 1;
    std::function<bool(const Director&)> drawFilter_;
    std::function<void(const RenderQueue&)> beforeRender_;
    bool frameDrawn_ = false;
    bool frameMeasured_ = false;
    bool quiet_ = false;
    bool stirred_ = true;  // input or a scene change since the last step
    bool measureFill_ = false;
    bool drawNewWays_ = false;
    bool releaseTextures_ = false;
    double lastFill_ = 0;
    size_t lastDrawCalls_ = 0;
    bool skipNextRealDelta_ = false;
    double totalTime_ = 0;
    uint64_t totalFrames_ = 0;
    uint64_t drawnFrames_ = 0;

    Size frameSize_{768, 1024};
    Size design_;
    bool designSet_ = false;

    EventDispatcher events_;
    RenderQueue queue_;
    std::shared_ptr<RenderBackend> backend_;
    std::shared_ptr<TextureSource> textureSource_;
    std::shared_ptr<SizeOnlyTextureSource> defaultTextureSource_;

    std::weak_ptr<Scene> upcoming_;
    // The picture of the scene going out, the commands that drew it, and whether this frame
    // keeps the screen once drawn.
    TexturePtr kept_;
    TexturePtr keptStore_;  // made ahead for the copy to go into
    const Scene* keptOf_ = nullptr;
    LeavingCommands keptCommands_;
    bool keepAfterFrame_ = false;
    bool keepNextFrame_ = false;  // the copy is taken as the next frame starts
    bool drewKept_ = false;
    bool keepLeaving_ = false;
    bool screenKept_ = false;
    // A way of drawing, as far as it changes the code a software renderer compiles for it.
    struct DrawState {
        ShaderKind shader;
        BlendFunc blend;
        bool opaque;
        bool textured, target, powerOfTwoWide, powerOfTwoHigh;
        bool mapped = false;  // under a folded veil (the fades' black): another program
        bool operator==(const DrawState& o) const;
    };
    std::vector<DrawState> readied_;
    // Those of readied_ readied only before the first frame. The driver keys its vertex code
    // on how the vertex buffer looks to it, which is otherwise in the first frames than later
    // (the same GL calls): so they are readied once more in later frames, for the next scene.
    std::vector<DrawState> readiedEarly_;
    bool readiedLate(const DrawState& state) const;
    struct DrawnWay {
        DrawState state;
        bool inTarget;
        bool operator==(const DrawnWay& o) const {
            return state == o.state && inTarget == o.inTarget;
        }
    };
    std::vector<DrawnWay> drawnWays_;  // with setDrawNewWays
    // Pictures drawn on the screen with no colour map so far, by name: where a picture lies
    // changes how the renderer draws it (sampling, copies), so its first such frame is drawn.
    std::unordered_set<std::string> drawnPictures_;
    static DrawState drawStateOf(const QuadCommand& quads);
    // Adds a quad of no area for each way of drawing of the queue's commands from `first` on
    // that no earlier call met; whether there was one, or a picture new to drawnPictures_.
    bool addNewWays(size_t first);
    std::weak_ptr<Node> readying_;  // the scene whose ways are in `toReady_`
    struct ToReady {
        DrawState state;
        std::shared_ptr<const Texture> texture;
        QuadCommand command;
        Quad quad;
    };
    std::vector<ToReady> toReady_;
    // The scene's ways of drawing that no frame has readied, each also under a colour map, and
    // the fade's two.
    std::vector<ToReady> waysToReady(Scene& scene) const;
};

}  // namespace qe
