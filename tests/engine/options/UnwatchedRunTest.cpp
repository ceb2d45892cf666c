#include "engine/desktop/UnwatchedRun.h"

#include <gtest/gtest.h>

#include "engine/desktop/Options.h"

namespace {

// Only a fast headless run that saves no picture of its frames and measures nothing may leave
// its scenes undrawn and its pictures undecoded until a render target draws them, and leave
// without tearing down.
TEST(UnwatchedRun, OnlyAFastHeadlessRunThatSavesAndMeasuresNoFrame) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool unwatched;
    };
    const Case cases[] = {
        {"fast headless", {"--headless", "--fast", "--autoplay", "1"}, true},
        {"with its frames saved", {"--headless", "--fast", "--frames", "f"}, false},
        {"with its fades saved", {"--headless", "--fast", "--fade-frames", "f"}, false},
        {"measured", {"--headless", "--fast", "--stats"}, false},
        {"in real time", {"--headless", "--autoplay", "1"}, false},
        {"in a window", {"--fast", "--autoplay", "1"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qe::OptionsResult parsed = qe::parseOptions(c.args);
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        const qe::UnwatchedRun run = qe::unwatchedRunFor(parsed.options);
        EXPECT_EQ(run.drawsOnlyRenderTargets, c.unwatched);
        EXPECT_EQ(run.decodeAhead, !c.unwatched);
        EXPECT_EQ(run.quickShaderCompile, c.unwatched);
        EXPECT_EQ(run.recentPictureBytes, c.unwatched ? qe::kRecentPictureBytes : 0u);
        // A run the leak checker watches at exit tears down whatever it is.
        EXPECT_EQ(run.leavesWithoutTeardown, c.unwatched && !qe::kLeaksChecked);
    }
}

}  // namespace
