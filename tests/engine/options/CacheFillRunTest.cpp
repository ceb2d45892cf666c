#include "engine/desktop/CacheFillRun.h"

#include <gtest/gtest.h>

#include "engine/desktop/Options.h"

namespace {

// Only a fast headless run with the variable set to 1 fills the cache: a window or a real-time
// run keeps its own pace and drawing, whatever the variable says.
TEST(CacheFillRun, OnlyAFastHeadlessRunWithTheVariableSetToOne) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* variable;
        bool fills;
    };
    const Case cases[] = {
        {"fast headless", {"--headless", "--fast", "--autoplay", "all"}, "1", true},
        {"measured too", {"--headless", "--fast", "--stats"}, "1", true},
        {"variable unset", {"--headless", "--fast"}, nullptr, false},
        {"variable empty", {"--headless", "--fast"}, "", false},
        {"variable 0", {"--headless", "--fast"}, "0", false},
        {"variable other", {"--headless", "--fast"}, "yes", false},
        {"in real time", {"--headless", "--autoplay", "1"}, "1", false},
        {"in a window", {"--fast", "--autoplay", "1"}, "1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qe::OptionsResult parsed = qe::parseOptions(c.args);
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        EXPECT_EQ(qe::isCacheFillRun(parsed.options, c.variable), c.fills);
    }
}

}  // namespace
