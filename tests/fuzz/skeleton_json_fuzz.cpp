// Arbitrary bytes as a skeleton file: reading must never crash, and whatever reads must play
// (every animation on two tracks, looping and not) and draw against a fixed atlas.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/base/Log.h"
#include "engine/core/RenderQueue.h"
#include "engine/skeleton/SkeletonData.h"
#include "engine/skeleton/SkeletonNode.h"
#include "engine/skeleton/SkeletonPose.h"

namespace {

const char* kAtlas =
    "\npage.png\nsize: 64,64\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
    "a\n  rotate: false\n  xy: 0, 0\n  size: 32, 32\n  orig: 32, 32\n  offset: 0, 0\n"
    "b\n  rotate: true\n  xy: 32, 0\n  size: 16, 32\n  orig: 20, 40\n  offset: 2, 4\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        qe::setLogSink([](qe::LogLevel, const std::string&) {});
        return true;
    }();
    (void)quiet;
    qe::resetWarnOnce();  // the warned-about names would otherwise pile up across inputs
    std::string_view json(reinterpret_cast<const char*>(data), size);

    std::string error;
    auto skeleton = qe::SkeletonData::parse(json, 1.f, &error);
    if (!skeleton) {
        if (error.empty()) std::abort();  // a refusal always says why
    } else {
        qe::SkeletonPose pose(skeleton);
        for (const qe::AnimationData& a : skeleton->animations()) {
            pose.setAnimation(0, a.name, true);
            pose.setAnimation(1, a.name, false);
            for (int i = 0; i < 4; ++i) {
                pose.update(0.37f);
                pose.apply();
            }
        }
        if (pose.bones().size() != skeleton->bones().size()) std::abort();
    }

    auto node = qe::SkeletonNode::createFromText(json, kAtlas, "f.atlas", 0.5f);
    if (node->isEmpty() != !skeleton) std::abort();
    qe::RenderQueue queue;
    if (skeleton && !skeleton->animations().empty())
        node->setAnimation(0, skeleton->animations().front().name, true);
    for (int i = 0; i < 3; ++i) {
        node->update(0.5f);
        node->draw(queue, qe::Affine::identity());
    }
    return 0;
}
