/*
 * Holds the game's shared mutable state and turns design coordinates into node positions with the
 * scale factors kept in it. Scenes read and write the globals directly, while a snapshot struct
 * copies them all for comparison and for putting them back to their starting values. The factors
 * start at zero, so every position comes out as the origin until launch or a recomputation from
 * the visible size fills them in.
 */
#include "app/Globals.h"

#include <algorithm>

#include "engine/core/Director.h"
#include "engine/core/Node.h"

int32_t LEVEL = 1;
int32_t RScene = 0;
int32_t is_rect_load = 0;
int32_t View1Shape = 1;
int32_t View2Flavour = 1;
int32_t View2Fruit = 1;
int32_t View3Fruit = 1;
int32_t View3Stick = 1;
int32_t View4Cup = 1;
int32_t View4Fruit = 1;
int32_t View4Stick = 1;
int32_t ChocoNO = 1;
int32_t SNAP = 1;
int32_t MUSIC = 1;
bool IsAppleDone = false;
bool IsCupDone = false;
bool IsFlavourDone[10] = {};
float SCALE_RATIO_X = 0.f;
float SCALE_RATIO_Y = 0.f;
float SCALE_RATIO = 0.f;

GlobalValues currentGlobals() {
    // Values are matched to fields by position, so this list must keep the order of the struct's
    // declaration. The flavour flags start empty because an array cannot be initialised from
    // another array; the copy below fills them.
    GlobalValues s{LEVEL,      RScene,     is_rect_load,  View1Shape,    View2Flavour,
                   View2Fruit, View3Fruit, View3Stick,    View4Cup,      View4Fruit,
                   View4Stick, ChocoNO,    SNAP,          MUSIC,         IsAppleDone,
                   IsCupDone,  {},         SCALE_RATIO_X, SCALE_RATIO_Y, SCALE_RATIO};
    std::copy(std::begin(IsFlavourDone), std::end(IsFlavourDone), std::begin(s.flavourDone));
    return s;
}

bool GlobalValues::operator==(const GlobalValues& o) const {
    // A global added to the snapshot also has to be added here, or a change in it goes unnoticed.
    // Factors are compared exactly, with no tolerance.
    return level == o.level && rScene == o.rScene && isRectLoad == o.isRectLoad &&
           view1Shape == o.view1Shape && view2Flavour == o.view2Flavour &&
           view2Fruit == o.view2Fruit && view3Fruit == o.view3Fruit && view3Stick == o.view3Stick &&
           view4Cup == o.view4Cup && view4Fruit == o.view4Fruit && view4Stick == o.view4Stick &&
           chocoNo == o.chocoNo && snap == o.snap && music == o.music && appleDone == o.appleDone &&
           cupDone == o.cupDone &&
           std::equal(std::begin(flavourDone), std::end(flavourDone), std::begin(o.flavourDone)) &&
           scaleX == o.scaleX && scaleY == o.scaleY && scale == o.scale;
}

namespace {

// Every global as the program starts, taken from the definitions above (constant
// initialisation, before any code runs), so the tests start where a launch starts and a changed
// starting value reaches them.
const GlobalValues kAtLaunch = currentGlobals();

}  // namespace

// This also returns the scale factors to 0, so they must be set again before anything is laid out.
void resetGlobalsForTest() {
    const GlobalValues& s = kAtLaunch;
    LEVEL = s.level;
    RScene = s.rScene;
    is_rect_load = s.isRectLoad;
    View1Shape = s.view1Shape;
    View2Flavour = s.view2Flavour;
    View2Fruit = s.view2Fruit;
    View3Fruit = s.view3Fruit;
    View3Stick = s.view3Stick;
    View4Cup = s.view4Cup;
    View4Fruit = s.view4Fruit;
    View4Stick = s.view4Stick;
    ChocoNO = s.chocoNo;
    SNAP = s.snap;
    MUSIC = s.music;
    IsAppleDone = s.appleDone;
    IsCupDone = s.cupDone;
    std::copy(std::begin(s.flavourDone), std::end(s.flavourDone), std::begin(IsFlavourDone));
    SCALE_RATIO_X = s.scaleX;
    SCALE_RATIO_Y = s.scaleY;
    SCALE_RATIO = s.scale;
}

// With factors 0.5 and 2, design (700, 850) becomes (350, 1700).
qe::Vec2 design(float x, float y) {
    return {x * SCALE_RATIO_X, y * SCALE_RATIO_Y};
}
float designX(float x) {
    return x * SCALE_RATIO_X;
}
float designY(float y) {
    return y * SCALE_RATIO_Y;
}

// A null node is ignored, so a caller may pass one unchecked.
void perAxisScale(qe::Node* node) {
    if (node) node->setScale(SCALE_RATIO_X, SCALE_RATIO_Y);
}

float uniformScale() {
    return (SCALE_RATIO_X + SCALE_RATIO_Y) * 0.5f;
}

void updateScaleRatiosFromVisibleSize() {
    qe::Size v = qe::Director::instance().visibleSize();
    SCALE_RATIO_X = v.width / 768.f;
    SCALE_RATIO_Y = v.height * 0.0009765625f;
}
