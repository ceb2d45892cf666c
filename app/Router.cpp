/*
 * Turns a route code into a scene in two lookups: the registry gives the class name, then
 * SceneFlow creates the scene.
 */
#include "app/Router.h"

#include "app/SceneFlow.h"
#include "app/SceneRecord.h"
#include "engine/core/Scene.h"

namespace Router {

RouteCode levelStart(int level) {
    // Level 3 gives 4 + 3 - 1 = 6, which is LevelStart3.
    return RouteCode(int(RouteCode::LevelStart1) + level - 1);
}

const char* targetOf(int code) {
    const SceneRecord* r = SceneRegistry::findRoute(RouteCode(code));
    return r ? r->name.c_str() : nullptr;
}

std::shared_ptr<qe::Scene> sceneFor(int code) {
    const char* target = targetOf(code);
    return target ? SceneFlow::create(target) : nullptr;
}

}  // namespace Router
