#pragma once

// What a run that nobody watches leaves out. A fast headless run that saves no frame and
// measures nothing never draws its scenes (the runner's draw filter keeps only the frames
// --frames may save), only its render targets: the pictures the game saves and shows again.
// Such a run decodes a picture only when a render target draws it, copies a picture it reads
// again from memory, encodes and writes the pictures it saves on another thread, and has the
// software driver compile its few shaders without LLVM's optimisation passes (their compile
// time is most of what such a run spends in the driver; the pixels are the same). Once its
// files are written and synced and its lines printed, it leaves without letting go of the GL
// context, the driver, the kept pictures, audio and SDL: the kernel reclaims them at exit anyway.
// A build with the address sanitizer tears down all the same, for its leak check.

#include <cstddef>

#include "engine/desktop/Options.h"

namespace qe {

struct UnwatchedRun {
    bool drawsOnlyRenderTargets = false;
    bool decodeAhead = true;             // worker threads decode a scene's pictures before it shows
    bool quickShaderCompile = false;     // GALLIVM_PERF=nopt, unless the variable is set
    size_t recentPictureBytes = 0;       // keepRecentPictures (engine/render/Image.h)
    bool savesPicturesAside = false;     // savePicturesAside: encoded and written on another thread
    bool leavesWithoutTeardown = false;  // leaveNow once everything is written
};

UnwatchedRun unwatchedRunFor(const Options& options);

// Whether the leak check runs at exit: a run must then let go of everything itself.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLeaksChecked = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kLeaksChecked = true;
#else
constexpr bool kLeaksChecked = false;
#endif
#else
constexpr bool kLeaksChecked = false;
#endif

// Flushes every stdio stream and ends the process with `code`, running no exit handler and no
// destructor. False, without leaving, when a stream cannot take what it holds: the caller then
// goes the usual way, as a run that does not leave early would.
bool leaveNow(int code);

// Room for eight full-screen pictures: the backgrounds a level's decoration scene draws into
// its picture and the eating scene draws again into the photo, and the two pictures saved.
constexpr size_t kRecentPictureBytes = size_t(8) * 768 * 1024 * 4;

}  // namespace qe
