#include "app/AutoplayPlan.h"

#include "app/SceneRecord.h"

std::vector<Invitation> invitationsFor(const std::string& scene, int level) {
    std::vector<Invitation> out;
    const SceneRecord* r = SceneRegistry::find(scene);
    if (!r || !r->autoplay) {
        // A step scene: its next button pops in and pulses when the step is done.
        out.push_back({Invitation::Kind::TapWhenPulsing, kAutoplayNextButton, {}});
        return out;
    }
    for (const Invitation& inv : *r->autoplay)
        if (inv.level == 0 || inv.level == level) out.push_back(inv);
    return out;
}
