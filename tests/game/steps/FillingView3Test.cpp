// Level three's mould filling: three pours and a stick, driven by touches on the fixed-step
// clock.
#include "steps/FillingView3.h"

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/Sprite.h"
#include "engine/render/ProgressSprite.h"
#include "tests/game/GameTestSupport.h"
#include "toolkit/GeneratorClass.h"

using gametest::GameTest;
using Tool = FillingView3::Tool;

namespace {

constexpr qe::Vec2 kMould{400, 400};
// The fruit's pictures and particles carry this number: V3_FC_4, V3_J_Ani_4_4 and JuicePartical_4.
// Those of the apple jar carry 6, so a mix-up of the two jars would show.
constexpr int kFruit = 4;

// Each axis is checked by itself, and a difference of exactly eps is already too far. With the
// default, (400.4, 399.7) is near (400, 400) but (400.5, 400) is not.
bool near(qe::Vec2 a, qe::Vec2 b, float eps = 0.5f) {
    return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps;
}

// A progress bar holds its sprite, so its picture lies one level deeper. Null, other kinds of node
// and sprites with no texture give an empty string, which is how a picture that is not set yet
// shows.
std::string pictureOf(const qe::Node* n) {
    auto* s = dynamic_cast<const qe::Sprite*>(n);
    if (s && s->texture()) return s->texture()->name;
    auto* bar = dynamic_cast<const qe::ProgressSprite*>(n);
    if (bar && bar->sprite() && bar->sprite()->texture()) return bar->sprite()->texture()->name;
    return "";
}

// stage() names the tool that is due: 1 to 3 are the pours, 4 is the stick, and it moves on the
// moment a pour begins. touchLock() is 1 while a tool is dragged or poured, so a test must let
// time pass until it is 0 before the next tool can be taken.
class FillingView3Test : public GameTest {
  protected:
    FillingView3* view() { return layer<FillingView3>(); }
    qe::Node* hint() { return view()->getChildByTag(GeneratorClass::kHintTag); }
    qe::Node* particles(const std::string& name) { return view()->getChildByName(name); }
    // The order is apple, cream, fruit, which is the draw order and not the pouring order. The
    // expected lists in the tests follow it.
    std::vector<float> layers() {
        std::vector<float> v;
        for (auto l :
             {FillingView3::kAppleLayer, FillingView3::kCreamLayer, FillingView3::kFruitLayer})
            v.push_back(view()->layerBar(l)->percentage());
        return v;
    }

    void start() {
        LEVEL = 3;
        View3Fruit = kFruit;
        View3Stick = 1;
        drv.run(FillingView3::createScene());
        ASSERT_NE(view(), nullptr);
    }
    // Picks up at `from` and moves onto the mould; the finger stays down.
    void dragIn(qe::Vec2 from) {
        // A tool that is due already pours on the move, so callers release afterwards only to end
        // the touch.
        drv.touchDown(from);
        drv.step();
        drv.touchMove(kMould);
        drv.step();
    }
    // Pours from the stage due up to n, each waited for until the next tool is free.
    void pourUpTo(int n) {
        const double settle[3] = {3.5, 3.5, 6.0};
        // Starts at the stage that is due, so pourUpTo(1) followed by pourUpTo(3) pours 2 and 3
        // the second time, and n = 0 does nothing. n must not pass 3, as settle has three entries;
        // the third is longer because the sticks slide in after that pour.
        for (int s = view()->stage(); s <= n; ++s) {
            dragIn(FillingView3::restPlace(s));
            drv.touchUp(kMould);
            drv.advance(settle[s - 1]);
            ASSERT_EQ(view()->stage(), s + 1);
            ASSERT_EQ(view()->touchLock(), 0);
        }
    }
};

TEST_F(FillingView3Test, BuildsTheEmptyMouldTheThreeToolsAndTheSticksOffScreen) {
    start();
    EXPECT_EQ(view()->stage(), FillingView3::kFruitJuice);
    EXPECT_EQ(view()->touchLock(), 0);
    EXPECT_TRUE(near(view()->mouldBack()->position(), kMould));
    EXPECT_EQ(view()->mouldFront()->localZOrder(), 3);
    EXPECT_FALSE(view()->mouldStick()->isVisible());
    EXPECT_TRUE(near(view()->mouldStick()->position(), {400, 690}));
    EXPECT_EQ(pictureOf(view()->mouldStick()), "V3_Stick_5.png");

    // The bars in draw order, all at the mould, empty, filling from the bottom.
    EXPECT_EQ(pictureOf(view()->layerBar(FillingView3::kAppleLayer)), "V3_AC.png");
    EXPECT_EQ(pictureOf(view()->layerBar(FillingView3::kCreamLayer)), "V3_MC.png");
    EXPECT_EQ(pictureOf(view()->layerBar(FillingView3::kFruitLayer)), "V3_FC_4.png");
    std::vector<const qe::Node*> order;
    for (const auto& c : view()->children())
        for (auto l :
             {FillingView3::kAppleLayer, FillingView3::kCreamLayer, FillingView3::kFruitLayer})
            if (c.get() == view()->layerBar(l)) order.push_back(c.get());
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], view()->layerBar(FillingView3::kAppleLayer));
    EXPECT_EQ(order[2], view()->layerBar(FillingView3::kFruitLayer)) << "fruit drawn last";
    EXPECT_EQ(layers(), (std::vector<float>{0, 0, 0}));
    EXPECT_TRUE(near(view()->layerBar(FillingView3::kAppleLayer)->midpoint(), {0.5f, 0}, 0.01f));
    EXPECT_TRUE(near(view()->layerBar(FillingView3::kFruitLayer)->midpoint(), {0, 0}, 0.01f));
    EXPECT_TRUE(near(view()->layerBar(FillingView3::kCreamLayer)->barChangeRate(), {0, 1}, 0.01f));

    const struct {
        Tool tool;
        qe::Vec2 rest;
        int z;
    } tools[] = {{FillingView3::kFruitJar, {170, 690}, 10},
                 {FillingView3::kCreamBowl, {400, 695}, 4},
                 {FillingView3::kAppleJar, {650, 690}, 5}};
    for (const auto& t : tools) {
        EXPECT_TRUE(near(view()->tool(t.tool)->position(), t.rest)) << t.tool;
        EXPECT_FLOAT_EQ(view()->tool(t.tool)->scaleX(), 0.6f);
        EXPECT_EQ(view()->tool(t.tool)->localZOrder(), t.z);
    }
    EXPECT_EQ(pictureOf(view()->fruitJuice()), "V3_J_Ani_4_4.png");
    EXPECT_EQ(pictureOf(view()->appleJuice()), "V3_J_Ani_6_4.png");
    EXPECT_FLOAT_EQ(view()->fruitJuice()->percentage(), 70.f);
    EXPECT_FLOAT_EQ(view()->appleJuice()->percentage(), 70.f);
    EXPECT_EQ(pictureOf(view()->cream()), "V3_C_Ani_5.png");

    for (int i = 1; i <= 6; ++i) {
        EXPECT_GT(view()->shelfStick(i)->position().x, 768.f) << i;
        EXPECT_FLOAT_EQ(view()->shelfStick(i)->scaleX(), 0.5f);
        EXPECT_EQ(pictureOf(view()->shelfStick(i)), "V3_Stick_" + std::to_string(i) + ".png");
    }
    EXPECT_EQ(pictureOf(view()->tool(FillingView3::kDraggedStick)), "");
    EXPECT_FALSE(view()->tool(FillingView3::kDraggedStick)->isVisible());
    EXPECT_TRUE(near(view()->moreButton()->position(), {2000, 850}));
    EXPECT_FLOAT_EQ(view()->nextButton()->scale(), 0.f);
    ASSERT_NE(view()->nextButton2(), nullptr);

    ASSERT_NE(hint(), nullptr);
    drv.advance(0.45);
    EXPECT_FALSE(hint()->isVisible()) << "the first hint waits 0.5 s";
}

TEST_F(FillingView3Test, FollowingEveryHintFillsTheMouldAndPlacesAStick) {
    start();
    // The first three are the rest places of the tools. The last is the shelf place of stick 3,
    // which is why View3Stick ends at 3.
    const qe::Vec2 starts[4] = {{170, 690}, {400, 695}, {650, 690}, {334, 690}};
    for (int s = 1; s <= 4; ++s) {
        qe::Vec2 from, to;
        // The loop has no wait of its own, so the clock must run on inside watchHint until the
        // next hint has shown; from and to then hold the path to drag along.
        ASSERT_TRUE(gametest::watchHint(drv, view(), from, to)) << "stage " << s;
        EXPECT_TRUE(near(from, starts[s - 1], 20.f)) << "stage " << s;
        EXPECT_TRUE(near(to, kMould)) << "stage " << s;
        drv.drag(from, to, 20);
        if (s < 4) {
            EXPECT_EQ(view()->stage(), s + 1) << "the hint's path must pour tool " << s;
        }
    }
    EXPECT_TRUE(view()->stickPlaced()) << "the hint's path must place a stick";
    EXPECT_EQ(View3Stick, 3);
    drv.advance(1.3);
    EXPECT_GT(view()->nextButton()->scale(), 0.f);
}

TEST_F(FillingView3Test, AJarStaysUntilTheFirstMoveAndPoursTheMomentItCoversTheMould) {
    start();
    // This is ten pixels off the jar's rest place on both axes, so a jar that jumped to the finger
    // on touch would fail the position check below.
    drv.touchDown({180, 700});
    drv.step();
    EXPECT_TRUE(view()->dragging(FillingView3::kFruitJar));
    EXPECT_EQ(started("panal_tap.mp3"), 1u);
    EXPECT_EQ(hint(), nullptr);
    EXPECT_EQ(view()->touchLock(), 1);
    EXPECT_TRUE(near(view()->tool(FillingView3::kFruitJar)->position(), {170, 690}));

    drv.touchMove({250, 600});
    drv.step();
    EXPECT_TRUE(near(view()->tool(FillingView3::kFruitJar)->position(), {250, 600}));
    EXPECT_EQ(view()->stage(), FillingView3::kFruitJuice) << "not over the mould yet";
    drv.touchMove({360, 460});
    // There is no step in between: the touch move itself starts the pour. The point (360, 460) is
    // not the mould's centre, so covering the mould is enough.
    EXPECT_EQ(view()->stage(), FillingView3::kCream);
    EXPECT_FALSE(view()->dragging(FillingView3::kFruitJar));
    drv.touchMove({100, 100});
    drv.touchUp({100, 100});
    drv.advance(0.5);
    EXPECT_TRUE(near(view()->tool(FillingView3::kFruitJar)->position(), {530, 610}))
        << "the release after the pour does not bring it back";
    EXPECT_FLOAT_EQ(view()->tool(FillingView3::kFruitJar)->rotation(), -70.f);
    drv.advance(3.05);
    EXPECT_TRUE(near(view()->tool(FillingView3::kFruitJar)->position(), {1050, 610}))
        << "it leaves to the right";
    EXPECT_EQ(started("panal_tap.mp3"), 1u);
}

// One pour with its expected values. pourAt is where the tool tilts: right of the mould with -70
// for the jars, left of it with 60 for the bowl. settle is the time in seconds from the start of
// the pour until touchLock() is 0 again.
struct PourCase {
    int stage;
    Tool tool;
    qe::Vec2 pourAt;
    float tilt;
    std::string particles;
    qe::Vec2 particleAt;
    std::string loop;
    int zAfter;  // the tool's z once the stream shows
    // End values, not amounts added, in the order of layers(). The bars overlap and fruit is drawn
    // last, so after the third pour, with 60, 45 and 30, fruit shows from 0 to 30, cream from 30
    // to 45 and apple from 45 to 60.
    std::vector<float> layers;
    double settle;
};

// GoogleTest finds this through PourCase's own namespace and prints the stage in failure messages
// instead of the struct's bytes.
void PrintTo(const PourCase& c, std::ostream* os) {
    *os << "stage " << c.stage;
}

class FillingView3Pours : public FillingView3Test,
                          public ::testing::WithParamInterface<PourCase> {};

TEST_P(FillingView3Pours, EachPourRaisesTheLayersShowsItsStreamAndFreesTheNextToolInTime) {
    const PourCase& c = GetParam();
    start();
    // For stage 1 this asks for pour 0 and does nothing. For stages 2 and 3 the earlier pours
    // really run, so the layers and the sound counts taken next do not start from zero.
    pourUpTo(c.stage - 1);
    const std::vector<float> before = layers();
    const size_t vocals = startedWithPrefix("vac_snd_");
    dragIn(FillingView3::restPlace(c.stage));
    drv.touchUp(kMould);
    EXPECT_EQ(view()->stage(), c.stage + 1);
    EXPECT_EQ(view()->pourEffect(), c.stage);

    drv.advance(0.45);
    EXPECT_EQ(particles(c.particles), nullptr) << "the stream waits 0.5 s";
    drv.advance(0.1);
    qe::Node* p = particles(c.particles);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(near(p->position(), c.particleAt));
    EXPECT_EQ(p->localZOrder(), 1);
    EXPECT_EQ(view()->tool(c.tool)->localZOrder(), c.zAfter);
    const qe::RecordingBackend::Effect& loop = audio->effects().back();
    EXPECT_EQ(loop.file, c.loop);
    EXPECT_TRUE(loop.loop);
    EXPECT_TRUE(near(view()->tool(c.tool)->position(), c.pourAt));
    EXPECT_FLOAT_EQ(view()->tool(c.tool)->rotation(), c.tilt);
    EXPECT_EQ(layers(), before) << "the layers wait 1 s";

    // The times noted from here on are the sum of the advances plus the one step dragIn() makes
    // after the move: 0.45 + 0.1 + 1.45 = 2.0, and a step of about 0.017 s gives 2.02.
    drv.advance(1.45);  // 2.02 s
    for (size_t l = 0; l < 3; ++l) {
        // The layers rise between 1 s and 3 s, so at 2 s each is halfway. In pour 2 apple goes
        // from 30 to 45 and must be near 37.5; a layer that does not change has its own value as
        // the middle.
        const float mid = (before[l] + c.layers[l]) * 0.5f;
        EXPECT_NEAR(layers()[l], mid, 1.f) << "layer " << l << " halfway";
    }
    drv.advance(0.9);  // 2.92 s
    EXPECT_TRUE(audio->isPlaying(loop.id));
    EXPECT_EQ(view()->touchLock(), 1);
    drv.advance(0.15);  // 3.07 s
    EXPECT_FALSE(audio->isPlaying(loop.id)) << "the pour sound stops 2.5 s after the stream";
    EXPECT_EQ(layers(), c.layers);
    switch (c.stage) {
        case 1:
            EXPECT_FLOAT_EQ(view()->fruitJuice()->percentage(), 0.f);
            EXPECT_FLOAT_EQ(view()->appleJuice()->percentage(), 70.f);
            break;
        case 2:
            EXPECT_FLOAT_EQ(view()->cream()->scale(), 0.f);
            break;
        default:
            EXPECT_FLOAT_EQ(view()->appleJuice()->percentage(), 0.f);
            break;
    }
    EXPECT_EQ(startedWithPrefix("vac_snd_"), vocals);
    drv.advance(0.45);  // 3.52 s
    // Matched by prefix, so it does not matter which of the files plays, and compared with the
    // earlier count, because the pours before this one have been heard too.
    EXPECT_EQ(startedWithPrefix("vac_snd_"), vocals + 1);
    EXPECT_EQ(started("particle_sound.mp3"), size_t(c.stage));
    ASSERT_NE(particles("Level_Comp.plist"), nullptr);
    EXPECT_TRUE(near(particles("Level_Comp.plist")->position(), {396, 312}));
    // settle is 3.5 for the first two pours, which are free by 3.52 s, and 6.0 for the third,
    // which is still locked. The 3.51 only has to lie between the two.
    EXPECT_EQ(view()->touchLock(), c.settle < 3.51 ? 0 : 1);
    if (c.settle > 3.6) {
        // The clock is at about 3.517 s here. Adding 6.0 - 3.567 = 2.433 gives 5.95, just before
        // the lock opens, and the next 0.1 gives 6.05, just after.
        drv.advance(c.settle - 3.567);
        EXPECT_EQ(view()->touchLock(), 1);
        drv.advance(0.1);
        EXPECT_EQ(view()->touchLock(), 0) << "free after " << c.settle << " s";
    }
}

// Each layer list builds on the one before, which is why a case first runs the earlier pours. Only
// the fruit jar keeps its z while pouring; the bowl and the apple jar drop to 0.
INSTANTIATE_TEST_SUITE_P(FillingView3, FillingView3Pours,
                         ::testing::Values(PourCase{1,
                                                    FillingView3::kFruitJar,
                                                    {530, 610},
                                                    -70,
                                                    "JuicePartical_4.plist",
                                                    {455, 570},
                                                    "mix_water.mp3",
                                                    10,
                                                    {30, 30, 30},
                                                    3.5},
                                           PourCase{2,
                                                    FillingView3::kCreamBowl,
                                                    {280, 630},
                                                    60,
                                                    "CreamPartical.plist",
                                                    {340, 575},
                                                    "CreamSound.mp3",
                                                    0,
                                                    {45, 45, 30},
                                                    3.5},
                                           PourCase{3,
                                                    FillingView3::kAppleJar,
                                                    {530, 610},
                                                    -70,
                                                    "JuicePartical_6.plist",
                                                    {445, 570},
                                                    "mix_water.mp3",
                                                    0,
                                                    {60, 45, 30},
                                                    6.0}),
                         [](const auto& info) {
                             return "Stage" + std::to_string(info.param.stage);
                         });

TEST_F(FillingView3Test, ToolsAreTakenOnlyInTheOrderFruitCreamAppleStick) {
    start();
    drv.tap(FillingView3::restPlace(2));
    drv.tap(FillingView3::restPlace(3));
    drv.tap({700, 100});
    EXPECT_EQ(started("panal_tap.mp3"), 0u);
    EXPECT_EQ(view()->touchLock(), 0);
    pourUpTo(1);
    dragIn(FillingView3::restPlace(3));
    drv.touchUp(kMould);
    EXPECT_EQ(view()->stage(), FillingView3::kCream);
    pourUpTo(2);
    dragIn(FillingView3::restPlace(2));
    drv.touchUp(kMould);
    EXPECT_EQ(view()->stage(), FillingView3::kAppleJuice);
    // The two are fruit and cream. The early taps, the apple jar tried before the cream and the
    // bowl tried a second time added no sound.
    EXPECT_EQ(started("panal_tap.mp3"), 2u);
    pourUpTo(3);
    EXPECT_EQ(view()->stage(), FillingView3::kStick);
}

TEST_F(FillingView3Test, AJarLetGoEarlyGlidesBackAndTheSamePourIsDueAgain) {
    start();
    pourUpTo(1);
    drv.touchDown(FillingView3::restPlace(2));
    drv.step();
    drv.touchMove({600, 650});
    drv.step();
    drv.touchUp({600, 650});
    EXPECT_FALSE(view()->dragging(FillingView3::kCreamBowl));
    ASSERT_NE(hint(), nullptr);
    EXPECT_FALSE(hint()->isVisible());
    // About half of the glide: the middle between (600, 650) and (400, 695) is (500, 672.5). The
    // touch lock holds meanwhile, and the hint stays hidden until the bowl is back.
    drv.advance(0.35);
    drv.tap(FillingView3::restPlace(2));
    EXPECT_EQ(started("panal_tap.mp3"), 2u) << "a tap inside the lock does nothing";
    EXPECT_TRUE(near(view()->tool(FillingView3::kCreamBowl)->position(), {500, 672.5f}, 3.f))
        << "halfway back";
    drv.advance(0.4);
    EXPECT_TRUE(near(view()->tool(FillingView3::kCreamBowl)->position(), {400, 695}));
    EXPECT_EQ(view()->touchLock(), 0);
    EXPECT_TRUE(hint()->isVisible());
    EXPECT_EQ(view()->stage(), FillingView3::kCream);
    EXPECT_EQ(layers(), (std::vector<float>{30, 30, 30})) << "nothing was poured";
    dragIn(FillingView3::restPlace(2));
    EXPECT_EQ(view()->stage(), FillingView3::kAppleJuice);
}

TEST_F(FillingView3Test, SticksSlideInOneAfterAnotherWithTheCameraCue) {
    start();
    pourUpTo(2);
    dragIn(FillingView3::restPlace(3));
    drv.touchUp(kMould);
    drv.advance(3.45);
    EXPECT_EQ(started("closecamera.mp3"), 0u);
    for (int i = 1; i <= 6; ++i) EXPECT_GT(view()->shelfStick(i)->position().x, 768.f);
    drv.advance(0.4);  // 3.87 s: the first stick is on its way
    // The sticks leave one by one: stick 1 has started while stick 2 is still at its waiting
    // place. The cue has sounded twice by now, so it runs ahead of the sticks.
    EXPECT_LT(view()->shelfStick(1)->position().x, 902.f);
    EXPECT_FLOAT_EQ(view()->shelfStick(2)->position().x, 1002.f);
    EXPECT_EQ(started("closecamera.mp3"), 2u);
    drv.advance(1.5);
    EXPECT_EQ(started("closecamera.mp3"), 6u);
    drv.advance(1.0);
    EXPECT_EQ(started("closecamera.mp3"), 6u) << "six runs only";
    for (int i = 1; i <= 6; ++i)
        EXPECT_TRUE(near(view()->shelfStick(i)->position(), FillingView3::shelfPlace(i))) << i;
    EXPECT_TRUE(near(FillingView3::shelfPlace(3), {334, 690}));
    EXPECT_TRUE(near(FillingView3::shelfPlace(6), {634, 670}));
}

TEST_F(FillingView3Test, TheLastStickPickedUpIsTheOneThatEndsInTheMould) {
    start();
    pourUpTo(3);
    // One sprite shows whichever stick is carried. It takes on the stick's picture at pick-up,
    // while the shelf stick is hidden, so this pointer serves for both sticks tried below.
    const qe::Sprite* dragged = view()->tool(FillingView3::kDraggedStick);
    // Stick 5 picked up and let go short of the mould.
    EXPECT_FALSE(dragged->isVisible()) << "nothing carried yet";
    drv.touchDown(FillingView3::shelfPlace(5));
    drv.step();
    // View3Stick is written at pick-up, not when the stick reaches the mould, so it can name a
    // stick that is back on the shelf. The last pick-up before the mould decides.
    EXPECT_EQ(View3Stick, 5) << "set at once";
    EXPECT_FALSE(view()->shelfStick(5)->isVisible());
    EXPECT_EQ(pictureOf(dragged), "V3_Stick_5.png");
    EXPECT_TRUE(near(dragged->position(), FillingView3::shelfPlace(5))) << "under the finger";
    EXPECT_TRUE(dragged->isVisible());
    drv.touchMove({700, 900});
    drv.step();
    drv.touchUp({700, 900});
    EXPECT_FALSE(view()->stickPlaced());
    drv.advance(0.35);
    EXPECT_FALSE(view()->shelfStick(5)->isVisible());
    drv.advance(0.4);
    EXPECT_TRUE(view()->shelfStick(5)->isVisible());
    EXPECT_FALSE(dragged->isVisible()) << "the shelf shows the stick again";
    EXPECT_EQ(view()->touchLock(), 0);
    EXPECT_EQ(View3Stick, 5) << "kept until another is picked up";
    ASSERT_NE(hint(), nullptr);
    EXPECT_TRUE(hint()->isVisible());

    // Stick 2 goes in.
    dragIn(FillingView3::shelfPlace(2));
    EXPECT_TRUE(view()->stickPlaced());
    EXPECT_EQ(View3Stick, 2);
    EXPECT_EQ(pictureOf(view()->mouldStick()), "V3_Stick_2.png");
    EXPECT_EQ(started("put_tool.mp3"), 1u);
    drv.touchUp(kMould);
    // The mould's own stick stays hidden for about 0.3 s, then comes down from (400, 690) to the
    // mould within the next 0.4 s or so.
    drv.advance(0.25);
    EXPECT_FALSE(view()->mouldStick()->isVisible());
    drv.advance(0.1);
    EXPECT_TRUE(view()->mouldStick()->isVisible());
    EXPECT_FALSE(dragged->isVisible()) << "the mould's own stick shows instead";
    drv.advance(0.4);
    EXPECT_TRUE(near(view()->mouldStick()->position(), kMould));

    // No shelf stick answers any more, and the next button waits for its second.
    drv.advance(0.3);  // 1.07 s
    EXPECT_EQ(started("eyedone.mp3"), 1u);
    bool doneAt = false;
    // The pours use an effect of the same name, so a lookup by name could return one of those. The
    // z of 10 tells the done effect apart.
    for (const auto& c : view()->children())
        if (c->name() == "Level_Comp.plist" && c->localZOrder() == 10)
            doneAt = near(c->position(), {450, 560});
    EXPECT_TRUE(doneAt) << "the done effect at (450, 560)";
    drv.tap(FillingView3::shelfPlace(4));
    EXPECT_EQ(View3Stick, 2);
    EXPECT_TRUE(view()->shelfStick(4)->isVisible());
    // Three tools, then sticks 5 and 2. The tap on stick 4 added none, because no stick can be
    // picked up once one is placed.
    EXPECT_EQ(started("panal_tap.mp3"), 5u);
}

TEST_F(FillingView3Test, TheNextButtonComesASecondAfterTheStickAndLeadsToTheFreezer) {
    start();
    pourUpTo(3);
    dragIn(FillingView3::shelfPlace(1));
    drv.touchUp(kMould);
    // The button already has its place while its scale is 0, so a tap there must do nothing, both
    // right after the stick and again at 0.9 s.
    drv.tap(view()->nextButton()->position());
    EXPECT_EQ(view()->exitCode(), 0);
    drv.advance(0.9);
    drv.tap(view()->nextButton()->position());
    EXPECT_EQ(view()->exitCode(), 0) << "not shown before 1 s";
    drv.advance(0.4);
    ASSERT_GT(view()->nextButton()->scale(), 0.f);
    drv.tap(view()->nextButton()->position());
    EXPECT_EQ(view()->exitCode(), 1);
    EXPECT_EQ(view()->touchLock(), 1);
    EXPECT_EQ(started("tapbutton.mp3"), 1u);
    drv.advance(0.45);
    EXPECT_EQ(running(), "FridgeView");
    EXPECT_EQ(View3Stick, 1);
}

TEST_F(FillingView3Test, LevelButtonWaitsForTheLockAndTheBackKeyOpensThePopup) {
    start();
    dragIn(FillingView3::restPlace(1));
    drv.touchUp(kMould);
    drv.tap(view()->levelButton()->position());
    EXPECT_EQ(drv.director().stackSize(), 1u) << "locked while the juice pours";
    drv.advance(3.55);
    // The lock opens 3.5 s after the pour begins, so the same tap that was refused before now
    // pushes the popup as the second scene on the stack.
    drv.tap(view()->levelButton()->position());
    EXPECT_EQ(drv.director().stackSize(), 2u);
    EXPECT_EQ(host->count("imsHideBannerAds"), 1u);
}

TEST_F(FillingView3Test, BackKeyOpensTheExitPopupWithItsTapSound) {
    start();
    drv.pressBack();
    EXPECT_EQ(drv.director().stackSize(), 2u);
    // The back key has a sound file of its own, not the tapbutton.mp3 heard when the next button
    // is tapped.
    EXPECT_EQ(started("Tap Button.mp3"), 1u);
}

}  // namespace
