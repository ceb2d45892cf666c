// Random fingers on every scene of every level: taps, drags, long presses and back keys at
// random moments must never crash the game or leave it without a scene. Under the sanitizer
// build this is the soak that finds memory and undefined-behaviour faults in scene code.
#include <random>
#include <string>
#include <vector>

#include "GameTestSupport.h"

namespace {

std::vector<std::string> sceneNames() {
    std::vector<std::string> names;
    for (const SceneFlow::Entry& e : SceneFlow::sceneList()) names.push_back(e.name);
    return names;
}

class Soak : public gametest::GameTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(Soak, RandomFingersNeverBreakTheScene) {
    int roundsInScene = 0;
    for (int level = 1; level <= 4; ++level) {
        startFresh();
        LEVEL = level;
        std::mt19937 random(1000u + unsigned(level));
        std::uniform_real_distribution<float> x(-40.f, 808.f), y(-40.f, 1064.f);
        std::uniform_int_distribution<int> action(0, 99), frames(0, 40), moves(1, 12);

        drv.run(SceneFlow::create(GetParam()));
        for (int round = 0; round < 250; ++round) {
            int a = action(random);
            qe::Vec2 p{x(random), y(random)};
            if (a < 45) {
                drv.tap(p);
            } else if (a < 85) {
                qe::Vec2 to{x(random), y(random)};
                drv.drag(p, to, moves(random));
            } else if (a < 95) {
                drv.touchDown(p);
                drv.step(frames(random));
                drv.touchUp(p);
            } else {
                drv.pressBack();
            }
            drv.step(frames(random));
            ASSERT_NE(drv.director().runningScene(), nullptr)
                << GetParam() << " level " << level << " round " << round;
            // Keep soaking the scene under test when the fingers led away from it.
            if (running() == GetParam()) {
                ++roundsInScene;
            } else if (!drv.director().isFading()) {
                drv.run(SceneFlow::create(GetParam()));
            }
        }
    }
    EXPECT_GT(roundsInScene, 500) << "the fingers hardly ever reached " << GetParam();
}

INSTANTIATE_TEST_SUITE_P(EveryScene, Soak, ::testing::ValuesIn(sceneNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

}  // namespace
