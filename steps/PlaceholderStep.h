// PLACEHOLDER: stands for a step scene that is not written yet, so the flow can be played from
// the menu to the end. It has the step-scene frame of the class it stands for (background,
// setting panel, exit popup on the level button and the back key) and nothing to do: its next
// button pulses from the start and leads where that step's done exit leads.
//
// Tests put it in for a written class with SceneFlow::overrideFactory (the shell playthrough).
#pragma once

#include <memory>
#include <string>

#include "toolkit/StepScene.h"

namespace qe {
class Scene;
}

class PlaceholderStep : public StepScene {
  public:
    explicit PlaceholderStep(const std::string& standsFor);
    static std::shared_ptr<qe::Scene> createScene(const std::string& standsFor);

    const std::string& standsFor() const { return standsFor_; }
    // The exit code the real scene sets when its step is done.
    static int doneExitCode(const std::string& sceneClass);

  protected:
    bool buildContent() override;
    int nextExitCode() const override { return doneExitCode(standsFor_); }

  private:
    std::string standsFor_;
};
