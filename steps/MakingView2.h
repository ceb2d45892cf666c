// Level two, first scene: the juice flavour. Eight fruits on three pages (the arrows turn the
// pages, wrapping round); the one dragged over the glass bowl pours and the bowl fills with juice
// of its colour. The choice goes into View2Flavour; the next button leads to the fruit cutting.
#pragma once

#include <memory>

#include "toolkit/StepScene.h"

namespace qe {
class ProgressSprite;
class Scene;
class Sprite;
}  // namespace qe

struct SceneRecord;

class MakingView2 : public StepScene {
  public:
    enum class Stage {
        Choosing = 1,  // arrow taps, a fruit dragged onto the bowl
        Pouring = 2,   // the fruit pours and the juice rises (touch lock on)
        Poured = 3,    // only the setting panel (its next button)
    };
    static constexpr int kFruits = 8;
    static constexpr int kPages = 3;

    MakingView2() : StepScene("MakingView2") {}
    static std::shared_ptr<qe::Scene> createScene();
    // Everything the loading screen, the flow, the frame and the autoplay know of the class.
    static SceneRecord record();

    // Shows the fruits of the current page and hides the others.
    void swap();
    void ShowPartical(float dt);

    // ---- State, for tests and tools ----
    Stage stage() const { return stage_; }
    int page() const { return page_; }
    bool dragging() const { return dragging_; }
    qe::Sprite* fruit(int i) const { return fruits_[i - 1]; }
    qe::Sprite* draggedFruit() const { return dragged_; }
    qe::Sprite* bowlBack() const { return bowlBack_; }
    qe::Sprite* bowlFront() const { return bowlFront_; }
    qe::ProgressSprite* juiceFill() const { return fill_; }
    qe::Sprite* nextPageArrow() const { return nextArrow_; }
    qe::Sprite* previousPageArrow() const { return prevArrow_; }
    // The page (1 to 3) a fruit (1 to 8) is offered on.
    static int pageOf(int fruit);

  protected:
    bool buildContent() override;
    void touchBegan(qe::Vec2 p) override;
    void touchMoved(qe::Vec2 p) override;
    void touchEnded(qe::Vec2 p) override;

  private:
    void turnPage(qe::Sprite* arrow, int by);
    void pickUp(int i, qe::Vec2 p);
    void pour();
    void hintToBowl();

    Stage stage_ = Stage::Choosing;
    int page_ = 1;
    int picked_ = 0;  // the fruit in the hand, or the last one
    bool dragging_ = false;
    qe::Sprite* dragged_ = nullptr;
    qe::Sprite* fruits_[kFruits] = {};
    qe::Sprite* bowlBack_ = nullptr;
    qe::Sprite* bowlFront_ = nullptr;
    qe::ProgressSprite* fill_ = nullptr;
    qe::Sprite* nextArrow_ = nullptr;
    qe::Sprite* prevArrow_ = nullptr;
};
