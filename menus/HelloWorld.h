// The main menu: title, play button (to the level screen), sound switch and the more button.
// The back key asks the host to leave the app.
#pragma once

#include <memory>

#include "engine/core/Layer.h"

namespace qe {
class Scene;
class Sprite;
}  // namespace qe

struct SceneRecord;

// HelloWorld: the main menu (a kept name: glossary in ARCHITECTURE.md).
class HelloWorld : public qe::Layer {
  public:
    static std::shared_ptr<qe::Scene> createScene();
    // Everything the loading screen, the flow, the frame and the autoplay know of the class.
    static SceneRecord record();
    bool init() override;

    // "tapbutton.mp3" on the audio engine when MUSIC is 1.
    void TapSound();
    // To the level screen.
    void transition(float dt);

    qe::Sprite* playButton() const { return play_; }
    qe::Sprite* soundButton() const { return sound_; }
    qe::Sprite* moreButton() const { return more_; }

  private:
    void touchBegan(qe::Vec2 p);

    qe::Sprite* play_ = nullptr;
    qe::Sprite* more_ = nullptr;
    qe::Sprite* sound_ = nullptr;
    qe::Sprite* background_ = nullptr;
    qe::Sprite* front_ = nullptr;
    qe::Sprite* title_ = nullptr;
    qe::Sprite* clouds_[6] = {};
};
