#include "engine/desktop/SceneStats.h"

#include <cstdio>

#include "engine/core/Director.h"

namespace qe {

std::string SceneStats::line(const std::string& name, const FillRecord& r) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "stats %s frames=%lu draw_calls_max=%zu fill_max=%.2f fill_fade_max=%.2f",
                  name.empty() ? "-" : name.c_str(), r.frames, r.drawCallsMax, r.fillMax,
                  r.fillFadeMax);
    return text;
}

void SceneStats::afterFrame(const std::string& sceneName, const Director& director) {
    if (!enabled_) return;
    const void* scene = director.runningScene();
    if (scene != scene_) {
        finish();
        scene_ = scene;
        name_ = sceneName;
    }
    if (!scene_ || !director.frameMeasured()) return;
    record_.add(director.lastDrawCalls(), director.lastFill(), director.isFading());
}

void SceneStats::finish() {
    if (enabled_ && scene_) std::printf("%s\n", line(name_, record_).c_str());
    std::fflush(stdout);
    scene_ = nullptr;
    record_ = FillRecord();
}

}  // namespace qe
