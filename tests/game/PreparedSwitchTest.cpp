// A scene left through a direct row after a wait has the next scene built in the wait's first
// frame (SceneFlow::prepare): nothing of it starts before the switch opens it, and the switch
// opens it only when a build then would give the same scene.
#include <functional>
#include <random>
#include <sstream>

#include "GameTestSupport.h"
#include "app/SceneRecord.h"
#include "engine/storage/KeyValueStore.h"
#include "menus/HelloWorld.h"
#include "toolkit/StepScene.h"

using gametest::GameTest;

namespace {

// What a build gives, node by node: class name, place, look and picture.
void describe(const qe::Node& n, std::ostringstream& out) {
    // The cast makes the opacity print as a number.
    out << n.name() << ' ' << n.position().x << ',' << n.position().y << ' ' << n.scaleX() << ','
        << n.scaleY() << ' ' << n.rotation() << ' ' << int(n.opacity()) << ' ' << n.isVisible()
        << ' ' << n.localZOrder() << ' ' << gametest::pictureOf(&n) << " {";
    // Children go inside their parent's braces, so the same nodes nested in another way give a
    // different text.
    for (const auto& child : n.children()) describe(*child, out);
    out << "} ";
}
std::string describe(const qe::Scene* s) {
    std::ostringstream out;
    if (s) describe(*s, out);
    return out.str();
}

// A step that leaves when the test says, through its direct row to the main menu.
class LeavingStep : public StepScene {
  public:
    LeavingStep() : StepScene("LeavingStep") {}
    static std::shared_ptr<qe::Scene> createScene() {
        return makeScene<LeavingStep>("LeavingStep");
    }
    static SceneRecord record() {
        SceneRecord r("LeavingStep", &LeavingStep::createScene);
        // Two records may not claim one route code, and SceneRecordTest.cpp uses 42 for its own
        // step.
        r.route = RouteCode(43);
        r.frame = usualFrame().doneWith(frame::kNoDoneEffect).doneParticlesFrom(nullptr);
        r.flow = {{1, [] { return SceneFlow::direct("HelloWorld"); }}};
        return r;
    }
    // The code must match the flow row in record(), which leads directly to the main menu.
    void leave() { finishWith(1); }

  protected:
    bool buildContent() override { return true; }
};

// A scene whose build draws a random number, and a record leading to it.
std::shared_ptr<qe::Scene> rollingScene() {
    // The number itself is not needed; drawing it moves the random engine on, and that is what the
    // test looks for.
    qe::randomInt(1, 6);
    return qe::Scene::create();
}
// True gives the record of the scene to open, false the one whose exit 1 leads there. Preparing
// from ToRolling needs both registered.
SceneRecord rollingRecords(bool target) {
    if (target) return SceneRecord("RollingScene", &rollingScene);
    SceneRecord r("ToRolling", &qe::Scene::create);
    r.flow = {{1, [] { return SceneFlow::direct("RollingScene"); }}};
    return r;
}

class PreparedSwitch : public GameTest {
  protected:
    // A scene of nothing, running, for the one built ahead to wait behind.
    void runFiller() { drv.run(qe::Scene::create()); }
};

TEST_F(PreparedSwitch, EveryDirectRowsSceneBuiltAheadStartsNothingUntilTheSwitchOpensIt) {
    int tried = 0;
    // A rule may choose its target by the globals, so each row is tried at four levels with the
    // flags clear and set, eight times in all.
    for (int level = 1; level <= 4; ++level)
        for (bool flags : {false, true})
            for (const SceneRecord* r : SceneRegistry::all())
                for (const SceneRecord::FlowRow& row : r->flow) {
                    startFresh();
                    LEVEL = level;
                    IsAppleDone = IsCupDone = flags;
                    // The rule has to run after LEVEL and the flags are set, since it may read
                    // them.
                    const SceneFlow::Exit exit = row.rule();
                    if (exit.kind != SceneFlow::Exit::Kind::Direct) continue;
                    SCOPED_TRACE(r->name + " -> " + exit.scene + " at level " +
                                 std::to_string(level) + (flags ? " with both flags" : ""));
                    ++tried;
                    runFiller();
                    // The snapshots are taken once the filler runs and before prepare(), so any
                    // difference found later comes from the build or from the wait.
                    const size_t sounds = audio->events().size();
                    const GlobalValues globals = currentGlobals();
                    const qe::KeyValueStore::Entries store = qe::KeyValueStore::shared().entries();
                    // This copies the engine's whole state, so even a single draw makes the
                    // comparison below fail.
                    const std::mt19937 random = qe::Random::engine();

                    SceneFlow::prepare(r->name, row.exitCode);
                    // Holding the scene here keeps it alive, so the address comparison after the
                    // switch cannot match a new scene placed in the same memory.
                    const std::shared_ptr<qe::Scene> ahead = SceneFlow::prepared();
                    ASSERT_NE(ahead, nullptr) << "nothing built ahead";
                    drv.advance(0.5);
                    EXPECT_FALSE(ahead->isRunning()) << "entered before its time";
                    EXPECT_EQ(ahead->time(), 0.0) << "its time ran before the switch";
                    EXPECT_EQ(audio->events().size(), sounds) << "a sound before the switch";
                    EXPECT_TRUE(currentGlobals() == globals) << "its build wrote a global";
                    EXPECT_EQ(qe::KeyValueStore::shared().entries(), store);
                    EXPECT_TRUE(qe::Random::engine() == random) << "its build drew a number";

                    ASSERT_TRUE(SceneFlow::perform(exit));
                    // An exit can set a flag but not clear one: a flag that was set before stays
                    // set whatever the row says.
                    EXPECT_EQ(IsAppleDone, flags || exit.setsAppleDone);
                    EXPECT_EQ(IsCupDone, flags || exit.setsCupDone);
                    EXPECT_EQ(drv.director().runningScene(), ahead.get())
                        << "another scene than the one built ahead";
                    EXPECT_EQ(SceneFlow::prepared(), nullptr) << "still held once opened";
                    drv.advance(0.1);
                    EXPECT_GT(ahead->time(), 0.0);
                }
    // This keeps the test from passing with nothing tried. It counts combinations, not rows: one
    // row that is direct in all eight counts eight times.
    EXPECT_GE(tried, 20);
}

// The scene built ahead is used only if the globals, the store and the row taken still match those
// of its build. Otherwise it is passed over and the switch builds a new one, so the player gets
// the same scene either way.
TEST_F(PreparedSwitch, AChangeSinceTheBuildMakesTheSwitchBuildItsOwn) {
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* opens;  // the row the switch takes
        bool opensBuiltAhead;
    };
    const Case cases[] = {
        {"nothing", [] {}, "ChocolateView", true},
        {"the sound switch", [] { MUSIC = 0; }, "ChocolateView", false},
        {"a choice", [] { ChocoNO = 3; }, "ChocolateView", false},
        {"the store", [] { qe::KeyValueStore::shared().setBool("FlavourDone3", true); },
         "ChocolateView", false},
        {"another row", [] {}, "SelectionView", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startFresh();
        LEVEL = 2;
        runFiller();
        SceneFlow::prepare("FridgeView", 1);
        const std::shared_ptr<qe::Scene> ahead = SceneFlow::prepared();
        ASSERT_NE(ahead, nullptr);
        // The cases rest on exit 1 of FridgeView leading to ChocolateView at level 2, so this is
        // checked before anything is changed. The scene's first child is the layer that bears the
        // name.
        ASSERT_EQ(ahead->children().front()->name(), "ChocolateView");
        drv.advance(0.2);
        c.change();
        // The reference scene has to be built after the change and before the switch, so that it
        // sees the same state as a build at the switch would.
        const std::string atTheSwitch = describe(SceneFlow::create(c.opens).get());
        ASSERT_TRUE(SceneFlow::perform(SceneFlow::direct(c.opens)));
        // Checked both ways: a stale scene must not be opened, and an unchanged one must not be
        // built twice.
        EXPECT_EQ(drv.director().runningScene() == ahead.get(), c.opensBuiltAhead);
        EXPECT_EQ(running(), c.opens);
        EXPECT_EQ(describe(drv.director().runningScene()), atTheSwitch)
            << "not the scene a build at the switch gives";
    }
}

// prepare() has to build the scene to learn that it draws a number. It then drops the scene and
// puts the engine back, so the running scene's own random sequence is not disturbed.
TEST_F(PreparedSwitch, ABuildThatDrawsARandomNumberIsNotKeptAndTheDrawIsUndone) {
    SceneRegistry::Registration target(rollingRecords(true));
    SceneRegistry::Registration from(rollingRecords(false));
    runFiller();
    const std::mt19937 random = qe::Random::engine();
    SceneFlow::prepare("ToRolling", 1);
    EXPECT_EQ(SceneFlow::prepared(), nullptr);
    EXPECT_TRUE(qe::Random::engine() == random) << "the number is gone from the running scene";
}

TEST_F(PreparedSwitch, TheWaitBeforeADirectSwitchBuildsTheNextSceneInItsFirstFrame) {
    struct Case {
        const char* from;
        std::function<void(qe::TestDriver&)> leave;
        double wait;
        const char* to;
    };
    // The registration has to outlive the loop, because a record is found by name only while its
    // registration exists.
    SceneRegistry::Registration leaving(LeavingStep::record());
    const Case cases[] = {
        {"HelloWorld",
         [](qe::TestDriver& d) {
             d.run(HelloWorld::createScene());
             // Play ignores presses during the menu's first second.
             d.advance(2.0);
             d.tap({367, 172});  // play
         },
         0.6, "LevelScreen"},
        {"LeavingStep",
         [](qe::TestDriver& d) {
             d.run(LeavingStep::createScene());
             d.advance(0.5);
             sceneLayer<LeavingStep>(d.director().runningScene())->leave();
         },
         StepScene::kTransitionDelay, "HelloWorld"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        startFresh();
        c.leave(drv);
        // The build waits for the next frame, so the frame that handles the press does not carry
        // its cost as well.
        EXPECT_EQ(SceneFlow::prepared(), nullptr) << "built in the frame that asked to leave";
        drv.step();
        const std::shared_ptr<qe::Scene> ahead = SceneFlow::prepared();
        ASSERT_NE(ahead, nullptr) << "not built in the wait's first frame";
        EXPECT_EQ(ahead->children().front()->name(), c.to);
        EXPECT_EQ(running(), c.from);
        // Together with the single step above this goes just past the wait, so the switch must
        // have happened.
        drv.advance(c.wait);
        EXPECT_EQ(running(), c.to);
        EXPECT_EQ(drv.director().runningScene(), ahead.get());
    }
}

}  // namespace
