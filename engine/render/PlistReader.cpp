// A small XML reader, enough for property lists: elements, attributes (skipped), text with the
// five named entities and numeric character references, CDATA, comments, processing
// declarations and a DOCTYPE. Anything not well formed (unclosed or mismatched elements, a
// declaration after the start, nesting deeper than kMaxDepth) is refused, and an unknown entity
// stays as text, as the desktop's XML library does.
#include <cstring>
#include <vector>

#include "engine/render/PlistDict.h"

namespace qe {

namespace {

// Bounds the recursion of element(), and with it the stack a hostile nesting could use. The root
// has depth 0 and the test is depth > kMaxDepth, so 201 elements inside one another still pass and
// the next one is refused.
constexpr int kMaxDepth = 200;

struct Element {
    std::string name;
    // Stays false for an empty element, for blank text, and when a comment or child element comes
    // before the text.
    bool textFirst = false;  // the first child is text (what the value of the element is)
    std::string text;        // that first text run, entities resolved
    std::vector<Element> children;
};

// One forward pass over a buffer the caller owns and keeps alive. The parsing methods share the
// cursor p_ and leave it just past what they accepted; once one returns false, parsing ends and
// error() has the reason.
class Reader {
  public:
    Reader(const char* p, size_t n) : p_(p), end_(p + n) {}

    // Collects the top-level elements, of which there may be several. Input holding just comments
    // or declarations returns true with `top` empty, so the caller has to test for that.
    bool document(std::vector<Element>& top) {
        while (skipMisc()) {
            if (at_end()) return true;
            if (*p_ != '<') return fail("text outside the root element");
            top.emplace_back();
            if (!element(top.back(), 0)) return false;
        }
        return false;
    }
    const std::string& error() const { return error_; }

  private:
    bool at_end() const { return p_ >= end_; }
    bool startsWith(const char* s) const {
        size_t n = std::strlen(s);
        // The length is compared first because the buffer need not end in a NUL, and memcmp must
        // not read past end_.
        return size_t(end_ - p_) >= n && std::memcmp(p_, s, n) == 0;
    }
    bool fail(const char* why) {
        // The first reason is kept; returning false lets a caller write `return fail(...)`.
        if (error_.empty()) error_ = why;
        return false;
    }
    static bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    static bool nameChar(char c) {
        // Defined by the delimiters it excludes, so the bytes of a non-ASCII UTF-8 name pass
        // without being decoded.
        return !space(c) && c != '>' && c != '/' && c != '=' && c != '<' && c != '\0';
    }
    bool skipPast(const char* terminator) {
        size_t n = std::strlen(terminator);
        for (; size_t(end_ - p_) >= n; ++p_)
            if (std::memcmp(p_, terminator, n) == 0) {
                p_ += n;
                return true;
            }
        p_ = end_;
        return fail("unterminated markup");
    }
    // Whitespace, comments, processing instructions and a DOCTYPE between elements.
    bool skipMisc() {
        for (;;) {
            while (!at_end() && space(*p_)) ++p_;
            if (startsWith("<?")) {
                // The flag drops at the first thing that is not a declaration and is a member, so
                // it holds across calls: a `<?` after a comment, a DOCTYPE or an element is
                // refused.
                if (!onlyDeclarations_) return fail("declaration after the start");
                if (!skipPast("?>")) return false;
                continue;
            }
            onlyDeclarations_ = false;
            if (startsWith("<!--")) {
                if (!skipPast("-->")) return false;
            } else if (startsWith("<!DOCTYPE")) {
                if (!skipDoctype()) return false;
            } else {
                return true;
            }
        }
    }
    bool skipDoctype() {
        // Brackets are counted so that a '>' in the internal subset does not end the DOCTYPE: in
        // `<!DOCTYPE a [<!ELEMENT a (b)>]>` the first '>' is met at count 1 and passed, the last
        // at 0.
        int brackets = 0;
        for (; !at_end(); ++p_) {
            if (*p_ == '[') ++brackets;
            if (*p_ == ']') --brackets;
            if (*p_ == '>' && brackets <= 0) {
                ++p_;
                return true;
            }
        }
        return fail("unterminated DOCTYPE");
    }
    bool readName(std::string& name) {
        const char* start = p_;
        while (!at_end() && nameChar(*p_)) ++p_;
        if (p_ == start) return fail("element without a name");
        name.assign(start, p_);
        return true;
    }
    // Runs from the end of the name to just past '>' or '/>'. Attributes are not checked for form,
    // merely stepped over.
    bool skipAttributes(bool& selfClosing) {
        selfClosing = false;
        while (!at_end()) {
            char c = *p_;
            if (c == '>') {
                ++p_;
                return true;
            }
            if (c == '/') {
                if (end_ - p_ >= 2 && p_[1] == '>') {
                    p_ += 2;
                    selfClosing = true;
                    return true;
                }
                return fail("stray '/' in a tag");
            }
            // A quoted value is jumped in one go, so that a '>', '/' or '<' in it, as in a="x>y",
            // is not taken for markup. A missing closing quote ends as an unterminated tag.
            if (c == '"' || c == '\'') {
                const char* close =
                    static_cast<const char*>(std::memchr(p_ + 1, c, size_t(end_ - p_ - 1)));
                if (!close) break;
                p_ = close + 1;
                continue;
            }
            if (c == '<') return fail("'<' inside a tag");
            ++p_;
        }
        return fail("unterminated tag");
    }
    // p_ is at '&'. What is not a known entity or a good character reference stays as text.
    void entity(std::string& out) {
        // The search for ';' stops 12 bytes after the '&', which leaves room for a name of 11
        // characters and keeps a bare '&' in long text cheap.
        const char* semi = p_ + 1;
        while (semi < end_ && semi - p_ < 12 && *semi != ';') ++semi;
        if (semi < end_ && *semi == ';') {
            std::string name(p_ + 1, semi);
            const char* named[][2] = {
                {"lt", "<"}, {"gt", ">"}, {"amp", "&"}, {"quot", "\""}, {"apos", "'"}};
            for (auto& n : named)
                if (name == n[0]) {
                    out += n[1];
                    p_ = semi + 1;
                    return;
                }
            unsigned long code = 0;
            if (characterReference(name, code)) {
                appendUtf8(out, code);
                p_ = semi + 1;
                return;
            }
        }
        // Just the '&' is taken here; element() then reads the rest as ordinary characters, so
        // "&foo;" comes out unchanged.
        out.push_back('&');
        ++p_;
    }
    // `name` comes without '&' and ';': "#65" and "#x41" both give 65. A lone "#x" or a digit
    // outside the base is refused, and the reference then stays as text.
    static bool characterReference(const std::string& name, unsigned long& code) {
        if (name.size() < 2 || name[0] != '#') return false;
        bool hex = name[1] == 'x';
        const char* digits = name.c_str() + (hex ? 2 : 1);
        if (!*digits) return false;
        code = 0;
        for (const char* d = digits; *d; ++d) {
            int v = -1;
            if (*d >= '0' && *d <= '9')
                v = *d - '0';
            else if (hex && *d >= 'a' && *d <= 'f')
                v = *d - 'a' + 10;
            else if (hex && *d >= 'A' && *d <= 'F')
                v = *d - 'A' + 10;
            if (v < 0) return false;
            code = code * (hex ? 16 : 10) + unsigned(v);
            // Tested after each digit, so `code` is at most 0x10FFFF before the next
            // multiplication and a long run of digits cannot overflow it.
            if (code > 0x10FFFF) return false;
        }
        return true;
    }
    // Expects a code up to 0x10FFFF, which characterReference ensures. The lead byte has the top
    // bits and each later byte six more: 0xE9 becomes 0xC3 0xA9, and 0x20AC becomes 0xE2 0x82
    // 0xAC.
    static void appendUtf8(std::string& out, unsigned long c) {
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    // p_ is at '<' of the start tag.
    bool element(Element& e, int depth) {
        if (depth > kMaxDepth) return fail("elements nested too deeply");
        ++p_;
        if (!readName(e.name)) return false;
        bool selfClosing = false;
        if (!skipAttributes(selfClosing)) return false;
        // `<a/>` ends here with no text and no children, the same result as `<a></a>`.
        if (selfClosing) return true;
        bool anyChild = false;
        std::string text;
        bool inText = false;
        // Closes the pending text run wherever markup interrupts it. A run is stored, outer spaces
        // included, if it is not blank and nothing came before it: ` a<!--c-->b` stores " a" and
        // drops "b".
        auto endText = [&] {
            if (!inText) return;
            inText = false;
            // Whitespace between elements is not content.
            bool blank = true;
            for (char c : text) blank = blank && space(c);
            if (!blank && !anyChild) {
                e.textFirst = true;
                e.text = text;
            }
            if (!blank) anyChild = true;
            text.clear();
        };
        while (!at_end()) {
            char c = *p_;
            if (c == '<') {
                if (startsWith("</")) {
                    endText();
                    p_ += 2;
                    std::string closing;
                    if (!readName(closing)) return false;
                    while (!at_end() && space(*p_)) ++p_;
                    if (at_end() || *p_ != '>') return fail("bad end tag");
                    ++p_;
                    if (closing != e.name) return fail("mismatched end tag");
                    return true;
                }
                // No endText() here: CDATA joins the text on either side, so `a<![CDATA[<b>]]>c`
                // is the single run "a<b>c", and its content skips entity().
                if (startsWith("<![CDATA[")) {
                    p_ += 9;
                    const char* start = p_;
                    if (!skipPast("]]>")) return false;
                    inText = true;
                    // skipPast left p_ behind the three characters of "]]>", hence the - 3.
                    text.append(start, p_ - 3);
                    continue;
                }
                if (startsWith("<!--")) {
                    endText();
                    if (!skipPast("-->")) return false;
                    // A comment counts as a child, so text after it is no longer the element's
                    // value.
                    anyChild = true;
                    continue;
                }
                if (startsWith("<?")) return fail("declaration inside an element");
                // Has to follow the CDATA and comment tests, since those begin with "<!" as well.
                if (startsWith("<!")) return fail("unexpected markup");
                endText();
                e.children.emplace_back();
                // The reference to the new child stays valid during the call, because e.children
                // does not grow until it returns.
                if (!element(e.children.back(), depth + 1)) return false;
                anyChild = true;
                continue;
            }
            inText = true;
            if (c == '&') {
                entity(text);
                continue;
            }
            text.push_back(c);
            ++p_;
        }
        return fail("unclosed element");
    }

    const char* p_;
    const char* end_;
    std::string error_;
    bool onlyDeclarations_ = true;  // XML declarations may only open the document
};

// Looks at this list alone, not at nested children. The pointer is good while the list is
// unchanged.
const Element* firstNamed(const std::vector<Element>& list, const char* name) {
    for (const Element& e : list)
        if (e.name == name) return &e;
    return nullptr;
}

}  // namespace

bool readPlistDictSmall(const uint8_t* data, size_t size, PlistDict& out, std::string* error) {
    out.clear();
    std::vector<Element> top;
    Reader reader(reinterpret_cast<const char*>(data), data ? size : 0);
    // The whole input is parsed before anything is stored, so malformed XML leaves `out` empty.
    // Null, empty or element-free input sets no reason in the reader and is reported as "no
    // element".
    if (!data || size == 0 || !reader.document(top) || top.empty()) {
        if (error)
            *error = std::string("XML error: ") +
                     (reader.error().empty() ? "no element" : reader.error());
        return false;
    }
    const Element* root = firstNamed(top, "plist");
    // A bare top-level dict is accepted if there is no plist; a plist without a dict does not fall
    // back to it.
    const Element* dict = root ? firstNamed(root->children, "dict") : firstNamed(top, "dict");
    if (!dict) {
        if (error) *error = "no <plist><dict> in the file";
        return false;
    }
    const std::vector<Element>& items = dict->children;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].name != "key") continue;
        if (!items[i].textFirst || i + 1 >= items.size()) continue;
        const Element& v = items[i + 1];
        PlistValue value;
        // On a refused value `i` stays at the key, so the loop looks at the value element next and
        // passes over it unless it is itself a key.
        if (!plistValue(v.name.c_str(), v.textFirst ? v.text.c_str() : nullptr, value)) continue;
        out[items[i].text.c_str()] = std::move(value);  // a key ends at a NUL, as in C strings
        ++i;                                            // the value is consumed
    }
    return true;
}

}  // namespace qe
