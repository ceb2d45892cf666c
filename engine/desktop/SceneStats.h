#pragma once

// --stats: as each scene ends (and at the end of the run) one line
//   stats NAME frames=N draw_calls_max=N fill_max=X.XX fill_fade_max=X.XX
// frames counts the frames measured while it was the running scene (every frame: a fast
// headless run measures the frames it does not draw); fill is in screens of pixels
// its quads cover, clipped to the screen (engine/core/FillMeter.h). A fade's frames count for
// the scene coming in, whose run starts with the fade.
// Each scene change also prints, once the new scene has been drawn (its fade over), one line
//   switch NAME build_ms=X.X first_frame_ms=X.X fade_frame_max_ms=X.X
// build_ms is the frame in which the scene was made and entered, first_frame_ms the first frame
// that drew it (without a fade that is the same frame), fade_frame_max_ms the longest frame of
// the switch's fade after the build (0.0 without a fade). Wall time of the frame's work, from
// beforeFrame() to afterFrame().
// After each scene's stats line comes
//   time NAME frame_max_ms=X.X frames_over_budget=N
// the longest frame from its switch to the next one (its fade, its build, a scene it builds
// ahead) and how many took longer than one frame at 60 frames a second.

#include <chrono>
#include <string>

#include "engine/core/FillMeter.h"

namespace qe {

class Director;

class SceneStats {
  public:
    explicit SceneStats(bool enabled) : enabled_(enabled) {}
    void beforeFrame();
    void afterFrame(const std::string& sceneName, const Director& director);
    void finish();
    // The line for a scene's figures.
    static std::string line(const std::string& name, const FillRecord& record);

  private:
    bool enabled_;
    const void* scene_ = nullptr;
    std::string name_;
    FillRecord record_;
    double frameMaxMs_ = 0;
    unsigned long framesOverBudget_ = 0;

    struct Switch {
        bool open = false;
        std::string name;
        double buildMs = 0, firstFrameMs = -1, fadeMaxMs = 0;
        float lastAlpha = 0;
    };
    void trackSwitch(bool changed, const std::string& name, const Director& director, double ms);
    std::chrono::steady_clock::time_point frameStart_;
    Switch switch_;
};

}  // namespace qe
