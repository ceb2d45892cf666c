// One record per scene class, written beside the class (`static SceneRecord record();` in its
// header, the definition at the end of its .cpp): everything the loading screen, the flow, the
// frame and the autoplay need to know about the class. app/SceneList.cpp lists the record
// functions; a test adds a record of its own with SceneRegistry::Registration.
//
//   SceneRecord FridgeView::record() {
//       SceneRecord r("FridgeView", &FridgeView::createScene);
//       r.frame = usualFrame().oneNextButton();                  // step scenes only
//       r.flow = {{1, [] { return SceneFlow::direct("ChocolateView"); }}};
//       return r;                                                // autoplay: the usual step
//   }
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AutoplayPlan.h"
#include "app/Router.h"
#include "app/SceneFlow.h"
#include "toolkit/StepSceneTraits.h"

namespace qe {
class Scene;
}

struct SceneRecord {
    // Where a scene leaves with `exitCode`, given the globals as they are now. Pure.
    struct FlowRow {
        int exitCode;
        SceneFlow::Exit (*rule)();
    };

    SceneRecord(std::string className, std::shared_ptr<qe::Scene> (*create)())
        : name(std::move(className)), factory(create) {}

    std::string name;
    // Null: never opened by name (the exit popup is pushed by the frame).
    std::shared_ptr<qe::Scene> (*factory)() = nullptr;
    // The route code the loading screen opens this class with, if any.
    std::optional<RouteCode> route;
    // The frame row of a step scene (its `name` is filled in by the registry).
    std::optional<StepSceneTraits> frame;
    // Exit codes not listed keep the scene where it is.
    std::vector<FlowRow> flow;
    // What the autoplay does here when no hint hand shows; none: the usual step (tap the next
    // button when it pulses). An empty list: wait and watch.
    std::optional<std::vector<Invitation>> autoplay;
};

namespace SceneRegistry {

// Every record: the game's list, then those tests have added. Built on first use.
const std::vector<const SceneRecord*>& all();
// The record of a class, or null.
const SceneRecord* find(const std::string& className);
// The record that claims a route code, or null.
const SceneRecord* findRoute(RouteCode code);

// Adds a record while the object lives (tests: a scene of their own).
class Registration {
  public:
    explicit Registration(SceneRecord record);
    ~Registration();
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

  private:
    std::string name_;
};

// The start-up check: one line per flow row (tried at every level and with every done flag)
// that leads to no scene that can be opened, per name or route code claimed twice. Empty when
// the records agree.
std::vector<std::string> problems();
// Logs each problem as an error; false when there is one. The launch stops on false.
bool checkAtStart();

}  // namespace SceneRegistry
