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

// A default-built row is the usual frame; a record names only where its scene differs, with the
// setters below (each returns the changed copy, so rows stay constant expressions):
//   r.frame = usualFrame().oneNextButton().doneWith(DoneEffect::SureChime).doneAt({450, 560});
struct StepSceneTraits {
    const char* name = nullptr;    // filled in by the registry
    bool hasPanel = true;          // false: the scene has buttons of its own instead of the panel
    bool secondNext = true;        // a second next button exists
    float moreX = frame::kMoreIn;  // design x of the more button (always off the 768-wide screen)
    bool morePulse = true;         // the more button pulses
    LevelButtonMode levelButton = LevelButtonMode::ExitPopup;
    const char* backKeySound = frame::kTap;  // played on the audio engine when the back key opens
                                             // the popup; null: the back key leaves with exit
                                             // code 2 instead
    DoneEffect doneEffect = DoneEffect::ChanceChime;
    const char* doneParticles = frame::kLevelComp;  // particle file of the done effect
    bool doneAtFixedPoint = false;                  // true: the done effect appears at `donePoint`
    qe::Vec2 donePoint = frame::kNoPoint;  // design space; otherwise at the scene's own sprite
                                           // (its doneEffectNode_, or its own doneEffectPoint())
    bool eyeDoneLast = false;              // "eyedone.mp3" after the particles instead of before

    constexpr StepSceneTraits withoutPanel() const {
        return with(&StepSceneTraits::hasPanel, false);
    }
    constexpr StepSceneTraits oneNextButton() const {
        return with(&StepSceneTraits::secondNext, false);
    }
    constexpr StepSceneTraits moreAt(float x) const { return with(&StepSceneTraits::moreX, x); }
    constexpr StepSceneTraits moreStill() const { return with(&StepSceneTraits::morePulse, false); }
    constexpr StepSceneTraits levelButtonDoes(LevelButtonMode m) const {
        return with(&StepSceneTraits::levelButton, m);
    }
    // Null: the back key leaves with exit code 2.
    constexpr StepSceneTraits backKeyPlays(const char* sound) const {
        return with(&StepSceneTraits::backKeySound, sound);
    }
    constexpr StepSceneTraits doneWith(DoneEffect e) const {
        return with(&StepSceneTraits::doneEffect, e);
    }
    constexpr StepSceneTraits doneParticlesFrom(const char* file) const {
        return with(&StepSceneTraits::doneParticles, file);
    }
    constexpr StepSceneTraits doneAt(qe::Vec2 p) const {
        return with(&StepSceneTraits::doneAtFixedPoint, true).with(&StepSceneTraits::donePoint, p);
    }
    constexpr StepSceneTraits eyeDoneAfterParticles() const {
        return with(&StepSceneTraits::eyeDoneLast, true);
    }

  private:
    template <typename T, typename V>
    constexpr StepSceneTraits with(T StepSceneTraits::*field, V value) const {
        StepSceneTraits t = *this;
        t.*field = value;
        return t;
    }
};

constexpr StepSceneTraits usualFrame() {
    return StepSceneTraits{};
}

// The row in the record of a step scene class; a name without a row gives a neutral row named
// after it (and one warning).
const StepSceneTraits& stepSceneTraits(const std::string& sceneClass);
// Every row, in the order of the records, for tests and tools.
std::vector<const StepSceneTraits*> allStepSceneTraits();
