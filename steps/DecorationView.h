// The decoration step every level reaches before eating. The finished candy stands in the
// middle; the panel at the bottom holds a strip of item buttons per category. The player picks
// an item and taps the candy: each tap on a drawn pixel of the candy (the pixel-exact touch test)
// sticks one copy of the item there. In level four a fourth category picks the cup's stick. The
// next button saves a picture of the decorated candy ("screenshot%d.png", numbered by SNAP,
// which goes up by one first) for the eating scene and leaves through the loading screen.
//
// Stages: Browsing (no item picked: taps on the candy do nothing) -> Armed (an item of
// categories 1 to 3 picked: every hit places one) -> Leaving (next pressed: nothing reacts).
// Switching category locks the buttons for 1 s and disarms until an item of the new category is
// picked.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "toolkit/StepScene.h"

namespace qe {
class Button;
class Node;
class Scene;
class ScrollView;
class Sprite;
}  // namespace qe

// The level's candy as the decoration and eating scenes draw it.
struct LevelCandy {
    qe::Sprite* candy = nullptr;     // the picture decorations stick to
    qe::Sprite* back = nullptr;      // level 1: the stick; level 3: the stick; level 4: holder
    qe::Sprite* coat = nullptr;      // chocolate coat (levels 1 to 3), a child of the candy
    qe::Sprite* fruitSet = nullptr;  // level 2: the fruit on the candy, a child of the candy
    qe::Sprite* cupBack = nullptr;   // level 4: "V4_CS.png"
    qe::Sprite* cup = nullptr;       // level 4: "V4_Cup_%d.png"
    qe::Sprite* cupFront = nullptr;  // level 4: "V4_CB.png"
};

struct SceneRecord;

class DecorationView : public StepScene {
  public:
    static constexpr int kCategories = 4;
    static constexpr int kMaxItems = 8;
    // Above every part of the candy (the level-four cup is at z 3): what is placed stays seen.
    static constexpr int kDecorationZ = 4;

    enum class Stage { Browsing, Armed, Leaving };

    DecorationView();
    ~DecorationView() override;
    static std::shared_ptr<qe::Scene> createScene();
    // Everything the loading screen, the flow, the frame and the autoplay know of the class.
    static SceneRecord record();

    // Adds the candy of LEVEL (and the selection globals) to `parent`, positions in design
    // space times `ratios`, per-axis scale.
    static LevelCandy addLevelCandy(qe::Node* parent, qe::Vec2 ratios);

    // ---- Operations ----
    void set_scroll();
    void setpostion_button(int category);
    void event(qe::Node* sender, int touchEventType);
    void ToolEnabled(float dt);
    void creatScreenshot();
    void Instuction(float dt) override;

    // ---- For tests and tools ----
    Stage stage() const { return stage_; }
    int currentCategory() const { return currentCategory_; }
    int selectedCategory() const { return selectedCategory_; }
    int selectedItem() const { return selectedItem_; }
    bool armed() const { return stage_ == Stage::Armed; }
    const LevelCandy& candy() const { return candy_; }
    // Where the tapping hint shows once an item is picked (scene space).
    qe::Vec2 candyHintPoint() const;
    qe::Sprite* panel() const { return panel_; }
    qe::Sprite* categoryButton(int i) const;               // 1 to 4
    qe::ScrollView* strip(int category) const;             // 1 to 4
    qe::Button* itemButton(int category, int item) const;  // null outside the strip
    int itemCount(int category) const;
    const std::vector<qe::Sprite*>& decorations() const { return decorations_; }

  protected:
    bool buildContent() override;
    void touchBegan(qe::Vec2 p) override;
    // Takes the picture and puts the strips away in the same touch, then leaves as the frame
    // does.
    void onNextPressed() override;

  private:
    qe::Vec2 at(float x, float y) const;  // design (x, y) with this scene's ratios
    void slideCategoryButtons();
    bool categoryTouch(qe::Vec2 p);
    void candyTouch(qe::Vec2 p);
    void pickItem(int category, int item);
    void pickStick(int item);
    void putItemsAtRest(int category);

    Stage stage_ = Stage::Browsing;
    qe::Vec2 sceneRatio_{1.f, 1.f};
    int selectedCategory_ = 0;
    int selectedItem_ = 0;
    qe::Sprite* panel_ = nullptr;
    std::array<qe::Sprite*, kCategories + 1> categoryButtons_{};  // index 1 to 4
    LevelCandy candy_;
    qe::Sprite* lastDecoration_ = nullptr;
    bool nextShown_ = false;
    bool candyHintShown_ = false;
    int currentCategory_ = 0;
    std::array<qe::ScrollView*, kCategories + 1> strips_{};  // index 1 to 4
    std::array<std::array<qe::Button*, kMaxItems + 1>, kCategories + 1> items_{};
    std::vector<qe::Sprite*> decorations_;
};
