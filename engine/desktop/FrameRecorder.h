#pragma once

// Saves pictures of the run for --frames DIR: each new scene's first settled frame (no fade runs
// and the scene has run half a second) as "NNN-<scene>-start.png", and the last settled frame a
// scene showed before it was left as "NNN-<scene>-end.png". NNN counts scenes from 001.

#include <cstdint>
#include <string>

#include "engine/render/Image.h"

namespace qe {

class Director;
class GLRenderBackend;

class FrameRecorder {
  public:
    explicit FrameRecorder(std::string folder);
    bool enabled() const { return !folder_.empty(); }

    // Whether the frame just stepped may be saved, so a run that draws only on request must
    // draw it: the pictures are taken one frame in kFrameGrid, once the scene has settled.
    bool wantsFrame(const Director& director) const;
    static constexpr unsigned kFrameGrid = 6;

    // Call after each frame, before the window swaps; it reads only frames that were drawn.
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

// Saves every frame of every fade for --fade-frames DIR, so that each one can be checked: fade
// NNN goes into DIR/NNN-<from>-<to>/ as 000.png (the last frame drawn before the fade), then one
// picture per frame while the fade runs, then the first frame after it. The run must draw every
// frame while a fade runs (the runner sets that up); frames that were not drawn are skipped.
class FadeRecorder {
  public:
    explicit FadeRecorder(std::string folder);
    bool enabled() const { return !folder_.empty(); }

    // Call after each drawn frame, before the window swaps.
    void afterFrame(const std::string& sceneName, const Director& director,
                    GLRenderBackend& backend);
    int fadesSeen() const { return fadeNumber_; }

  private:
    void save(const Image& frame);

    std::string folder_;
    std::string fadeFolder_;  // of the fade being recorded, "" between fades
    std::string sceneName_;   // shown in the last frame
    int fadeNumber_ = 0;
    int frameNumber_ = 0;
    bool wasFading_ = false;
    uint64_t lastDrawn_ = 0;
    Image previous_;  // straight alpha, the frame before this one
};

}  // namespace qe
