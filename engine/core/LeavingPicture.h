// The first half of a fade shows the scene going out, stopped, under a black that thickens: its
// picture does not change, only the black over it. So the frame that starts the fade (the black
// still clear) is kept, copied from the screen, and the frames after it draw that one picture
// under the black instead of the whole scene again, as long as the scene would draw what it drew
// then.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/RenderQueue.h"

namespace qe {

// What a frame of a fade's first half knows when it decides how to draw the scene going out.
struct LeavingFrame {
    bool veilShows = false;  // the fade's black is drawn at all this frame (above 0)
    // Commands queued outside the visit (in front of the scene's) draw on the screen.
    bool screenInFront = false;
    // The scene's commands are quads on the screen from pictures (no render targets, read-backs,
    // clears or colour masks; clips allowed), with blends that leave the screen opaque, over a
    // screen that starts each frame opaque: a copy of it is an opaque picture of what they drew.
    bool plain = false;
    bool kept = false;        // a picture of this scene is kept, of the screen's size
    bool sameAsKept = false;  // the scene's commands now are the ones it gave when kept
};

enum class LeavingDraw {
    Scene,         // draw the scene (and keep nothing)
    SceneAndKeep,  // draw the scene, then keep the screen
    Kept,          // draw the kept picture in its place
};

LeavingDraw leavingDraw(const LeavingFrame& frame);

// Whether a blend over an opaque pixel leaves it opaque.
bool keepsScreenOpaque(BlendFunc blend);

// The commands (from `first` on) of the scene going out, as far as they decide its picture.
class LeavingCommands {
  public:
    void take(const RenderQueue& queue, size_t first);
    bool sameAs(const RenderQueue& queue, size_t first) const;
    // Only quads on the screen from pictures and clips, with blends that keep it opaque.
    static bool plain(const RenderQueue& queue, size_t first);
    void clear() {
        commands_.clear();
        quads_.clear();
    }

  private:
    struct Command {
        RenderCommand::Kind kind;
        QuadCommand quads;
        Rect clip;
    };
    std::vector<Command> commands_;
    std::vector<Quad> quads_;
};

}  // namespace qe
