// Stage 3 of MakingView1: the bowl poured through the strainer into the blender jar, the three
// ingredients from the shelf (the lemon squeezed by a tap) and the hand mixer. Also the release
// rule that every tool of the scene shares.
#include "app/Globals.h"
#include "app/PlaySound.h"
#include "engine/core/Actions.h"
#include "engine/core/Sprite.h"
#include "steps/MakingView1.h"
#include "toolkit/GeneratorClass.h"

using namespace mv1;

namespace {
constexpr float kPourAngle = 70.f;
}

// The pour is one timeline of parallel actions counted from this call, so changing one duration
// means changing the others. The bowl is tilted from 3 s to 5 s, the carrot grows in the strainer
// from 3.5 s and in the jar from 4 s, and the strainer is gone at 7.5 s.
void MakingView1::beginBlending() {
    qe::Sprite* bowl = parts_.bowl;
    bowl->setLocalZOrder(2);
    bowl->setOpacity(0);  // its shadow; the layers stay
    bowl->runAction(qe::sequence(qe::moveBy(0.7f, design(-768, 0)), qe::delayTime(0.8f),
                                 qe::moveTo(1.f, design(kBowlPourAt)), qe::rotateBy(0.5f, 60),
                                 qe::delayTime(2.f), qe::rotateBy(0.5f, -60),
                                 qe::moveBy(1.f, design(-768, 0))));
    for (qe::Sprite* piece : parts_.bowlPiece) piece->setVisible(false);
    // Starts when the bowl is fully tilted (0.7 + 0.8 + 1 + 0.5 = 3 s) and lasts the 2 s it is
    // held there.
    parts_.bowlWater->runAction(qe::sequence(qe::delayTime(3.f), qe::fadeTo(2.f, 0)));

    parts_.strainedCarrot->runAction(qe::sequence(qe::delayTime(3.5f), qe::scaleTo(1.5f, 1.f)));
    parts_.jarLayer[JarCarrot]->runAction(qe::sequence(qe::delayTime(4.f), qe::scaleTo(2.f, 1.f)));

    // From here on touches go to blendingBegan, and the next SetViews call leaves the scene.
    stage_ = Stage::Blending;
    // In place at 1.5 s, before the bowl arrives at 2.5 s, and off again from 6.5 s, when the bowl
    // has left.
    parts_.strainer->runAction(qe::sequence(qe::delayTime(1.f),
                                            qe::moveTo(0.5f, design(kStrainerAt)),
                                            qe::delayTime(5.f), qe::moveBy(1.f, design(768, 0))));
    parts_.jar->runAction(qe::moveBy(0.7f, design(-768, 0)));

    cueAfter(5, 0.2f);
    effectAfter(5, 3.f);
    // The end of the strainer's run, 1 + 0.5 + 5 + 1 s; SetObject is due at the same time and
    // makes the first ingredient the one to take.
    unlockTouchAfter(7.5f);
    scheduleOnce([this](float dt) { SetObject(dt); }, 7.5f, "SetObject");
}

void MakingView1::SetObject(float) {
    subStep_ = 1;
    // Only three items come now; the mixer follows from squeezeLemon.
    for (int n = 0; n < 3; ++n)
        parts_.shelfItem[n]->runAction(
            qe::sequence(qe::delayTime(0.2f), qe::moveTo(0.7f, design(kShelfPoint[n]))));
    cueAfter(5, 0.5f);
    // 0.9 s is the items' 0.2 s wait plus their 0.7 s slide.
    hint(design(kShelfPoint[0]), parts_.jar->position(), 0.9f);
}

void MakingView1::blendingBegan(qe::Vec2 p) {
    static constexpr Tool kItemTool[kItems] = {Tool::Item1, Tool::Item2, Tool::Item3, Tool::Item4};
    const int n = subStep_;
    // The range test must come first, since n - 1 indexes the arrays; after the mixer subStep_ is
    // 5 and nothing matches. Only the due item can be taken.
    if (n >= 1 && n <= kItems && pickUp(parts_.shelfItem[n - 1], p, kItemTool[n - 1])) {
        parts_.shelfItem[n - 1]->setVisible(false);
        parts_.handItem[n - 1]->setPosition(p);
        parts_.handItem[n - 1]->setVisible(true);
        return;
    }
    // The lemon over the jar is squeezed by a tap, although the tool lock is still on.
    if (lemonReady_ && parts_.handItem[2]->isVisible() &&
        parts_.handItem[2]->boundingBox().containsPoint(p))
        squeezeLemon();
}

void MakingView1::useItem(int n) {
    // The drop comes in mid-drag; clearing this makes the rest of the finger's movement and its
    // release do nothing.
    dragging_ = Tool::None;
    dropTool();
    qe::Sprite* item = parts_.handItem[n - 1];
    const qe::Vec2 jarAt = parts_.jar->position();
    if (n == 1 || n == 2) {
        const PourRow& pour = kItemPour[n - 1];
        Gen.FillAction(item, design(pour.at), pour.direction, kPourAngle);
        effectAfter(pour.effectCase, 0.5f);
        if (n == 1) {
            parts_.jarLayer[JarFirst]->runAction(
                qe::sequence(qe::delayTime(0.5f), qe::scaleTo(2.f, 1.f)));
        } else {
            parts_.spoonSugar->runAction(qe::sequence(qe::delayTime(0.5f), qe::scaleTo(2.f, 0.f)));
            parts_.jarLayer[JarSugar]->runAction(
                qe::sequence(qe::delayTime(0.5f), qe::scaleTo(2.f, 1.f)));
        }
        // The next item is due at once, but the tool lock keeps it on the shelf for another 3.5 s.
        subStep_ = n + 1;
        unlockToolsAfter(3.5f);
        finishAndPraiseAfter(kItemFinishAt, 3.5f);
        // n counts from 1 and the array from 0, so shelfItem[n] is already the next item: after
        // item 1 the hint starts at shelfItem[1].
        hint(parts_.shelfItem[n]->position(), jarAt, 3.5f);
        return;
    }
    if (n == 3) {
        // The lemon waits over the jar for its squeeze; the tool lock stays on.
        item->runAction(qe::moveTo(0.2f, design(kLemonOverJar)));
        Gen.SetScaleInstruction(this, design(kLemonOverJar), 0.5f);
        lemonReady_ = true;
        return;
    }
    // The hand mixer blends the jar.
    cueAfter(1, 0.2f);
    item->runAction(qe::sequence(qe::moveTo(0.2f, design(kMixerAt)), qe::delayTime(6.f),
                                 qe::moveBy(0.6f, design(0, 100)),
                                 qe::moveBy(0.6f, design(600, 0))));
    // Two frames of 0.1 s shown 30 times take 6 s, so the head stops at 6.2 s, just as the mixer
    // lifts. The jar's 3 frames, 18 times after 0.8 s, end at the same moment.
    parts_.mixerHead->runAction(qe::sequence(
        qe::delayTime(0.2f), qe::animate({"V1_Mixer_Ani_1.png", "V1_Mixer_Ani_2.png"}, 0.1f, 30),
        qe::animate({"V1_U_O_41.png"}, 0.1f)));
    parts_.jarLayer[JarFirst]->runAction(qe::sequence(
        qe::delayTime(0.8f),
        qe::animate({"V1_CF_Ani_1.png", "V1_CF_Ani_2.png", "V1_CF_Ani_3.png"}, 0.1f, 18)));
    parts_.jarLayer[JarSugar]->runAction(qe::fadeOut(1.5f));
    // No effect is shown here; the 5 replaces the lemon's 8 so that doneEffectPoint gives the
    // jar's position.
    effectCase_ = 5;
    scheduleToolDoneSound(8.2f);
    showNextButton(8.f);
    // Past the last item, so nothing can be picked up once the tool lock opens.
    subStep_ = 5;
    unlockToolsAfter(4.2f);
}

void MakingView1::squeezeLemon() {
    snd.PlayEffect("panal_tap.mp3");
    // Cleared first, so that a second tap during the squeeze does not start another.
    lemonReady_ = false;
    Gen.ClearInstruction(this);
    // The juice shows with the first squeeze.
    effectCase_ = 8;
    ShowPartical();
    // Squeezes at 0 s and 1 s. The second one's falling drop is gone by 2.9 s (1 + 0.4 + 1 + 0.5),
    // before the lemon leaves at 3.5 s.
    parts_.handItem[2]->runAction(
        qe::sequence(qe::callFunc([this] { squeezeOnce(); }), qe::delayTime(1.f),
                     qe::callFunc([this] { squeezeOnce(); }), qe::delayTime(2.5f),
                     qe::moveBy(1.f, design(0, 500))));
    parts_.shelfItem[3]->runAction(
        qe::sequence(qe::delayTime(4.f), qe::moveTo(0.7f, design(kShelfPoint[3]))));
    subStep_ = 4;
    unlockToolsAfter(4.2f);
    hint(design(kShelfPoint[3]), parts_.jar->position(), 4.2f);
}

void MakingView1::squeezeOnce() {
    qe::Sprite* lemon = parts_.handItem[2];
    lemon->setTexture("V1_U_O_3.png");
    // Two drops at the lemon, then one that falls into the jar; the lemon is whole again when
    // the first two have dripped.
    auto drip = qe::Sprite::create();
    drip->setPosition(lemon->position());
    drip->runAction(qe::sequence(qe::animate({"v1_lemon_drop1.png", "v1_lemon_drop2.png"}, 0.2f),
                                 qe::callFunc([this, lemon] {
                                     // Created only after the two drip frames, 0.4 s in; it
                                     // removes itself after its fall and fade, so repeated
                                     // squeezes leave no sprites behind.
                                     auto drop = qe::Sprite::create("v1_lemon_drop3.png");
                                     drop->setPosition(design(kLemonDropFrom));
                                     drop->runAction(
                                         qe::sequence(qe::moveTo(1.f, design(kLemonDropTo)),
                                                      qe::fadeOut(0.5f), qe::removeSelf()));
                                     addChild(std::move(drop));
                                     lemon->setTexture(kHandItemFile[2]);
                                 }),
                                 qe::removeSelf()));
    // Has to come last: the move empties drip, which the calls above still use.
    addChild(std::move(drip));
}
