/*
 * Asks a yes/no question over a step scene and turns the first press on either answer into a
 * change of scene. init() builds the picture and the listeners, and touchBegan() passes a press on
 * to yes() or no(). Both drop the background's opacity from 255 to 254, and that one value is the
 * lock that keeps later presses out while the change runs. yes() replaces the whole scene stack,
 * while no() pops the popup and resumes the sound.
 */
#include "menus/Ad_Popup.h"

#include "app/Globals.h"
#include "app/LoadingScreen.h"
#include "app/PlaySound.h"
#include "app/SceneRecord.h"
#include "engine/audio/Audio.h"
#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Input.h"
#include "engine/core/Sprite.h"
#include "platform/HostBridge.h"
#include "toolkit/GeneratorClass.h"
#include "toolkit/SceneFactory.h"

std::shared_ptr<qe::Scene> Ad_Popup::createScene() {
    return makeScene<Ad_Popup>("Ad_Popup");
}

bool Ad_Popup::init() {
    if (!qe::Layer::init()) return false;
    // Registered so that keys stop here: the popup ignores them all, the back key too.
    auto keys = qe::KeyListener::create();
    keys->onKeyReleased = [](qe::KeyCode) {};
    addKeyListener(std::move(keys));

    visibleSize_ = qe::Director::instance().visibleSize();

    auto touch = qe::TouchListener::create();
    touch->setSwallowTouches(true);
    touch->onTouchBegan = [this](const qe::Touch& t) {
        touchBegan(convertToNodeSpace(t.location));
        return true;
    };
    addTouchListener(std::move(touch));

    updateScaleRatiosFromVisibleSize();
    platform::host().imsShowRectBannerAds();

    background_ = Gen.GetSprite(nullptr, this, 2, "ms_bg.png", design(384, 512));
    dimming_ = Gen.GetSprite(nullptr, this, 2, "blackbg.png", design(384, 512));
    question_ = Gen.GetSprite(nullptr, this, 2, "blur_txt.png", design(384, 500));
    yes_ = Gen.GetSprite(nullptr, this, 2, "blur_yes.png", design(200, 350));
    no_ = Gen.GetSprite(nullptr, this, 2, "blur_no.png", design(500, 350));
    return true;
}

void Ad_Popup::touchBegan(qe::Vec2 p) {
    // The opacity is tested afresh for each button: yes() has already lowered it to 254, so a
    // point inside both boxes cannot run no() as well.
    if (yes_->boundingBox().containsPoint(p) && background_->opacity() == 255) yes();
    if (no_->boundingBox().containsPoint(p) && background_->opacity() == 255) no();
}

void Ad_Popup::yes() {
    // Must come before the tap sound, which it would otherwise cut off too.
    qe::Audio::instance().stopAllEffects();
    snd.PlayEffect("tapbutton.mp3");
    background_->setOpacity(254);
    yes_->runAction(qe::sequence(qe::scaleTo(0.2f, 1.1f), qe::scaleTo(0.2f, 1.0f)));
    platform::host().imsHideRectBannerAds();
    platform::host().imsShowBannerAds();
    // Both globals are set before LoadingScreen::createScene() runs below, so they already hold
    // when that scene is built.
    is_rect_load = 1;
    RScene = 10;
    // The paused step scene below goes too.
    qe::Director::instance().replaceAllScenes(LoadingScreen::createScene(), 1.0f);
}

void Ad_Popup::no() {
    snd.PlayEffect("tapbutton.mp3");
    background_->setOpacity(254);
    no_->runAction(qe::sequence(qe::scaleTo(0.2f, 1.1f), qe::scaleTo(0.2f, 1.0f)));
    platform::host().imsHideRectBannerAds();
    platform::host().imsShowBannerAds();
    qe::Audio& audio = qe::Audio::instance();
    audio.resumeMusic();
    audio.resumeAllEffects();
    qe::Director::instance().popScene();
}

// The tap point repeats the position init() gives yes_, (200, 350); move the two together.
SceneRecord Ad_Popup::record() {
    // Pushed over a step scene by its frame, never opened by name.
    SceneRecord r("Ad_Popup", nullptr);
    using K = Invitation::Kind;
    // Met only between levels of "--autoplay all": yes leads on.
    r.autoplay = std::vector<Invitation>{{K::TapAfter, {200, 350}, {}, 0.5}};
    return r;
}
