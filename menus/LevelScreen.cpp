/*
 * Shows a landscape wider than the screen that the player drags sideways to pick one of four
 * levels. Everything that scrolls hangs on strip_, while the home and more buttons hang on the
 * layer itself and stay put. An intro pans the strip there and back with touchLock_ set;
 * afterwards touchMoved() scrolls it and touchEnded() decides whether a touch was a tap on a
 * level. Choosing a level, going home and the back key each store an exitCode_ and schedule
 * transition(), which hands that code to SceneFlow.
 */
#include "menus/LevelScreen.h"

#include <algorithm>

#include "app/Globals.h"
#include "app/PlaySound.h"
#include "app/SceneFlow.h"
#include "app/SceneRecord.h"
#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Input.h"
#include "engine/core/Sprite.h"
#include "platform/HostBridge.h"
#include "toolkit/GeneratorClass.h"
#include "toolkit/Particles.h"
#include "toolkit/SceneActions.h"
#include "toolkit/SceneFactory.h"

namespace {

const qe::Vec2 kTrees[3] = {{0, 830}, {1855, 800}, {1855, 600}};
const qe::Vec2 kButtons[4] = {{238, 588}, {649, 289}, {1142, 586}, {1584, 300}};
// In each button's own space.
const qe::Vec2 kLabels[4] = {{239, 491}, {259, 583}, {251, 522}, {262, 583}};

// The idle animation of each name label, forever.
qe::ActionPtr labelIdle(int n) {
    // Each idle has to end where it began, because it repeats forever: the turns of label 1 add up
    // as 3 - 3 - 3 + 3 = 0, and the sway of label 4 goes out and back by the same amount. An
    // unbalanced step would make the label wander.
    switch (n) {
        case 1:
            return qe::repeatForever(qe::sequence(qe::rotateBy(0.7f, 3.f), qe::rotateBy(0.7f, -3.f),
                                                  qe::rotateBy(0.7f, -3.f),
                                                  qe::rotateBy(0.7f, 3.f)));
        case 2:
            return qe::repeatForever(
                qe::sequence(qe::jumpBy(0.8f, {0, 0}, 20, 2), qe::delayTime(1.0f)));
        case 3:
            return qe::repeatForever(
                qe::sequence(qe::scaleTo(1.1f, 1.1f), qe::scaleTo(1.1f, 1.0f)));
        default: {
            const float sway = 10 * SCALE_RATIO_X;
            return qe::repeatForever(
                qe::sequence(qe::moveBy(0.9f, {sway, 0}), qe::moveBy(0.9f, {-sway, 0})));
        }
    }
}

}  // namespace

std::shared_ptr<qe::Scene> LevelScreen::createScene() {
    return makeScene<LevelScreen>("LevelScreen");
}

bool LevelScreen::init() {
    if (!qe::Layer::init()) return false;
    visibleSize_ = qe::Director::instance().visibleSize();

    auto strip = qe::Layer::create();
    strip->setPosition(0, 0);
    // The raw pointer is taken before the move, which leaves the local shared_ptr empty. The layer
    // owns the strip from then on.
    strip_ = strip.get();
    addChild(std::move(strip));

    background_ = Gen.GetSprite(nullptr, strip_, 2, "ls_bg.png", design(928, 512));
    auto clouds = makeParticles("ls_Cloud.plist");
    clouds->setScale(SCALE_RATIO_X, SCALE_RATIO_Y);
    clouds->setPosition(design(1200, 1100));
    strip_->addChild(std::move(clouds));
    for (int i = 0; i < 3; ++i)
        trees_[i] =
            Gen.GetSprite(nullptr, strip_, 2, numbered("ls_tree_%d.png", i + 1), design(kTrees[i]));

    for (int i = 0; i < 4; ++i) {
        const std::string file = numbered("LevelButton_%d.png", i + 1);
        buttons_[i] = Gen.GetSprite(nullptr, strip_, 2, file, design(kButtons[i]));
        // The visible button has an unseen twin at 0.8 of the scale that serves only for hit
        // tests, so a touch on the outer rim of the picture does not start a level. Both use the
        // same position and must move together.
        hitAreas_[i] = Gen.GetSprite(nullptr, strip_, 0, file, design(kButtons[i]));
        hitAreas_[i]->setScale(0.8f * SCALE_RATIO_X, 0.8f * SCALE_RATIO_Y);
        hitAreas_[i]->setVisible(false);
        labels_[i] =
            Gen.GetSprite(nullptr, buttons_[i], 0, numbered("Name_%d.png", i + 1), kLabels[i]);
        labels_[i]->runAction(labelIdle(i + 1));
    }

    more_ = Gen.GetSprite(nullptr, this, 1, "btn_more.png", design(2000, 850));
    home_ = Gen.GetSprite(nullptr, this, 1, "btn_home.png", design(68, 850));

    // The intro shows the whole landscape once; touches wait for it.
    const float travel = kStripTravel * SCALE_RATIO_X;
    // Takes 2.0 + 0.5 + 1.5 = 4.0 s and returns the strip to x = 0. kIntroSeconds has to cover
    // that time, or a drag could set the position while these moves still run.
    strip_->runAction(qe::sequence(qe::moveBy(2.0f, {-travel, 0}), qe::delayTime(0.5f),
                                   qe::moveBy(1.5f, {travel, 0})));
    touchLock_ = true;
    scheduleOnce([this](float dt) { ToolDoneSound(dt); }, kIntroSeconds, "");

    auto touch = qe::TouchListener::create();
    touch->setSwallowTouches(true);
    touch->onTouchBegan = [this](const qe::Touch& t) {
        touchBegan(t.location);
        return true;
    };
    touch->onTouchMoved = [this](const qe::Touch& t) {
        touchMoved(t.location, t.previousLocation);
    };
    touch->onTouchEnded = [this](const qe::Touch& t) { touchEnded(t.location); };
    addTouchListener(std::move(touch));

    auto keys = qe::KeyListener::create();
    keys->onKeyReleased = [this](qe::KeyCode key) {
        if (key != qe::KeyCode::Back) return;
        // Exit 2 leads to the main menu, the same way out as the home button.
        exitCode_ = 2;
        scheduleOnce([this](float dt) { transition(dt); }, 0.4f, "transition");
    };
    addKeyListener(std::move(keys));
    return true;
}

void LevelScreen::ToolDoneSound(float) {
    // Ends the intro's lock; from here on the strip can be dragged and levels chosen.
    touchLock_ = false;
}

void LevelScreen::touchBegan(qe::Vec2 p) {
    // These two buttons do not look at touchLock_, so they answer during the intro as well.
    if (more_->boundingBox().containsPoint(p)) {
        Gen.PressButton(more_, 1);
        platform::host().imsShowMoreGames();
        snd.PlayEffect("tapbutton.mp3");
    } else if (home_->boundingBox().containsPoint(p)) {
        Gen.PressButton(home_, 1);
        snd.PlayEffect("tapbutton.mp3");
        exitCode_ = 2;
        scheduleOnce([this](float dt) { transition(dt); }, 0.4f, "transition");
    }
    // Kept in layer space, not strip space, so that scrolling during the touch does not alter the
    // distance touchEnded() measures.
    touchBeganAt_ = convertToNodeSpace(p);
}

void LevelScreen::touchMoved(qe::Vec2 current, qe::Vec2 previous) {
    current_ = convertToNodeSpace(current);
    previous_ = convertToNodeSpace(previous);
    movement_ = current_ - previous_;
    if (touchLock_) return;
    const float left = -kStripTravel * SCALE_RATIO_X;
    float x = strip_->position().x + movement_.x;
    // The strip stays between fully scrolled and 0, so no edge of the landscape comes into view.
    // With a ratio of 1 and a travel of 1087, a drag of -200 from x = -1000 asks for -1200 and
    // gets -1087.
    strip_->setPositionX(std::clamp(x, left, 0.f));
}

void LevelScreen::touchEnded(qe::Vec2 p) {
    const qe::Vec2 end = convertToNodeSpace(p);
    for (int n = 1; n <= 4; ++n) {
        // The hit areas live in the strip's space, so the scroll has to be taken out first: with
        // the strip at -640, a touch at x = 502 becomes 1142, the centre of level 3's button.
        const qe::Vec2 inStrip = strip_->convertToNodeSpace(p);
        // A tap is judged by the distance between the two ends of the touch, which keeps a drag
        // from choosing a level. chooseLevel() sets touchLock_, so the rest of the loop cannot
        // choose a second one.
        if (hitAreas_[n - 1]->boundingBox().containsPoint(inStrip) &&
            touchBeganAt_.distance(end) < kTapDistance && !touchLock_)
            chooseLevel(n);
    }
}

void LevelScreen::chooseLevel(int n) {
    touchLock_ = true;
    snd.PlayEffect("lbsound.mp3");
    qe::Sprite* label = labels_[n - 1];
    // The endless idle is stopped first, as it would otherwise pull at the same scale or angle as
    // the press animation. That animation lasts 0.2 + 0.2 + 0.6 = 1.0 s, the delay before
    // transition().
    label->stopAllActions();
    label->runAction(
        qe::sequence(qe::scaleTo(0.2f, 1.1f), qe::scaleTo(0.2f, 1.0f), qe::rotateBy(0.6f, 720.f)));
    exitCode_ = 1;
    // Must be set before transition() runs, since exit 1 in record() looks up the level's start
    // from it.
    LEVEL = n;
    scheduleOnce([this](float dt) { transition(dt); }, 1.0f, "transition");
}

void LevelScreen::transition(float) {
    SceneFlow::leave("LevelScreen", exitCode_);
}

SceneRecord LevelScreen::record() {
    SceneRecord r("LevelScreen", &LevelScreen::createScene);
    r.route = RouteCode::LevelScreen;
    // The lambdas run when the scene is left, not when the record is made, so LEVEL is read after
    // chooseLevel() has set it.
    r.flow = {{1, [] { return SceneFlow::viaLoading(Router::levelStart(LEVEL), false); }},
              {2, [] { return SceneFlow::viaLoading(RouteCode::MainMenu, false); }}};
    using K = Invitation::Kind;
    // Level buttons in the strip while it rests at x = 0. Levels 3 and 4 lie right of the
    // screen: one drag of 640 brings level 3 in, a second one (the strip stops at -1087) level 4.
    const qe::Vec2 button[4] = {{238, 588}, {649, 289}, {1142 - 640, 586}, {1584 - 1087, 300}};
    const qe::Vec2 dragFrom{700, 150}, dragTo{60, 150};
    // The last number is the level an entry belongs to. The first step waits 4.6 s, past the 4.0 s
    // intro, and later ones leave time for the drags before them: level 4 drags at 4.6 and 6.0,
    // then taps at 7.5.
    r.autoplay = std::vector<Invitation>{
        {K::TapAfter, button[0], {}, 4.6, 1},     {K::TapAfter, button[1], {}, 4.6, 2},
        {K::DragAfter, dragFrom, dragTo, 4.6, 3}, {K::TapAfter, button[2], {}, 6.0, 3},
        {K::DragAfter, dragFrom, dragTo, 4.6, 4}, {K::DragAfter, dragFrom, dragTo, 6.0, 4},
        {K::TapAfter, button[3], {}, 7.5, 4},
    };
    return r;
}
