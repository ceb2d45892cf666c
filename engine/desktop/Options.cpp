/*
 * Turns a command line or a page query into an Options value, and prints the matching help. One
 * table holds each option's name, value name, help text and handler, and parsing, error messages
 * and usage text are all driven by it. A handler checks its value and stores it, or returns a
 * phrase that the parser builds into a full error. The query form accepts a short list of keys and
 * passes the autoplay and seed values through the same parser, so their limits are written once.
 */
#include "engine/desktop/Options.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace qe {

namespace {

// Returns "" on success, otherwise what is wrong with the value.
using Handler = std::function<std::string(Options&, const std::string&)>;

// One row of the table. The parser reads valueName to decide whether an argument must carry a
// value, and usageText prints it after the name.
struct OptionInfo {
    const char* name;       // without the leading "--"
    const char* valueName;  // nullptr for a switch
    const char* help;
    Handler apply;
};

// A whole string as a decimal number: what std::from_chars accepts (no leading space or '+', no
// hexadecimal), read with strtod because not every C++ library has from_chars for doubles.
bool parseDecimal(const std::string& v, double& out) {
    // strtod by itself would skip leading space and accept "+5" and "0x10", so these are turned
    // away first. The words "inf" and "nan" still get through, and the caller must deal with them.
    if (v.empty() || v[0] == '+' || std::isspace(static_cast<unsigned char>(v[0])) ||
        v.find_first_of("xX") != std::string::npos)
        return false;
    const char* begin = v.c_str();
    char* end = nullptr;
    errno = 0;
    double d = std::strtod(begin, &end);
    // strtod stops at the first character it cannot use. For "5s" it stops after the 5, short of
    // the end, so the whole string is refused.
    if (end != begin + v.size()) return false;
    // A result too large comes back as infinity and passes on, so "1e999" has to be caught by the
    // caller's own finite check.
    if (errno == ERANGE && std::isfinite(d) && d != 0) return false;
    out = d;
    return true;
}

// Shared by the options that name a folder. The target keeps its earlier value when the new one is
// refused. A zero byte is refused because C file calls would end the path there.
std::string setFolder(std::string& out, const std::string& value) {
    if (value.empty()) return "needs a folder";
    if (value.find('\0') != std::string::npos) return "is not a folder name";
    out = value;
    return "";
}

// Built on the first call and kept for the whole run, so the pointers findOption returns into it
// stay valid. The order of the rows is the order of the help text.
const std::vector<OptionInfo>& optionTable() {
    static const std::vector<OptionInfo> table = {
        {"headless", nullptr, "run without a window (EGL, no display needed)",
         [](Options& o, const std::string&) { return o.headless = true, std::string(); }},
        {"fast", nullptr, "run the fixed 1/60 s step as fast as the machine allows",
         [](Options& o, const std::string&) { return o.fast = true, std::string(); }},
        {"seed", "N", "seed the shared random engine (0 to 4294967295)",
         [](Options& o, const std::string& v) -> std::string {
             // Reading into an unsigned 32-bit number makes from_chars refuse a minus sign and
             // report 4294967296 as out of range. Comparing the end pointer refuses trailing text
             // such as "12x".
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
        {"fade-frames", "DIR", "draw every frame and save each frame of every fade into DIR",
         [](Options& o, const std::string& v) { return setFolder(o.fadeFramesDir, v); }},
        {"stats", nullptr, "print each scene's frames, draw calls and screens filled as it ends",
         [](Options& o, const std::string&) { return o.stats = true, std::string(); }},
        {"quit-after", "S", "leave after S seconds of game time (S > 0)",
         [](Options& o, const std::string& v) -> std::string {
             double s = 0;
             // The finite check is needed beside the comparison: NaN <= 0 is false, so NaN would
             // otherwise pass, and so would infinity.
             if (!parseDecimal(v, s) || !std::isfinite(s) || s <= 0)
                 return "needs a number of seconds greater than 0";
             o.quitAfter = s;
             return "";
         }},
        {"autoplay", "LEVEL", "play level LEVEL (1 to 4, or all) by itself",
         [](Options& o, const std::string& v) -> std::string {
             if (v == "all") {
                 o.autoplayLevels = {1, 2, 3, 4};
             } else if (v.size() == 1 && v[0] >= '1' && v[0] <= '4') {
                 // The digit's character code minus that of '0' gives the level, so "3" becomes
                 // {3}. Assigning replaces the list from an earlier --autoplay instead of adding
                 // to it.
                 o.autoplayLevels = {v[0] - '0'};
             } else {
                 return "needs a level from 1 to 4, or all";
             }
             return "";
         }},
        {"rounds", "N",
         "with --autoplay, play its levels N times (1 to 1000), printing memory after each round",
         [](Options& o, const std::string& v) -> std::string {
             int n = 0;
             const char* end = v.data() + v.size();
             auto r = std::from_chars(v.data(), end, n);
             // A signed read accepts "-5", so the range test is what refuses it, along with 0 and
             // 1001.
             if (v.empty() || r.ec != std::errc() || r.ptr != end || n < 1 || n > 1000)
                 return "needs a whole number from 1 to 1000";
             o.rounds = n;
             return "";
         }},
        {"version", nullptr, "print the version and exit",
         [](Options& o, const std::string&) { return o.version = true, std::string(); }},
        {"help", nullptr, "show this help and exit",
         [](Options& o, const std::string&) { return o.help = true, std::string(); }},
    };
    return table;
}

// Names must match exactly, including case; there are no abbreviations. Returns nullptr for an
// unknown name.
const OptionInfo* findOption(const std::string& name) {
    for (const OptionInfo& s : optionTable())
        if (name == s.name) return &s;
    return nullptr;
}

}  // namespace

// Goes through the arguments from left to right and stops at the first error. The options stored
// before that error remain in the result, so callers should test ok() before using them.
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
            // For "--seed=5" the '=' is at index 6, so 6 - 2 = 4 characters after the dashes give
            // "seed". A bare "--" does not get this far, as the length test sends it to the
            // unexpected argument error.
            name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
            if (eq != std::string::npos) {
                // Only the first '=' separates, so "--data=a=b" yields the value "a=b".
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
        // The flag is tested rather than the value, so "--fast=" is refused as well although
        // nothing follows the '='.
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
            // Advancing the index consumes the value, so the loop does not read it again as an
            // argument. A value with a single dash, such as "-5", is taken here and left to the
            // handler to judge. A folder whose name starts with two dashes has to be given in the
            // "=" form.
            value = args[++i];
        }
        // The handler's phrase is placed between the option's name and the value, giving for
        // example: --rounds needs a whole number from 1 to 1000, not "0".
        std::string problem = option->apply(result.options, value);
        if (!problem.empty()) {
            result.error = "--" + name + " " + problem + ", not \"" + value + "\"";
            return result;
        }
        // Leaving here also skips the check below, so "--rounds 2 --help" shows the help without
        // an error.
        if (result.options.help || result.options.version) return result;
    }
    // Checked after the loop so that --rounds may come before or after --autoplay.
    if (result.options.rounds && !result.options.autoplay())
        result.error = "--rounds needs --autoplay";
    return result;
}

OptionsResult parseOptions(int argc, const char* const* argv) {
    std::vector<std::string> args;
    // A null entry becomes an empty string, since building a std::string from a null pointer is
    // undefined.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    return parseOptions(args);
}

namespace {

// Returns -1 for anything but a hexadecimal digit, which percentDecode uses to test both
// characters before it combines them.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes in a single pass, so "%2541" becomes "%41" and is not decoded again. A '%' without two
// hexadecimal digits after it is kept as it stands, as in "50%" or "%zz".
std::string percentDecode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out.push_back(' ');
        } else if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 &&
                   hexValue(s[i + 2]) >= 0) {
            // For "%41" this is 4 * 16 + 1 = 65, the letter A. The two digits are then skipped,
            // and the loop's own step passes the '%'.
            out.push_back(char(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2])));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

}  // namespace

// Takes the query apart at each '&' and applies the parts in order. A bad part is skipped before
// it changes any option, so an earlier good value for the same key stays.
Options optionsFromQuery(const std::string& query, std::vector<std::string>* warnings) {
    Options options;
    // The line is printable whatever came in (a decoded value may hold any byte).
    auto warn = [&](const std::string& line) {
        if (!warnings) return;
        std::string clean;
        // Limits a line to 200 characters and replaces everything outside printable ASCII, line
        // breaks included, with '?'.
        for (char c : line.substr(0, 200)) clean.push_back(c >= 0x20 && c < 0x7f ? c : '?');
        warnings->push_back(clean);
    };
    size_t start = !query.empty() && query[0] == '?' ? 1 : 0;
    // Start may equal the length, for an empty query or after a trailing '&'; the part is then
    // empty and skipped. After the last part, start becomes the length plus one, which ends the
    // loop.
    while (start <= query.size()) {
        size_t amp = query.find('&', start);
        if (amp == std::string::npos) amp = query.size();
        std::string part = query.substr(start, amp - start);
        start = amp + 1;
        if (part.empty()) continue;
        size_t eq = part.find('=');
        // Splitting comes before decoding, so an encoded "%3D" or "%26" inside a value does not
        // count as a separator. Without an '=' the whole part is the key.
        std::string key = percentDecode(part.substr(0, eq));
        std::string value =
            eq == std::string::npos ? std::string() : percentDecode(part.substr(eq + 1));
        // The warning quotes the part as it was sent, not decoded, and at most 64 characters of
        // it, which leaves room for the reason.
        std::string shown = part.substr(0, 64);
        if (key == "fast" || key == "mute" || key == "frames") {
            bool on;
            if (value.empty() || value == "1" || value == "true" || value == "yes" || value == "on")
                on = true;
            else if (value == "0" || value == "false" || value == "no" || value == "off")
                on = false;
            else {
                warn("ignoring \"" + shown + "\" in the page address: " + key + " is 1 or 0");
                continue;
            }
            if (key == "frames")
                options.framesDir = on ? kQueryFramesFolder : "";
            else
                (key == "fast" ? options.fast : options.mute) = on;
        } else if (key == "autoplay" || key == "seed") {
            // The "=" form keeps the value in one argument, so a value that is empty or starts
            // with dashes cannot be taken for another option.
            OptionsResult one = parseOptions(std::vector<std::string>{"--" + key + "=" + value});
            if (!one.ok()) {
                warn("ignoring \"" + shown + "\" in the page address: " + one.error);
                continue;
            }
            // The parsed result holds defaults for everything else, so only the field for this key
            // is copied; copying the whole would undo the earlier parts.
            if (key == "seed")
                options.seed = one.options.seed;
            else
                options.autoplayLevels = one.options.autoplayLevels;
        } else {
            warn("ignoring \"" + shown +
                 "\" in the page address (known: autoplay, seed, fast, mute, frames)");
        }
    }
    return options;
}

// Lists the options in table order, with the help texts lined up in one column.
std::string usageText(const std::string& program) {
    std::string out = "Usage: " + program + " [options]\n\nOptions:\n";
    for (const OptionInfo& s : optionTable()) {
        std::string left = std::string("  --") + s.name;
        if (s.valueName) left += std::string(" ") + s.valueName;
        // "  --seed N" has 10 characters and is padded to 22. A left side of 22 or more gets two
        // spaces instead, so it never runs into its help text.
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
