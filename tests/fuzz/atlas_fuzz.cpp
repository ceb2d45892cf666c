// Arbitrary bytes as a text atlas: parsing must never crash, what parses must hold together
// (regions name real pages and fit them), and a skeleton must bind and draw against it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/base/Log.h"
#include "engine/core/RenderQueue.h"
#include "engine/skeleton/Atlas.h"
#include "engine/skeleton/SkeletonNode.h"

namespace {

// Feeds the fuzzer's bytes to the atlas parser and aborts when the outcome contradicts itself: a
// refusal needs a message and an empty atlas, a success needs at least one page and regions that
// fit theirs. The same bytes then build a skeleton node on this fixed skeleton, which is updated
// and drawn once whether or not the direct parse succeeded.
const char* kSkeleton =
    R"({"bones": [{"name": "root", "x": 10}, {"name": "arm", "parent": "root", "rotation": 30}],
        "slots": [{"name": "s1", "bone": "arm", "attachment": "a"},
                  {"name": "s2", "bone": "root", "attachment": "body"}],
        "skins": {"default": {"s1": {"a": {"width": 20, "height": 10}},
                              "s2": {"body": {"name": "b", "width": 5, "height": 5}}}}})";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The static initialiser runs on the first input only, so the silent sink is installed once
    // per process.
    static bool quiet = [] {
        qe::setLogSink([](qe::LogLevel, const std::string&) {});
        return true;
    }();
    (void)quiet;
    qe::resetWarnOnce();
    std::string_view text(reinterpret_cast<const char*>(data), size);

    qe::Atlas atlas;
    std::string error;
    if (atlas.parse(text, &error)) {
        for (const qe::AtlasRegion& r : atlas.regions()) {
            if (r.page >= atlas.pages().size()) std::abort();
            if (r.width < 0 || r.height < 0 || r.originalWidth < 0 || r.originalHeight < 0)
                std::abort();
            const qe::AtlasPage& p = atlas.pages()[r.page];
            // Without a positive page size there is nothing to measure against; a region ending
            // exactly on the page's edge passes.
            if (p.width > 0 && p.height > 0 &&
                (r.x + r.packedWidth() > p.width || r.y + r.packedHeight() > p.height))
                std::abort();
        }
        if (atlas.pages().empty()) std::abort();
    } else if (error.empty() || !atlas.empty()) {
        std::abort();
    }

    auto node = qe::SkeletonNode::createFromText(kSkeleton, text, "sub/f.atlas", 1.f);
    qe::RenderQueue queue;
    node->update(0.1f);
    node->draw(queue, qe::Affine::identity());
    return 0;
}
