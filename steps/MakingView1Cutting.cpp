// Stage 1 of MakingView1: the knife cuts the carrot on the board, the done button tips the
// slices into the bowl.
#include "app/Globals.h"
#include "app/PlaySound.h"
#include "engine/core/Actions.h"
#include "engine/core/Sprite.h"
#include "steps/MakingView1.h"
#include "toolkit/GeneratorClass.h"

using namespace mv1;

void MakingView1::beginCutting() {
    stage_ = Stage::Cutting;
    parts_.board->setPosition(design(kBoardAt));
    parts_.board->setVisible(true);
    for (qe::Sprite* slice : parts_.slice) {
        slice->setPosition(design(kCarrotAt));
        slice->setVisible(true);
    }
    for (int k = 0; k < kCuts; ++k) {
        parts_.cutLine[k]->setPosition(design(kCutLineX[k], kCutLineY));
        parts_.cutLine[k]->setVisible(true);
    }

    parts_.knife->setPosition(design(kKnifeStart));
    parts_.knife->setVisible(true);
    parts_.knife->runAction(
        qe::sequence(qe::delayTime(0.5f), qe::moveBy(0.5f, design(kKnifeHome - kKnifeStart))));
    cueAfter(5, 0.5f);
    hint(design(kKnifeHome), parts_.cutLine[0]->position(), 1.f);
}

void MakingView1::cuttingBegan(qe::Vec2 p) {
    if (subStep_ <= kCuts) {
        if (pickUp(parts_.knife, p, Tool::Knife)) parts_.knife->setLocalZOrder(5);
        return;
    }
    // After the last cut the done button (shown 1.5 s later) is all there is to touch.
    if (doneButton()->boundingBox().containsPoint(p)) tipIntoBowl();
}

void MakingView1::makeCut(int k) {
    dragging_ = Tool::None;
    dropTool();
    // The knife passes in front of the piece it cuts off and behind the rest of the carrot.
    parts_.slice[k - 1]->setLocalZOrder(2);
    parts_.knife->setLocalZOrder(3);
    for (int i = k; i < kCuts; ++i) parts_.slice[i]->setLocalZOrder(4);

    std::vector<qe::ActionPtr> knife;
    knife.push_back(qe::moveTo(0.2f, design(kCutLineX[k - 1] + kCutKnifeOffsetX, kCutLineY)));
    knife.push_back(qe::moveBy(0.8f, design(0, -190)));
    knife.push_back(qe::moveTo(0.5f, design(kKnifeHome)));
    if (k == kCuts) {
        knife.push_back(qe::callFunc([this] {
            tool_finish(kCutFinishAt.x, kCutFinishAt.y);
            play_vocal();
        }));
        knife.push_back(qe::moveBy(0.4f, design(500, 0)));
    }
    parts_.knife->runAction(qe::sequence(std::move(knife)));
    snd.PlayEffect("Cuttur.mp3");

    if (k == 1) {
        // The end piece leaves for good.
        parts_.slice[0]->runAction(
            qe::sequence(qe::delayTime(1.f), qe::moveBy(0.7f, design(300, 0)), qe::hide()));
    } else {
        // Every slice cut so far moves a little further apart.
        for (int i = 2; i <= k; ++i)
            parts_.slice[i - 1]->runAction(
                qe::sequence(qe::delayTime(1.f), qe::moveBy(0.2f, design(12, 0))));
    }
    if (k == kCuts)
        showNextButton2(1.5f);
    else
        hint(design(kKnifeHome), parts_.cutLine[k]->position(), 1.5f);
    unlockToolsAfter(1.5f);
    parts_.cutLine[k - 1]->runAction(qe::sequence(qe::delayTime(0.2f), qe::hide()));
    subStep_ = k + 1;
}

void MakingView1::tipIntoBowl() {
    snd.PlayEffect("tapbutton.mp3");
    Gen.PressButton(doneButton(), 0);
    parts_.knife->runAction(qe::moveTo(0.6f, design(kKnifeHome.x, -400)));

    // The board rides to the right, comes back over the bowl, tips and leaves; the slices ride
    // on it and drop off one after another.
    parts_.board->runAction(qe::sequence(qe::delayTime(0.2f), qe::moveTo(0.8f, design(1152, 300)),
                                         qe::delayTime(0.7f), qe::moveTo(1.f, design(580, 650)),
                                         qe::rotateBy(0.5f, -25), qe::delayTime(2.f),
                                         qe::rotateBy(0.5f, 25), qe::delayTime(0.3f),
                                         qe::moveTo(1.f, design(1150, 650)), qe::hide()));
    for (int i = 2; i <= kSlices; ++i) {
        parts_.slice[i - 1]->runAction(
            qe::sequence(qe::delayTime(0.2f), qe::moveBy(0.8f, design(768, 0)), qe::delayTime(0.7f),
                         qe::moveBy(1.f, design(-572, 350)), qe::rotateBy(0.5f, -25),
                         qe::delayTime(0.2f * float(i)), qe::hide()));
    }
    effectAfter(1, 3.2f);
    parts_.bowl->runAction(qe::sequence(qe::delayTime(0.5f), qe::moveTo(0.5f, design(kBowlServe))));
    cueAfter(5, 0.5f);
    for (int j = 1; j <= kBowlPieces; ++j) {
        parts_.bowlPiece[j - 1]->runAction(
            qe::sequence(qe::delayTime(5.f), qe::delayTime(0.1f * float(j)), qe::show()));
    }
    lockTouch();
    unlockTouchAfter(7.f);
    scheduleToolDoneSound(7.2f);
    showNextButton(7.f);
}
