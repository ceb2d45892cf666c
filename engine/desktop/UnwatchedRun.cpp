/*
 * Turns the run options into a set of shortcuts, and provides the early exit that one of them
 * calls for.
 */
#include "engine/desktop/UnwatchedRun.h"

#include <unistd.h>

#include <cstdio>

namespace qe {

UnwatchedRun unwatchedRunFor(const Options& options) {
    UnwatchedRun run;
    run.drawsOnlyRenderTargets = options.headless && options.fast && !options.stats &&
                                 options.framesDir.empty() && options.fadeFramesDir.empty();
    if (run.drawsOnlyRenderTargets) {
        run.decodeAhead = false;
        run.quickShaderCompile = true;
        run.recentPictureBytes = kRecentPictureBytes;
        run.savesPicturesAside = true;
        run.leavesWithoutTeardown = !kLeaksChecked;
    }
    return run;
}

bool leaveNow(int code) {
    // _exit skips the stdio flush of a normal exit, so buffered output has to be written first.
    if (std::fflush(nullptr) != 0) return false;
    ::_exit(code);
}

}  // namespace qe
