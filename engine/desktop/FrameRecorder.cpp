/*
 * Saves PNG pictures of a running game from the screen that the render backend reads back.
 * FrameRecorder keeps a start and an end frame for each scene: it holds the latest grab in memory
 * and writes it out once the scene changes or finish is called. FadeRecorder writes every drawn
 * frame of a fade into a folder of its own, along with the frame before and the frame after. Both
 * expect afterFrame to be called after each frame, as they notice changes by comparing with what
 * the last call left behind.
 */
#include "engine/desktop/FrameRecorder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/render/GLRenderBackend.h"
#include "engine/storage/FileSystem.h"

namespace qe {
namespace {
constexpr double kSettleSeconds = 0.5;
// Reading the screen back costs a little; a tenth of a second is fresh enough for an end frame.
constexpr double kGrabEverySeconds = 0.1;

// Scene names come from class names; keep file names plain.
std::string safeName(const std::string& name) {
    // Works byte by byte, so "Main Menu" gives "Main_Menu" and a two-byte UTF-8 letter gives two
    // underscores.
    std::string out;
    for (char c : name) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '_' || c == '-';
        out += plain ? c : '_';
    }
    return out.empty() ? "scene" : out;
}
}  // namespace

FrameRecorder::FrameRecorder(std::string folder) : folder_(std::move(folder)) {
    if (enabled() && !makeFolders(folder_, 0755)) {
        logf(LogLevel::Warn, "cannot create the frames folder %s (%s); no frames are saved",
             printable(folder_).c_str(), std::strerror(errno));
        folder_.clear();
    }
}

std::string FrameRecorder::fileName(const char* suffix) const {
    char number[16];
    std::snprintf(number, sizeof number, "%03d", sceneNumber_);
    return folder_ + "/" + number + "-" + safeName(sceneName_) + "-" + suffix + ".png";
}

void FrameRecorder::saveEnd() {
    if (lastFrame_.empty()) return;
    std::string path = fileName("end");
    std::string why;
    if (!savePngFile(path, lastFrame_, 1, &why))
        logf(LogLevel::Warn, "cannot save %s (%s)", printable(path).c_str(), why.c_str());
    // Emptied so that the frame is not written twice, and so that afterFrame grabs anew for the
    // next scene without waiting.
    lastFrame_ = Image();
}

void FrameRecorder::afterFrame(const std::string& sceneName, const Director& director,
                               GLRenderBackend& backend) {
    if (!enabled()) return;
    const void* scene = director.runningScene();
    if (scene != scene_) {
        // Must come before the fields below change, because the file name is built from the old
        // scene's number and name.
        saveEnd();
        scene_ = scene;
        sceneName_ = sceneName;
        ++sceneNumber_;
        sceneStart_ = director.totalTime();
        startSaved_ = false;
        lastGrab_ = -1;
    }
    if (!scene_ || director.isFading()) return;
    // Only a frame that was drawn can be saved.
    if (!director.frameDrawn()) return;
    if (!startSaved_) {
        // Returns before the grab as well, so a scene that ends within the first half second
        // leaves neither a start nor an end frame.
        if (director.totalTime() - sceneStart_ < kSettleSeconds) return;
        startSaved_ = true;  // a failed save warns once in the backend; do not retry each frame
        backend.captureFrame(fileName("start"));
    }
    // The small tolerance absorbs rounding: six steps of 1/60 s may add up to just under 0.1 and
    // would otherwise wait for a seventh.
    if (director.totalTime() - lastGrab_ >= kGrabEverySeconds - 1e-9 || lastFrame_.empty()) {
        lastGrab_ = director.totalTime();
        lastFrame_ = backend.readScreen();
        unpremultiplyAlpha(lastFrame_);
    }
}

// Mirrors the conditions of afterFrame, so a new scene gives false until afterFrame has taken it
// into scene_ and the settle time has passed.
bool FrameRecorder::wantsFrame(const Director& director) const {
    if (!enabled() || !director.runningScene() || director.runningScene() != scene_) return false;
    if (director.isFading() || director.totalFrames() % kFrameGrid != 0) return false;
    return director.totalTime() - sceneStart_ >= kSettleSeconds;
}

// The last scene has no successor whose arrival would save its end frame.
void FrameRecorder::finish() {
    if (enabled()) saveEnd();
}

FadeRecorder::FadeRecorder(std::string folder) : folder_(std::move(folder)) {
    if (enabled() && !makeFolders(folder_, 0755)) {
        logf(LogLevel::Warn, "cannot create the fade frames folder %s; no frames are saved",
             folder_.c_str());
        folder_.clear();
    }
}

void FadeRecorder::save(const Image& frame) {
    char number[16];
    std::snprintf(number, sizeof number, "/%03d.png", frameNumber_++);
    std::string path = fadeFolder_ + number;
    if (!savePngFile(path, frame)) logf(LogLevel::Warn, "cannot save %s", path.c_str());
}

void FadeRecorder::afterFrame(const std::string& sceneName, const Director& director,
                              GLRenderBackend& backend) {
    // Without a newly drawn frame nothing is updated, so a fade that begins in between is noticed
    // at the next drawn one.
    if (!enabled() || director.drawnFrames() == lastDrawn_) return;
    lastDrawn_ = director.drawnFrames();
    Image frame = backend.readScreen();
    unpremultiplyAlpha(frame);
    const bool fading = director.isFading();
    if (fading && !wasFading_) {
        char number[16];
        std::snprintf(number, sizeof number, "/%03d-", ++fadeNumber_);
        // sceneName_ still holds the name from the previous drawn frame, so the folder reads as
        // from and to, such as 003-Menu-Game.
        fadeFolder_ = folder_ + number + safeName(sceneName_) + "-" + safeName(sceneName);
        frameNumber_ = 0;
        if (!makeFolders(fadeFolder_, 0755)) {
            logf(LogLevel::Warn, "cannot create %s", fadeFolder_.c_str());
            // An empty fadeFolder_ skips the rest of this fade; the next fade tries again.
            fadeFolder_.clear();
        } else if (!previous_.empty()) {
            save(previous_);
        }
    }
    // wasFading_ lets in the first frame after the fade. For drawn frames A, B, C, D with B and C
    // fading, A is saved as 000 from previous_, then B, C and D as 001 to 003.
    if (!fadeFolder_.empty() && (fading || wasFading_)) save(frame);
    if (!fading && wasFading_) fadeFolder_.clear();
    wasFading_ = fading;
    sceneName_ = sceneName;
    previous_ = std::move(frame);
}

}  // namespace qe
