// The scene every longer jump passes through: it plays the loading animation for 8 s, shows an
// interstitial at 6.9 s when is_rect_load asks for one, then opens the scene RScene names.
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

    static std::shared_ptr<qe::Scene> createScene();

    // Everything the loading screen, the flow, the frame and the autoplay know of the class.

    static SceneRecord record();
    bool init() override;

    // Opens the scene of the route table for RScene; an unknown code leaves the screen as it is.
    void replaceScreen(float dt);

    qe::Node* animation() const { return animation_; }

  private:
    qe::Node* animation_ = nullptr;
};
