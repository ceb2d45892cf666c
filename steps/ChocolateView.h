// The chocolate coating of levels 1, 2 and 3: switch the stove on, pick one of six chocolates
// (stored in ChocoNO), drop it into the pan, stir it with the spoon until it has melted, then
// dip the frozen candy three times so the coat builds up. The next button leads, through a
// loading screen with an interstitial, to the decoration.
#pragma once

#include <memory>
#include <string>

#include "toolkit/StepScene.h"

namespace qe {
class Scene;
class Sprite;
}  // namespace qe

struct SceneRecord;

class ChocolateView : public StepScene {
  public:
    static constexpr int kOptions = 6;
    // The shared page-and-stage value: pages 1 and 2 while choosing, then these.
    static constexpr int kPageOne = 1;
    static constexpr int kPageTwo = 2;
    static constexpr int kMelted = 5;  // the candy may be dipped
    static constexpr int kHeld = 6;    // the candy is held

    // Far points the drag piece is parked at (unscaled).

    ChocolateView() : StepScene("ChocolateView") {}
    static std::shared_ptr<qe::Scene> createScene();
    // Everything the loading screen, the flow, the frame and the autoplay know of the class.
    static SceneRecord record();

    // The level whose pictures the scene shows: LEVEL 2 and 3 as they are, anything else as 1.
    static int pictureLevel();
    // The coat picture for chocolate i in the current level.
    static std::string coatPicture(int chocolate);

    // TouchEnabled: this scene's touch-unlock call-back (a kept name: glossary in ARCHITECTURE.md).
    void TouchEnabled(float dt);
    void Instuction(float dt) override;

    // For tests and tools.
    int pageAndStage() const { return page_; }
    bool ready() const { return ready_ != 0; }
    int chosenOption() const { return chosen_; }
    bool draggingChocolate() const { return dragChoco_; }
    bool draggingSpoon() const { return dragSpoon_; }
    bool draggingCandy() const { return dragCandy_; }
    qe::Sprite* stove() const { return stove_; }
    qe::Sprite* knob() const { return knob_; }
    qe::Sprite* greenLit() const { return greenLit_; }
    qe::Sprite* pan() const { return pan_; }
    qe::Sprite* panContent() const { return panContent_; }
    qe::Sprite* option(int i) const { return options_[i - 1]; }
    qe::Sprite* rightArrow() const { return rightArrow_; }
    qe::Sprite* leftArrow() const { return leftArrow_; }
    qe::Sprite* dragPiece() const { return dragPiece_; }
    qe::Sprite* spoon() const { return spoon_; }
    qe::Sprite* candy() const { return candy_; }
    qe::Sprite* coat() const { return coat_; }
    qe::Sprite* dipProbe() const { return dipProbe_; }
    qe::Sprite* stirDoneNext() const { return stirNext_; }

  protected:
    bool buildContent() override;
    void touchBegan(qe::Vec2 p) override;
    void touchMoved(qe::Vec2 p) override;
    void touchEnded(qe::Vec2 p) override;

  private:
    void buildStoveAndPan();
    void buildChoices();
    void buildCandy();

    bool knobTouched(qe::Vec2 p);
    void turnKnob();
    void knobTurned();
    void switchPage(qe::Sprite* arrow);
    void pickChocolate(int i, qe::Vec2 p);
    void dropChocolate();
    void takeSpoon(qe::Vec2 p);
    void stir();
    void meltDone();
    void moveOn();
    void takeCandy(qe::Vec2 p);
    void dip();

    void unlockAfter(float seconds);
    // A tool carried to the pan, `use`d there; let go early it glides back to `rest`.
    Carry intoPan(qe::Sprite* held, qe::Vec2 rest, void (ChocolateView::*use)());
    void showPage(int first, float delay, float duration);
    void hidePage(int first, float delay, float duration);
    void playPan(int firstFrame, int lastFrame, float perFrame, bool forever);

    int ready_ = 0;
    int page_ = kPageOne;
    int chosen_ = 0;
    bool dragChoco_ = false;
    bool dragSpoon_ = false;
    bool dragCandy_ = false;
    qe::Sprite* stove_ = nullptr;
    qe::Sprite* knob_ = nullptr;
    qe::Sprite* redLamp_ = nullptr;
    qe::Sprite* greenLamp_ = nullptr;
    qe::Sprite* greenLit_ = nullptr;
    qe::Sprite* pan_ = nullptr;
    qe::Sprite* panContent_ = nullptr;
    qe::Sprite* meltTimer_ = nullptr;
    qe::Sprite* panFront_ = nullptr;
    qe::Sprite* rightArrow_ = nullptr;
    qe::Sprite* leftArrow_ = nullptr;
    qe::Sprite* dragPiece_ = nullptr;
    qe::Sprite* options_[kOptions] = {};
    qe::Sprite* spoon_ = nullptr;
    qe::Sprite* candy_ = nullptr;
    qe::Sprite* candyBack_ = nullptr;
    qe::Sprite* coat_ = nullptr;
    qe::Sprite* fruitSet_ = nullptr;
    qe::Sprite* dipProbe_ = nullptr;
    qe::Sprite* stirNext_ = nullptr;
};
