// The loading screen's routes: route code (RScene) -> the scene class that claims it in its
// record (app/SceneRecord.h).
#pragma once

#include <memory>

namespace qe {
class Scene;
}

// Every route code the game uses. RScene holds one as an int (the game's global keeps its
// type); the first step of level N is LevelStart1 + N - 1.
enum class RouteCode : int {
    MainMenu = 0,
    Decoration = 2,
    Eating = 3,
    LevelStart1 = 4,
    LevelStart2 = 5,
    LevelStart3 = 6,
    LevelStart4 = 7,
    LevelScreen = 10,
};

namespace Router {

// The route of the first step of a level (1 to 4).
RouteCode levelStart(int level);
// The class a route code opens, or null for a code no record claims.
const char* targetOf(int code);
inline const char* targetOf(RouteCode code) {
    return targetOf(int(code));
}
// A new scene for the code, or null for an unknown code (the loading screen then stays).
std::shared_ptr<qe::Scene> sceneFor(int code);

}  // namespace Router
