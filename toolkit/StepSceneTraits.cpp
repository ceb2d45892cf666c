/*
 * Finds a scene class's frame row through the registry; a name without one gets a fallback row,
 * built and warned about on first request, then reused.
 */
#include "toolkit/StepSceneTraits.h"

#include <map>

#include "app/SceneRecord.h"
#include "engine/base/Log.h"

const StepSceneTraits& stepSceneTraits(const std::string& sceneClass) {
    const SceneRecord* r = SceneRegistry::find(sceneClass);
    if (r && r->frame) return *r->frame;
    // A class without a frame row gets the most common frame, under its own name.
    static std::map<std::string, StepSceneTraits> unknown;
    auto it = unknown.find(sceneClass);
    if (it == unknown.end()) {
        qe::logf(qe::LogLevel::Warn, "step scene '%s' has no frame row; using the usual frame",
                 sceneClass.c_str());
        StepSceneTraits row = usualFrame().oneNextButton().doneAt({384, 512});
        it = unknown.emplace(sceneClass, row).first;
        // Points at the map's own key, which stays put as the map grows; sceneClass may be gone
        // after the call.
        it->second.name = it->first.c_str();
    }
    return it->second;
}

std::vector<const StepSceneTraits*> allStepSceneTraits() {
    std::vector<const StepSceneTraits*> rows;
    // Fallback rows are not listed, since they live outside the registry.
    for (const SceneRecord* r : SceneRegistry::all())
        if (r->frame) rows.push_back(&*r->frame);
    return rows;
}
