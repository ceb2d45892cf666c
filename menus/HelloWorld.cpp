/*
 * Builds an animated menu and answers touches on its three buttons. init() places the sprites,
 * starts their looping or entrance actions and hooks up touch and key input; touchBegan() then
 * tests each button in turn. The sound button flips the global MUSIC together with the engine
 * volumes and its own picture. The play button locks itself through its opacity, then has
 * SceneFlow prepare the next scene and, after its press animation, leave for it through exit 1,
 * which record() defines.
 */
#include "menus/HelloWorld.h"

#include "app/Globals.h"
#include "app/SceneFlow.h"
#include "app/SceneRecord.h"
#include "engine/audio/Audio.h"
#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Input.h"
#include "engine/core/Sprite.h"
#include "platform/HostBridge.h"
#include "toolkit/GeneratorClass.h"
#include "toolkit/SceneActions.h"
#include "toolkit/SceneFactory.h"

namespace {

struct Cloud {
    float x, y, delay;
};
const Cloud kClouds[6] = {
    {387, 930, 0.10f}, {59, 796, 0.15f},  {686, 774, 0.13f},
    {523, 799, 0.12f}, {637, 941, 0.14f}, {109, 957, 0.11f},
};

}  // namespace

std::shared_ptr<qe::Scene> HelloWorld::createScene() {
    return makeScene<HelloWorld>("HelloWorld");
}

bool HelloWorld::init() {
    if (!qe::Layer::init()) return false;
    const float uniform = uniformScale();

    background_ = Gen.GetSprite(nullptr, this, 2, "ms_bg.png", design(384, 512));
    for (int i = 0; i < 6; ++i) {
        const Cloud& c = kClouds[i];
        clouds_[i] =
            Gen.GetSprite(nullptr, this, 2, numbered("ms_cloud%d.png", i + 1), design(c.x, c.y));
        const float bob = 5 * SCALE_RATIO_Y;
        // The delay is inside the loop, so a cycle lasts 1 second plus the cloud's own delay: 1.10
        // s for the first cloud, 1.15 s for the second. That keeps them from bobbing in step. The
        // equal moves up and down cancel out, so no cloud creeps away from its place.
        clouds_[i]->runAction(qe::repeatForever(qe::sequence(
            qe::delayTime(c.delay), qe::moveBy(0.5f, {0, bob}), qe::moveBy(0.5f, {0, -bob}))));
    }
    front_ = Gen.GetSprite(nullptr, this, 2, "ms_front.png", design(384, 512));

    title_ = Gen.GetSprite(nullptr, this, 2, "ms_title.png", design(369, 529));
    // Two hops in 0.8 s with no net movement, then a 1 s rest: the title repeats every 1.8 s and
    // stays where it was put.
    title_->runAction(
        qe::repeatForever(qe::sequence(qe::jumpBy(0.8f, {0, 0}, 20, 2), qe::delayTime(1.0f))));

    play_ = Gen.GetSprite(nullptr, this, 0, "ms_play.png", design(367, 172));
    play_->setScale(0.f);
    // After a 1 s wait the button grows for 1.0 + 0.3 s while it turns for the same 1.3 s. 1080
    // degrees is three whole turns, so it ends upright at its normal size 2.3 s after the start.
    // Change the times together or one part finishes early.
    play_->runAction(
        qe::sequence(qe::delayTime(1.0f),
                     qe::spawn(qe::sequence(qe::easeBackOut(qe::scaleTo(1.0f, 1.1f * uniform)),
                                            qe::easeBackOut(qe::scaleTo(0.3f, uniform))),
                               qe::rotateTo(1.3f, 1080.f))));
    qe::Sprite* light = Gen.GetSprite(nullptr, play_, 0, "ms_light.png", Gen.GetCenter(play_), -1);
    // The light is a child of the play button and so shares its entrance; its own turn takes 12 s
    // and never ends.
    light->runAction(qe::repeatForever(qe::rotateBy(12.f, 360.f)));

    sound_ = Gen.GetSprite(nullptr, this, 0, "ms_sound.png", design(700, 63));
    sound_->setScale(uniform);

    more_ = Gen.GetSprite(nullptr, this, 0, "ms_more.png", design(2000, 81));
    more_->setScale(uniform);
    // These are absolute angles, so each 0.8 s wobble ends at exactly 0 and no tilt builds up.
    more_->runAction(qe::repeatForever(
        qe::sequence(qe::rotateTo(0.2f, 5.f), qe::rotateTo(0.4f, -5.f), qe::rotateTo(0.2f, 0.f))));

    auto touch = qe::TouchListener::create();
    touch->setSwallowTouches(true);
    touch->onTouchBegan = [this](const qe::Touch& t) {
        touchBegan(t.location);
        return true;
    };
    addTouchListener(std::move(touch));

    auto keys = qe::KeyListener::create();
    keys->onKeyReleased = [](qe::KeyCode key) {
        if (key == qe::KeyCode::Back) platform::host().imsExitByBackKey();
    };
    addKeyListener(std::move(keys));
    return true;
}

void HelloWorld::TapSound() {
    if (MUSIC == 1) qe::Audio::instance().playEffect("tapbutton.mp3", false, 1.0f, 0.0f, 1.0f);
}

void HelloWorld::touchBegan(qe::Vec2 p) {
    const float uniform = uniformScale();
    if (more_->boundingBox().containsPoint(p)) {
        more_->runAction(qe::sequence(qe::scaleTo(0.1f, SCALE_RATIO_X * 1.2f, SCALE_RATIO_Y * 1.2f),
                                      qe::scaleTo(0.1f, SCALE_RATIO_X, SCALE_RATIO_Y)));
        TapSound();
        platform::host().imsShowMoreGames();
    }
    if (sound_->boundingBox().containsPoint(p)) {
        sound_->runAction(
            qe::sequence(qe::scaleTo(0.1f, 1.2f * uniform), qe::scaleTo(0.1f, uniform)));
        TapSound();  // before the switch: heard when turning sound off, not when turning it on
        qe::Audio& audio = qe::Audio::instance();
        // Volumes, picture and MUSIC change together in both branches; a step left out would make
        // the button show one state while the sound is in the other.
        if (MUSIC == 1) {
            audio.setMusicVolume(0.f);
            audio.setEffectsVolume(0.f);
            sound_->setTexture("ms_mute.png");
            MUSIC = 0;
        } else {
            audio.setMusicVolume(0.1f);
            audio.setEffectsVolume(1.0f);
            sound_->setTexture("ms_sound.png");
            MUSIC = 1;
        }
    }
    if (play_->boundingBox().containsPoint(p) && play_->opacity() == 255) {
        // Three steps of 0.2 s fill the 0.6 s before transition() runs; lengthen one and the other
        // must follow.
        play_->runAction(
            qe::sequence(qe::easeBackOut(qe::scaleTo(0.2f, 1.2f * uniform)),
                         qe::easeBackOut(qe::scaleTo(0.2f, uniform)),
                         qe::spawn(qe::rotateTo(0.2f, 1080.f), qe::scaleTo(0.2f, uniform))));
        if (MUSIC == 1) qe::Audio::instance().playEffect("pick_tools.mp3");
        play_->setOpacity(254);  // reacts once
        scheduleOnce([this](float dt) { transition(dt); }, 0.6f, "transition");
        // Due at once, but run by the scheduler and not inside this touch handler, well ahead of
        // leave() at 0.6 s. Both calls must name the same scene and exit.
        scheduleOnce([](float) { SceneFlow::prepare("HelloWorld", 1); }, 0.f, "prepare next");
    }
}

void HelloWorld::transition(float) {
    SceneFlow::leave("HelloWorld", 1);
}

// Exit 1 here is the one touchBegan() prepares and transition() takes. The tap point repeats the
// play button's position in init().
SceneRecord HelloWorld::record() {
    SceneRecord r("HelloWorld", &HelloWorld::createScene);
    r.route = RouteCode::MainMenu;
    r.flow = {{1, [] { return SceneFlow::direct("LevelScreen"); }}};
    // The play button, once it pulses.
    r.autoplay = std::vector<Invitation>{{Invitation::Kind::TapWhenPulsing, {367, 172}, {}}};
    return r;
}
