#include "app/SceneFlow.h"

#include <map>

#include "app/Globals.h"
#include "app/LoadingScreen.h"
#include "app/SceneRecord.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/services/Engine.h"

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

bool perform(const Exit& exit) {
    if (exit.kind == Exit::Kind::Stay) return false;
    // The next scene reads these while it is built.
    if (exit.setsAppleDone) IsAppleDone = true;
    if (exit.setsCupDone) IsCupDone = true;
    std::shared_ptr<qe::Scene> next;
    switch (exit.kind) {
        case Exit::Kind::Stay:
            return false;
        case Exit::Kind::Direct:
            next = create(exit.scene);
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
