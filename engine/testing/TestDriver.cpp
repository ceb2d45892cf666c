/*
 * Runs the Director in fixed time steps, sends it made-up input and records the quads of each
 * frame. The constructor resets the Director and then configures the new one. Touches and keys are
 * dispatched at once, without a frame; time passes only through step, which advance and drag also
 * use.
 */
#include "engine/testing/TestDriver.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/core/Scene.h"
#include "engine/core/SizeOnlyTextureSource.h"

namespace qe {

void RecordingRenderBackend::beginFrame() {
    NullRenderBackend::beginFrame();
    // Cleared when a frame begins, not when it ends, so tests can read the last frame between
    // steps.
    quads_.clear();
    textures_.clear();
    maps_.clear();
    ++frames_;
}

void RecordingRenderBackend::onQuads(const RenderCommand& cmd, const std::vector<Quad>& quads) {
    // The three vectors grow together, so one index describes one quad. With firstQuad 4 and
    // quadCount 2, quads[4] and quads[5] are copied.
    for (size_t i = 0; i < cmd.quads.quadCount; ++i) {
        quads_.push_back(quads[cmd.quads.firstQuad + i]);
        textures_.push_back(cmd.quads.texture);
        maps_.push_back(cmd.quads.map);
    }
}

TestDriver::TestDriver(double stepSeconds)
    : step_(stepSeconds > 0 ? stepSeconds : 1.0 / 60.0),
      backend_(std::make_shared<RecordingRenderBackend>()) {
    Director::resetInstance();
    setUpDirector();
}

void TestDriver::setUpDirector() {
    Director& d = Director::instance();
    d.setFrameSize(768, 1024);
    d.setDesignResolution(768, 1024);
    d.setClockMode(ClockMode::FixedStep);
    d.setAnimationInterval(step_);
    d.setRenderBackend(backend_);
    // Unset and empty both leave the resolver alone.
    if (const char* assets = std::getenv("QUILLAMON_ASSETS"); assets && *assets) {
        std::string dir = std::string(assets) + "/";
        d.defaultTextureSource()->setResolver([dir](const std::string& name) {
            std::string path = dir + name;
            return std::ifstream(path).good() ? path : name;
        });
    }
}

TestDriver::~TestDriver() {
    Director::resetInstance();
}

void TestDriver::run(std::shared_ptr<Scene> scene) {
    director().runWithScene(std::move(scene));
}

void TestDriver::step(int n) {
    for (int i = 0; i < n; ++i) director().mainLoop(step_);
}

long TestDriver::framesFor(double seconds, double step) {
    // Written as negations so that NaN also gives 0 frames.
    if (!(seconds > 0) || !(step > 0)) return 0;
    // Rounding may put a whole quotient a hair above its integer, and ceil would then add a frame;
    // the 1e-6 absorbs that. A true fraction still rounds up: 0.51 s at 1/60 is 30.6, so 31
    // frames.
    return long(std::ceil(seconds / step - 1e-6));
}

void TestDriver::advance(double seconds) {
    step(int(framesFor(seconds, step_)));
}

void TestDriver::touchDown(Vec2 p, int id) {
    director().dispatchTouch(TouchPhase::Began, id, p);
}
void TestDriver::touchMove(Vec2 p, int id) {
    director().dispatchTouch(TouchPhase::Moved, id, p);
}
void TestDriver::touchUp(Vec2 p, int id) {
    director().dispatchTouch(TouchPhase::Ended, id, p);
}
void TestDriver::touchCancel(Vec2 p, int id) {
    director().dispatchTouch(TouchPhase::Cancelled, id, p);
}

void TestDriver::tap(Vec2 p, int framesHeld) {
    touchDown(p);
    step(framesHeld);
    touchUp(p);
}

void TestDriver::drag(Vec2 from, Vec2 to, int steps) {
    if (steps < 1) steps = 1;
    touchDown(from);
    for (int i = 1; i <= steps; ++i) {
        float t = float(i) / float(steps);
        // The last move uses `to` itself, free of rounding. From x = 0 to 100 in 4 steps the moves
        // are at 25, 50, 75 and 100.
        Vec2 p = i == steps ? to : Vec2(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
        touchMove(p);
        step(1);
    }
    touchUp(to);
}

void TestDriver::pressKey(KeyCode key) {
    // Both events go out with no frame between them.
    director().dispatchKey(key, true);
    director().dispatchKey(key, false);
}

void TestDriver::pressBack() {
    pressKey(KeyCode::Back);
}

}  // namespace qe
