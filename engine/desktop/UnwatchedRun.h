#pragma once

// What a run that nobody watches leaves out. A fast headless run that saves no frame and
// measures nothing never draws its scenes (the runner's draw filter keeps only the frames
// --frames may save), only its render targets: the pictures the game saves and shows again.
// Such a run decodes a picture only when a render target draws it, copies a picture it reads
// again from memory, encodes and writes the pictures it saves on another thread, and has the
// software driver compile its few shaders without LLVM's optimisation passes (their compile
// time is most of what such a run spends in the driver; the pixels are the same).

#include <cstddef>

#include "engine/desktop/Options.h"

namespace qe {

struct UnwatchedRun {
    bool drawsOnlyRenderTargets = false;
    bool decodeAhead = true;          // worker threads decode a scene's pictures before it shows
    bool quickShaderCompile = false;  // GALLIVM_PERF=nopt, unless the variable is set
    size_t recentPictureBytes = 0;    // keepRecentPictures (engine/render/Image.h)
    bool savesPicturesAside = false;  // savePicturesAside: encoded and written on another thread
};

UnwatchedRun unwatchedRunFor(const Options& options);

// Room for eight full-screen pictures: the backgrounds a level's decoration scene draws into
// its picture and the eating scene draws again into the photo, and the two pictures saved.
constexpr size_t kRecentPictureBytes = size_t(8) * 768 * 1024 * 4;

}  // namespace qe
