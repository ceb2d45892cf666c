// A scene class added in one place, its record, is found by the loading screen, the flow, the
// frame and the autoplay; records that disagree stop the launch with a clear message.
#include "GameTestSupport.h"
#include "app/AppDelegate.h"
#include "app/AutoplayPlan.h"
#include "app/LoadingScreen.h"
#include "app/SceneRecord.h"
#include "toolkit/StepScene.h"

using gametest::GameTest;

namespace {

constexpr RouteCode kTinyRoute = RouteCode(42);

// The smallest step scene: the frame and nothing of its own.
class TinyStep : public StepScene {
  public:
    TinyStep() : StepScene("TinyStep") {}
    static std::shared_ptr<qe::Scene> createScene() { return makeScene<TinyStep>("TinyStep"); }
    static SceneRecord record(const char* nextScene = "HelloWorld") {
        SceneRecord r("TinyStep", &TinyStep::createScene);
        r.route = kTinyRoute;
        r.frame = usualFrame()
                      .oneNextButton()
                      .moreStill()
                      .levelButtonDoes(LevelButtonMode::ExitCode2)
                      .backKeyPlays("tiny-back.mp3")
                      .doneWith(frame::kNoDoneEffect)
                      .doneParticlesFrom(nullptr);
        // Rules are plain functions: the target is picked by the test through a static.
        target() = nextScene;
        r.flow = {{1, [] { return SceneFlow::direct(target()); }},
                  {2, [] { return SceneFlow::viaLoading(RouteCode::LevelScreen, false); }}};
        r.autoplay = std::vector<Invitation>{{Invitation::Kind::TapAfter, {100, 200}, {}, 1.5}};
        return r;
    }
    static const char*& target() {
        static const char* t = "HelloWorld";
        return t;
    }

  protected:
    bool buildContent() override { return true; }
};

using SceneRecordTest = GameTest;

TEST_F(SceneRecordTest, TheGamesOwnRecordsPassTheStartUpCheck) {
    EXPECT_EQ(SceneRegistry::problems(), std::vector<std::string>{});
    EXPECT_GE(SceneRegistry::all().size(), 17u);
}

TEST_F(SceneRecordTest, ASceneRegisteredOnlyHereIsFoundEverywhere) {
    ASSERT_EQ(SceneRegistry::find("TinyStep"), nullptr);
    {
        SceneRegistry::Registration tiny(TinyStep::record());
        EXPECT_EQ(SceneRegistry::problems(), std::vector<std::string>{});

        // The loading screen opens it by its route code.
        EXPECT_STREQ(Router::targetOf(kTinyRoute), "TinyStep");
        RScene = int(kTinyRoute);
        drv.run(LoadingScreen::createScene());
        drv.advance(8.05);
        ASSERT_EQ(running(), "TinyStep");
        ASSERT_NE(layer<TinyStep>(), nullptr);

        // The frame reads its row.
        EXPECT_STREQ(layer<TinyStep>()->traits().backKeySound, "tiny-back.mp3");
        EXPECT_STREQ(layer<TinyStep>()->traits().name, "TinyStep");

        // The autoplay reads its row, not the usual step's.
        const std::vector<Invitation> steps = invitationsFor("TinyStep", 1);
        ASSERT_EQ(steps.size(), 1u);
        EXPECT_EQ(steps[0].kind, Invitation::Kind::TapAfter);
        EXPECT_EQ(steps[0].point, qe::Vec2(100, 200));

        // The flow: the list, the plan and the way out.
        bool listed = false;
        for (const SceneFlow::Entry& e : SceneFlow::sceneList())
            listed = listed || std::string(e.name) == "TinyStep";
        EXPECT_TRUE(listed);
        EXPECT_EQ(SceneFlow::plan("TinyStep", 2).route, RouteCode::LevelScreen);
        settle();
        ASSERT_TRUE(SceneFlow::leave("TinyStep", 1));
        settle();
        EXPECT_EQ(running(), "HelloWorld");
    }
    // Gone with its registration.
    EXPECT_EQ(SceneRegistry::find("TinyStep"), nullptr);
    EXPECT_EQ(Router::targetOf(kTinyRoute), nullptr);
    EXPECT_EQ(SceneFlow::create("TinyStep"), nullptr);
}

TEST_F(SceneRecordTest, AMisspeltFlowTargetStopsTheLaunchWithAClearMessage) {
    SceneRegistry::Registration tiny(TinyStep::record("FrigdeView"));
    const std::vector<std::string> faults = SceneRegistry::problems();
    ASSERT_EQ(faults.size(), 1u) << "one line, not one per level it shows at";
    EXPECT_EQ(faults[0],
              "TinyStep exit 1 (level 1) leads to 'FrigdeView', which no scene record opens");

    qe::LogCapture log;
    qe::Director::instance().setFrameSize(768, 1024);
    AppDelegate app;
    EXPECT_FALSE(app.applicationDidFinishLaunching());
    EXPECT_EQ(qe::Director::instance().runningScene(), nullptr) << "nothing starts";
    bool said = false;
    for (const auto& line : log.lines())
        said = said || (line.level == qe::LogLevel::Error &&
                        line.message.find("'FrigdeView'") != std::string::npos);
    EXPECT_TRUE(said);
}

TEST_F(SceneRecordTest, ANameOrRouteClaimedTwiceAndATargetThatCannotBeOpenedAreFaults) {
    struct Case {
        const char* name;
        RouteCode route;
        const char* target;
        const char* expected;
    };
    const Case cases[] = {
        {"TinyStep", RouteCode::MainMenu, "HelloWorld",
         "route 0 is claimed by HelloWorld and TinyStep"},
        {"FridgeView", kTinyRoute, "HelloWorld", "two scene records are named 'FridgeView'"},
        // The exit popup is registered but pushed, never opened by name.
        {"TinyStep", kTinyRoute, "Ad_Popup",
         "TinyStep exit 1 (level 1) leads to 'Ad_Popup', which no scene record opens"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        SceneRecord r = TinyStep::record(c.target);
        r.name = c.name;
        r.route = c.route;
        SceneRegistry::Registration reg(std::move(r));
        const std::vector<std::string> faults = SceneRegistry::problems();
        ASSERT_EQ(faults.size(), 1u) << (faults.empty() ? "" : faults[0]);
        EXPECT_EQ(faults[0], c.expected);
    }
    EXPECT_EQ(SceneRegistry::problems(), std::vector<std::string>{});
}

TEST_F(SceneRecordTest, TheCheckPutsTheGlobalsItTriesBack) {
    // The last combination it tries is level 4 with both flags set.
    LEVEL = 2;
    IsAppleDone = false;
    IsCupDone = false;
    SceneRegistry::problems();
    EXPECT_EQ(LEVEL, 2);
    EXPECT_FALSE(IsAppleDone);
    EXPECT_FALSE(IsCupDone);
}

}  // namespace
