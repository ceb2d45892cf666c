// Scenes by class name, and the one flow table: what each scene's transition does with its exit
// code.
//
//   SceneFlow::create("FridgeView")        // a new scene of that class (placeholder if not
//   written) SceneFlow::leave("FridgeView", 1)      // the transition of FridgeView with exit code
//   1
//
// The classes are listed in app/SceneList.cpp; a step scene that is not written yet is listed
// without a factory and comes up as a PlaceholderStep standing for it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qe {
class Scene;
}

namespace SceneFlow {

using Factory = std::function<std::shared_ptr<qe::Scene>()>;

struct Entry {
    const char* name;
    std::shared_ptr<qe::Scene> (*factory)();  // null: not written yet, a placeholder stands in
};

// Every scene class of the game (app/SceneList.cpp).
const std::vector<Entry>& sceneList();

// A new scene of the class; a listed class without a factory gives its placeholder step. An
// unknown name gives null (and one warning).
std::shared_ptr<qe::Scene> create(const std::string& className);
// True when the class is listed but still played by a placeholder.
bool isPlaceholder(const std::string& className);
// Replaces the factory of a class for the rest of the process (tests put stand-ins in); an
// empty function restores the listed one.
void overrideFactory(const std::string& className, Factory factory);

// What a transition does.
struct Exit {
    enum class Kind {
        Stay,     // nothing: the scene stays (an exit code the table does not name)
        Direct,   // replace the scene with `scene` through the fade
        Loading,  // RScene = route (is_rect_load = 1 when `interstitial`), then a loading screen
    };
    Kind kind = Kind::Stay;
    std::string scene;
    int route = 0;
    bool interstitial = false;
    // Flags the row sets when it is taken.
    bool setsAppleDone = false;
    bool setsCupDone = false;
};

// The row for `scene` leaving with `exitCode`, given the globals as they are now. Pure.
Exit plan(const std::string& scene, int exitCode);
// Takes the row: writes its globals and replaces the running scene. False for Stay.
// Does not stop sound effects: the scenes' transition does that first.
bool leave(const std::string& scene, int exitCode);
// Carries out an exit that has been planned.
bool perform(const Exit& exit);

}  // namespace SceneFlow
