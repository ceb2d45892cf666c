#include "app/Router.h"

#include <iterator>

#include "app/SceneFlow.h"
#include "engine/core/Scene.h"

namespace Router {

namespace {
const Route kRoutes[] = {
    {0, "HelloWorld"},  {2, "DecorationView"}, {3, "EatView"},      {4, "MakingView1"},
    {5, "MakingView2"}, {6, "AppleView"},      {7, "FillingView4"}, {10, "LevelScreen"},
};
}  // namespace

const Route* routes(int& count) {
    count = int(std::size(kRoutes));
    return kRoutes;
}

const char* targetOf(int code) {
    for (const Route& r : kRoutes)
        if (r.code == code) return r.scene;
    return nullptr;
}

std::shared_ptr<qe::Scene> sceneFor(int code) {
    const char* target = targetOf(code);
    return target ? SceneFlow::create(target) : nullptr;
}

}  // namespace Router
