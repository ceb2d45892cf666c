/*
 * Keeps a stack of scenes, steps the top one and turns it into a queue of commands for the render
 * backend. A scene switch exits the old scene and enters the new one at once; a fade afterwards
 * only changes what is drawn, the old scene in its first half and the new one in its second, under
 * a black that thickens and thins. Between frames of a fade the old scene may be replaced by a
 * copy of the screen. Spare moments go to readying the drawing states a coming scene will need.
 * Textures are released at the end of mainLoop(), when no queued command points at them.
 */
#include "engine/core/Director.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "engine/base/Log.h"
#include "engine/core/Action.h"
#include "engine/core/FillMeter.h"
#include "engine/core/Scene.h"
#include "engine/core/SizeOnlyTextureSource.h"
#include "engine/services/Engine.h"

namespace qe {

namespace {
// In seconds: after a stall of 3 s the scene is stepped by 0.25 s, not by the whole gap.
constexpr double kLongestRealStep = 0.25;
}  // namespace

Director& Director::instance() {
    return Engine::current().get<Director>(
        ServiceStage::Scenes, "director", [] { return std::unique_ptr<Director>(new Director()); },
        [](Director& d) { d.stopAllScenes(); });
}

void Director::resetInstance() {
    Engine::current().release<Director>();
}

void Director::stopAllScenes() {
    // Scenes are stopped while this director is still the instance (their nodes may ask it).
    finishFade();
    // Each scene is popped before it exits, so its onExit() no longer finds it as the running
    // scene; the local pointer keeps it alive meanwhile. The stack is read afresh each round, so a
    // scene pushed during an exit is stopped too.
    while (!stack_.empty()) {
        std::shared_ptr<Scene> s = stack_.back();
        stack_.pop_back();
        exitScene(s.get());
    }
}

Director::Director()
    : backend_(std::make_shared<NullRenderBackend>()),
      defaultTextureSource_(std::make_shared<SizeOnlyTextureSource>()) {
    textureSource_ = defaultTextureSource_;
}

// Exits from the top down. After stopAllScenes() the stack is empty and nothing is left to exit.
Director::~Director() {
    fade_ = Fade{};
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) exitScene(it->get());
    stack_.clear();
}

// ---- Scenes ----

void Director::enterScene(Scene* s) {
    // Tells the next stepFrame() that something changed outside a step, so that frame is not
    // counted as quiet.
    stirred_ = true;
    if (!s) return;
    // What the readying frames did not get to is drawn now, before the scene's first frame.
    while (s->drawAheadPending()) {
        // A queue of its own, executed at once: queue_ may hold work that belongs to the next
        // frame. The loop relies on runDrawAhead() bringing drawAheadPending() to false in the
        // end.
        RenderQueue now;
        s->runDrawAhead(now);
        backend_->execute(now);
    }
    if (!s->isRunning()) s->onEnter();
}

void Director::exitScene(Scene* s) {
    if (!s) return;
    // Only a request: mainLoop() does the release at its end. Until then queued commands may still
    // point at this scene's textures.
    releaseTextures_ = true;
    stirred_ = true;
    if (s->isRunning()) s->onExit();
    s->cleanup();
}

void Director::runWithScene(std::shared_ptr<Scene> scene) {
    if (!scene) {
        logMessage(LogLevel::Warn, "runWithScene: null scene ignored");
        return;
    }
    // With a scene already on the stack this is a replacement of the top one without a fade.
    if (!stack_.empty()) {
        replaceScene(std::move(scene), 0);
        return;
    }
    stack_.push_back(scene);
    enterScene(scene.get());
}

void Director::replaceScene(std::shared_ptr<Scene> scene, float fadeSeconds) {
    if (!scene) {
        logMessage(LogLevel::Warn, "replaceScene: null scene ignored");
        return;
    }
    if (stack_.empty()) {
        runWithScene(std::move(scene));
        return;
    }
    if (scene == stack_.back()) {
        logMessage(LogLevel::Warn, "replaceScene: the scene is already running; ignored");
        return;
    }
    // A fade still running is ended first, as there is room for only one outgoing scene.
    finishFade();
    std::shared_ptr<Scene> old = stack_.back();
    events_.cancelTouches(old.get());
    // The new scene takes the top place before the old one exits, so code run by onExit() already
    // sees it as the running scene.
    stack_.back() = scene;
    exitScene(old.get());
    events_.reset();
    enterScene(scene.get());
    double fade = Action::seconds(fadeSeconds);
    if (fade > 0) {
        fade_.active = true;
        fade_.duration = fade;
        fade_.elapsed = 0;
        // The old scene has exited but the first half of the fade still draws it through the raw
        // pointer drawnOut; this list is what keeps it alive until finishFade().
        fade_.outgoing = {old};
        fade_.drawnOut = old.get();
    }
}

void Director::pushScene(std::shared_ptr<Scene> scene) {
    if (!scene) {
        logMessage(LogLevel::Warn, "pushScene: null scene ignored");
        return;
    }
    // A scene stands on the stack once at most: popping an upper entry would exit the scene that
    // still stands below.
    if (std::find(stack_.begin(), stack_.end(), scene) != stack_.end()) {
        logMessage(LogLevel::Warn, "pushScene: the scene is already on the stack; ignored");
        return;
    }
    finishFade();
    if (!stack_.empty()) events_.cancelTouches(stack_.back().get());
    // The scene underneath is covered without onExit(). It is not stepped while covered, and
    // popScene() uncovers it without entering it again.
    stack_.push_back(scene);
    enterScene(scene.get());
}

void Director::popScene() {
    if (stack_.size() <= 1) {
        logMessage(LogLevel::Warn, "popScene: only one scene on the stack; nothing popped");
        return;
    }
    finishFade();
    std::shared_ptr<Scene> top = stack_.back();
    events_.cancelTouches(top.get());
    stack_.pop_back();
    exitScene(top.get());
}

void Director::replaceAllScenes(std::shared_ptr<Scene> scene, float fadeSeconds) {
    if (!scene) {
        logMessage(LogLevel::Warn, "replaceAllScenes: null scene ignored");
        return;
    }
    if (stack_.empty()) {
        runWithScene(std::move(scene));
        return;
    }
    finishFade();
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) events_.cancelTouches(it->get());
    std::vector<std::shared_ptr<Scene>> old;
    // The stack is empty while the old scenes exit, so runningScene() is null for their onExit().
    old.swap(stack_);
    for (auto it = old.rbegin(); it != old.rend(); ++it) exitScene(it->get());
    stack_.push_back(scene);
    events_.reset();
    enterScene(scene.get());
    double fade = Action::seconds(fadeSeconds);
    // The new scene may be the old top itself, which has then exited and been entered again; it
    // cannot fade from itself.
    if (fade > 0 && old.back() != scene) {
        fade_.active = true;
        fade_.duration = fade;
        fade_.elapsed = 0;
        fade_.drawnOut = old.back().get();
        fade_.outgoing = {old.back()};  // the scenes below it are released now
    }
}

Scene* Director::runningScene() const {
    return stack_.empty() ? nullptr : stack_.back().get();
}

// Rises to 1 at the middle of the fade and falls back: with a duration of 1 s, 0.25 s gives 0.5,
// 0.5 s gives 1 and 0.75 s gives 0.5.
float Director::fadeAlpha() const {
    if (!fade_.active || fade_.duration <= 0) return 0.f;
    double half = fade_.duration / 2, e = fade_.elapsed;
    double a = e < half ? e / half : 1.0 - (e - half) / half;
    return float(std::clamp(a, 0.0, 1.0));
}

void Director::finishFade() {
    dropKept();
    if (!fade_.active) return;
    keptStore_.reset();
    fade_.active = false;
    fade_.drawnOut = nullptr;
    // The outgoing scenes are destroyed when this local goes, after the fade has been marked as
    // over, so a destructor that asks the director finds no fade half taken down.
    std::vector<std::shared_ptr<Scene>> out;
    out.swap(fade_.outgoing);
    releaseTextures_ = true;
}

// ---- Frame loop ----

void Director::setAnimationInterval(double seconds) {
    if (seconds > 0) interval_ = seconds;
}

void Director::startAnimation() {
    if (animating_) return;
    animating_ = true;
    skipNextRealDelta_ = true;
}

// Steps first and decides on drawing afterwards, so drawFilter_ judges the state the frame would
// show. A frame that is not drawn may still be queued for its measurements, and commands queued
// from outside run either way.
void Director::mainLoop(double realSeconds) {
    if (!animating_) {
        frameDrawn_ = false;  // nothing new to show while stopped
        return;
    }
    double dt = interval_;
    if (clockMode_ == ClockMode::RealTime) {
        // The first frame after a restart does not count the time spent stopped.
        dt = skipNextRealDelta_ ? interval_ : std::clamp(realSeconds, 0.0, kLongestRealStep);
    }
    skipNextRealDelta_ = false;
    stepFrame(dt);
    // stepFrame() has already counted this frame: with drawEvery_ at 3 and no filter, frames 3, 6
    // and 9 are drawn.
    frameDrawn_ =
        drawFilter_ ? drawFilter_(*this) : drawEvery_ <= 1 || totalFrames_ % drawEvery_ == 0;
    frameMeasured_ = false;
    // What the screen shows may change before a frame draws again.
    if (!frameDrawn_ && keepNextFrame_) dropKept();
    if (frameDrawn_) {
        drawFrame();
    } else if (measureFill_ && runningScene()) {
        const size_t first = queueScene();
        // A skipped frame that holds a picture or a drawing state not met before is drawn in full
        // after all.
        if (drawNewWays_ && addNewWays(first)) {
            frameDrawn_ = true;
            ++drawnFrames_;
            backend_->beginFrame();
            queueReadying();
            backend_->execute(queue_);
            backend_->endFrame();
        } else {
            // Only the scene's commands are dropped after measuring; those queued before it, such
            // as drawing into render targets, still run below.
            queue_.truncate(first);
            frameMeasured_ = true;
            if (drawNewWays_) queueReadying();
            if (!queue_.emptyQueue()) backend_->execute(queue_);
        }
    } else if (!queue_.emptyQueue()) {
        // Work queued outside a visit (drawing into render targets) still runs on time.
        backend_->execute(queue_);
    }
    // A scene has gone: its pictures go too. Only now, with the queue empty, since queued
    // commands point at textures.
    if (releaseTextures_) {
        releaseTextures_ = false;
        textureSource_->releaseUnused();
    }
    textureSource_->afterFrame();
}

void Director::stepFrame(double dt) {
    totalTime_ += dt;
    ++totalFrames_;
    if (fade_.active) {
        fade_.elapsed += dt;
        // Summed steps fall short of the exact time: ten of 0.1 give slightly less than 1, and
        // without the margin a fade of 1 s would last a frame longer.
        if (fade_.elapsed >= fade_.duration - Action::kTimeEpsilon) finishFade();
    }
    const bool wasFading = fade_.active;
    if (stack_.empty()) {
        quiet_ = false;
        return;
    }
    // A copy of the pointer, since the step may replace or pop the scene while its code is still
    // running.
    std::shared_ptr<Scene> top = stack_.back();
    // Holds what happened since the last step, such as input or a scene switch; stirred_ is then
    // cleared so that it can tell what happens during this one.
    const bool stirredBefore = stirred_;
    stirred_ = false;
    top->step(dt);
    // Quiet means the picture has no reason to differ from the last one: no fade, no input or
    // switch before or during the step, an idle scene, nothing queued and the same scene on top.
    quiet_ = !wasFading && !fade_.active && !stirredBefore && !stirred_ && top->lastStepIdle() &&
             queue_.emptyQueue() && top == stack_.back();
}

// ---- Resolution ----

void Director::setFrameSize(float w, float h) {
    if (w > 0 && h > 0) frameSize_ = {w, h};
}

void Director::setDesignResolution(float w, float h) {
    // Written as a negated test so that NaN is refused as well as zero and negative sizes, which
    // frameScale() would divide by.
    if (!(w > 0 && h > 0)) return;
    design_ = {w, h};
    designSet_ = true;
}

Size Director::visibleSize() const {
    return designSet_ ? design_ : frameSize_;
}

// Frame pixels per design unit, each axis on its own: a 1920x1080 frame over a 960x540 design
// gives 2 and 2, and a different aspect ratio stretches the picture.
Vec2 Director::frameScale() const {
    Size v = visibleSize();
    return {frameSize_.width / v.width, frameSize_.height / v.height};
}

// Frame y runs down from the top and design y up from the bottom: with a frame 1080 high and a
// scale of 2, pixel row 0 becomes 540 and row 1080 becomes 0.
Vec2 Director::frameToDesign(Vec2 px) const {
    Vec2 s = frameScale();
    return {px.x / s.x, (frameSize_.height - px.y) / s.y};
}

Vec2 Director::designToFrame(Vec2 d) const {
    Vec2 s = frameScale();
    return {d.x * s.x, frameSize_.height - d.y * s.y};
}

// ---- Input ----

void Director::dispatchTouch(TouchPhase phase, int id, Vec2 location) {
    stirred_ = true;
    if (stack_.empty() || fade_.active) return;
    // Held for the call, as a handler may switch scenes and drop the last other reference to this
    // one.
    std::shared_ptr<Scene> top = stack_.back();
    events_.dispatchTouch(top.get(), phase, id, location);
}

void Director::dispatchKey(KeyCode key, bool pressed) {
    stirred_ = true;
    if (stack_.empty() || fade_.active) return;
    std::shared_ptr<Scene> top = stack_.back();
    events_.dispatchKey(top.get(), key, pressed);
}

// ---- Rendering ----

void Director::drawFrame() {
    ++drawnFrames_;
    // By now the driver has long drawn that frame: a copy at its end would wait for it.
    if (keepNextFrame_) keepScreen();
    if (keepLeaving_ && !fade_.active) {
        // A scene is about to come: the copy's texture is made in the wait, as making one
        // costs several times the copy.
        auto next = upcoming_.lock();
        if (!next || next.get() == runningScene())
            keptStore_.reset();
        else if (!keptStore_)
            keptStore_ = backend_->copyScreen();
    }
    // With a hook, beginFrame() waits until the hook has had the finished queue; without one it
    // comes before the scene is visited.
    if (!beforeRender_) backend_->beginFrame();
    queueScene();
    if (beforeRender_) {
        beforeRender_(queue_);
        backend_->beginFrame();
    }
    // Added after the hook, which therefore sees the scene's commands without the readying quads.
    queueReadying();
    backend_->execute(queue_);
    backend_->endFrame();
    // The copy is taken right now, or with screenKept_ set, at the start of the next drawFrame().
    // If that next frame is skipped, mainLoop() gives the copy up.
    if (keepAfterFrame_) {
        if (screenKept_)
            keepNextFrame_ = true;
        else
            keepScreen();
        keepAfterFrame_ = false;
    }
}

void Director::keepScreen() {
    keepAfterFrame_ = keepNextFrame_ = false;
    // The fade may have ended, or another scene may be leaving, since the copy was asked for; the
    // screen would then belong to the wrong scene.
    if (!keptOf_ || keptOf_ != fade_.drawnOut) {
        dropKept();
        return;
    }
    kept_ = backend_->copyScreen(keptStore_);
    keptStore_.reset();
    if (!kept_) {
        dropKept();
        return;
    }
    // Opaque throughout (LeavingCommands::plain): it hides what is under it and is drawn with
    // blending off.
    PictureCoverage& c = kept_->coverage;
    c = PictureCoverage{};
    c.known = c.opaque = true;
    c.shown = c.solid = PixelBox{0, 0, kept_->pixelWidth, kept_->pixelHeight};
}

// Leaves keptStore_ alone: that texture was made ahead for a copy still to come, and finishFade()
// lets go of it separately.
void Director::dropKept() {
    kept_.reset();
    keptOf_ = nullptr;
    keptCommands_.clear();
    keepAfterFrame_ = keepNextFrame_ = false;
}

// Decides how the leaving scene, queued from `first` on, reaches the screen: as its own commands,
// as these plus a copy taken for later frames, or as the copy alone.
void Director::drawLeaving(size_t first) {
    LeavingFrame f;
    f.veilShows = std::lround(fadeAlpha() * 255.f) > 0;
    int depth = 0;
    // Looks through the commands queued before the scene for one that touches the screen itself.
    // Drawing between PushTarget and PopTarget goes into a texture and does not count.
    for (size_t i = 0; i < first && !f.screenInFront; ++i) {
        const RenderCommand& c = queue_.commands()[i];
        if (c.kind == RenderCommand::Kind::PushTarget) ++depth;
        if (c.kind == RenderCommand::Kind::PopTarget) --depth;
        const bool draws = c.kind == RenderCommand::Kind::Quads ||
                           c.kind == RenderCommand::Kind::Clear ||
                           c.kind == RenderCommand::Kind::SetColorMask;
        f.screenInFront = depth <= 0 && draws;
    }
    Color4F base;
    f.plain = backend_->frameBase(base) && LeavingCommands::plain(queue_, first);
    // The copy serves only the scene it was taken of and only at the present frame size; after a
    // resize its pixels would no longer match.
    f.kept = kept_ && keptOf_ == fade_.drawnOut &&
             kept_->pixelWidth == int(std::lround(frameSize_.width)) &&
             kept_->pixelHeight == int(std::lround(frameSize_.height));
    f.sameAsKept = f.kept && keptCommands_.sameAs(queue_, first);
    switch (leavingDraw(f)) {
        case LeavingDraw::Scene:
            dropKept();
            return;
        case LeavingDraw::SceneAndKeep:
            dropKept();
            // The commands are noted now and the screen is copied after the frame, so that a later
            // frame can compare its own commands with those behind the copy.
            keptCommands_.take(queue_, first);
            keptOf_ = fade_.drawnOut;
            keepAfterFrame_ = true;
            return;
        case LeavingDraw::Kept:
            break;
    }
    // One quad with the copy takes the place of all the scene's commands. The fade's black is not
    // in the queue yet; queueScene() lays it over the quad afterwards.
    queue_.truncate(first);
    const Size v = visibleSize();
    queue_.addQuad(kept_.get(), ShaderKind::Textured, BlendFunc::premultiplied(),
                   framebufferCopyQuad(v.width, v.height));
    drewKept_ = true;
}

size_t Director::queueScene() {
    // Commands queued since the last frame (drawing into a render target from a touch handler)
    // stay in front of the scene's own and run first.
    Scene* s = runningScene();
    // For a fade of 1 s, the old scene is drawn while less than 0.5 s has passed. The running
    // scene is stepped all the while but not seen.
    const bool leaving = fade_.active && fade_.elapsed < fade_.duration / 2 && fade_.drawnOut;
    if (leaving) s = fade_.drawnOut;
    const size_t firstSceneCommand = queue_.commands().size();
    if (s) s->visit(queue_, Affine::identity());
    keepAfterFrame_ = false;
    drewKept_ = false;
    if (leaving && keepLeaving_)
        drawLeaving(firstSceneCommand);
    else if (kept_)
        dropKept();
    if (fade_.active) {
        // A black quad over the visible area, with its alpha taken from the fade: at 0.5 that is
        // 128.
        uint8_t a = uint8_t(std::lround(fadeAlpha() * 255.f));
        Size v = visibleSize();
        Color4B black{0, 0, 0, a};
        Quad q;
        q.bl = {0, 0, black, 0, 1};
        q.br = {v.width, 0, black, 1, 1};
        q.tl = {0, v.height, black, 0, 0};
        q.tr = {v.width, v.height, black, 1, 0};
        queue_.addQuad(nullptr, ShaderKind::Solid, BlendFunc::premultiplied(), q);
    }
    Color4F base;
    const bool known = backend_->frameBase(base);
    // Folding and culling touch only commands from the scene on, and come before the measuring
    // below, so the fill and draw calls reported are those really sent.
    queue_.foldVeils(visibleSize(), firstSceneCommand, known ? &base : nullptr);
    queue_.cullHidden(visibleSize(), firstSceneCommand);
    if (measureFill_) {
        lastFill_ = screensFilled(queue_, firstSceneCommand, visibleSize());
        lastDrawCalls_ = drawCallsOf(queue_);
    }
    return firstSceneCommand;
}

bool Director::DrawState::operator==(const DrawState& o) const {
    return shader == o.shader && blend == o.blend && opaque == o.opaque && textured == o.textured &&
           target == o.target && powerOfTwoWide == o.powerOfTwoWide &&
           powerOfTwoHigh == o.powerOfTwoHigh && mapped == o.mapped;
}

// Reduces a draw to the traits that tell one way of drawing from another. The texture itself is
// not among them, so two pictures with the same traits count as one way. In pot, 8 & 7 is 0 but 12
// & 11 is 8, so 12 is no power of two.
Director::DrawState Director::drawStateOf(const QuadCommand& quads) {
    const Texture* t = quads.texture;
    auto pot = [](int n) { return n > 0 && (n & (n - 1)) == 0; };
    return DrawState{quads.shader,
                     quads.blend,
                     quads.opaque,
                     t != nullptr,
                     t && t->glFramebuffer != 0,
                     t && pot(t->pixelWidth),
                     t && pot(t->pixelHeight),
                     !quads.map.identity()};
}

// Tells whether the frame from `first` on holds anything new, and records it, so that the same
// content answers false the next time.
bool Director::addNewWays(size_t first) {
    // Fixed before the loop, which appends quads of its own that must not be examined.
    const size_t end = queue_.commands().size();
    bool any = false;
    int depth = 0;
    for (size_t i = first; i < end; ++i) {
        const RenderCommand& c = queue_.commands()[i];
        if (c.kind == RenderCommand::Kind::PushTarget) ++depth;
        if (c.kind == RenderCommand::Kind::PopTarget) --depth;
        if (c.kind != RenderCommand::Kind::Quads || c.quads.quadCount == 0) continue;
        if (depth == 0 && c.quads.texture && c.quads.map.identity() &&
            drawnPictures_.insert(c.quads.texture->name).second)
            any = true;
        // The same state counts separately on the screen and inside a render target.
        const DrawnWay way{drawStateOf(c.quads), depth != 0};
        if (std::find(drawnWays_.begin(), drawnWays_.end(), way) != drawnWays_.end()) continue;
        drawnWays_.push_back(way);
        any = true;
        if (depth != 0) continue;           // a quad of no area goes on the screen
        const QuadCommand quads = c.quads;  // the queue grows below
        Quad q = queue_.quads()[quads.firstQuad];
        q.br.x = q.tl.x = q.tr.x = q.bl.x;
        q.br.y = q.tl.y = q.tr.y = q.bl.y;
        queue_.addQuad(quads.texture, quads.shader, quads.blend, q, quads.map);
    }
    return any;
}

// Visits the scene into a queue that is never executed, only to list each drawing state on the
// screen once, in drawing order, with a quad that can ready it.
std::vector<Director::ToReady> Director::waysToReady(Scene& scene) const {
    std::vector<ToReady> ways;
    RenderQueue visited;
    scene.visit(visited, Affine::identity());
    int depth = 0;
    for (const RenderCommand& c : visited.commands()) {
        if (c.kind == RenderCommand::Kind::PushTarget) ++depth;
        if (c.kind == RenderCommand::Kind::PopTarget) --depth;
        if (c.kind != RenderCommand::Kind::Quads || depth != 0 || c.quads.quadCount == 0) continue;
        const DrawState state = drawStateOf(c.quads);
        auto same = [&state](const ToReady& r) { return r.state == state; };
        if (readiedLate(state) || std::any_of(ways.begin(), ways.end(), same)) continue;
        // c.keep goes along because the visited queue ends with this function, while the entry may
        // wait many frames for its turn.
        ToReady r{state, c.keep, c.quads, visited.quads()[c.quads.firstQuad]};
        // All four corners at one point: the renderer readies the way and fills nothing.
        r.quad.br.x = r.quad.tl.x = r.quad.tr.x = r.quad.bl.x;
        r.quad.br.y = r.quad.tl.y = r.quad.tr.y = r.quad.bl.y;
        // The fade's black is folded into the quads under it: the same way under a map.
        ToReady dimmed = r;
        dimmed.state.mapped = true;
        dimmed.command.map.scale = 0.5f;
        ways.push_back(std::move(r));
        if (!readiedLate(dimmed.state)) ways.push_back(std::move(dimmed));
    }
    // The fade's black comes with every switch: see-through, and opaque at its middle.
    for (bool opaque : {false, true}) {
        DrawState state{
            ShaderKind::Solid, BlendFunc::premultiplied(), opaque, false, false, false, false};
        auto same = [&state](const ToReady& r) { return r.state == state; };
        if (readiedLate(state) || std::any_of(ways.begin(), ways.end(), same)) continue;
        ToReady r{state, nullptr, QuadCommand{}, Quad{}};
        r.command.shader = ShaderKind::Solid;
        r.command.blend = BlendFunc::premultiplied();
        for (Vertex* v : {&r.quad.bl, &r.quad.br, &r.quad.tl, &r.quad.tr})
            v->color = Color4B{0, 0, 0, uint8_t(opaque ? 255 : 128)};
        ways.push_back(std::move(r));
    }
    return ways;
}

// States from readyFirstFrame() are in both lists and so do not count yet: they are readied once
// more by queueReadying(), which takes them off the early list.
bool Director::readiedLate(const DrawState& state) const {
    return std::find(readied_.begin(), readied_.end(), state) != readied_.end() &&
           std::find(readiedEarly_.begin(), readiedEarly_.end(), state) == readiedEarly_.end();
}

// Does at most one piece of work per call, to spread the cost over the frames before a scene is
// seen. That scene is the running one while a fade still shows the old one, else the one announced
// in upcoming_.
void Director::queueReadying() {
    Scene* next = nullptr;
    if (fade_.active && fade_.elapsed < fade_.duration / 2 && fade_.drawnOut)
        next = runningScene();
    else if (auto held = upcoming_.lock(); held && held.get() != runningScene())
        next = held.get();
    if (!next) {
        // Nothing comes: let go of the pictures held for it.
        toReady_.clear();
        readying_.reset();
        return;
    }
    // An empty list for the same scene means the work is finished; for another scene it only means
    // that the list has not been made.
    const bool known = readying_.lock().get() == next;
    if (known && toReady_.empty()) return;
    // Visiting decodes what is not decoded yet: wait until the background has done it.
    if (textureSource_->picturesPending()) return;
    // Its own drawing ahead first, one a frame: drawing into a target compiles code too.
    if (next->runDrawAhead(queue_)) return;
    if (!known) {
        // A weak reference, so that readying a scene does not keep it alive.
        readying_ = next->weak_from_this();
        toReady_ = waysToReady(*next);
    }
    if (toReady_.empty()) return;
    ToReady r = std::move(toReady_.front());
    toReady_.erase(toReady_.begin());
    // An early state is already in readied_; taking it off the early list is enough for
    // readiedLate() to hold from now on.
    auto early = std::find(readiedEarly_.begin(), readiedEarly_.end(), r.state);
    if (early != readiedEarly_.end())
        readiedEarly_.erase(early);
    else
        readied_.push_back(r.state);
    queue_.addQuad(r.command.texture, r.command.shader, r.command.blend, r.quad, r.command.map);
}

// Does in one go, before any frame, what queueReadying() spreads out. It returns false without a
// scene, or when pictures are still pending after the given time; a negative time counts as 0 and
// still allows one try.
bool Director::readyFirstFrame(double patienceSeconds) {
    Scene* s = runningScene();
    if (!s) return false;
    using Clock = std::chrono::steady_clock;
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(std::max(patienceSeconds, 0.0)));
    while (textureSource_->picturesPending()) {
        // mainLoop() makes this call after each frame; no frames run during the wait, so it is
        // made here.
        textureSource_->afterFrame();
        if (!textureSource_->picturesPending()) break;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::vector<ToReady> ways = waysToReady(*s);
    RenderQueue now;
    for (const ToReady& r : ways) {
        readied_.push_back(r.state);
        readiedEarly_.push_back(r.state);
        now.addQuad(r.command.texture, r.command.shader, r.command.blend, r.quad, r.command.map);
    }
    if (!now.emptyQueue()) backend_->execute(now);
    return true;
}

// Null brings back the backend that draws nothing, as null in setTextureSource() brings back the
// default source, so neither member is ever empty.
void Director::setRenderBackend(std::shared_ptr<RenderBackend> backend) {
    backend_ = backend ? std::move(backend) : std::make_shared<NullRenderBackend>();
}

void Director::setTextureSource(std::shared_ptr<TextureSource> source) {
    textureSource_ = source ? std::move(source) : defaultTextureSource_;
}

}  // namespace qe
