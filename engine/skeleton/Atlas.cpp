/*
 * Reads the text that lists atlas pages and the named regions packed on them, and looks regions up
 * by name. The parser walks the text once, line by line: a line without a colon names a page or a
 * region, a line with one sets a field on whatever was named last, and a blank line closes the
 * page. Each region is checked when the next name, a blank line or the end of the text closes it.
 * The first error stops the walk, and the atlas is then left empty rather than half filled.
 */
#include "engine/skeleton/Atlas.h"

#include <cerrno>
#include <cstdlib>

namespace qe {

namespace {

// Pictures larger than this on a side do not exist on the devices we run on; a bigger number is
// a broken file, and keeping numbers small keeps every later sum far from overflow.
constexpr long kMaxPixels = 1 << 16;

// Dropping '\r' as well lets files with CRLF line ends read the same. The result is a view into
// the caller's text, empty when there is nothing but blanks.
std::string_view trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// Comma-separated values of a field, trimmed.
std::vector<std::string_view> splitValues(std::string_view s) {
    // Holds at least one entry, even for an empty field, so the field readers may use v[0]
    // unchecked. "a,,b" gives three values, the middle one empty.
    std::vector<std::string_view> out;
    size_t start = 0;
    while (true) {
        size_t comma = s.find(',', start);
        out.push_back(
            trim(s.substr(start, comma == std::string_view::npos ? s.npos : comma - start)));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return out;
}

bool parseInt(std::string_view s, long minValue, int& out) {
    if (s.empty() || s.size() > 12) return false;
    // strtol needs a terminating null, which a view into the middle of the text does not have.
    std::string text(s);
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    // The whole value must be used up: "12px" stops at 'p' and is refused.
    if (errno != 0 || end != text.c_str() + text.size()) return false;
    if (v < minValue || v > kMaxPixels) return false;
    out = int(v);
    return true;
}

// Fills the two lists it is given by reference; one object serves one run, since the line count
// and the flags carry over.
class Parser {
  public:
    Parser(std::vector<AtlasPage>& pages, std::vector<AtlasRegion>& regions)
        : pages_(pages), regions_(regions) {}

    bool run(std::string_view text, std::string& error) {
        enum class State { ExpectPage, InPage, InRegion } state = State::ExpectPage;
        size_t pos = 0;
        // The end itself still counts as a line, so an empty text gets as far as "no page". A last
        // line without '\n' sets pos one past the end, which stops the loop.
        while (pos <= text.size()) {
            size_t nl = text.find('\n', pos);
            std::string_view raw = text.substr(pos, nl == text.npos ? text.npos : nl - pos);
            pos = nl == text.npos ? text.size() + 1 : nl + 1;
            ++lineNo_;
            std::string_view line = trim(raw);
            if (line.empty()) {
                // The region must be checked before the state changes, as nothing looks at it
                // again afterwards.
                if (state == State::InRegion && !finishRegion(error)) return false;
                state = State::ExpectPage;
                continue;
            }
            size_t colon = line.find(':');
            bool isField = colon != line.npos;
            if (!isField) {
                if (state == State::InRegion && !finishRegion(error)) return false;
                if (state == State::ExpectPage) {
                    pages_.emplace_back();
                    pages_.back().name = std::string(line);
                    state = State::InPage;
                } else {
                    regions_.emplace_back();
                    regions_.back().name = std::string(line);
                    // An index, not a pointer: pages_ may move its elements as it grows.
                    regions_.back().page = pages_.size() - 1;
                    sawSize_ = false;
                    sawOrig_ = false;
                    state = State::InRegion;
                }
                continue;
            }
            std::string key = lower(trim(line.substr(0, colon)));
            std::vector<std::string_view> values = splitValues(line.substr(colon + 1));
            bool ok = true;
            // After a blank line a field has no owner until the next page name, even when earlier
            // pages exist.
            if (state == State::ExpectPage) {
                return fail(error, "a field comes before any page name");
            } else if (state == State::InPage) {
                ok = pageField(pages_.back(), key, values);
            } else {
                ok = regionField(regions_.back(), key, values);
            }
            if (!ok) return fail(error, "bad value for '" + key + "'");
        }
        if (state == State::InRegion && !finishRegion(error)) return false;
        if (pages_.empty()) return fail(error, "no page");
        return true;
    }

  private:
    bool fail(std::string& error, const std::string& what) {
        error = "line " + std::to_string(lineNo_) + ": " + what;
        return false;
    }

    // Needs at least n values and ignores extras. A failure can leave `out` partly written, so
    // callers read into a local array and copy only on success.
    static bool ints(const std::vector<std::string_view>& v, size_t n, long minValue, int* out) {
        if (v.size() < n) return false;
        for (size_t i = 0; i < n; ++i)
            if (!parseInt(v[i], minValue, out[i])) return false;
        return true;
    }

    bool pageField(AtlasPage& page, const std::string& key,
                   const std::vector<std::string_view>& v) {
        if (key == "size") {
            int wh[2];
            if (!ints(v, 2, 0, wh)) return false;
            page.width = wh[0];
            page.height = wh[1];
        } else if (key == "format") {
            page.format = std::string(v[0]);
        } else if (key == "filter") {
            page.minFilter = std::string(v[0]);
            // A single value serves for both filters.
            page.magFilter = std::string(v.size() > 1 ? v[1] : v[0]);
        } else if (key == "repeat") {
            page.repeat = std::string(v[0]);
        } else if (key == "pma") {
            page.premultipliedAlpha = lower(v[0]) == "true";
        }
        // Unknown keys are accepted and skipped, here and in regionField.
        return true;
    }

    bool regionField(AtlasRegion& r, const std::string& key,
                     const std::vector<std::string_view>& v) {
        int n[4];
        if (key == "xy") {
            if (!ints(v, 2, 0, n)) return false;
            r.x = n[0];
            r.y = n[1];
        } else if (key == "size") {
            if (!ints(v, 2, 0, n)) return false;
            r.width = n[0];
            r.height = n[1];
            sawSize_ = true;
        } else if (key == "bounds") {
            if (!ints(v, 4, 0, n)) return false;
            r.x = n[0];
            r.y = n[1];
            r.width = n[2];
            r.height = n[3];
            sawSize_ = true;
        } else if (key == "orig") {
            if (!ints(v, 2, 0, n)) return false;
            r.originalWidth = n[0];
            r.originalHeight = n[1];
            sawOrig_ = true;
        } else if (key == "offset") {
            // Offsets may be negative, unlike positions and sizes.
            if (!ints(v, 2, -kMaxPixels, n)) return false;
            r.offsetX = n[0];
            r.offsetY = n[1];
        } else if (key == "offsets") {
            if (!ints(v, 4, -kMaxPixels, n)) return false;
            r.offsetX = n[0];
            r.offsetY = n[1];
            r.originalWidth = n[2];
            r.originalHeight = n[3];
            sawOrig_ = true;
        } else if (key == "rotate") {
            std::string s = lower(v[0]);
            if (s == "true") {
                r.degrees = 90;
            } else if (s == "false") {
                r.degrees = 0;
            } else {
                if (!ints(v, 1, -kMaxPixels, n)) return false;
                // Only quarter turns pack rectangles; 0 and 90 are what packers write.
                if (n[0] != 0 && n[0] != 90) return false;
                r.degrees = n[0];
            }
        } else if (key == "index") {
            if (!ints(v, 1, -kMaxPixels, n)) return false;
            r.index = n[0];
        }
        return true;
    }

    // Runs while the region is still the last in the list. Its errors carry the number of the line
    // that closed the region, not of its name.
    bool finishRegion(std::string& error) {
        AtlasRegion& r = regions_.back();
        if (!sawSize_) return fail(error, "region '" + r.name + "' has no size");
        // Without an original size of its own, the region counts as untrimmed. A flag decides,
        // because 0 is a legal value.
        if (!sawOrig_) {
            r.originalWidth = r.width;
            r.originalHeight = r.height;
        }
        const AtlasPage& page = pages_[r.page];
        // A page without a size skips this check. On a page 128 wide, x = 100 with a packed width
        // of 28 just fits; 29 fails.
        if (page.width > 0 && page.height > 0 &&
            (r.x + r.packedWidth() > page.width || r.y + r.packedHeight() > page.height)) {
            return fail(error, "region '" + r.name + "' lies outside its page");
        }
        return true;
    }

    std::vector<AtlasPage>& pages_;
    std::vector<AtlasRegion>& regions_;
    size_t lineNo_ = 0;
    bool sawSize_ = false;
    bool sawOrig_ = false;
};

}  // namespace

// Replaces the earlier content, so pointers from findRegion end here. `error` may be null and is
// written only on failure.
bool Atlas::parse(std::string_view text, std::string* error) {
    pages_.clear();
    regions_.clear();
    std::string why;
    Parser parser(pages_, regions_);
    if (!parser.run(text, why)) {
        pages_.clear();
        regions_.clear();
        if (error) *error = why;
        return false;
    }
    return true;
}

// Exact, case-sensitive match; among regions sharing a name the first in the file wins. Null when
// there is none.
const AtlasRegion* Atlas::findRegion(std::string_view name) const {
    for (const AtlasRegion& r : regions_)
        if (r.name == name) return &r;
    return nullptr;
}

}  // namespace qe
