#include "steps/PlaceholderStep.h"

#include "app/Globals.h"
#include "engine/base/Log.h"
#include "engine/core/Actions.h"
#include "engine/core/Layer.h"
#include "toolkit/SceneFactory.h"

PlaceholderStep::PlaceholderStep(const std::string& standsFor)
    : StepScene(standsFor), standsFor_(standsFor) {}

std::shared_ptr<qe::Scene> PlaceholderStep::createScene(const std::string& standsFor) {
    return makeScene<PlaceholderStep>(standsFor, standsFor);
}

int PlaceholderStep::doneExitCode(const std::string& sceneClass) {
    if (sceneClass == "MakingView1") return 3;
    // The cup is chosen on the first visit (4), then the cup is filled (1).
    if (sceneClass == "FillingView4") return IsCupDone ? 1 : 4;
    return 1;
}

bool PlaceholderStep::buildContent() {
    qe::logf(qe::LogLevel::Info, "%s is a placeholder step", standsFor_.c_str());
    // A striped band across the middle marks the scene as a stand-in.
    for (int i = 0; i < 6; ++i) {
        qe::Color4B c = i % 2 ? qe::Color4B{255, 214, 64, 200} : qe::Color4B{60, 60, 60, 200};
        auto band = qe::LayerColor::create(c, designX(768), designY(24));
        band->setPosition(0, designY(440 + 24 * i));
        addChild(band, 5);
    }
    showNextButton(0.f);
    return true;
}
