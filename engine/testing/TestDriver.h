// Drives the engine from tests the way a player and the clock do: it resets the Director,
// installs a fixed 1/60 s step, the 768 x 1024 design resolution and a recording render
// backend, and feeds touches and keys through the Director's dispatch functions. Sprites get
// their sizes from the PNG headers in the folder named by QUILLAMON_ASSETS when it is set
// (the test helper sets it to the generated assets), else from the names as given.
//
//   qe::TestDriver drv;
//   drv.run(MyScene::createScene());
//   drv.advance(2.5);           // whole frames: ceil(2.5 * 60) = 150
//   drv.tap({384, 512});
#pragma once

#include <memory>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/RenderQueue.h"

namespace qe {

class Scene;

// Counts and logs state changes like the null backend, and keeps a copy of the quads of the last
// frame.
class RecordingRenderBackend : public NullRenderBackend {
  public:
    void beginFrame() override;

    const std::vector<Quad>& lastFrameQuads() const { return quads_; }
    // The textures of the quads of the last frame, one entry per quad (null for solid quads).
    const std::vector<const Texture*>& lastFrameTextures() const { return textures_; }
    // Their colour maps (identity but under a folded veil).
    const std::vector<ColorMap>& lastFrameMaps() const { return maps_; }
    size_t framesDrawn() const { return frames_; }

  protected:
    void onQuads(const RenderCommand& cmd, const std::vector<Quad>& quads) override;

  private:
    std::vector<Quad> quads_;
    std::vector<const Texture*> textures_;
    std::vector<ColorMap> maps_;
    size_t frames_ = 0;
};

class TestDriver {
  public:
    explicit TestDriver(double stepSeconds = 1.0 / 60.0);
    ~TestDriver();  // resets the Director again so nothing leaks into the next test
    TestDriver(const TestDriver&) = delete;
    TestDriver& operator=(const TestDriver&) = delete;

    Director& director() { return Director::instance(); }
    // Gives the director there is now the driver's settings (the constructor does it; again
    // after a fresh engine, engine/testing/FreshEngine.h).
    void setUpDirector();
    RecordingRenderBackend& backend() { return *backend_; }
    double stepSeconds() const { return step_; }

    // runWithScene, no frame advanced.
    void run(std::shared_ptr<Scene> scene);
    // Runs n frames.
    void step(int n = 1);
    // Runs the whole frames that cover `seconds`: ceil(seconds / step), without float drift
    // (0.7 s at 1/60 is exactly 42 frames).
    void advance(double seconds);
    static long framesFor(double seconds, double step);

    // Single finger (id 0 unless given). Locations are in design space.
    void touchDown(Vec2 p, int id = 0);
    void touchMove(Vec2 p, int id = 0);
    void touchUp(Vec2 p, int id = 0);
    void touchCancel(Vec2 p, int id = 0);
    // Down and up at p with `framesHeld` frames in between (0: no frame in between).
    void tap(Vec2 p, int framesHeld = 0);
    // Down at `from`, `steps` moves along the line each followed by one frame, the last at
    // `to`, then up at `to`.
    void drag(Vec2 from, Vec2 to, int steps = 10);
    // Back key press and release.
    void pressBack();
    void pressKey(KeyCode key);

  private:
    double step_;
    std::shared_ptr<RecordingRenderBackend> backend_;
};

}  // namespace qe
