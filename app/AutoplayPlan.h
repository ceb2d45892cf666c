// What each screen invites a child to do when no hint hand shows: one row of steps per scene
// class, used in order, kept in the class's record (app/SceneRecord.h). Data only; the autoplay
// driver carries it out through real touches.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Geometry.h"

struct Invitation {
    enum class Kind {
        TapWhenPulsing,  // tap `point` once something drawn there pulses (a button calling)
        TapAfter,        // tap `point` once the scene has run `after` seconds
        DragAfter,       // drag from `point` to `to` once the scene has run `after` seconds
        TapItem,         // tap the `index`-th push button that takes touches now, left to right
        Done,            // the level is played to its end
    };
    Kind kind;
    qe::Vec2 point;  // design space
    qe::Vec2 to;
    double after = 0;
    int level = 0;  // 0: every level; else only while playing that level
    int index = 0;  // TapItem
    // TapAfter: when not empty, the child taps one of these (chosen with the seed) instead.
    std::vector<qe::Vec2> choices = {};
};

// Where the step scenes' next button sits (design space).
constexpr qe::Vec2 kAutoplayNextButton{700, 850};

// The steps of a scene for the level being played (an empty list: just wait and watch).
std::vector<Invitation> invitationsFor(const std::string& scene, int level);
