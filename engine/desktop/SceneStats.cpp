/*
 * Times each frame and gathers fill figures for the running scene, printing them to stdout when
 * the scene changes or finish() is called. beforeFrame() stores the start time that afterFrame()
 * measures from, so the two must enclose the frame's work in that order. afterFrame() spots a
 * change by comparing the director's scene pointer with the last one, closes the old totals, then
 * passes the frame to trackSwitch() and the new totals. The last scene's lines appear only if
 * finish() is called after it.
 */
#include "engine/desktop/SceneStats.h"

#include <algorithm>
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

void SceneStats::beforeFrame() {
    if (enabled_) frameStart_ = std::chrono::steady_clock::now();
}

void SceneStats::trackSwitch(bool changed, const std::string& name, const Director& director,
                             double ms) {
    float alpha = director.fadeAlpha();
    if (changed) {
        switch_ = Switch{};
        switch_.open = true;
        switch_.name = name;
        switch_.buildMs = ms;
        if (!director.isFading() && director.frameMeasured()) switch_.firstFrameMs = ms;
    } else if (switch_.open) {
        if (director.isFading() || alpha > 0) switch_.fadeMaxMs = std::max(switch_.fadeMaxMs, ms);
        // The incoming scene is drawn from the middle of the fade, where the black starts to go.
        if (switch_.firstFrameMs < 0 && director.frameMeasured() &&
            (!director.isFading() || alpha < switch_.lastAlpha))
            switch_.firstFrameMs = ms;
    }
    // Stored after the comparison above, so the next frame sees this one's alpha: with 0.8, 1.0,
    // 0.7 the third frame is the first to fall.
    switch_.lastAlpha = alpha;
    if (switch_.open && switch_.firstFrameMs >= 0 && !director.isFading()) {
        std::printf("switch %s build_ms=%.1f first_frame_ms=%.1f fade_frame_max_ms=%.1f\n",
                    switch_.name.empty() ? "-" : switch_.name.c_str(), switch_.buildMs,
                    switch_.firstFrameMs, switch_.fadeMaxMs);
        std::fflush(stdout);
        switch_.open = false;
    }
}

void SceneStats::afterFrame(const std::string& sceneName, const Director& director) {
    if (!enabled_) return;
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - frameStart_)
            .count();
    const void* scene = director.runningScene();
    bool changed = scene != scene_;
    if (changed) {
        // Must run before scene_ and name_ are replaced, since it prints the old scene's totals
        // under the old name.
        finish();
        scene_ = scene;
        name_ = sceneName;
    }
    if (scene_) {
        trackSwitch(changed, sceneName, director, ms);
        frameMaxMs_ = std::max(frameMaxMs_, ms);
        // The budget is about 16.67 ms: a 16.6 ms frame passes, a 16.7 ms one counts.
        if (ms > 1000.0 / 60) ++framesOverBudget_;
    }
    if (!scene_ || !director.frameMeasured()) return;
    record_.add(director.lastDrawCalls(), director.lastFill(), director.isFading());
}

void SceneStats::finish() {
    if (enabled_ && scene_) {
        std::printf("%s\n", line(name_, record_).c_str());
        std::printf("time %s frame_max_ms=%.1f frames_over_budget=%lu\n",
                    name_.empty() ? "-" : name_.c_str(), frameMaxMs_, framesOverBudget_);
    }
    std::fflush(stdout);
    scene_ = nullptr;
    record_ = FillRecord();
    frameMaxMs_ = 0;
    framesOverBudget_ = 0;
}

}  // namespace qe
