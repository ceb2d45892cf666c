// Level three, first scene: the apple. Five peeler strokes take the peel off, the knife halves
// the peeled apple along a dotted line and then cuts each half once more across its mark (in
// either order); the done button lifts the board away and the four pieces fly into a bowl. The
// next button leads to the blender. The scene reads and writes no global of its own.
//
// The stage value picks the touch handler; the cut step is the stroke due while peeling and,
// afterwards, counts the cut halves (1, 2 after the first, 3 after both).
#pragma once

#include <memory>

#include "toolkit/StepScene.h"

namespace qe {
class Scene;
class Sprite;
}  // namespace qe

struct SceneRecord;

class AppleView : public StepScene {
  public:
    enum class Stage {
        Peeling = 1,   // the peeler over stroke target `cutStep`
        Halving = 2,   // the knife probe over the dotted line
        Quarters = 3,  // the knife probe over each half's mark
        Bowl = 4,      // the done button
        Next = 5,      // only the setting panel (its next button)
    };
    static constexpr int kStrokes = 5;

    // Every sprite of the scene; the scene graph owns them.
    struct Parts {
        qe::Sprite* board = nullptr;
        qe::Sprite* knife = nullptr;
        qe::Sprite* appleBack = nullptr;
        qe::Sprite* appleFront = nullptr;
        qe::Sprite* strip[kStrokes] = {};   // the peel each stroke removes
        qe::Sprite* marker[kStrokes] = {};  // ends of the stroke hints, behind the background
        qe::Sprite* peelerPanel = nullptr;  // touched to pick the peeler up
        qe::Sprite* peeler = nullptr;       // the peeler in the hand
        qe::Sprite* dotLine = nullptr;      // the halving cut
        qe::Sprite* halfBase[2] = {};       // [0] left, [1] right
        qe::Sprite* upper[2] = {};
        qe::Sprite* lower[2] = {};
        qe::Sprite* cutMark[2] = {};
        qe::Sprite* bowlBack = nullptr;
        qe::Sprite* bowlBase = nullptr;
        qe::Sprite* bowlFront = nullptr;
        qe::Sprite* probe = nullptr;  // follows the knife; what is tested against the cut lines
    };

    AppleView();
    static std::shared_ptr<qe::Scene> createScene();
    // Everything the loading screen, the flow, the frame and the autoplay know of the class.
    static SceneRecord record();

    // The cue sound of the cue number.
    void Instuction(float dt) override;

    // ---- State, for tests and tools ----
    Stage stage() const { return stage_; }
    int cutStep() const { return cutStep_; }
    bool peelerActive() const { return peelerActive_; }
    bool knifeActive() const { return knifeActive_; }
    const Parts& parts() const { return parts_; }
    // Ends the cutting inside this scene: the frame's second next button.
    qe::Sprite* doneButton() const { return nextButton2(); }

  protected:
    bool buildContent() override;
    void touchBegan(qe::Vec2 p) override;
    void touchMoved(qe::Vec2 p) override;
    void touchEnded(qe::Vec2 p) override;

  private:
    // Where the knife hint ends for `mark`: the finger place whose probe lies on it.
    qe::Vec2 knifeHintEnd(const qe::Sprite* mark) const;
    void buildApple();
    void buildCutPieces();

    // Peeling.
    void takePeeler();
    void strokeDone(int k);
    // Cutting.
    void takeKnife();
    void halve();
    void cutQuarter(int side);
    // Into the bowl.
    void intoBowl();

    // The first visible of dotted line, left mark, right mark (null when none is).
    qe::Sprite* firstVisibleCutLine() const;

    Parts parts_;
    Stage stage_ = Stage::Peeling;
    int cutStep_ = 1;
    bool peelerActive_ = false;
    bool knifeActive_ = false;
};
