// links: engine_core
// Cost of one frame of the scene graph for 1,000, 10,000 and 100,000 sprites, each running a
// forever-repeating sequence of a move, a turn and a scale (most frames advance one of them
// alone), or, for the actions alone, two such trees with a spawn in one (every frame goes through
// both whole trees). Reported as nanoseconds per node per frame; the per-node figure should not
// grow with the node count.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"

namespace {

std::shared_ptr<qe::Scene> buildScene(int nodes, bool twoTrees = false) {
    qe::Director::resetInstance();
    qe::Director& d = qe::Director::instance();
    d.setDesignResolution(768, 1024);
    auto scene = qe::Scene::create();
    for (int i = 0; i < nodes; ++i) {
        auto s = qe::Sprite::create("bench.png");  // size-only placeholder texture
        s->setPosition(float(i % 768), float(i % 1024));
        if (twoTrees) {
            s->runAction(qe::repeatForever(
                qe::sequence(qe::spawn(qe::moveBy(0.5f, {10, 5}), qe::rotateBy(0.3f, 90)),
                             qe::moveBy(0.5f, {-10, -5}))));
            s->runAction(
                qe::repeatForever(qe::sequence(qe::scaleTo(0.2f, 1.5f), qe::scaleTo(0.2f, 1.0f))));
        } else {
            s->runAction(qe::repeatForever(qe::sequence(
                qe::moveBy(0.5f, {10, 5}), qe::rotateBy(0.3f, 90), qe::scaleTo(0.2f, 1.5f),
                qe::moveBy(0.5f, {-10, -5}), qe::scaleTo(0.2f, 1.0f))));
        }
        scene->addChild(s);
    }
    d.runWithScene(scene);
    return scene;
}

void perNode(benchmark::State& state) {
    state.counters["ns_per_node"] =
        benchmark::Counter(double(state.iterations()) * double(state.range(0)),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Actions only: what a frame costs before drawing.
void BM_UpdateActions(benchmark::State& state) {
    auto scene = buildScene(int(state.range(0)));
    for (auto _ : state) scene->step(1.0 / 60.0);
    perNode(state);
    qe::Director::resetInstance();
}
BENCHMARK(BM_UpdateActions)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Actions only, two trees a node, one holding a spawn: the step through whole trees.
void BM_UpdateWholeTrees(benchmark::State& state) {
    auto scene = buildScene(int(state.range(0)), true);
    for (auto _ : state) scene->step(1.0 / 60.0);
    perNode(state);
    qe::Director::resetInstance();
}
BENCHMARK(BM_UpdateWholeTrees)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A whole frame through the director: actions, then the visit into the render queue.
void BM_FrameWithVisit(benchmark::State& state) {
    auto scene = buildScene(int(state.range(0)));
    qe::Director& d = qe::Director::instance();
    for (auto _ : state) d.mainLoop(1.0 / 60.0);
    perNode(state);
    qe::Director::resetInstance();
}
BENCHMARK(BM_FrameWithVisit)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
