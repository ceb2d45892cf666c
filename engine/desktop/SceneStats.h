#pragma once

// --stats: as each scene ends (and at the end of the run) one line
//   stats NAME frames=N draw_calls_max=N fill_max=X.XX fill_fade_max=X.XX
// frames counts the frames measured while it was the running scene (every frame: a fast
// headless run measures the frames it does not draw); fill is in screens of pixels
// its quads cover, clipped to the screen (engine/core/FillMeter.h). A fade's frames count for
// the scene coming in, whose run starts with the fade.

#include <string>

#include "engine/core/FillMeter.h"

namespace qe {

class Director;

class SceneStats {
  public:
    explicit SceneStats(bool enabled) : enabled_(enabled) {}
    void afterFrame(const std::string& sceneName, const Director& director);
    void finish();
    // The line for a scene's figures.
    static std::string line(const std::string& name, const FillRecord& record);

  private:
    bool enabled_;
    const void* scene_ = nullptr;
    std::string name_;
    FillRecord record_;
};

}  // namespace qe
