// The freezer, in levels 1, 2 and 3: open the door, drag the filled mould in, press the freeze
// button, wait for the bar, press again, and tap the candy that comes out to knock its cover
// off. The mould's pictures follow LEVEL and the choices stored by the earlier steps; the scene
// writes no global of its own and leads to the chocolate coating.
#pragma once

#include <memory>
#include <vector>

#include "toolkit/StepScene.h"

namespace qe {
class Node;
class ProgressSprite;
class Scene;
class Sprite;
}  // namespace qe

struct SceneRecord;

class FridgeView : public StepScene {
  public:
    // The step machine; each stage waits for one thing.
    enum Stage {
        kDoorShut = 1,  // tap on the door (the drop target)
        kDoorOpen = 2,  // the mould dragged onto the drop target
        kLoaded = 3,    // first tap on the freeze button
        kFreezing = 4,  // second tap on the freeze button
        kCandyOut = 5,  // tap on the candy
        kCoverOff = 6,  // only the setting panel
    };

    FridgeView() : StepScene("FridgeView") {}
    static std::shared_ptr<qe::Scene> createScene();
    // Everything the loading screen, the flow, the frame and the autoplay know of the class.
    static SceneRecord record();

    // The level whose pictures the scene shows: LEVEL 2 and 3 as they are, anything else as 1.
    static int pictureLevel();

    // TouchEnabled: this scene's touch-unlock call-back (a kept name: glossary in ARCHITECTURE.md).
    void TouchEnabled(float dt);

  protected:
    void onTouchUnlocked() override;

  public:
    void SetCandy(float dt);
    void Instuction(float dt) override;

    // For tests and tools.
    int stage() const { return stage_; }
    bool dragging() const { return dragging_; }
    qe::Sprite* freezer() const { return freezer_; }
    qe::Sprite* doorOpen() const { return doorOpen_; }
    qe::Sprite* doorClose() const { return doorClose_; }
    qe::Sprite* freezeButton() const { return button_; }
    qe::Sprite* mould() const { return mould_; }
    qe::Sprite* innerMould() const { return innerMould_; }
    qe::Sprite* frozenCandy() const { return frozenCandy_; }
    qe::Sprite* dropTarget() const { return dropTarget_; }
    qe::Sprite* progressFrame() const { return barFrame_; }
    qe::ProgressSprite* progressFill() const { return barFill_; }
    qe::Node* freezingParticle() const { return particle_; }
    // The sprite the player taps in stage 5: the mould in level 1, the frozen candy otherwise.
    qe::Sprite* candy() const;
    // The pieces knocked off in stage 5.
    const std::vector<qe::Node*>& coverPieces() const { return covers_; }
    qe::Vec2 freezeButtonWorld() const;

  protected:
    bool buildContent() override;
    void touchBegan(qe::Vec2 p) override;
    void touchMoved(qe::Vec2 p) override;
    void touchEnded(qe::Vec2 p) override;

  private:
    void buildFreezer();
    // Gives the mould (or its copy inside the freezer) its picture and children for the level.
    void dressMould(qe::Sprite* mould, bool collectCovers);
    void buildFrozenCandy();
    void buildBar();

    void openDoor();
    void takeMould(qe::Vec2 p);
    void dropMould();
    void startFreezing();
    void stopFreezing();
    void knockCoverOff();

    void pressButtonLook();
    void showDoorShut(bool shut, float delay);
    void unlockAfter(float seconds);

    int stage_ = kDoorShut;
    bool dragging_ = false;
    int level_ = 1;
    qe::Sprite* freezer_ = nullptr;
    qe::Sprite* shadow_ = nullptr;
    qe::Node* particle_ = nullptr;
    qe::Sprite* doorOpen_ = nullptr;
    qe::Sprite* doorClose_ = nullptr;
    qe::Sprite* button_ = nullptr;
    qe::Sprite* innerMould_ = nullptr;
    qe::Sprite* mould_ = nullptr;
    qe::Sprite* frozenCandy_ = nullptr;
    qe::Sprite* barFrame_ = nullptr;
    qe::ProgressSprite* barFill_ = nullptr;
    qe::Sprite* dropTarget_ = nullptr;
    std::vector<qe::Node*> covers_;
};
