// The scene every longer jump passes through: it plays the loading animation for 8 s, shows an
// interstitial at 6.9 s when is_rect_load asks for one, then opens the scene RScene names.
// That scene is built early in the wait, once the fade into the loading screen has let the last
// scene's pictures go: its pictures are decoded and uploaded in the background while the
// animation plays, and the Director readies its ways of drawing, so its first frame finds all
// of it done. It is not entered (no time, sound or input reaches it) until the switch.
#pragma once

#include <memory>

#include "engine/core/Layer.h"

namespace qe {
class Scene;
}

struct SceneRecord;

class LoadingScreen : public qe::Layer {
  public:
    static constexpr float kInterstitialAt = 6.9f;
    static constexpr float kRouteAt = 8.0f;
    static constexpr float kBuildNextAt = 1.25f;

    static std::shared_ptr<qe::Scene> createScene();

    // Everything the loading screen, the flow, the frame and the autoplay know of the class.

    static SceneRecord record();
    bool init() override;

    // Opens the scene of the route table for RScene; an unknown code leaves the screen as it is.
    void replaceScreen(float dt);
    // Builds the scene RScene names now, for replaceScreen to open.
    void buildNext();
    // The scene built ahead, until it is opened.
    const std::shared_ptr<qe::Scene>& nextScene() const { return next_; }

    qe::Node* animation() const { return animation_; }

  private:
    qe::Node* animation_ = nullptr;
    std::shared_ptr<qe::Scene> next_;
    int nextRoute_ = -1;  // the RScene next_ was built for
};
