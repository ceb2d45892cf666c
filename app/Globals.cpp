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

void resetGlobalsForTest() {
    LEVEL = 1;
    RScene = 0;
    is_rect_load = 0;
    View1Shape = View2Flavour = View2Fruit = View3Fruit = View3Stick = 1;
    View4Cup = View4Fruit = View4Stick = ChocoNO = 1;
    SNAP = 1;
    MUSIC = 1;
    IsAppleDone = false;
    IsCupDone = false;
    std::fill(std::begin(IsFlavourDone), std::end(IsFlavourDone), false);
    SCALE_RATIO_X = SCALE_RATIO_Y = SCALE_RATIO = 0.f;
}

qe::Vec2 design(float x, float y) {
    return {x * SCALE_RATIO_X, y * SCALE_RATIO_Y};
}
float designX(float x) {
    return x * SCALE_RATIO_X;
}
float designY(float y) {
    return y * SCALE_RATIO_Y;
}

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
