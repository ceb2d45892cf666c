#include "engine/desktop/Options.h"

#include <charconv>
#include <cmath>
#include <functional>

namespace qe {

namespace {

// Returns "" on success, otherwise what is wrong with the value.
using Handler = std::function<std::string(Options&, const std::string&)>;

struct OptionInfo {
    const char* name;       // without the leading "--"
    const char* valueName;  // nullptr for a switch
    const char* help;
    Handler apply;
};

std::string setFolder(std::string& out, const std::string& value) {
    if (value.empty()) return "needs a folder";
    if (value.find('\0') != std::string::npos) return "is not a folder name";
    out = value;
    return "";
}

const std::vector<OptionInfo>& optionTable() {
    static const std::vector<OptionInfo> table = {
        {"headless", nullptr, "run without a window (EGL, no display needed)",
         [](Options& o, const std::string&) { return o.headless = true, std::string(); }},
        {"fast", nullptr, "run the fixed 1/60 s step as fast as the machine allows",
         [](Options& o, const std::string&) { return o.fast = true, std::string(); }},
        {"seed", "N", "seed the shared random engine (0 to 4294967295)",
         [](Options& o, const std::string& v) -> std::string {
             uint32_t n = 0;
             const char* end = v.data() + v.size();
             auto r = std::from_chars(v.data(), end, n);
             if (v.empty() || r.ec != std::errc() || r.ptr != end)
                 return "needs a whole number from 0 to 4294967295";
             o.seed = n;
             return "";
         }},
        {"data", "DIR", "keep settings and pictures in DIR instead of the user's data folder",
         [](Options& o, const std::string& v) { return setFolder(o.dataDir, v); }},
        {"assets", "DIR", "read the game's assets from DIR",
         [](Options& o, const std::string& v) { return setFolder(o.assetsDir, v); }},
        {"mute", nullptr, "play no sound",
         [](Options& o, const std::string&) { return o.mute = true, std::string(); }},
        {"frames", "DIR", "save a PNG of every new scene into DIR",
         [](Options& o, const std::string& v) { return setFolder(o.framesDir, v); }},
        {"quit-after", "S", "leave after S seconds of game time (S > 0)",
         [](Options& o, const std::string& v) -> std::string {
             double s = 0;
             const char* end = v.data() + v.size();
             auto r = std::from_chars(v.data(), end, s);
             if (v.empty() || r.ec != std::errc() || r.ptr != end || !std::isfinite(s) || s <= 0)
                 return "needs a number of seconds greater than 0";
             o.quitAfter = s;
             return "";
         }},
        {"autoplay", "LEVEL", "play level LEVEL (1 to 4, or all) by itself",
         [](Options& o, const std::string& v) -> std::string {
             if (v == "all") {
                 o.autoplayLevels = {1, 2, 3, 4};
             } else if (v.size() == 1 && v[0] >= '1' && v[0] <= '4') {
                 o.autoplayLevels = {v[0] - '0'};
             } else {
                 return "needs a level from 1 to 4, or all";
             }
             return "";
         }},
        {"version", nullptr, "print the version and exit",
         [](Options& o, const std::string&) { return o.version = true, std::string(); }},
        {"help", nullptr, "show this help and exit",
         [](Options& o, const std::string&) { return o.help = true, std::string(); }},
    };
    return table;
}

const OptionInfo* findOption(const std::string& name) {
    for (const OptionInfo& s : optionTable())
        if (name == s.name) return &s;
    return nullptr;
}

}  // namespace

OptionsResult parseOptions(const std::vector<std::string>& args) {
    OptionsResult result;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string name;
        std::string value;
        bool inlineValue = false;
        if (arg == "-h") {
            name = "help";
        } else if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            size_t eq = arg.find('=');
            name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
                inlineValue = true;
            }
        } else {
            result.error = "unexpected argument \"" + arg + "\"";
            return result;
        }
        const OptionInfo* option = findOption(name);
        if (!option) {
            result.error = "unknown option --" + name;
            return result;
        }
        if (!option->valueName && inlineValue) {
            result.error = "--" + name + " takes no value";
            return result;
        }
        if (option->valueName && !inlineValue) {
            // "--data --mute" is a forgotten value, not a folder called "--mute".
            if (i + 1 >= args.size() || args[i + 1].compare(0, 2, "--") == 0) {
                result.error = "--" + name + " needs a value (" + option->valueName + ")";
                return result;
            }
            value = args[++i];
        }
        std::string problem = option->apply(result.options, value);
        if (!problem.empty()) {
            result.error = "--" + name + " " + problem + ", not \"" + value + "\"";
            return result;
        }
        if (result.options.help || result.options.version) return result;
    }
    return result;
}

OptionsResult parseOptions(int argc, const char* const* argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    return parseOptions(args);
}

std::string usageText(const std::string& program) {
    std::string out = "Usage: " + program + " [options]\n\nOptions:\n";
    for (const OptionInfo& s : optionTable()) {
        std::string left = std::string("  --") + s.name;
        if (s.valueName) left += std::string(" ") + s.valueName;
        if (left.size() < 22)
            left.resize(22, ' ');
        else
            left += "  ";
        out += left + s.help + "\n";
    }
    out += "\nEach value may also be given as --option=value.\n";
    return out;
}

}  // namespace qe
