#pragma once

// Saves pictures of the run for --frames DIR: each new scene's first settled frame (no fade runs
// and the scene has run half a second) as "NNN-<scene>-start.png", and the last settled frame a
// scene showed before it was left as "NNN-<scene>-end.png". NNN counts scenes from 001.

#include <string>

#include "engine/render/Image.h"

namespace qe {

class Director;
class GLRenderBackend;

class FrameRecorder {
  public:
    explicit FrameRecorder(std::string folder);
    bool enabled() const { return !folder_.empty(); }

    // Call after each drawn frame, before the window swaps.
    void afterFrame(const std::string& sceneName, const Director& director,
                    GLRenderBackend& backend);
    // Saves the current scene's last frame (at the end of the run).
    void finish();
    int scenesSeen() const { return sceneNumber_; }

  private:
    std::string fileName(const char* suffix) const;
    void saveEnd();

    std::string folder_;
    const void* scene_ = nullptr;
    std::string sceneName_;
    int sceneNumber_ = 0;
    double sceneStart_ = 0;
    bool startSaved_ = false;
    double lastGrab_ = -1;
    Image lastFrame_;  // straight alpha, the newest settled picture of the current scene
};

}  // namespace qe
