// Level selection: a wide landscape that scrolls sideways under the finger, with four level
// buttons. A tap (a touch that travelled less than 40 units) on a button stores LEVEL and goes
// to the level's first step through a loading screen; home and the back key go to the menu.
#pragma once

#include <memory>

#include "engine/core/Layer.h"

namespace qe {
class Scene;
class Sprite;
}  // namespace qe

struct SceneRecord;

class LevelScreen : public qe::Layer {
  public:
    static constexpr float kStripTravel = 1087.f;  // design units the strip can scroll left
    static constexpr float kTapDistance = 40.f;    // a touch that travelled this far is a drag
    static constexpr float kIntroSeconds = 4.0f;

    static std::shared_ptr<qe::Scene> createScene();

    // Everything the loading screen, the flow, the frame and the autoplay know of the class.

    static SceneRecord record();
    bool init() override;

    // Exit code 1: to the chosen level's first step; 2: to the main menu.
    void transition(float dt);
    // Here it only clears the touch lock (the end of the intro).
    // ToolDoneSound: the end-of-step call-back (a kept name: glossary in ARCHITECTURE.md).
    void ToolDoneSound(float dt);

    qe::Node* strip() const { return strip_; }
    qe::Sprite* levelButton(int n) const { return buttons_[n - 1]; }
    qe::Sprite* hitArea(int n) const { return hitAreas_[n - 1]; }
    qe::Sprite* nameLabel(int n) const { return labels_[n - 1]; }
    qe::Sprite* homeButton() const { return home_; }
    qe::Sprite* moreButton() const { return more_; }
    bool touchLock() const { return touchLock_; }
    int exitCode() const { return exitCode_; }

  private:
    void touchBegan(qe::Vec2 p);
    void touchMoved(qe::Vec2 current, qe::Vec2 previous);
    void touchEnded(qe::Vec2 p);
    void chooseLevel(int n);

    qe::Size visibleSize_;
    qe::Node* strip_ = nullptr;
    qe::Sprite* background_ = nullptr;
    qe::Sprite* trees_[3] = {};
    qe::Sprite* buttons_[4] = {};
    qe::Sprite* hitAreas_[4] = {};
    qe::Sprite* labels_[4] = {};
    qe::Sprite* more_ = nullptr;
    qe::Sprite* home_ = nullptr;
    qe::Vec2 touchBeganAt_;
    qe::Vec2 current_, previous_, movement_;
    bool touchLock_ = false;
    int exitCode_ = 0;
};
