#pragma once

// The desktop program's command line. parseOptions is pure (no I/O, no checks that folders
// exist): the program prints usageText() and exits 2 when the result has an error, prints it
// and exits 0 when `help` is set.
//
// Each option with a value takes it as "--opt value" or "--opt=value". Later occurrences win.
// Parsing stops at --help (-h) and --version, so "--help --bogus" is still a request for help.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qe {

struct Options {
    bool headless = false;
    bool fast = false;
    bool mute = false;
    bool help = false;
    bool version = false;
    bool stats = false;  // --stats: one line of figures per scene as it ends
    std::optional<uint32_t> seed;
    std::string dataDir;              // "" = the default writable folder
    std::string assetsDir;            // "" = the built asset folder
    std::string framesDir;            // "" = save no frames
    std::string fadeFramesDir;        // "" = save no fade frames
    std::optional<double> quitAfter;  // seconds of game time, > 0
    std::vector<int> autoplayLevels;  // empty = no autoplay; "all" = {1, 2, 3, 4}
    std::optional<int> rounds;        // --rounds: the autoplay plays its levels this many times

    bool autoplay() const { return !autoplayLevels.empty(); }
};

struct OptionsResult {
    Options options;
    std::string error;  // "" when the command line is good
    bool ok() const { return error.empty(); }
};

// argv[0] is the program name and is skipped.
OptionsResult parseOptions(int argc, const char* const* argv);
// Arguments without the program name.
OptionsResult parseOptions(const std::vector<std::string>& args);

// The browser's form of the options: the page's query ("?autoplay=1&seed=5&fast=1&mute=1", the
// leading '?' optional, %XX and '+' decoded). The query comes from outside, so only autoplay,
// seed, fast, mute and frames are taken, never a folder name: frames=1 saves the --frames
// pictures into kQueryFramesFolder (in the page's memory). The switches take 1/true/yes/on (or
// no value) and 0/false/no/off. A part that is unknown or has a bad value is left out with one line
// in `warnings`; the rest still applies, and a later repeat of a key wins.
constexpr const char* kQueryFramesFolder = "/frames";
Options optionsFromQuery(const std::string& query, std::vector<std::string>* warnings = nullptr);

std::string usageText(const std::string& program = "quillamon");

}  // namespace qe
