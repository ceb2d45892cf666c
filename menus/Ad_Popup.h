// The exit popup a step scene pushes over itself (level button or back key): yes leaves for the
// level screen through a loading screen with an interstitial; no pops it and the scene below
// goes on exactly where it was. Only the first press counts; every key is ignored.
#pragma once

#include <memory>

#include "engine/core/Layer.h"

namespace qe {
class Scene;
class Sprite;
}  // namespace qe

struct SceneRecord;

// Ad_Popup: the exit popup (a kept name: glossary in ARCHITECTURE.md).
class Ad_Popup : public qe::Layer {
  public:
    static std::shared_ptr<qe::Scene> createScene();
    // Everything the loading screen, the flow, the frame and the autoplay know of the class.
    static SceneRecord record();
    bool init() override;

    qe::Sprite* yesButton() const { return yes_; }
    qe::Sprite* noButton() const { return no_; }
    // 255 until a button was pressed, then 254.
    qe::Sprite* background() const { return background_; }

  private:
    void touchBegan(qe::Vec2 p);
    void yes();
    void no();

    qe::Size visibleSize_;
    qe::Sprite* background_ = nullptr;
    qe::Sprite* dimming_ = nullptr;
    qe::Sprite* question_ = nullptr;
    qe::Sprite* yes_ = nullptr;
    qe::Sprite* no_ = nullptr;
};
