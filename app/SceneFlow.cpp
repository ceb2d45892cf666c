#include "app/SceneFlow.h"

#include <map>

#include "app/Globals.h"
#include "app/LoadingScreen.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "steps/PlaceholderStep.h"

namespace SceneFlow {

namespace {

constexpr float kFade = 1.0f;

std::map<std::string, Factory>& overrides() {
    static std::map<std::string, Factory> table;
    return table;
}

const Entry* find(const std::string& name) {
    for (const Entry& e : sceneList())
        if (name == e.name) return &e;
    return nullptr;
}

Exit direct(const char* scene) {
    Exit e;
    e.kind = Exit::Kind::Direct;
    e.scene = scene;
    return e;
}

Exit viaLoading(int route, bool interstitial) {
    Exit e;
    e.kind = Exit::Kind::Loading;
    e.scene = "LoadingScreen";
    e.route = route;
    e.interstitial = interstitial;
    return e;
}

using Rule = Exit (*)();
struct Row {
    const char* scene;
    int exitCode;
    Rule rule;
};

// The flow of every level. Exit code 1 is the next button unless the scene names another.
const Row kFlow[] = {
    {"HelloWorld", 1, [] { return direct("LevelScreen"); }},
    {"LevelScreen", 1, [] { return viaLoading(LEVEL + 3, false); }},
    {"LevelScreen", 2, [] { return viaLoading(0, false); }},
    {"MakingView1", 3, [] { return direct("SelectionView"); }},
    {"SelectionView", 1, [] { return direct("FridgeView"); }},
    {"SelectionView", 2, [] { return viaLoading(10, false); }},
    {"MakingView2", 1, [] { return direct("FruitCutting"); }},
    {"AppleView", 1, [] { return direct("MixerView"); }},
    {"FruitCutting", 1,
     [] {
         return LEVEL == 2                 ? direct("FridgeView")
                : LEVEL >= 3 && LEVEL <= 4 ? direct("MixerView")
                                           : Exit{};
     }},
    {"MixerView", 1,
     [] {
         if (!IsAppleDone && LEVEL == 3) {
             Exit e = direct("FruitCutting");
             e.setsAppleDone = true;
             return e;
         }
         if (LEVEL == 3) return direct("MakingView3");
         if (LEVEL == 4) return direct("FillingView4");
         return Exit{};
     }},
    {"MakingView3", 1, [] { return direct("FillingView3"); }},
    {"FillingView3", 1, [] { return direct("FridgeView"); }},
    {"FillingView4", 4,
     [] {
         Exit e = direct("FillingView4");
         e.setsCupDone = true;
         return e;
     }},
    {"FillingView4", 3, [] { return direct("FruitCutting"); }},
    {"FillingView4", 1, [] { return viaLoading(2, true); }},
    {"FridgeView", 1, [] { return direct("ChocolateView"); }},
    {"ChocolateView", 1, [] { return viaLoading(2, true); }},
    {"DecorationView", 1, [] { return viaLoading(3, true); }},
};

}  // namespace

std::shared_ptr<qe::Scene> create(const std::string& className) {
    auto o = overrides().find(className);
    if (o != overrides().end()) return o->second();
    const Entry* e = find(className);
    if (!e) {
        qe::warnOnce("scene:" + className, "no scene class named '%s'", className.c_str());
        return nullptr;
    }
    if (e->factory) return e->factory();
    return PlaceholderStep::createScene(className);
}

bool isPlaceholder(const std::string& className) {
    const Entry* e = find(className);
    return e && !e->factory && overrides().count(className) == 0;
}

void overrideFactory(const std::string& className, Factory factory) {
    if (factory)
        overrides()[className] = std::move(factory);
    else
        overrides().erase(className);
}

Exit plan(const std::string& scene, int exitCode) {
    for (const Row& r : kFlow)
        if (scene == r.scene && exitCode == r.exitCode) return r.rule();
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
            RScene = exit.route;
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
