// How the step scenes differ inside their shared frame: one row per scene class.
#pragma once

#include <string>

#include "engine/core/Geometry.h"

enum class LevelButtonMode {
    ExitPopup,        // push the exit popup over the scene
    ExitPopupOneTap,  // the same, its tap sound played once (on the audio engine only)
    ExitCode2,        // leave with exit code 2 (to the level screen through a loading screen)
};

// The end-of-step celebration ToolDoneSound plays.
enum class DoneEffect {
    None,
    ChanceChime,        // chime in 2 of 5 draws, "eyedone.mp3", particles
    SureChime,          // chime always, "eyedone.mp3", particles
    VocalThenParticle,  // play_vocal, "particle_sound.mp3", particles
    ParticleThenVocal,  // "particle_sound.mp3", play_vocal, particles
    ChimeOnly,          // chime in 1 of 5 draws; no particles, no "eyedone.mp3"
};

struct StepSceneTraits {
    const char* name;
    bool hasPanel;    // false: the scene has buttons of its own instead of the setting panel
    bool secondNext;  // a second next button exists
    float moreX;      // design x of the more button (always off the 768-wide screen)
    bool morePulse;   // the more button pulses
    LevelButtonMode levelButton;
    const char* backKeySound;  // played on the audio engine when the back key opens the popup;
                               // null: the back key leaves with exit code 2 instead
    DoneEffect doneEffect;
    const char* doneParticles;  // particle file of the done effect
    bool doneAtFixedPoint;      // true: the done effect appears at `donePoint`
    qe::Vec2 donePoint;         // design space; otherwise at the scene's own sprite (its
                                // doneEffectNode_, or its own doneEffectPoint())
    bool eyeDoneLast;           // "eyedone.mp3" after the particles instead of before
};

// The row of a step scene class; an unknown name gives a neutral row named after it (and one
// warning).
const StepSceneTraits& stepSceneTraits(const std::string& sceneClass);
// Every row, for tests and tools.
const StepSceneTraits* allStepSceneTraits(int& count);
