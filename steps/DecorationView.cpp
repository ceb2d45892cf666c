/*
 * Lets the player decorate the finished candy, then saves a picture of it. buildContent places the
 * panel, the category buttons and the candy that the table lists for LEVEL, then opens category 1.
 * A category tap goes through categoryTouch to setpostion_button, which slides that category's
 * items in; an item tap reaches event, and pickItem arms the scene so that candyTouch puts a copy
 * wherever the candy is tapped. Sticks skip the arming and swap a picture at once. stage_ decides
 * what a touch may do, and once the next button sets it to Leaving, both category and item taps
 * are ignored.
 */
#include "steps/DecorationView.h"

#include <string>

#include "app/Globals.h"
#include "app/PlaySound.h"
#include "app/SceneRecord.h"
#include "engine/base/Log.h"
#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"
#include "toolkit/GeneratorClass.h"
#include "toolkit/PerfectTouchTest.h"
#include "toolkit/SceneActions.h"
#include "toolkit/SceneFactory.h"

namespace {

// ---- Layout (design space) ----
constexpr qe::Vec2 kPanelAt{384, 61};
// Its height equals the 183 used in slideCategoryButtons, so the buttons travel in a purely
// horizontal line.
constexpr qe::Vec2 kCategoryStart{-154, 183};  // left of the screen, where they slide in from
constexpr qe::Vec2 kStripAt{59, 13};           // in the panel's own coordinates
// The width is also the distance items are parked to the right and slid back, so parking and
// sliding stay matched when it changes.
constexpr qe::Size kStripSize{610, 90};
constexpr qe::Size kItemCell{110, 90};
constexpr qe::Size kStickCell{160, 90};
constexpr float kItemY = 45;
constexpr float kCategoryPause = 0.5f;
constexpr float kItemSlide = 0.8f;
// Longer than kItemSlide, so after a category tap the new items have come to rest before another
// category can be chosen.
constexpr float kCategoryLock = 1.0f;
constexpr float kNextPulseDelay = 0.5f;
// Level two: hits on the stick (at or below this height of the candy) place nothing.
constexpr float kLevel2StickTop = 200;

// Where the category buttons slide to and how long they take; x < 0: not in this level (hidden).
struct CategorySlide {
    float x;
    float seconds;
};
// From x -154 the three buttons cover 269, 538 and 807 units in 0.5, 1.0 and 1.5 seconds, so they
// move at one speed and peel off one after the other.
constexpr CategorySlide kSlides3[DecorationView::kCategories] = {
    {115, 0.5f}, {384, 1.0f}, {653, 1.5f}, {-1, 0}};
constexpr CategorySlide kSlides4[DecorationView::kCategories] = {
    {115, 0.5f}, {294, 1.0f}, {474, 1.5f}, {653, 2.0f}};

// Item strips: pictures and spacing per category.
struct StripRow {
    const char* picture;  // with the item number
    int items;
    // Distance between neighbouring items, added to the previous x in putItemsAtRest.
    float cell;
    float innerWidth;
};
// innerWidth is items times cell: 8 x 110 = 880 and 6 x 160 = 960. Change it together with either
// of them, or the scroll range no longer fits the items.
constexpr StripRow kStrips[DecorationView::kCategories] = {
    {"D_P_1_%d.png", 8, kItemCell.width, 880},
    {"D_P_2_%d.png", 8, kItemCell.width, 880},
    {"D_P_3_%d.png", 8, kItemCell.width, 880},
    {"D_P_4_%d.png", 6, kStickCell.width, 960},
};

// The candy by level: one row per sprite, in the order added. `parent` -1: the scene; otherwise
// the index of an earlier row (children sit at their parent's centre unless placed).
enum class Part { Candy, Back, Coat, FruitSet, CupBack, Cup, CupFront, Holder };
// Says which of the player's earlier choices, kept in globals, fill the number in a row's picture
// name.
enum class Pick { None, Shape, ShapeChoco, Flavour, Fruit2, Fruit3, Stick3, Fruit4, Cup4, Choco };
struct CandyRow {
    int level;
    Part part;
    const char* picture;  // null: an empty sprite
    Pick pick;
    // Counts only the rows of the same level: in level 3, parent 1 is that level's second row, the
    // Candy.
    int parent;
    bool placed;
    qe::Vec2 at;
    int z;
    float rotation;
    bool flipY;
    qe::Vec2 anchor;
};
constexpr qe::Vec2 kMid{0.5f, 0.5f};
// clang-format off
const CandyRow kCandyRows[] = {
    {1, Part::Back,     "V1_S_%d_0.png",     Pick::Shape,      -1, true,  {384, 530}, 0, 0,   false, kMid},
    {1, Part::Candy,    "V1_S_%d_3.png",     Pick::Shape,      -1, true,  {384, 530}, 0, 0,   false, kMid},
    {1, Part::Coat,     "V1_C_%d_%d.png",    Pick::ShapeChoco,  1, false, {},         0, 0,   false, kMid},
    {2, Part::Candy,    "V2_Candy_%d.png",   Pick::Flavour,    -1, true,  {384, 450}, 0, 0,   false, {0.5f, 0.3f}},
    {2, Part::FruitSet, "V2_Set_Fruit_%d.png", Pick::Fruit2,    0, true,  {150, 327}, 0, 0,   true,  kMid},
    {2, Part::Coat,     "V2_C_%d.png",       Pick::Choco,       0, false, {},         0, 0,   false, kMid},
    {3, Part::Back,     "V3_Stick_%d.png",   Pick::Stick3,     -1, true,  {384, 530}, 0, 180, false, kMid},
    {3, Part::Candy,    "V3_Candy_%d.png",   Pick::Fruit3,     -1, true,  {384, 530}, 0, 0,   false, kMid},
    {3, Part::Coat,     "V3_C_%d.png",       Pick::Choco,       1, false, {},         0, 0,   false, kMid},
    {4, Part::CupBack,  "V4_CS.png",         Pick::None,       -1, true,  {384, 400}, 0, 0,   false, kMid},
    {4, Part::CupFront, "V4_CB.png",         Pick::None,       -1, true,  {384, 400}, 0, 0,   false, kMid},
    {4, Part::Holder,   nullptr,             Pick::None,       -1, true,  {384, 400}, 0, 0,   false, kMid},
    {4, Part::Candy,    "V4_Cream_%d.png",   Pick::Fruit4,     -1, true,  {384, 400}, 0, 0,   false, kMid},
    {4, Part::Cup,      "V4_Cup_%d.png",     Pick::Cup4,       -1, true,  {384, 400}, 3, 0,   false, kMid},
};
// clang-format on

std::string candyPicture(const CandyRow& row) {
    // ShapeChoco fills two numbers: shape 3 with chocolate 2 gives "V1_C_3_2.png". A row with a
    // null picture must not get here, because a std::string cannot be built from null;
    // addLevelCandy checks first.
    switch (row.pick) {
        case Pick::None:
            return row.picture;
        case Pick::Shape:
            return numbered(row.picture, View1Shape);
        case Pick::ShapeChoco:
            return numbered(row.picture, View1Shape, ChocoNO);
        case Pick::Flavour:
            return numbered(row.picture, View2Flavour);
        case Pick::Fruit2:
            return numbered(row.picture, View2Fruit);
        case Pick::Fruit3:
            return numbered(row.picture, View3Fruit);
        case Pick::Stick3:
            return numbered(row.picture, View3Stick);
        case Pick::Fruit4:
            return numbered(row.picture, View4Fruit);
        case Pick::Cup4:
            return numbered(row.picture, View4Cup);
        case Pick::Choco:
            return numbered(row.picture, ChocoNO);
    }
    return row.picture;
}

}  // namespace

DecorationView::DecorationView() : StepScene("DecorationView") {}
DecorationView::~DecorationView() = default;

std::shared_ptr<qe::Scene> DecorationView::createScene() {
    return makeScene<DecorationView>("DecorationView");
}

// Turns design units (768 x 1024) into screen units, each axis on its own. On a 1536 x 2048 screen
// both ratios are 2, so (384, 61) becomes (768, 122).
qe::Vec2 DecorationView::at(float x, float y) const {
    return {x * sceneRatio_.x, y * sceneRatio_.y};
}

// Walks the table once and adds the rows of the current LEVEL under parent. The returned pointers
// do not own anything: the node tree does, so they are good only while those nodes live. A level
// without rows adds nothing.
LevelCandy DecorationView::addLevelCandy(qe::Node* parent, qe::Vec2 ratios) {
    LevelCandy out;
    std::vector<qe::Sprite*> made;  // this level's rows, by their index among them
    for (const CandyRow& row : kCandyRows) {
        if (row.level != LEVEL) continue;
        std::shared_ptr<qe::Sprite> sprite =
            row.picture ? qe::Sprite::create(candyPicture(row)) : qe::Sprite::create();
        qe::Sprite* s = sprite.get();
        s->setAnchorPoint(row.anchor);
        s->setRotation(row.rotation);
        s->setFlippedY(row.flipY);
        // Only top-level sprites get the ratios and the scale. Children inherit their parent's
        // scale, so their positions stay in the parent's unscaled units, and scaling them here
        // would apply it twice.
        if (row.parent < 0) {
            s->setPosition(row.at.x * ratios.x, row.at.y * ratios.y);
            s->setScale(SCALE_RATIO_X, SCALE_RATIO_Y);
            parent->addChild(std::move(sprite), row.z);
        } else {
            // A row that names a later row as its parent makes at() throw, so parents must come
            // first in the table.
            qe::Sprite* holder = made.at(size_t(row.parent));
            s->setPosition(row.placed ? row.at : Gen.GetCenter(holder));
            holder->addChild(std::move(sprite), row.z);
        }
        made.push_back(s);
        switch (row.part) {
            case Part::Candy:
                out.candy = s;
                break;
            case Part::Back:
            // Back and Holder share one slot, and no level has both. In level 4 this is the empty
            // sprite that pickStick later gives a picture.
            case Part::Holder:
                out.back = s;
                break;
            case Part::Coat:
                out.coat = s;
                break;
            case Part::FruitSet:
                out.fruitSet = s;
                break;
            case Part::CupBack:
                out.cupBack = s;
                break;
            case Part::Cup:
                out.cup = s;
                break;
            case Part::CupFront:
                out.cupFront = s;
                break;
        }
    }
    return out;
}

// The order matters: at() needs sceneRatio_, set_scroll hangs the strips on panel_, and
// setpostion_button uses the strips and items that set_scroll stores.
bool DecorationView::buildContent() {
    sceneRatio_ = {visibleSize_.width / 768.f, visibleSize_.height * 0.0009765625f};

    panel_ = Gen.GetSprite(nullptr, this, 2, "D_Panel.png", at(kPanelAt.x, kPanelAt.y), 0);
    for (int i = 1; i <= kCategories; ++i) {
        categoryButtons_[size_t(i)] =
            Gen.GetSprite(nullptr, this, 2, numbered("D_Btn_%d.png", i),
                          at(kCategoryStart.x, kCategoryStart.y), kCategories - i);
    }
    candy_ = addLevelCandy(this, sceneRatio_);
    // Happens when LEVEL is not 1 to 4. Giving up here matters because candyTouch and
    // candyHintPoint use the candy without a null check.
    if (!candy_.candy) {
        qe::logf(qe::LogLevel::Warn, "decoration: no candy for level %d", int(LEVEL));
        return false;
    }
    slideCategoryButtons();
    set_scroll();
    // Opens the first strip without a tap. Category 1 is then the current one, so tapping its
    // button does nothing until another category has been opened.
    setpostion_button(1);
    return true;
}

void DecorationView::slideCategoryButtons() {
    const CategorySlide* slides = LEVEL == 4 ? kSlides4 : kSlides3;
    for (int i = 1; i <= kCategories; ++i) {
        const CategorySlide& slide = slides[i - 1];
        // Hiding the button also takes it out of play, since categoryTouch skips invisible ones.
        // Its strip is still built but stays parked.
        if (slide.x < 0) {
            // Not in this level.
            categoryButtons_[size_t(i)]->setVisible(false);
            continue;
        }
        categoryButtons_[size_t(i)]->runAction(qe::sequence(
            qe::delayTime(kCategoryPause), qe::moveTo(slide.seconds, at(slide.x, 183))));
    }
}

qe::Sprite* DecorationView::categoryButton(int i) const {
    return i >= 1 && i <= kCategories ? categoryButtons_[size_t(i)] : nullptr;
}

qe::ScrollView* DecorationView::strip(int category) const {
    return category >= 1 && category <= kCategories ? strips_[size_t(category)] : nullptr;
}

int DecorationView::itemCount(int category) const {
    return category >= 1 && category <= kCategories ? kStrips[category - 1].items : 0;
}

qe::Button* DecorationView::itemButton(int category, int item) const {
    // itemCount gives 0 for a category out of range, so every item number is refused before the
    // array is indexed.
    if (item < 1 || item > itemCount(category)) return nullptr;
    return items_[size_t(category)][size_t(item)];
}

// Does nothing here; the hint hand is started by pickItem instead.
void DecorationView::Instuction(float) {}

void DecorationView::ToolEnabled(float) {
    unlockTouch();
}

void DecorationView::touchBegan(qe::Vec2 p) {
    // The panel (more, level, next) has had this touch already.
    if (stage_ == Stage::Leaving) return;
    // Must run before the candy check: a category tap sets stage_ to Browsing, so the same touch
    // cannot also place a decoration with the old selection.
    categoryTouch(p);
    if (stage_ == Stage::Armed) candyTouch(p);
}

bool DecorationView::categoryTouch(qe::Vec2 p) {
    for (int i = 1; i <= kCategories; ++i) {
        qe::Sprite* button = categoryButtons_[size_t(i)];
        if (!button->isVisible() || !button->boundingBox().containsPoint(p) || touchLock_ != 0 ||
            i == currentCategory_)
            continue;
        // Lets the hint hand appear once more at the first pick in the newly opened category.
        candyHintShown_ = false;
        Gen.ClearInstruction(this);
        snd.PlayEffect("panal_tap.mp3");
        lockTouch();
        snd.StartSound(1);
        Gen.PressButton(button, 1);
        // Disarms the earlier selection: candy taps place nothing until an item of the new strip
        // is picked.
        stage_ = Stage::Browsing;
        scheduleOnce([this](float dt) { ToolEnabled(dt); }, kCategoryLock, "ToolEnabled");
        setpostion_button(i);
        return true;
    }
    return false;
}

void DecorationView::candyTouch(qe::Vec2 p) {
    qe::Sprite* candy = candy_.candy;
    // The test and the stick limit both work in the candy's own coordinates, so kLevel2StickTop
    // holds on any screen size.
    qe::Vec2 local = candy->convertToNodeSpace(p);
    if (!PerfectTouchTest::TouchTest(candy, local)) return;
    Gen.ClearInstruction(this);
    ToolDoneSound(0);
    // A local height of exactly 200 is refused. The hint has been cleared by then, so a tap on the
    // stick ends it too.
    if (LEVEL == 2 && !(local.y > kLevel2StickTop)) return;
    snd.PlayEffect("put_tool.mp3");
    // The copy is a child of the scene, not of the candy, so the untransformed touch point is its
    // position. Category 2, item 5 uses "D_U_2_5.png". The stage stays Armed, so each further tap
    // adds another copy.
    qe::Sprite* decoration =
        Gen.GetSprite(nullptr, this, 1, numbered("D_U_%d_%d.png", selectedCategory_, selectedItem_),
                      p, kDecorationZ);
    lastDecoration_ = decoration;
    decorations_.push_back(decoration);
}

qe::Vec2 DecorationView::candyHintPoint() const {
    // The middle of the candy's picture, not its anchor: the level-two candy's anchor lies on
    // its stick, where a tap places nothing.
    const qe::Size s = candy_.candy->contentSize();
    return candy_.candy->convertToWorldSpace({s.width * 0.5f, s.height * 0.5f});
}

void DecorationView::onNextPressed() {
    StepScene::onNextPressed();
    // Set before the picture is taken, so later touches and item events change nothing more.
    stage_ = Stage::Leaving;
    creatScreenshot();
    // 5 is past the last category: it rewinds and disables all strips and opens none.
    setpostion_button(5);
}

// ---- Strips ----

void DecorationView::set_scroll() {
    for (int c = 1; c <= kCategories; ++c) {
        const StripRow& row = kStrips[c - 1];
        // No bounce and no scroll bar: the engine's strips have neither.
        auto strip = qe::ScrollView::create(kStripSize, {row.innerWidth, kStripSize.height},
                                            qe::ScrollView::Direction::Horizontal);
        // Hides the items parked to the right of the strip; without it they would show beyond its
        // edge.
        strip->setClippingEnabled(true);
        strip->setAnchorPoint({0.f, 0.f});
        strip->setPosition(kStripAt);
        strip->setEnabled(false);
        strips_[size_t(c)] = strip.get();
        for (int i = 1; i <= row.items; ++i) {
            auto button = qe::Button::create(numbered(row.picture, i));
            button->setTouchEventCallback(
                [this](qe::Node* sender, qe::TouchEventType type) { event(sender, int(type)); });
            // The raw pointer has to be taken before the move below hands the button to the
            // strip's container.
            items_[size_t(c)][size_t(i)] = button.get();
            strip->innerContainer()->addChild(std::move(button));
        }
        panel_->addChild(std::move(strip), 0);
        putItemsAtRest(c);
    }
}

// Parks a category's items to the right of the visible width. With buttons 100 wide and a cell of
// 110 they stand at 660, 770, 880 and so on; the slide of 610 then brings them to 50, 160, 270.
void DecorationView::putItemsAtRest(int category) {
    const StripRow& row = kStrips[category - 1];
    float x = 0;
    for (int i = 1; i <= row.items; ++i) {
        qe::Button* button = items_[size_t(category)][size_t(i)];
        // A slide still running would carry on from the parked position and then enable the strip,
        // so it has to be stopped first.
        button->stopAllActions();
        x = i == 1 ? kStripSize.width + button->contentSize().width * 0.5f : x + row.cell;
        button->setPosition(x, kItemY);
    }
}

// The chosen category must be parked when this is called, because the slide is relative: a second
// call for the same one would push its items another 610 to the left. categoryTouch prevents that
// by ignoring the current category.
void DecorationView::setpostion_button(int category) {
    currentCategory_ = category;
    for (int c = 1; c <= kCategories; ++c) {
        strips_[size_t(c)]->jumpToLeft();
        strips_[size_t(c)]->setEnabled(false);
    }
    if (category < 1 || category > kCategories) return;
    for (int c = 1; c <= kCategories; ++c) {
        // Parks the category that was open before, so that it is ready to slide in the next time.
        if (c != category) putItemsAtRest(c);
    }
    qe::ScrollView* shown = strips_[size_t(category)];
    for (int i = 1; i <= kStrips[category - 1].items; ++i) {
        items_[size_t(category)][size_t(i)]->runAction(
            qe::sequence(qe::moveBy(kItemSlide, {-kStripSize.width, 0.f}),
                         qe::callFunc([shown] { shown->setEnabled(true); })));
    }
}

void DecorationView::event(qe::Node* sender, int touchEventType) {
    if (touchEventType != int(qe::TouchEventType::Ended) || stage_ == Stage::Leaving) return;
    // Finds the category and number by comparing the sender with the stored buttons. The last
    // category holds the sticks, which are applied at once instead of being placed by a tap.
    for (int c = 1; c <= kCategories; ++c) {
        for (int i = 1; i <= kStrips[c - 1].items; ++i) {
            if (items_[size_t(c)][size_t(i)] != sender) continue;
            if (c == kCategories)
                pickStick(i);
            else
                pickItem(c, i);
            return;
        }
    }
}

void DecorationView::pickItem(int category, int item) {
    stage_ = Stage::Armed;
    snd.PlayEffect("pick_tools.mp3");
    selectedCategory_ = category;
    selectedItem_ = item;
    if (!candyHintShown_) {
        candyHintShown_ = true;
        Gen.SetScaleInstruction(this, candyHintPoint(), 0.f);
    }
    // The next button starts pulsing at the first pick; the flag keeps further picks from starting
    // it again.
    if (!nextShown_) {
        nextShown_ = true;
        Gen.PressButton(nextButton_, 1, kNextPulseDelay);
    }
}

// Leaves stage_ alone, so after a category tap it stays Browsing and candy taps place nothing. The
// choice is also kept in the global View4Stick.
void DecorationView::pickStick(int item) {
    snd.PlayEffect("eyedone.mp3");
    Gen.PressButton(nextButton_, 1);
    selectedItem_ = item;
    View4Stick = item;
    if (candy_.back) candy_.back->setTexture(numbered("D_U_4_%d.png", item));
}

// ---- The picture the eating scene shows ----

void DecorationView::creatScreenshot() {
    qe::Size window = qe::Director::instance().visibleSize();
    // Gives every picture a number of its own: with SNAP at 2 before the call, the file is
    // "screenshot3.png".
    ++SNAP;
    const std::string name = numbered("screenshot%d.png", SNAP);

    // The buttons are not part of the candy; neither is a hint hand still tapping on it.
    std::vector<qe::Node*> hidden = {levelButton_, nextButton_, moreButton_, panel_};
    for (int i = 1; i <= kCategories; ++i) hidden.push_back(categoryButtons_[size_t(i)]);
    for (const auto& child : children()) {
        if (child->tag() == GeneratorClass::kHintTag) hidden.push_back(child.get());
    }
    // Remembers each node's state, so a category button that this level hides does not turn up
    // after the picture. Null entries are kept as false to keep both lists in step.
    std::vector<bool> wasVisible;
    for (qe::Node* n : hidden) {
        wasVisible.push_back(n && n->isVisible());
        if (n) n->setVisible(false);
    }
    // Has to run on both ways out, also when no target could be made, or the buttons would stay
    // hidden.
    auto showAgain = [&] {
        for (size_t k = 0; k < hidden.size(); ++k) {
            if (hidden[k]) hidden[k]->setVisible(wasVisible[k]);
        }
    };

    // Drawing starts at the whole scene, so what lies outside this node is in the picture too;
    // this node alone serves when it is in no scene.
    qe::Node* root = scene() ? static_cast<qe::Node*>(scene()) : this;
    // A run that decodes nothing ahead decodes the picture's backgrounds side by side, while
    // the target waits for the driver if it is still starting.
    qe::decodePicturesSoon(*root);
    auto target = qe::RenderTexture::create(int(window.width), int(window.height));
    if (!target) {
        qe::logf(qe::LogLevel::Warn, "decoration: no render target for %s", name.c_str());
        showAgain();
        return;
    }
    target->setPosition(window.width * 0.5f, window.height * 0.5f);
    qe::RenderQueue& queue = qe::Director::instance().renderQueue();
    target->beginWithClear(queue, 0.f, 0.f, 0.f, 0.f);
    root->visit(queue, qe::Affine::identity());
    target->end(queue);
    // Saved aside in a fast run: the eating scene's read waits for the file.
    target->saveToFile(queue, name, [name] {
        qe::logf(qe::LogLevel::Warn, "decoration: %s was not saved", name.c_str());
    });
    showAgain();
}

SceneRecord DecorationView::record() {
    SceneRecord r("DecorationView", &DecorationView::createScene);
    r.route = RouteCode::Decoration;
    r.frame =
        usualFrame().oneNextButton().doneWith(DoneEffect::ChimeOnly).doneParticlesFrom(nullptr);
    // Next button 1 leads to the eating scene by way of the loading screen.
    r.flow = {{1, [] { return SceneFlow::viaLoading(RouteCode::Eating, true); }}};
    using K = Invitation::Kind;
    // Pick an item (the candy's tap hint follows), then the next button once it pulses.
    r.autoplay = std::vector<Invitation>{
        {K::TapItem, {}, {}, 2.5, 0, 0},
        {K::TapItem, {}, {}, 0.5, 0, 2},
        {K::TapWhenPulsing, kAutoplayNextButton, {}},
    };
    return r;
}
