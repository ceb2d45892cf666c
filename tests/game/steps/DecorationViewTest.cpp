// The decoration scene on a headless GPU: real touches on the fixed-step clock, hits on the
// candy decided by its drawn pixels, and the saved picture read back from the disk.
#include "steps/DecorationView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "FinishingGpu.h"
#include "app/LoadingScreen.h"
#include "app/SceneFlow.h"
#include "engine/core/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"
#include "toolkit/GeneratorClass.h"
#include "toolkit/PerfectTouchTest.h"

namespace {

using finishing_test::centreOf;
using finishing_test::readPng;

// Time for the category buttons to slide in (0.5 s pause + up to 2 s), and for a strip.
constexpr double kAllButtonsIn = 2.6;
constexpr double kStripIn = 0.85;
// The next button's attention pulse starts growing 0.5 s + 0.2 s after the first pick.
constexpr double kNextIn = 1.0;

class Decoration : public finishing_test::SceneFixture {
  protected:
    // The scene as the loading screen opens it (the first loading screen made SNAP 2).
    DecorationView* start(int level) {
        LEVEL = level;
        SNAP = 2;
        driver().run(DecorationView::createScene());
        return view();
    }
    DecorationView* view() { return layer<DecorationView>(); }

    void tapItem(int category, int item) {
        qe::Button* b = view()->itemButton(category, item);
        ASSERT_NE(b, nullptr);
        driver().tap(centreOf(b));
        driver().step();
    }
    void tapCategory(int i) {
        driver().tap(centreOf(view()->categoryButton(i)));
        driver().step();
    }
    // A point on the candy given in its own coordinates, in scene space.
    qe::Vec2 onCandy(float x, float y) {
        return view()->candy().candy->convertToWorldSpace({x, y});
    }
    qe::Vec2 candyMiddle() {
        qe::Size s = view()->candy().candy->contentSize();
        return onCandy(s.width * 0.5f, s.height * 0.6f);
    }
    void tapAt(qe::Vec2 p) {
        driver().tap(p);
        driver().step();
    }
    qe::Node* hintHand() { return view()->getChildByTag(GeneratorClass::kHintTag); }
};

TEST_F(Decoration, CategoryButtonsSlideInByLevel) {
    struct Case {
        int level;
        float x[4];
    } cases[] = {
        {1, {115, 384, 653, -154}},
        {3, {115, 384, 653, -154}},
        {4, {115, 294, 474, 653}},
    };
    for (const Case& c : cases) {
        DecorationView* v = start(c.level);
        for (int i = 1; i <= 4; ++i)
            EXPECT_EQ(v->categoryButton(i)->position(), qe::Vec2(-154, 183))
                << "waiting left of the screen " << i;
        driver().advance(0.5);
        EXPECT_EQ(v->categoryButton(1)->position().x, -154.f) << "still pausing";
        driver().advance(kAllButtonsIn);
        for (int i = 1; i <= 4; ++i) {
            EXPECT_EQ(v->categoryButton(i)->position(), qe::Vec2(c.x[i - 1], 183))
                << "level " << c.level << " button " << i;
            EXPECT_EQ(v->categoryButton(i)->isVisible(), c.x[i - 1] > 0)
                << "a button the level has no use for is hidden: " << i;
        }
        keepFrame("decoration_level" + std::to_string(c.level) + ".png");
    }
}

// The button a level has no use for waits hidden where the others slide in from; a finger
// there reaches nothing.
TEST_F(Decoration, AHiddenCategoryButtonTakesNoTap) {
    DecorationView* v = start(1);
    driver().advance(kAllButtonsIn);
    const int before = v->currentCategory();
    tapCategory(4);
    EXPECT_EQ(v->currentCategory(), before);
    EXPECT_EQ(v->touchLock(), 0);
    tapCategory(2);
    EXPECT_EQ(v->currentCategory(), 2) << "a shown button still answers";
}

// The strip of category 1 slides in (0.8 s) and only then takes taps.
TEST_F(Decoration, ItemsSlideIntoTheirStripAndWorkOnlyAfterwards) {
    DecorationView* v = start(1);
    qe::Button* first = v->itemButton(1, 1);
    qe::Button* second = v->itemButton(1, 2);
    EXPECT_FALSE(v->strip(1)->isEnabled());
    for (int c = 1; c <= 4; ++c) EXPECT_EQ(v->strip(c)->innerContainer()->position().x, 0.f);
    EXPECT_EQ(v->itemButton(2, 1)->position().x,
              610 + v->itemButton(2, 1)->contentSize().width / 2);
    EXPECT_EQ(v->itemButton(2, 2)->position().x - v->itemButton(2, 1)->position().x, 110.f);
    EXPECT_EQ(v->itemButton(4, 2)->position().x - v->itemButton(4, 1)->position().x, 160.f);

    driver().advance(0.4);
    tapItem(1, 1);  // in view by now, but the strip is still sliding
    EXPECT_FALSE(v->armed());
    EXPECT_EQ(started("pick_tools.mp3"), 0u);

    driver().advance(kStripIn - 0.4);
    EXPECT_TRUE(v->strip(1)->isEnabled());
    EXPECT_EQ(first->position().x, first->contentSize().width / 2);
    EXPECT_EQ(second->position().x - first->position().x, 110.f);
    tapItem(1, 1);
    EXPECT_TRUE(v->armed());
    EXPECT_EQ(v->stage(), DecorationView::Stage::Armed);
}

TEST_F(Decoration, PickedItemSticksWhereTheCandyIsTapped) {
    DecorationView* v = start(1);
    driver().advance(kStripIn);
    EXPECT_EQ(v->nextButton()->scale(), 0.f);
    tapItem(1, 3);
    EXPECT_EQ(started("pick_tools.mp3"), 1u);
    EXPECT_EQ(v->selectedCategory(), 1);
    EXPECT_EQ(v->selectedItem(), 3);
    ASSERT_NE(hintHand(), nullptr) << "a tapping hint on the candy";
    EXPECT_EQ(hintHand()->position(), v->candyHintPoint());
    driver().advance(0.4);
    EXPECT_EQ(v->nextButton()->scale(), 0.f) << "the pulse waits 0.5 s";
    driver().advance(0.5);
    EXPECT_GT(v->nextButton()->scale(), 0.f);

    qe::Vec2 p = candyMiddle();
    tapAt(p);
    ASSERT_EQ(v->decorations().size(), 1u);
    qe::Sprite* d = v->decorations()[0];
    EXPECT_EQ(d->texture()->name, "D_U_1_3.png");
    EXPECT_EQ(d->position(), p);
    EXPECT_EQ(d->localZOrder(), DecorationView::kDecorationZ);
    EXPECT_EQ(d->parent(), v);
    EXPECT_EQ(d->scale(), SCALE_RATIO);
    EXPECT_EQ(started("put_tool.mp3"), 1u);
    EXPECT_EQ(hintHand(), nullptr);

    tapItem(1, 5);
    tapAt(onCandy(120, 420));
    ASSERT_EQ(v->decorations().size(), 2u) << "earlier decorations stay";
    EXPECT_EQ(v->decorations()[1]->texture()->name, "D_U_1_5.png");
    EXPECT_EQ(started("pick_tools.mp3"), 2u);
}

TEST_F(Decoration, TapsThatPlaceNothing) {
    DecorationView* v = start(1);
    driver().advance(kStripIn);
    tapAt(candyMiddle());
    EXPECT_TRUE(v->decorations().empty()) << "no item picked yet";

    tapItem(1, 1);
    qe::Size s = v->candy().candy->contentSize();
    struct Case {
        const char* what;
        qe::Vec2 p;
    } misses[] = {
        {"transparent top-left corner of the candy's box", onCandy(2, s.height - 3)},
        {"transparent top-right corner of the candy's box", onCandy(s.width - 3, s.height - 3)},
        {"beside the candy", onCandy(-40, s.height / 2)},
    };
    for (const Case& c : misses) {
        tapAt(c.p);
        EXPECT_TRUE(v->decorations().empty()) << c.what;
    }
    EXPECT_EQ(started("put_tool.mp3"), 0u);
    EXPECT_NE(hintHand(), nullptr) << "a miss leaves the hint";
}

TEST_F(Decoration, SwitchingCategoryLocksForASecondAndDisarms) {
    DecorationView* v = start(1);
    driver().advance(kAllButtonsIn);
    tapItem(1, 2);
    ASSERT_TRUE(v->armed());

    tapCategory(1);  // the category shown already
    EXPECT_EQ(started("panal_tap.mp3"), 0u);

    tapCategory(2);
    EXPECT_EQ(v->currentCategory(), 2);
    EXPECT_EQ(started("panal_tap.mp3"), 1u);
    EXPECT_EQ(started("CandleBlow.mp3"), 1u);
    EXPECT_FALSE(v->armed());
    EXPECT_EQ(v->touchLock(), 1);
    EXPECT_EQ(hintHand(), nullptr);
    EXPECT_EQ(v->itemButton(1, 1)->position().x, 610 + v->itemButton(1, 1)->contentSize().width / 2)
        << "the old strip's items are back at rest";

    tapAt(candyMiddle());
    EXPECT_TRUE(v->decorations().empty()) << "disarmed until an item of category 2 is picked";
    tapCategory(3);
    EXPECT_EQ(v->currentCategory(), 2) << "locked for 1 s";

    driver().advance(1.0);
    EXPECT_EQ(v->touchLock(), 0);
    tapItem(2, 4);
    EXPECT_TRUE(v->armed());
    EXPECT_NE(hintHand(), nullptr) << "a new hint for the new category";
    tapAt(candyMiddle());
    ASSERT_EQ(v->decorations().size(), 1u);
    EXPECT_EQ(v->decorations()[0]->texture()->name, "D_U_2_4.png");

    tapCategory(3);
    EXPECT_EQ(v->currentCategory(), 3);
}

// Level two: the candy's stick (converted y 200 or lower) is part of the candy, but nothing
// sticks to it.
// On every level and for every candy the choices can make, tapping where the hint hand taps
// places the picked item, and it is drawn over every part of the candy under it.
TEST_F(Decoration, TheHintTapsWhereADecorationSticksAndStaysInSight) {
    const struct {
        int level;
        int32_t* choice;
        int count;
    } rows[] = {{1, &View1Shape, 3},
                {2, &View2Flavour, 8},
                {3, &View3Fruit, 6},
                {4, &View4Fruit, 6},
                {4, &View4Cup, 8}};
    for (const auto& r : rows) {
        for (int k = 1; k <= r.count; ++k) {
            SCOPED_TRACE("level " + std::to_string(r.level) + " choice " + std::to_string(k));
            startFresh();
            // Nothing here is judged by the frames drawn; the touch test draws what it needs.
            driver().director().setDrawEvery(1000);
            *r.choice = k;
            DecorationView* v = start(r.level);
            driver().advance(kStripIn);
            tapItem(1, 2);
            ASSERT_NE(hintHand(), nullptr);
            const qe::Vec2 at = hintHand()->position();
            tapAt(at);
            ASSERT_EQ(v->decorations().size(), 1u) << "the hint's tap places the item";
            const qe::Sprite* d = v->decorations()[0];
            const LevelCandy& c = v->candy();
            for (const qe::Sprite* part :
                 {c.candy, c.back, c.fruitSet, c.cupBack, c.cup, c.cupFront}) {
                if (!part || part->parent() != v || !part->boundingBox().containsPoint(at))
                    continue;
                EXPECT_LT(part->localZOrder(), d->localZOrder())
                    << gametest::pictureOf(part) << " would cover it";
            }
        }
    }
}

TEST_F(Decoration, LevelTwoStickTakesNoDecoration) {
    DecorationView* v = start(2);
    driver().advance(kStripIn);
    tapItem(1, 1);
    ASSERT_TRUE(PerfectTouchTest::TouchTest(v->candy().candy, {159, 150}));
    tapAt(onCandy(159, 150));
    EXPECT_TRUE(v->decorations().empty());
    EXPECT_EQ(hintHand(), nullptr) << "the hit still counts";
    tapAt(onCandy(159, 400));
    EXPECT_EQ(v->decorations().size(), 1u);
    keepFrame("decoration_level2.png");
}

TEST_F(Decoration, LevelFourStickChoiceDoesNotArm) {
    DecorationView* v = start(4);
    driver().advance(kAllButtonsIn);
    tapCategory(4);
    driver().advance(kStripIn);
    EXPECT_EQ(v->itemCount(4), 6);
    tapItem(4, 2);
    EXPECT_EQ(View4Stick, 2);
    EXPECT_EQ(started("eyedone.mp3"), 1u);
    EXPECT_EQ(v->candy().back->texture()->name, "D_U_4_2.png");
    EXPECT_FALSE(v->armed());
    driver().advance(0.4);
    EXPECT_FLOAT_EQ(v->nextButton()->scale(), 1.f) << "visible after one press, no pulse";
    driver().advance(1.0);
    EXPECT_FLOAT_EQ(v->nextButton()->scale(), 1.f);

    tapAt(candyMiddle());
    EXPECT_TRUE(v->decorations().empty());

    driver().advance(1.0);
    tapCategory(1);
    driver().advance(kStripIn + 0.2);
    tapItem(1, 6);
    EXPECT_TRUE(v->armed());
    tapAt(candyMiddle());
    EXPECT_EQ(v->decorations().size(), 1u);
    keepFrame("decoration_level4_stick.png");
}

// Next: SNAP goes up first, the picture of the decorated candy is written without the panel and
// buttons, and the scene leaves for the eating scene through the loading screen.
TEST_F(Decoration, NextSavesTheDecoratedCandyAndLeaves) {
    DecorationView* v = start(1);
    driver().advance(kAllButtonsIn);
    keepFrame("decoration_start.png");
    tapItem(1, 1);
    qe::Vec2 spot = onCandy(90, 380);
    qe::Image plain = frame();
    tapAt(spot);
    ASSERT_EQ(v->decorations().size(), 1u);
    driver().advance(kNextIn);
    qe::Vec2 next = centreOf(v->nextButton());

    tapAt(next);
    EXPECT_EQ(SNAP, 3);
    EXPECT_EQ(v->stage(), DecorationView::Stage::Leaving);
    EXPECT_EQ(v->currentCategory(), 5);
    for (int c = 1; c <= 4; ++c) EXPECT_FALSE(v->strip(c)->isEnabled());
    EXPECT_TRUE(v->panel()->isVisible()) << "shown again after the picture";
    keepFrame("decoration_after_next.png");
    keepFile("screenshot3.png");

    qe::Image shot = readPng(data().file("screenshot3.png"));
    ASSERT_EQ(shot.width, 768);
    ASSERT_EQ(shot.height, 1024);
    qe::Image screen = frame();  // panel and buttons on screen again
    auto png = [&](qe::Vec2 p) { return shot.pixel(int(p.x), 1023 - int(p.y)); };
    auto near = [](qe::Color4B a, qe::Color4B b) {
        return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3;
    };
    qe::Color4B decorated = at(screen, spot.x, spot.y);
    EXPECT_FALSE(near(decorated, at(plain, spot.x, spot.y))) << "the decoration shows on screen";
    EXPECT_TRUE(near(png(spot), decorated)) << "and in the picture";
    EXPECT_EQ(png(spot).a, 255);
    qe::Vec2 middle = candyMiddle();
    EXPECT_TRUE(near(png(middle), at(screen, middle.x, middle.y)));
    for (qe::Vec2 p : {qe::Vec2(384, 61), qe::Vec2(80, 850), centreOf(v->categoryButton(2))}) {
        EXPECT_FALSE(near(png(p), at(screen, p.x, p.y)))
            << "no panel or button in the picture at " << p.x << "," << p.y;
    }

    tapItem(1, 2);
    EXPECT_EQ(v->selectedItem(), 1) << "the strips are off after next";
    tapAt(next);
    EXPECT_EQ(SNAP, 3) << "next reacts once";

    driver().advance(0.4);
    EXPECT_EQ(RScene, 3);
    EXPECT_EQ(is_rect_load, 1);
    EXPECT_EQ(running(), "LoadingScreen");
}

// A hint hand still tapping on the candy is not baked into the candy the child will eat.
TEST_F(Decoration, HintHandIsNotInThePicture) {
    DecorationView* v = start(1);
    driver().advance(kStripIn);
    tapItem(1, 1);
    driver().advance(kNextIn);
    qe::Node* hand = hintHand();
    ASSERT_NE(hand, nullptr);
    qe::Vec2 p = hand->position();
    tapAt(centreOf(v->nextButton()));
    EXPECT_TRUE(hand->isVisible());
    hand->setVisible(false);
    v->nextButton()->setVisible(false);
    qe::Image without = frame();
    qe::Image shot = readPng(data().file("screenshot3.png"));
    ASSERT_FALSE(shot.empty());
    qe::Color4B a = shot.pixel(int(p.x), 1023 - int(p.y));
    qe::Color4B b = at(without, p.x, p.y);
    EXPECT_LE(std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b), 9);
}

// The first picture of a run is number 3: the first loading screen turns SNAP 1 into 2 and the
// decoration scene adds one before it saves; every visit writes a new file.
TEST_F(Decoration, EveryVisitWritesTheNextNumber) {
    LEVEL = 1;
    RScene = 2;
    SceneFlow::overrideFactory("DecorationView", &DecorationView::createScene);
    driver().run(LoadingScreen::createScene());
    driver().advance(LoadingScreen::kRouteAt + 1.1);
    ASSERT_EQ(running(), "DecorationView");
    EXPECT_EQ(SNAP, 2);
    for (int visit = 3; visit <= 4; ++visit) {
        DecorationView* v = view();
        ASSERT_NE(v, nullptr);
        driver().advance(kStripIn);
        tapItem(1, 1);
        driver().advance(kNextIn);
        tapAt(centreOf(v->nextButton()));
        EXPECT_EQ(SNAP, visit);
        const std::string name = "screenshot" + std::to_string(visit) + ".png";
        EXPECT_EQ(readPng(data().file(name)).width, 768) << name;
        driver().run(DecorationView::createScene());  // the next visit
        driver().step();
    }
    SceneFlow::overrideFactory("DecorationView", nullptr);
}

}  // namespace
