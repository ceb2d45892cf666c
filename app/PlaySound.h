// The sound player the scenes play their effects through: every start is gated by the sound
// switch MUSIC; stopping is not. The background music is not handled here.
//
// The operations take the shape of scheduled call-backs (a float argument) so a scene can hand
// them straight to scheduleOnce:
//   scheduleOnce([](float dt) { snd.StopSound(dt); }, 3.0f, "");
// It is a plain class rather than a node: it needs nothing of the scene graph, and a node built
// during static initialisation would reach the Director before main().
#pragma once

#include <string>

#include "engine/audio/AudioBackend.h"

class PlaySound {
  public:
    // Starts the file once when MUSIC is 1. Returns the effect's id, 0 when nothing started.
    qe::SoundId PlayEffect(const std::string& file);
    // Starts the file looping when MUSIC is 1; it runs until all effects are stopped.
    qe::SoundId PlayLoop(const std::string& file);
    // Starts the effect the number names in the table (an exact whole number), when MUSIC is 1.
    qe::SoundId StartSound(float number);
    // Stops every playing effect, looping or not, whatever MUSIC says. The argument is ignored.
    void StopSound(float ignored = 0.f);
};
