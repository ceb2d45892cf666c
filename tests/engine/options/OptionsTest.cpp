/*
 * Runs the command line parser and the page query parser over tables of inputs and checks the
 * Options and messages that come back. The two differ in how they treat bad input: a command line
 * with one bad argument fails as a whole with an error, while a query drops the bad part, adds a
 * warning and keeps the rest. The last test ties the usage text to the parser, so an option listed
 * there must also be known to it. The tests share no state, and a new option usually needs rows in
 * several of the tables.
 */
#include "engine/desktop/Options.h"

#include <gtest/gtest.h>

#include <functional>

using qe::Options;
using qe::OptionsResult;
using qe::parseOptions;

namespace {
// Takes the arguments alone, without a program name in front, unlike the argc and argv form used
// in the first test.
OptionsResult parse(std::vector<std::string> args) {
    return parseOptions(args);
}
}  // namespace

// The program name alone must be skipped and not parsed, since a bare word counts as an error (see
// the "headless" row among the bad command lines).
TEST(Options, NoArgumentsGiveTheDefaults) {
    const char* argv[] = {"quillamon"};
    OptionsResult r = parseOptions(1, argv);
    ASSERT_TRUE(r.ok()) << r.error;
    const Options& o = r.options;
    EXPECT_FALSE(o.headless || o.fast || o.mute || o.help || o.version || o.autoplay());
    // Seed and quit time are optional values, so "not given" stays distinct from a given number:
    // --seed=0 is a real seed.
    EXPECT_FALSE(o.seed.has_value());
    EXPECT_FALSE(o.quitAfter.has_value());
    EXPECT_TRUE(o.dataDir.empty() && o.assetsDir.empty() && o.framesDir.empty());
}

// A value may follow as the next argument or after an equals sign. Only the first equals sign
// splits, so --data=/tmp/a=b gives /tmp/a=b, and the joined form also takes a value that begins
// with a dash.
TEST(Options, GoodCommandLines) {
    struct Case {
        std::vector<std::string> args;
        // Each row checks just the fields its arguments bear on. Comparing an optional with a
        // number is false when it is empty, so o.seed == 42u also fails if the seed was never set.
        std::function<bool(const Options&)> check;
    };
    const std::vector<Case> cases = {
        {{"--headless", "--fast", "--mute"},
         [](const Options& o) { return o.headless && o.fast && o.mute && !o.help; }},
        {{"--seed", "42"}, [](const Options& o) { return o.seed == 42u; }},
        {{"--seed=0"}, [](const Options& o) { return o.seed == 0u; }},
        {{"--seed", "4294967295"}, [](const Options& o) { return o.seed == 4294967295u; }},
        {{"--seed=1", "--seed=7"}, [](const Options& o) { return o.seed == 7u; }},  // last wins
        {{"--data", "/tmp/d"}, [](const Options& o) { return o.dataDir == "/tmp/d"; }},
        {{"--data=/tmp/a=b"}, [](const Options& o) { return o.dataDir == "/tmp/a=b"; }},
        {{"--assets", "build/assets"},
         [](const Options& o) { return o.assetsDir == "build/assets"; }},
        {{"--frames=out dir"}, [](const Options& o) { return o.framesDir == "out dir"; }},
        {{"--fade-frames", "f"},
         [](const Options& o) { return o.fadeFramesDir == "f" && o.framesDir.empty(); }},
        {{"--data=-odd"}, [](const Options& o) { return o.dataDir == "-odd"; }},
        {{"--quit-after", "30"}, [](const Options& o) { return o.quitAfter == 30.0; }},
        {{"--quit-after=0.25"}, [](const Options& o) { return o.quitAfter == 0.25; }},
        {{"--quit-after=1e2"}, [](const Options& o) { return o.quitAfter == 100.0; }},
        {{"--autoplay", "3"},
         [](const Options& o) { return o.autoplayLevels == std::vector<int>{3}; }},
        {{"--autoplay=all"},
         [](const Options& o) {
             // "all" stands for this exact list. A change in the number of levels also touches the
             // rows that expect a size of 4 and the bad row that refuses level 5.
             return o.autoplayLevels == std::vector<int>{1, 2, 3, 4};
         }},
        {{"--autoplay", "all", "--rounds", "20"},
         [](const Options& o) { return o.rounds == 20 && o.autoplayLevels.size() == 4; }},
        {{"--rounds=1", "--autoplay=2"}, [](const Options& o) { return o.rounds == 1; }},
        {{"--autoplay=1"}, [](const Options& o) { return !o.rounds; }},
        {{"--help"}, [](const Options& o) { return o.help; }},
        {{"-h"}, [](const Options& o) { return o.help; }},
        // Help stops the parse: what follows it cannot turn it into an error.
        {{"--mute", "--help", "--bogus"}, [](const Options& o) { return o.help && o.mute; }},
        {{"--version"}, [](const Options& o) { return o.version && !o.help; }},
        {{"--version", "--bogus"}, [](const Options& o) { return o.version; }},
        {{"--headless", "--fast", "--mute", "--quit-after", "30", "--seed", "9", "--autoplay",
          "all", "--frames", "f", "--data", "d", "--assets", "a"},
         [](const Options& o) {
             return o.headless && o.fast && o.mute && o.quitAfter == 30.0 && o.seed == 9u &&
                    o.autoplayLevels.size() == 4 && o.framesDir == "f" && o.dataDir == "d" &&
                    o.assetsDir == "a";
         }},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        OptionsResult r = parse(c.args);
        // A row that does not parse ends the whole test, so the rows after it are not run until it
        // is mended.
        ASSERT_TRUE(r.ok()) << line << ": " << r.error;
        EXPECT_TRUE(c.check(r.options)) << line;
    }
}

// Failing is not enough: the message must contain the given text, so that the user learns which
// argument to change. For --rounds without --autoplay that is the option left out, not the one
// typed.
TEST(Options, BadCommandLinesAreErrorsThatNameTheOption) {
    struct Case {
        std::vector<std::string> args;
        std::string mentions;
    };
    // Numbers must be plain and fill the whole value. Forms that strtod would accept, such as "
    // 5", "+5", "0x10", "inf" and "nan", are refused here. 1e999 is too large for a double and
    // 1e-999 too small, so neither may slip through as infinity or zero. For --autoplay, 12 must
    // not be read as level 1 followed by something else.
    const std::vector<Case> cases = {
        {{"--bogus"}, "--bogus"},
        {{"--Headless"}, "--Headless"},
        {{"headless"}, "headless"},
        {{"-x"}, "-x"},
        {{"--"}, "--"},
        {{"--seed"}, "--seed"},            // missing value at the end
        {{"--seed", "--fast"}, "--seed"},  // the next option is not a value
        {{"--seed="}, "--seed"},
        {{"--seed", "abc"}, "--seed"},
        {{"--seed", "-1"}, "--seed"},
        {{"--seed", "+1"}, "--seed"},
        {{"--seed", "4294967296"}, "--seed"},  // one past 32 bits
        {{"--seed", "12x"}, "--seed"},
        {{"--seed", " 1"}, "--seed"},
        {{"--seed", "1.5"}, "--seed"},
        {{"--quit-after", "0"}, "--quit-after"},
        {{"--quit-after", "-3"}, "--quit-after"},
        {{"--quit-after", "nan"}, "--quit-after"},
        {{"--quit-after", "inf"}, "--quit-after"},
        {{"--quit-after", "1e999"}, "--quit-after"},
        {{"--quit-after", "5s"}, "--quit-after"},
        {{"--quit-after", " 5"}, "--quit-after"},
        {{"--quit-after", "+5"}, "--quit-after"},
        {{"--quit-after", "0x10"}, "--quit-after"},
        {{"--quit-after", "1e-999"}, "--quit-after"},
        {{"--quit-after"}, "--quit-after"},
        {{"--autoplay", "0"}, "--autoplay"},
        {{"--autoplay", "5"}, "--autoplay"},
        {{"--autoplay", "ALL"}, "--autoplay"},
        {{"--autoplay", "12"}, "--autoplay"},
        {{"--autoplay"}, "--autoplay"},
        {{"--autoplay=1", "--rounds", "0"}, "--rounds"},
        {{"--autoplay=1", "--rounds", "1001"}, "--rounds"},
        {{"--autoplay=1", "--rounds", "-2"}, "--rounds"},
        {{"--autoplay=1", "--rounds", "3x"}, "--rounds"},
        {{"--autoplay=1", "--rounds"}, "--rounds"},
        {{"--rounds", "3"}, "--autoplay"},  // rounds of nothing
        {{"--data"}, "--data"},
        {{"--data="}, "--data"},
        {{"--assets", "--mute"}, "--assets"},
        {{"--frames="}, "--frames"},
        {{"--mute=yes"}, "--mute"},  // a switch takes no value
        {{"--help=1"}, "--help"},
        {{"--version=2"}, "--version"},
        {{"--fast", "extra"}, "extra"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        OptionsResult r = parse(c.args);
        EXPECT_FALSE(r.ok()) << line;
        EXPECT_NE(r.error.find(c.mentions), std::string::npos) << line << "-> " << r.error;
    }
}

// The page's query: what is taken, what is left out with a warning, and that a bad part never
// costs the good ones.
TEST(Options, PageQueryTakesOnlyTheGameOptions) {
    struct Case {
        const char* query;
        std::function<bool(const Options&)> check;
        // The exact number expected, so a part dropped silently fails the row just as a needless
        // warning does.
        size_t warnings;
    };
    // The leading question mark may be missing, a switch without a value is on, and the last of
    // two equal keys wins. Values are percent-decoded: %35 is the digit 5, while 5%00 is a 5 and a
    // zero byte, which must not be cut short to 5. In the last row the empty parts between
    // ampersands pass silently, and "=", "%zz=1" and "%" give one warning each, hence 3.
    const std::vector<Case> cases = {
        {"", [](const Options& o) { return !o.autoplay() && !o.fast && !o.mute && !o.seed; }, 0},
        {"?autoplay=1&seed=5&fast=1&mute=1",
         [](const Options& o) {
             return o.autoplayLevels == std::vector<int>{1} && o.seed == 5u && o.fast && o.mute;
         },
         0},
        {"autoplay=all", [](const Options& o) { return o.autoplayLevels.size() == 4; }, 0},
        {"?fast&mute=true", [](const Options& o) { return o.fast && o.mute; }, 0},
        {"?fast=1&fast=0", [](const Options& o) { return !o.fast; }, 0},
        {"?seed=%35", [](const Options& o) { return o.seed == 5u; }, 0},
        {"?frames=1", [](const Options& o) { return o.framesDir == qe::kQueryFramesFolder; }, 0},
        // Bad values and unknown keys are dropped; the rest still applies.
        {"?seed=abc&fast=1", [](const Options& o) { return !o.seed && o.fast; }, 1},
        {"?seed=-1&autoplay=9&mute=maybe",
         [](const Options& o) { return !o.seed && !o.autoplay() && !o.mute; }, 3},
        {"?seed=5%00", [](const Options& o) { return !o.seed; }, 1},
        {"?data=/etc&assets=/tmp&frames=/etc&headless=1",
         [](const Options& o) {
             // One warning for each of the four keys. A page may switch frames on with 1, but it
             // cannot name the folder, so frames=/etc is refused as well.
             return o.dataDir.empty() && o.assetsDir.empty() && o.framesDir.empty() && !o.headless;
         },
         4},
        {"?&&=&%zz=1&%", [](const Options& o) { return !o.autoplay() && !o.fast; }, 3},
    };
    for (const Case& c : cases) {
        std::vector<std::string> warnings;
        Options o = qe::optionsFromQuery(c.query, &warnings);
        EXPECT_TRUE(c.check(o)) << c.query;
        EXPECT_EQ(warnings.size(), c.warnings) << c.query;
        // Warnings must stay printable ASCII even when the query decodes to a zero byte. Bytes
        // above 0x7f fail too, whether char is signed or not.
        for (const std::string& w : warnings)
            for (char ch : w) EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << c.query;
    }
}

TEST(Options, UsageListsEveryOptionOnItsOwnLine) {
    const std::string usage = qe::usageText("quillamon");
    EXPECT_EQ(usage.rfind("Usage: quillamon", 0), 0u);
    for (const char* name : {"--headless", "--fast", "--seed N", "--data DIR", "--assets DIR",
                             "--mute", "--frames DIR", "--quit-after S", "--autoplay LEVEL",
                             "--rounds N", "--version", "--help"}) {
        // The newline and two spaces pin the name to the start of a line, and the space after it
        // stops a longer name from matching.
        size_t at = usage.find(std::string("\n  ") + name + " ");
        ASSERT_NE(at, std::string::npos) << name;
        // Every listed option is one the parser knows.
        std::string option = std::string(name).substr(0, std::string(name).find(' '));
        // Cutting at the space turns "--seed N" into "--seed"; a name without one is kept whole.
        // The "1" serves as the value where one is needed. After a switch such as --mute it is a
        // stray word and the parse fails, which is fine here, but the message for a stray word
        // must then not contain "unknown".
        OptionsResult r = parse({option, "1"});
        EXPECT_EQ(r.error.find("unknown"), std::string::npos) << name;
    }
}
