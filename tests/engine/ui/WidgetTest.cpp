// Buttons and scroll views driven through injected touches on the fixed-step clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Input.h"
#include "engine/core/Layer.h"
#include "engine/core/Scene.h"
#include "engine/core/SizeOnlyTextureSource.h"
#include "engine/render/GLRenderBackend.h"
#include "engine/testing/TestDriver.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"

namespace qe {
namespace {

using Events = std::vector<TouchEventType>;

std::string show(const Events& events) {
    std::string s;
    for (TouchEventType t : events) s += "BMEC"[int(t)];
    return s;
}

// Events of one button with their sender.
struct Recorder {
    Events events;
    std::vector<Node*> senders;
    Button::Callback callback() {
        return [this](Node* sender, TouchEventType t) {
            events.push_back(t);
            senders.push_back(sender);
        };
    }
};

// A scene with a listener at the bottom that claims every touch nothing above it took.
class WidgetScene : public ::testing::Test {
  protected:
    void SetUp() override {
        auto source =
            std::dynamic_pointer_cast<SizeOnlyTextureSource>(drv.director().defaultTextureSource());
        source->setResolver([](const std::string& name) {
            return std::string(QUILLAMON_UI_TEST_DATA) + "/" + name;
        });
        scene = Scene::create();
        background = Layer::create();
        auto listener = TouchListener::create();
        listener->setSwallowTouches(true);
        listener->onTouchBegan = [this](const Touch&) {
            ++backgroundTouches;
            return true;
        };
        background->addTouchListener(listener);
        scene->addChild(background);
        drv.run(scene);
        drv.step();
    }

    std::shared_ptr<Button> button(Node* parent, Vec2 at, Recorder& rec) {
        auto b = Button::create("item.png");  // 80 x 60
        b->setPosition(at);
        b->setTouchEventCallback(rec.callback());
        parent->addChild(b);
        return b;
    }

    TestDriver drv;
    std::shared_ptr<Scene> scene;
    std::shared_ptr<Layer> background;
    int backgroundTouches = 0;
};

// ---------------------------------------------------------------- Button

class ButtonTest : public WidgetScene {};

TEST_F(ButtonTest, TapIsBeganThenEndedWithTheButtonAsSender) {
    Recorder rec;
    auto b = button(scene.get(), {300, 500}, rec);
    EXPECT_EQ(b->contentSize(), Size(80, 60));
    drv.tap({300, 500});
    EXPECT_EQ(show(rec.events), "BE");
    ASSERT_EQ(rec.senders.size(), 2u);
    EXPECT_EQ(rec.senders[0], b.get());
    EXPECT_EQ(rec.senders[1], b.get());
    EXPECT_EQ(backgroundTouches, 0);  // swallowed
}

TEST_F(ButtonTest, LiftingOutsideCancelsAndComingBackEnds) {
    Recorder rec;
    auto b = button(scene.get(), {300, 500}, rec);
    drv.touchDown({300, 500});
    EXPECT_TRUE(b->isHighlighted());
    drv.touchMove({400, 500});
    EXPECT_FALSE(b->isHighlighted());
    drv.touchUp({400, 500});
    EXPECT_EQ(show(rec.events), "BMC");

    rec.events.clear();
    drv.touchDown({300, 500});
    drv.touchMove({400, 500});
    drv.touchMove({310, 510});
    drv.touchUp({310, 510});
    EXPECT_EQ(show(rec.events), "BMME");

    rec.events.clear();
    drv.touchDown({300, 500});
    drv.touchCancel({300, 500});
    EXPECT_EQ(show(rec.events), "BC");
}

TEST_F(ButtonTest, HitTestIsTheBoxInWorldSpace) {
    Recorder rec;
    auto holder = Node::create();
    holder->setPosition(100, 200);
    holder->setScale(2.f, 0.5f);
    scene->addChild(holder);
    auto b = button(holder.get(), {50, 100}, rec);  // world centre (200, 250), 160 x 30
    struct Case {
        Vec2 at;
        bool hits;
    } cases[] = {
        {{200, 250}, true},  {{121, 236}, true},  {{279, 264}, true},  {{119, 250}, false},
        {{281, 250}, false}, {{200, 234}, false}, {{200, 266}, false}, {{130, 300}, false},
    };
    for (const Case& c : cases) {
        rec.events.clear();
        int before = backgroundTouches;
        drv.tap(c.at);
        EXPECT_EQ(!rec.events.empty(), c.hits) << c.at.x << "," << c.at.y;
        EXPECT_EQ(backgroundTouches - before, c.hits ? 0 : 1);
    }
}

TEST_F(ButtonTest, DisabledHiddenOrShrunkButtonsLetTouchesThrough) {
    struct Case {
        const char* what;
        void (*setUp)(Button& b, Node& holder);
    } cases[] = {
        {"disabled", [](Button& b, Node&) { b.setEnabled(false); }},
        {"hidden", [](Button& b, Node&) { b.setVisible(false); }},
        {"parent hidden", [](Button&, Node& h) { h.setVisible(false); }},
        {"scale 0", [](Button& b, Node&) { b.setScale(0.f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recorder rec;
        auto holder = Node::create();
        scene->addChild(holder);
        auto b = button(holder.get(), {300, 500}, rec);
        c.setUp(*b, *holder);
        int before = backgroundTouches;
        drv.tap({300, 500});
        EXPECT_TRUE(rec.events.empty()) << show(rec.events);
        EXPECT_EQ(backgroundTouches, before + 1);
        holder->removeFromParent();
    }
}

TEST_F(ButtonTest, DisablingDuringATouchCancelsIt) {
    Recorder rec;
    auto b = button(scene.get(), {300, 500}, rec);
    drv.touchDown({300, 500});
    b->setEnabled(false);
    drv.touchMove({302, 500});
    drv.touchUp({302, 500});
    EXPECT_EQ(show(rec.events), "BC");
}

TEST_F(ButtonTest, ATouchLostUnderAPushedSceneDoesNotJamTheButton) {
    Recorder rec;
    button(scene.get(), {300, 500}, rec);
    drv.touchDown({300, 500});
    drv.director().pushScene(Scene::create());  // the exit popup, say
    drv.step();
    drv.touchUp({300, 500});  // lands on the popup: the button never hears it
    drv.director().popScene();
    drv.step();
    drv.tap({300, 500});
    EXPECT_EQ(show(rec.events), "BCBE");
    // A second finger while one holds the button is not taken.
    rec.events.clear();
    drv.touchDown({300, 500}, 0);
    drv.touchDown({310, 500}, 1);
    drv.touchUp({310, 500}, 1);
    drv.touchUp({300, 500}, 0);
    EXPECT_EQ(show(rec.events), "BE");
}

TEST_F(ButtonTest, TopmostButtonTakesTheTouch) {
    Recorder under, over;
    auto a = button(scene.get(), {300, 500}, under);
    auto b = button(scene.get(), {320, 500}, over);  // added later: drawn on top
    drv.tap({310, 500});
    EXPECT_EQ(show(over.events), "BE");
    EXPECT_TRUE(under.events.empty());
    drv.tap({265, 500});  // only the lower one is there
    EXPECT_EQ(show(under.events), "BE");
}

TEST_F(ButtonTest, ACallbackMayRemoveTheButton) {
    auto b = Button::create("item.png");
    b->setPosition(300, 500);
    int calls = 0;
    b->setTouchEventCallback([&calls](Node* sender, TouchEventType t) {
        ++calls;
        if (t == TouchEventType::Ended) sender->removeFromParent();
    });
    scene->addChild(b);
    b.reset();  // the scene holds the only reference now
    drv.tap({300, 500});
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(scene->childrenCount(), 1u);  // just the background
    drv.tap({300, 500});
    EXPECT_EQ(calls, 2);
}

// ---------------------------------------------------------------- ScrollView

// The strip of the decoration panel: a 610 x 90 view onto an 880 x 90 row, inside a panel.
class ScrollViewTest : public WidgetScene {
  protected:
    void SetUp() override {
        WidgetScene::SetUp();
        panel = Node::create();
        panel->setPosition(50, 40);
        scene->addChild(panel);
        view = ScrollView::create({610, 90}, {880, 90}, ScrollView::Direction::Horizontal);
        view->setPosition(59, 13);
        panel->addChild(view);
    }
    // World point of a point of the inner container (with the container where it is now).
    Vec2 world(Vec2 inner) const { return view->innerContainer()->convertToWorldSpace(inner); }
    float containerX() const { return view->innerContainer()->position().x; }

    std::shared_ptr<Node> panel;
    std::shared_ptr<ScrollView> view;
};

TEST_F(ScrollViewTest, FollowsTheFingerAndStopsAtBothEnds) {
    EXPECT_EQ(view->innerContainerSize(), Size(880, 90));
    // A drag on the strip's empty part moves the row with the finger, horizontally only.
    drv.drag({400, 100}, {300, 120}, 10);
    EXPECT_FLOAT_EQ(containerX(), -100.f);
    EXPECT_FLOAT_EQ(view->innerContainer()->position().y, 0.f);
    EXPECT_EQ(backgroundTouches, 0);
    // Far to the left: the right end shows, no further (880 - 610 = 270).
    drv.drag({600, 100}, {100, 100}, 10);
    EXPECT_FLOAT_EQ(containerX(), -270.f);
    // Far to the right: back at the left end.
    drv.drag({120, 100}, {670, 100}, 5);
    EXPECT_FLOAT_EQ(containerX(), 0.f);
    // Dragging past the end and back moves at once (no overscroll to undo).
    drv.touchDown({300, 100});
    drv.touchMove({500, 100});
    drv.touchMove({450, 100});
    drv.touchUp({450, 100});
    EXPECT_FLOAT_EQ(containerX(), -50.f);
    // Touches outside the view are not its own.
    int before = backgroundTouches;
    drv.drag({400, 300}, {100, 300}, 5);
    EXPECT_EQ(backgroundTouches, before + 1);
    EXPECT_FLOAT_EQ(containerX(), -50.f);
}

TEST_F(ScrollViewTest, ScaledParentsScrollAtFingerSpeed) {
    panel->setScale(2.f, 1.f);
    drv.drag({700, 100}, {500, 100}, 4);  // 200 design units = 100 in the view
    EXPECT_FLOAT_EQ(containerX(), -100.f);
}

TEST_F(ScrollViewTest, DraggingAnItemCancelsItAndScrolls) {
    Recorder rec;
    auto item = button(view->innerContainer(), {150, 45}, rec);
    Vec2 start = world({150, 45});
    drv.drag(start, start + Vec2(-120, 0), 6);
    EXPECT_EQ(show(rec.events), "BMC");
    EXPECT_FLOAT_EQ(containerX(), -120.f);
    EXPECT_FALSE(item->isHighlighted());
    EXPECT_FALSE(view->isDragging());

    // A jiggle inside the take-over distance is still a tap and scrolls nothing.
    rec.events.clear();
    Vec2 now = world({150, 45});
    drv.touchDown(now);
    drv.touchMove(now + Vec2(6, 4));
    drv.touchUp(now + Vec2(6, 4));
    EXPECT_EQ(show(rec.events), "BME");
    EXPECT_FLOAT_EQ(containerX(), -120.f);
}

TEST_F(ScrollViewTest, OnlyTheVisiblePartOfAnItemTakesTouches) {
    Recorder rec;
    button(view->innerContainer(), {600, 45}, rec);  // spans 560..640, the view ends at 610
    drv.tap(world({630, 45}));
    EXPECT_TRUE(rec.events.empty());
    drv.tap(world({580, 45}));
    EXPECT_EQ(show(rec.events), "BE");
    view->jumpToRight();
    EXPECT_FLOAT_EQ(containerX(), -270.f);
    rec.events.clear();
    drv.tap(world({630, 45}));
    EXPECT_EQ(show(rec.events), "BE");
}

TEST_F(ScrollViewTest, DisabledViewNeitherScrollsNorLetsItsItemsBeTouched) {
    Recorder rec;
    button(view->innerContainer(), {150, 45}, rec);
    view->setEnabled(false);
    int before = backgroundTouches;
    drv.drag({600, 100}, {300, 100}, 5);
    drv.tap(world({150, 45}));
    EXPECT_FLOAT_EQ(containerX(), 0.f);
    EXPECT_TRUE(rec.events.empty());
    EXPECT_EQ(backgroundTouches, before + 2);  // both went through to what lies below

    view->setEnabled(true);
    drv.tap(world({150, 45}));
    EXPECT_EQ(show(rec.events), "BE");
    drv.drag({600, 100}, {300, 100}, 5);
    EXPECT_FLOAT_EQ(containerX(), -270.f);
}

TEST_F(ScrollViewTest, JumpToLeftAndResizingKeepTheRange) {
    drv.drag({600, 100}, {400, 100}, 4);
    EXPECT_FLOAT_EQ(containerX(), -200.f);
    view->jumpToLeft();
    EXPECT_FLOAT_EQ(containerX(), 0.f);
    view->jumpToRight();
    view->setInnerContainerSize({700, 90});  // shorter row: the container comes back in range
    EXPECT_FLOAT_EQ(containerX(), -90.f);
    view->setInnerContainerSize({300, 40});  // never smaller than the view
    EXPECT_EQ(view->innerContainerSize(), Size(610, 90));
    EXPECT_FLOAT_EQ(containerX(), 0.f);
    drv.drag({600, 100}, {300, 100}, 4);
    EXPECT_FLOAT_EQ(containerX(), 0.f);
}

TEST_F(ScrollViewTest, ItemsMovedByActionsStayWhereTheyWereSent) {
    // The decoration panel slides items in while the strip is disabled, then enables it.
    Recorder rec;
    auto item = button(view->innerContainer(), {650, 45}, rec);
    view->setEnabled(false);
    item->setPosition(item->position() - Vec2(610, 0));
    view->setEnabled(true);
    drv.tap(world({40, 45}));
    EXPECT_EQ(show(rec.events), "BE");
}

TEST_F(ScrollViewTest, DrawingIsClippedByAPairOfCommands) {
    Recorder rec;
    button(view->innerContainer(), {150, 45}, rec);
    drv.step();
    RenderStats stats = drv.backend().stats();
    EXPECT_EQ(stats.stateChanges, 2u);
    EXPECT_EQ(stats.quads, 1u);
    // The counting backend saw the clip to the view's own rectangle (in the world) and its pop.
    const auto& changes = drv.backend().stateChanges();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].kind, RenderCommand::Kind::PushClip);
    EXPECT_EQ(changes[0].clip.origin, Vec2(50 + 59, 40 + 13));
    EXPECT_EQ(changes[0].clip.size, Size(610, 90));
    EXPECT_EQ(changes[1].kind, RenderCommand::Kind::PopClip);
    EXPECT_EQ(drv.backend().clipDepth(), 0u);  // push and pop paired up within the frame
    EXPECT_EQ(drv.backend().unbalanced(), 0u);
    view->setClippingEnabled(false);
    drv.step();
    EXPECT_EQ(drv.backend().stats().stateChanges, 0u);
    view->setVisible(false);
    view->setClippingEnabled(true);
    drv.step();
    EXPECT_EQ(drv.backend().stats().stateChanges, 0u);
    EXPECT_EQ(drv.backend().stats().quads, 0u);
}

TEST(ClipPixels, DesignRectanglesBecomeFramebufferPixels) {
    // A 96 x 128 framebuffer showing the 768 x 1024 design space: 8 design units a pixel.
    RenderTargetState screen;
    screen.viewport[2] = 96;
    screen.viewport[3] = 128;
    screen.projection = Projection::ortho({0, 0, 768, 1024});
    EXPECT_EQ(clipPixels({80, 160, 160, 80}, screen), (PixelRect{10, 20, 20, 10}));
    // Partial pixels are included.
    EXPECT_EQ(clipPixels({84, 164, 8, 8}, screen), (PixelRect{10, 20, 2, 2}));
    EXPECT_EQ(clipPixels({100, 100, 0, 50}, screen).width, 0);
    // A render target with its own viewport offset.
    RenderTargetState target = screen;
    target.viewport[0] = 5;
    target.viewport[1] = 7;
    EXPECT_EQ(clipPixels({0, 0, 768, 1024}, target), (PixelRect{5, 7, 96, 128}));
}

}  // namespace
}  // namespace qe
