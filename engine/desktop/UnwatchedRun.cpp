#include "engine/desktop/UnwatchedRun.h"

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
    }
    return run;
}

}  // namespace qe
