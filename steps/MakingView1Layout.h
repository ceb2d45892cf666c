// Where everything of the level-one preparation scene stands, as data. Positions are design
// coordinates as written (scaled by design() where they are used) unless the name says Unscaled.
#pragma once

#include "engine/core/Geometry.h"

namespace mv1 {

// How a sprite of the layout is scaled.
enum class Fit {
    None,     // scale 1 (children: they live in their parent's own coordinates)
    PerAxis,  // (SCALE_RATIO_X, SCALE_RATIO_Y)
    Mean,     // (SCALE_RATIO_X + SCALE_RATIO_Y) / 2
    HeightY,  // (SCALE_RATIO_Y, SCALE_RATIO_Y): the stove keeps its shape
    Zero,     // hidden by scale 0 until an action grows it
};

// One sprite of a layout table. `centre` places a child at its parent's centre; otherwise `at`
// is a design position (top-level sprites) or a position in the parent's own space (children).
struct SpriteRow {
    const char* file;  // null: an empty sprite (a frame-animation host)
    qe::Vec2 at;
    int z;
    Fit fit;
    bool centre = false;
    qe::Vec2 anchor{0.5f, 0.5f};
    bool shown = true;  // false: hidden until its stage shows it
};

// ---- Stage 1: carrot cutting ----
constexpr int kSlices = 9;
constexpr int kCuts = 8;
constexpr qe::Vec2 kBoardAt{384, 300};
constexpr qe::Vec2 kCarrotAt{384, 370};
constexpr float kCutLineY = 370;
// Cut k (1-based) is made at kCutLineX[k - 1]: from the carrot's tip towards its top.
constexpr float kCutLineX[kCuts] = {526, 493, 460, 424, 385, 340, 287, 217};
constexpr qe::Vec2 kKnifeHome{670, 200};
constexpr qe::Vec2 kKnifeStart{670, 1200};
// The probe that is tested against the cut lines sits this far from the finger.
constexpr qe::Vec2 kProbeOffset{-60, 100};
constexpr float kCutKnifeOffsetX = 60;  // the knife settles this far right of the cut line
constexpr qe::Vec2 kCutFinishAt{419, 368};

// ---- The bowl ----
constexpr int kBowlPieces = 16;
constexpr qe::Vec2 kBowlStart{-200, 300};
constexpr qe::Vec2 kBowlServe{300, 300};  // where the bowl waits for carrot and hot water
constexpr qe::Vec2 kBowlCentre{384, 300};
// In the bowl's own coordinates.
constexpr qe::Vec2 kBowlPieceAt[kBowlPieces] = {
    {162, 81},  {235, 80},  {282, 101}, {210, 86}, {130, 99},  {105, 120}, {197, 116}, {279, 124},
    {309, 130}, {226, 108}, {157, 108}, {95, 131}, {142, 153}, {204, 160}, {296, 159}, {248, 124}};

// ---- Stage 2: boiling and soaking ----
constexpr qe::Vec2 kJugStart{-200, 410};
constexpr qe::Vec2 kJugRest{190, 410};
constexpr qe::Vec2 kJugPour{430, 730};
constexpr float kJugLeaveX = -300;
constexpr qe::Vec2 kKettleStart{1000, 410};
constexpr qe::Vec2 kKettleRest{600, 410};
constexpr qe::Vec2 kKettleLidAt{205, 325};  // in the kettle
constexpr qe::Vec2 kStoveTarget{290, 410};
constexpr qe::Vec2 kStoveStart{-350, 250};
constexpr float kStoveInX = 100;
constexpr qe::Vec2 kKettleOffStove{630, 450};
constexpr float kKettleOffStoveScale = 0.7f;
constexpr qe::Vec2 kKettlePour{430, 550};
constexpr qe::Vec2 kSpoonStart{1000, 630};
constexpr qe::Vec2 kSpoonRest{600, 630};
// One stirring round: four points, 0.2 s, 0.4 s, 0.2 s and 0.4 s.
struct StirPoint {
    qe::Vec2 at;
    float seconds;
};
constexpr StirPoint kStirRound[4] = {
    {{580, 455}, 0.2f}, {{410, 440}, 0.4f}, {{390, 480}, 0.2f}, {{500, 500}, 0.4f}};
constexpr int kStirRounds = 6;
// The waiting clock.
constexpr qe::Vec2 kClockOverlayAt{384, 512};
constexpr qe::Vec2 kClockAway{384, 1200};
constexpr qe::Vec2 kClockShown{384, 670};
constexpr qe::Vec2 kClockHandOffset{2, 5};  // from the clock's centre, unscaled

// ---- Stage 3: straining and blending ----
constexpr qe::Vec2 kStrainerStart{1138, 455};
constexpr qe::Vec2 kStrainerAt{370, 465};
constexpr qe::Vec2 kJarStart{1152, 320};
constexpr qe::Vec2 kBowlPourAt{240, 690};
constexpr int kItems = 4;
constexpr float kShelfStartY = 1200;
constexpr qe::Vec2 kShelfPoint[kItems] = {{196, 675}, {399, 661}, {629, 667}, {407, 697}};
constexpr qe::Vec2 kItemFinishAt{389, 334};
constexpr qe::Vec2 kLemonOverJar{384, 590};
constexpr qe::Vec2 kLemonDropFrom{386, 488};
constexpr qe::Vec2 kLemonDropTo{389, 388};
constexpr qe::Vec2 kMixerAt{440, 500};

// How the first two ingredients pour (the lemon and the mixer have steps of their own).
struct PourRow {
    qe::Vec2 at;
    int direction;  // 1: tips right and leaves to the left; -1 the other way
    int effectCase;
};
constexpr PourRow kItemPour[2] = {{{243, 581}, 1, 6}, {{530, 540}, -1, 7}};

// ---- Sprite tables, in the order they are added ----
// The cutting stage's sprites wait hidden (a later visit starts at a later stage).
constexpr SpriteRow kBoard{"V1_Wood.png", kBoardAt, 1, Fit::PerAxis, false, {0.5f, 0.5f}, false};
constexpr SpriteRow kCutLine{"V1_Dot_Line.png", kBoardAt, 5, Fit::PerAxis, false,
                             {0.5f, 0.5f},      false};
constexpr SpriteRow kSlice{nullptr, kCarrotAt, 4, Fit::PerAxis, false, {0.5f, 0.5f}, false};
constexpr SpriteRow kKnife{"V1_Knife.png", kKnifeStart,  5,    Fit::PerAxis,
                           false,          {0.6f, 0.3f}, false};
constexpr SpriteRow kBowl{"V1_CBS.png", kBowlStart, 0, Fit::PerAxis};
constexpr SpriteRow kBowlBack{"V1_CBB.png", {}, 0, Fit::None, true};
constexpr SpriteRow kBowlPiece{"V1_CBC.png", {}, 0, Fit::None};
constexpr SpriteRow kBowlWater{"V1_CBW.png", {}, 0, Fit::None, true};
constexpr SpriteRow kBowlFront{"V1_CBF.png", {}, 0, Fit::None, true};
constexpr SpriteRow kStove{"V1_W_Stove.png", kStoveStart, 0, Fit::HeightY};
constexpr SpriteRow kJug{"Jug_Shadow.png", kJugStart, 2, Fit::PerAxis};
constexpr SpriteRow kJugChildren[3] = {{"Water_1.png", {}, 0, Fit::None, true},
                                       {"Jug_0.png", {}, 0, Fit::None, true},
                                       {"Jug_1.png", {}, 0, Fit::None, true}};
constexpr SpriteRow kKettle{"V1_Ketli_1.png", kKettleStart, 1, Fit::PerAxis};
constexpr SpriteRow kKettleWater{nullptr, {}, 0, Fit::None, true};
constexpr SpriteRow kKettleInside{"V1_Ketli_0.png", {}, 0, Fit::None, true};
constexpr SpriteRow kKettleLid{"V1_Ketli_2.png", kKettleLidAt, 0, Fit::None, false, {1.f, 0.18f}};
constexpr SpriteRow kSpoon{"C_Spoon.png", kSpoonStart, 0, Fit::PerAxis};
constexpr SpriteRow kStrainer{"V1_Net.png", kStrainerStart, 1, Fit::PerAxis};
constexpr SpriteRow kStrainedCarrot{"V1_Crush.png", {}, 0, Fit::Zero, true};
constexpr SpriteRow kJar{"V1_CLS.png", kJarStart, 0, Fit::PerAxis};
// Back, strained carrot, first ingredient, sugar, front.
constexpr int kJarLayers = 5;
enum JarLayer { JarBack, JarCarrot, JarFirst, JarSugar, JarFront };
constexpr SpriteRow kJarLayer[kJarLayers] = {{"V1_CLB.png", {}, 0, Fit::None, true},
                                             {"V1_CLC.png", {}, 0, Fit::Zero, true},
                                             {"V1_CLO.png", {}, 0, Fit::Zero, true},
                                             {"V1_CLU.png", {}, 0, Fit::Zero, true},
                                             {"V1_CLF.png", {}, 0, Fit::None, true}};
constexpr const char* kShelfItemFile[kItems] = {"V1_P_O_1.png", "V1_SS.png", "V1_P_O_3.png",
                                                "V1_P_O_4.png"};
constexpr SpriteRow kShelfSugarChildren[3] = {{"V1_SB.png", {}, 0, Fit::None, true},
                                              {"V1_SC.png", {}, 0, Fit::None, true},
                                              {"V1_SF.png", {}, 0, Fit::None, true}};
constexpr const char* kHandItemFile[kItems] = {"V1_U_O_1.png", "V1_SB.png", "V1_P_O_3.png",
                                               "V1_U_O_4.png"};
constexpr SpriteRow kSpoonSugar{"V1_SC.png", {}, 0, Fit::None, true};
constexpr SpriteRow kSpoonFront{"V1_SF.png", {}, 0, Fit::None, true};
constexpr SpriteRow kMixerHead{"V1_U_O_41.png", {}, 0, Fit::None, true};
// Only its box counts: it follows the knife and is never drawn.
constexpr SpriteRow kProbe{"CloseNormal.png", kKnifeHome, -5, Fit::Mean, false,
                           {0.5f, 0.5f},      false};

// ---- Effects ----
// ShowPartical by effect case.
struct EffectRow {
    int effectCase;
    const char* particles;
    qe::Vec2 at;         // design space, or the jug's own space for the jug stream
    const char* loop;    // a looped sound that stops 2 s later, or null
    bool inJug = false;  // the jug stream: added to the jug, unscaled, turned, moving with it
    int tag = -1;
};
constexpr int kSteamTag = 100;
constexpr float kEffectLoopSeconds = 2.f;
constexpr float kJugStreamRotation = -70.f;
constexpr int kEffectZ = 100;
// Null when the case shows nothing.
const EffectRow* effectRow(int effectCase);

// Instuction by sound cue.
struct CueRow {
    int cue;
    const char* sound;
    float stopAfter;  // > 0: looped and stopped after that many seconds; 0: played once
};
const CueRow* cueRow(int cue);

}  // namespace mv1
