// The loading screen's route table: route code (RScene) -> the scene class it opens.
#pragma once

#include <memory>

namespace qe {
class Scene;
}

namespace Router {

struct Route {
    int code;
    const char* scene;
};

// Every route code the game uses.
const Route* routes(int& count);
// The class a route code opens, or null for a code the table does not hold.
const char* targetOf(int code);
// A new scene for the code, or null for an unknown code (the loading screen then stays).
std::shared_ptr<qe::Scene> sceneFor(int code);

}  // namespace Router
