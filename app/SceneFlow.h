// Scenes by class name, and the flow: what each scene's transition does with its exit code.
// Both come from the scene records (app/SceneRecord.h).
//
//   SceneFlow::create("FridgeView")    // a new scene of that class
//   SceneFlow::leave("FridgeView", 1)  // the transition of FridgeView with exit code 1
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Router.h"

namespace qe {
class Scene;
}

namespace SceneFlow {

using Factory = std::function<std::shared_ptr<qe::Scene>()>;

struct Entry {
    const char* name;
    std::shared_ptr<qe::Scene> (*factory)();
};

// Every scene class that can be opened by name, in the order of the records.
std::vector<Entry> sceneList();

// A new scene of the class. A name no record holds, or one that is not opened by name (the
// exit popup), gives null (and one warning).
std::shared_ptr<qe::Scene> create(const std::string& className);
// Replaces the factory of a class until the current engine shuts down (tests put stand-ins in);
// an empty function restores the listed one.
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
    RouteCode route = RouteCode::MainMenu;
    bool interstitial = false;
    // Flags the row sets when it is taken.
    bool setsAppleDone = false;
    bool setsCupDone = false;
};

// The rows' two shapes.
Exit direct(const char* scene);
Exit viaLoading(RouteCode route, bool interstitial);

// The row for `scene` leaving with `exitCode`, given the globals as they are now. Pure.
Exit plan(const std::string& scene, int exitCode);
// Builds now the scene the row for `scene` leaving with `exitCode` opens directly, for
// perform() to open in place of a new one: a scene leaving after a wait has it built in a frame
// of that wait, its pictures decoded and uploaded and its ways of drawing readied (the
// Director's upcoming scene) before the switch, not in the frame that switches. It is not
// entered (no time, sound or input) until then, and only opened when that row is taken with
// every global, the store and the random source as they were when it was built, so the
// scene opened is the one a build at the switch would give; else it is let go and the switch
// builds its own. A row's flags (setsAppleDone, ...) are set for that build alone; rows that
// open a loading screen are not built ahead.
void prepare(const std::string& scene, int exitCode);
// The scene prepare() built, until a switch opens it or lets it go; null when none.
std::shared_ptr<qe::Scene> prepared();

// Takes the row: writes its globals and replaces the running scene (the prepared one when it
// is still what the row would build). False for Stay.
// Does not stop sound effects: the scenes' transition does that first.
bool leave(const std::string& scene, int exitCode);
// Carries out an exit that has been planned.
bool perform(const Exit& exit);

}  // namespace SceneFlow
