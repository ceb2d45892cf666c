/*
 * Runs the wait between two scenes from timers set in init: the next scene is built first, the
 * interstitial is asked for later and the switch comes last. RScene is read at the build and again
 * at the switch, so a route changed in between is noticed. next_ and nextRoute_ carry the early
 * build from buildNext to replaceScreen.
 */
#include "app/LoadingScreen.h"

#include "app/Globals.h"
#include "app/LoadingAnimation.h"
#include "app/Router.h"
#include "app/SceneRecord.h"
#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Input.h"
#include "platform/HostBridge.h"
#include "toolkit/SceneFactory.h"

std::shared_ptr<qe::Scene> LoadingScreen::createScene() {
    return makeScene<LoadingScreen>("LoadingScreen");
}

bool LoadingScreen::init() {
    if (!qe::Layer::init()) return false;
    updateScaleRatiosFromVisibleSize();
    if (SNAP == 1) SNAP = 2;

    auto anim = makeLoadingAnimation();
    anim->setScale(SCALE_RATIO_X, SCALE_RATIO_Y);
    anim->setPosition(design(0, 0));
    // Taken before the move below gives up anim; the raw pointer relies on the node staying a
    // child.
    animation_ = anim.get();
    addChild(std::move(anim));

    runAction(qe::sequence(qe::delayTime(kInterstitialAt), qe::callFunc([] {
                               if (is_rect_load != 1) return;
                               // Cleared as it is used, so the next loading screen does not ask
                               // again for the same request.
                               is_rect_load = 0;
                               platform::host().imsShowInterstitialAds();
                           })));
    scheduleOnce([this](float) { buildNext(); }, kBuildNextAt, "buildNext");
    scheduleOnce([this](float dt) { replaceScreen(dt); }, kRouteAt, "replaceScreen");

    // Touches stop here: nothing below the loading screen hears them.
    auto touch = qe::TouchListener::create();
    touch->setSwallowTouches(true);
    touch->onTouchBegan = [](const qe::Touch&) { return true; };
    addTouchListener(std::move(touch));
    return true;
}

void LoadingScreen::replaceScreen(float) {
    std::shared_ptr<qe::Scene> next;
    // If the scene was built for route 3 and RScene is now 4, it is dropped and a new one made.
    if (next_ && nextRoute_ == RScene) next = std::move(next_);
    next_.reset();
    if (!next) next = Router::sceneFor(RScene);
    if (next) qe::Director::instance().replaceScene(std::move(next), 1.0f);
}

void LoadingScreen::buildNext() {
    nextRoute_ = RScene;
    next_ = Router::sceneFor(RScene);
    qe::Director::instance().setUpcomingScene(next_);
}

SceneRecord LoadingScreen::record() {
    SceneRecord r("LoadingScreen", &LoadingScreen::createScene);
    // The loading screen routes by itself: wait and watch.
    r.autoplay = std::vector<Invitation>{};
    return r;
}
