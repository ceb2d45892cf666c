// Every process-wide value of the game, in one place, and the design-space helpers.
//
// The game lays everything out in a 768 x 1024 portrait space (origin bottom-left). A position
// written as design (x, y) in a scene is the node position (x * SCALE_RATIO_X, y * SCALE_RATIO_Y);
// keep the numbers as written in the scene and pass them through design().
#pragma once

#include <cstdint>

#include "engine/core/Geometry.h"

namespace qe {
class Node;
}
class GeneratorClass;
class PlaySound;

// The level being played, 1 to 4.
extern int32_t LEVEL;
// Route code read by the loading screen (see app/Router.h).
extern int32_t RScene;
// 1: the next loading screen shows one interstitial advertisement.
extern int32_t is_rect_load;
// Choices made on the way, read by the later steps.
extern int32_t View1Shape;    // level-one mould shape, 1 to 3
extern int32_t View2Flavour;  // level-two juice flavour, 1 to 8
extern int32_t View2Fruit;    // level-two fruit
extern int32_t View3Fruit;    // level-three fruit
extern int32_t View3Stick;    // level-three stick
extern int32_t View4Cup;      // level-four cup
extern int32_t View4Fruit;    // level-four cream flavour, 1 to 6 (index into IsFlavourDone)
extern int32_t View4Stick;    // level-four stick, chosen while decorating
extern int32_t ChocoNO;       // chocolate coating
// Number in the screenshot file names; the first loading screen turns 1 into 2.
extern int32_t SNAP;
// Sound switch of the main menu: 1 on, 0 off.
extern int32_t MUSIC;
// Never cleared while the process lives.
extern bool IsAppleDone;
extern bool IsCupDone;
// Index 1..6: cream of that flavour has been blended (kept in the store as "FlavourDone%d").
extern bool IsFlavourDone[10];
// Design-space factors. X and Y are recomputed by the loading screen and the exit popup;
// SCALE_RATIO keeps the launch value taken from the screen's pixel size.
extern float SCALE_RATIO_X;
extern float SCALE_RATIO_Y;
extern float SCALE_RATIO;

// The sprite factory and the sound player (defined in their own files).
extern GeneratorClass Gen;
extern PlaySound snd;

// Every global above but the two helpers, as it is at one moment: what a scene's build may read.
struct GlobalValues {
    int32_t level, rScene, isRectLoad, view1Shape, view2Flavour, view2Fruit, view3Fruit, view3Stick,
        view4Cup, view4Fruit, view4Stick, chocoNo, snap, music;
    bool appleDone, cupDone;
    bool flavourDone[10];
    float scaleX, scaleY, scale;
    bool operator==(const GlobalValues& o) const;
    bool operator!=(const GlobalValues& o) const { return !(*this == o); }
};
GlobalValues currentGlobals();

// Puts every global above back to its initial value. Tests only: the game itself never resets.
void resetGlobalsForTest();

// Design (x, y) as a node position.
qe::Vec2 design(float x, float y);
inline qe::Vec2 design(qe::Vec2 p) {
    return design(p.x, p.y);
}
// Lengths along one axis.
float designX(float x);
float designY(float y);
// Gives the node the per-axis scale (SCALE_RATIO_X, SCALE_RATIO_Y).
void perAxisScale(qe::Node* node);
// The mean of the two factors, (SCALE_RATIO_X + SCALE_RATIO_Y) * 0.5: the "uniform" scale of the
// scenes (SCALE_RATIO, the launch value, is a different number on screens that are not 768x1024).
float uniformScale();
// Recomputes SCALE_RATIO_X / SCALE_RATIO_Y from the Director's visible size.
void updateScaleRatiosFromVisibleSize();
