#include "toolkit/StepSceneTraits.h"

#include <iterator>
#include <map>

#include "engine/base/Log.h"

namespace {

constexpr const char* kTap = "Tap Button.mp3";
constexpr const char* kLevelComp = "Level_Comp.plist";
constexpr float kIn = 2000.f;    // more button x in most scenes
constexpr float kFar = 20000.f;  // ... and in the others
constexpr qe::Vec2 kNoPoint{0, 0};

using L = LevelButtonMode;
using D = DoneEffect;

// clang-format off
const StepSceneTraits kRows[] = {
//  name              panel  2nd next more x morePulse level              back key        done effect           particles             fixed  point           eyeLast
    {"AppleView",      true, true,  kFar, false, L::ExitPopup,       "tapbutton.mp3", D::ChanceChime,       kLevelComp,           false, kNoPoint,        false},
    {"ChocolateView",  true, false, kIn,  false, L::ExitPopup,       kTap,            D::SureChime,         "FullPartical.plist", true,  {384, 430},      false},
    {"DecorationView", true, false, kIn,  true,  L::ExitPopup,       kTap,            D::ChimeOnly,         nullptr,              false, kNoPoint,        false},
    {"EatView",        false, false, kIn, false, L::ExitPopup,       kTap,            D::None,              nullptr,              false, kNoPoint,        false},
    {"FillingView3",   true, true,  kIn,  true,  L::ExitPopup,       kTap,            D::ChanceChime,       kLevelComp,           true,  {450, 560},      false},
    {"FillingView4",   true, true,  kIn,  true,  L::ExitPopup,       kTap,            D::ChanceChime,       kLevelComp,           true,  {384, 350},      false},
    {"FridgeView",     true, false, kIn,  true,  L::ExitPopup,       kTap,            D::SureChime,         kLevelComp,           true,  {450, 560},      false},
    {"FruitCutting",   true, true,  kIn,  true,  L::ExitPopup,       kTap,            D::ChanceChime,       kLevelComp,           false, kNoPoint,        false},
    {"MakingView1",    true, true,  kFar, true,  L::ExitPopup,       kTap,            D::VocalThenParticle, kLevelComp,           false, kNoPoint,        false},
    {"MakingView2",    true, true,  kFar, true,  L::ExitPopup,       kTap,            D::ChanceChime,       kLevelComp,           false, kNoPoint,        true},
    {"MakingView3",    true, true,  kIn,  true,  L::ExitPopup,       kTap,            D::ChanceChime,       kLevelComp,           false, kNoPoint,        false},
    {"MixerView",      true, true,  kFar, false, L::ExitPopupOneTap, kTap,            D::None,              nullptr,              false, kNoPoint,        false},
    {"SelectionView",  true, false, kIn,  true,  L::ExitCode2,       nullptr,         D::ParticleThenVocal, kLevelComp,           true,  {450, 560},      false},
};
// clang-format on

}  // namespace

const StepSceneTraits& stepSceneTraits(const std::string& sceneClass) {
    for (const StepSceneTraits& row : kRows)
        if (sceneClass == row.name) return row;
    // A scene class the table does not know gets the most common frame, under its own name.
    static std::map<std::string, StepSceneTraits> unknown;
    auto it = unknown.find(sceneClass);
    if (it == unknown.end()) {
        qe::logf(qe::LogLevel::Warn, "step scene '%s' has no frame row; using the usual frame",
                 sceneClass.c_str());
        StepSceneTraits row = {nullptr, true,           false,      kIn,  true,       L::ExitPopup,
                               kTap,    D::ChanceChime, kLevelComp, true, {384, 512}, false};
        it = unknown.emplace(sceneClass, row).first;
        it->second.name = it->first.c_str();
    }
    return it->second;
}

const StepSceneTraits* allStepSceneTraits(int& count) {
    count = int(std::size(kRows));
    return kRows;
}
