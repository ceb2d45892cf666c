#include "app/SceneFlow.h"

#include <map>

#include "app/Globals.h"
#include "app/LoadingScreen.h"
#include "app/SceneRecord.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/services/Engine.h"
#include "engine/storage/KeyValueStore.h"

namespace SceneFlow {

namespace {

constexpr float kFade = 1.0f;

// Factories put in by tests, held by the current engine so that a fresh one has none.
struct Overrides {
    std::map<std::string, Factory> table;
};
std::map<std::string, Factory>& overrides() {
    return qe::Engine::current().get<Overrides>(qe::ServiceStage::Game, "flow overrides").table;
}

// A scene built ahead and what its build read.
struct Prepared {
    std::string scene;
    std::shared_ptr<qe::Scene> built;
    GlobalValues globals{};
    qe::KeyValueStore::Entries store;
};
Prepared& preparedSlot() {
    return qe::Engine::current().get<Prepared>(qe::ServiceStage::Game, "prepared scene");
}

// The prepared scene when it is the one `exit` would build now; the slot is emptied either way.
std::shared_ptr<qe::Scene> takePrepared(const Exit& exit) {
    Prepared held = std::move(preparedSlot());
    preparedSlot() = Prepared{};
    if (!held.built || exit.kind != Exit::Kind::Direct || held.scene != exit.scene) return nullptr;
    if (held.globals != currentGlobals() || held.store != qe::KeyValueStore::shared().entries())
        return nullptr;
    return std::move(held.built);
}

}  // namespace

Exit direct(const char* scene) {
    Exit e;
    e.kind = Exit::Kind::Direct;
    e.scene = scene;
    return e;
}

Exit viaLoading(RouteCode route, bool interstitial) {
    Exit e;
    e.kind = Exit::Kind::Loading;
    e.scene = "LoadingScreen";
    e.route = route;
    e.interstitial = interstitial;
    return e;
}

std::vector<Entry> sceneList() {
    std::vector<Entry> list;
    for (const SceneRecord* r : SceneRegistry::all())
        if (r->factory) list.push_back({r->name.c_str(), r->factory});
    return list;
}

std::shared_ptr<qe::Scene> create(const std::string& className) {
    auto o = overrides().find(className);
    if (o != overrides().end()) return o->second();
    const SceneRecord* r = SceneRegistry::find(className);
    if (!r || !r->factory) {
        qe::warnOnce("scene:" + className, "no scene class named '%s' can be opened",
                     className.c_str());
        return nullptr;
    }
    return r->factory();
}

void overrideFactory(const std::string& className, Factory factory) {
    if (factory)
        overrides()[className] = std::move(factory);
    else
        overrides().erase(className);
}

Exit plan(const std::string& scene, int exitCode) {
    if (const SceneRecord* r = SceneRegistry::find(scene))
        for (const SceneRecord::FlowRow& row : r->flow)
            if (row.exitCode == exitCode) return row.rule();
    return Exit{};
}

void prepare(const std::string& scene, int exitCode) {
    const Exit exit = plan(scene, exitCode);
    preparedSlot() = Prepared{};
    if (exit.kind != Exit::Kind::Direct) return;
    // The row's flags are set for the build alone, as the switch sets them before its build;
    // the scene still running goes on without them.
    const bool appleDone = IsAppleDone, cupDone = IsCupDone;
    if (exit.setsAppleDone) IsAppleDone = true;
    if (exit.setsCupDone) IsCupDone = true;
    Prepared p;
    p.scene = exit.scene;
    p.globals = currentGlobals();
    p.store = qe::KeyValueStore::shared().entries();
    const std::mt19937 random = qe::Random::engine();
    p.built = create(exit.scene);
    const bool same = qe::Random::engine() == random && p.globals == currentGlobals() &&
                      p.store == qe::KeyValueStore::shared().entries();
    IsAppleDone = appleDone;
    IsCupDone = cupDone;
    // A build that drew a random number would take it from the scene still running: undone,
    // and the switch builds its own.
    if (!p.built || !same) {
        qe::Random::engine() = random;
        return;
    }
    qe::Director::instance().setUpcomingScene(p.built);
    preparedSlot() = std::move(p);
}

std::shared_ptr<qe::Scene> prepared() {
    return preparedSlot().built;
}

bool perform(const Exit& exit) {
    if (exit.kind == Exit::Kind::Stay) {
        preparedSlot() = Prepared{};
        return false;
    }
    // The next scene reads these while it is built.
    if (exit.setsAppleDone) IsAppleDone = true;
    if (exit.setsCupDone) IsCupDone = true;
    std::shared_ptr<qe::Scene> ahead = takePrepared(exit);
    std::shared_ptr<qe::Scene> next;
    switch (exit.kind) {
        case Exit::Kind::Stay:
            return false;
        case Exit::Kind::Direct:
            next = ahead ? std::move(ahead) : create(exit.scene);
            break;
        case Exit::Kind::Loading:
            RScene = int(exit.route);
            if (exit.interstitial) is_rect_load = 1;
            next = LoadingScreen::createScene();
            break;
    }
    if (!next) return false;
    qe::Director::instance().replaceScene(std::move(next), kFade);
    return true;
}

bool leave(const std::string& scene, int exitCode) {
    Exit e = plan(scene, exitCode);
    if (e.kind == Exit::Kind::Stay)
        qe::logf(qe::LogLevel::Warn, "%s has no way out with exit code %d", scene.c_str(),
                 exitCode);
    return perform(e);
}

}  // namespace SceneFlow
