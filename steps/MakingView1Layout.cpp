/*
 * Keeps the particle effects and sound cues of the scene as two tables and finds a row by its
 * number with a linear search. The tables are local to this unit, so other code reaches them only
 * through the two lookup functions, which return null for an unlisted number.
 */
#include "steps/MakingView1Layout.h"

namespace mv1 {

namespace {

// clang-format off
const EffectRow kEffects[] = {
//   case  particles                 at           looped sound       in jug  tag
    {1, "CarrotPar.plist",      {530, 660}, "CandleBlow.mp3"},
    {2, "WaterPartical.plist",  {236, 293}, nullptr,          true},
    {3, "SmokePartical.plist",  {190, 520}, nullptr,          false, kSteamTag},
    {4, "WaterPartical.plist",  {340, 490}, nullptr},
    {5, "BowlPArtical.plist",   {380, 565}, "mix_water.mp3"},
    {6, "LCarrotPartical.plist",{320, 565}, "mix_water.mp3"},
    {7, "SugarPartical.plist",  {490, 500}, "mix_suger.mp3"},
    {8, "LemonPartical.plist",  {384, 560}, nullptr},
};

const CueRow kCues[] = {
    {1, "mixrunning.mp3",  6.f},
    {2, "mix_water.mp3",   2.f},
    {3, "Clock_Sound.mp3", 3.2f},
    {4, "MIx_sound.mp3",   7.f},
    {5, "closecamera.mp3", 0.f},
};
// clang-format on

}  // namespace

// The result points into a static table: it stays valid for the whole run and is not the caller's
// to free.
const EffectRow* effectRow(int effectCase) {
    for (const EffectRow& row : kEffects)
        if (row.effectCase == effectCase) return &row;
    return nullptr;
}

const CueRow* cueRow(int cue) {
    for (const CueRow& row : kCues)
        if (row.cue == cue) return &row;
    return nullptr;
}

}  // namespace mv1
