// How the step scenes differ inside their shared frame: one row per scene class, kept in the
// class's record (app/SceneRecord.h).
#pragma once

#include <string>
#include <vector>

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

// What most rows share.
namespace frame {
constexpr const char* kTap = "Tap Button.mp3";
constexpr const char* kLevelComp = "Level_Comp.plist";
constexpr float kMoreIn = 2000.f;    // more button x in most scenes
constexpr float kMoreFar = 20000.f;  // ... and in the others
constexpr qe::Vec2 kNoPoint{0, 0};
// DoneEffect::None under a name X11's `None` macro cannot reach (scenes that draw into render
// targets include EGL, which includes X11).
constexpr DoneEffect kNoDoneEffect = DoneEffect::None;
}  // namespace frame

// The row in the record of a step scene class; a name without a row gives a neutral row named
// after it (and one warning).
const StepSceneTraits& stepSceneTraits(const std::string& sceneClass);
// Every row, in the order of the records, for tests and tools.
std::vector<const StepSceneTraits*> allStepSceneTraits();
