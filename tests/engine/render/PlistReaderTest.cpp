// Our own small plist reader (the one the browser build uses) against the desktop's tinyxml2
// reader: the same dictionary from every particle file of the game and from a table of odd and
// broken documents.
#include <dirent.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/render/PlistDict.h"

namespace qe::test {
namespace {

// Two plist parsers are run on the same text and whatever they give back is compared. readWith
// calls one of them, chosen by a flag, and packs success and dictionary into a Read; expectSame
// does that for both and checks that the results match. The tests feed it first the files found in
// the asset directory, then a table of hand-written strings. The nesting test stands apart and
// calls the small reader alone.
struct Read {
    bool ok = false;
    PlistDict dict;
};

Read readWith(bool small, const std::string& text) {
    Read r;
    std::string error;
    const auto* data = reinterpret_cast<const uint8_t*>(text.data());
    r.ok = small ? readPlistDictSmall(data, text.size(), r.dict, &error)
                 : readPlistDict(data, text.size(), r.dict, &error);
    // A refusal must come with a message from either reader, but the wording is free: the two
    // messages are not compared with each other.
    if (!r.ok) {
        EXPECT_FALSE(error.empty());
    }
    return r;
}

void expectSame(const std::string& text, const std::string& what) {
    Read a = readWith(false, text);
    Read b = readWith(true, text);
    // A failed ASSERT returns from expectSame alone, so the loops in the tests go on to the next
    // document.
    ASSERT_EQ(a.ok, b.ok) << what;
    // Equal sizes let the loop below run in one direction: if each key of a is also in b and the
    // counts match, b cannot hold a key that a lacks.
    ASSERT_EQ(a.dict.size(), b.dict.size()) << what;
    for (const auto& [key, value] : a.dict) {
        auto it = b.dict.find(key);
        ASSERT_NE(it, b.dict.end()) << what << ": key " << key;
        EXPECT_EQ(value.text, it->second.text) << what << ": key " << key;
        EXPECT_EQ(value.isNumber, it->second.isNumber) << what << ": key " << key;
        // Compared exactly, without a tolerance, so both readers must convert the digits of a
        // number to the same value.
        EXPECT_EQ(value.number, it->second.number) << what << ": key " << key;
    }
}

TEST(PlistReader, EveryParticleFileOfTheGameReadsTheSame) {
    DIR* dir = opendir(QUILLAMON_TEST_ASSET_DIR);
    ASSERT_NE(dir, nullptr) << "build the assets first";
    int files = 0;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        // The length test has to come first: size() - 6 is unsigned and would wrap round for a
        // shorter name, such as the entries "." and "..".
        if (name.size() < 6 || name.compare(name.size() - 6, 6, ".plist") != 0) continue;
        std::ifstream in(std::string(QUILLAMON_TEST_ASSET_DIR) + "/" + name, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Read small = readWith(true, text);
        EXPECT_TRUE(small.ok) << name;
        // Two nearly empty dictionaries would still agree in expectSame, so the small reader must
        // also show that it found more than ten keys.
        EXPECT_GT(small.dict.size(), 10u) << name;
        expectSame(text, name);
        ++files;
    }
    closedir(dir);
    // Without this the test would pass on a directory that holds no plist, having compared
    // nothing.
    EXPECT_GT(files, 0);
}

TEST(PlistReader, OddAndBrokenDocumentsReadTheSame) {
    const char* head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";
    // The table does not say which documents are valid. Accepting or refusing one is equally good
    // here, as long as both readers decide alike and give the same entries.
    const std::vector<std::string> cases = {
        std::string(head) +
            "<plist version=\"1.0\"><dict><key>a</key><real>1.5</real></dict></plist>",
        "<dict><key>a</key><integer>7</integer><key>b</key><true/><key>c</key><false/></dict>",
        "<plist><dict>\n  <key>s</key>\n  <string>12abc</string>\n</dict></plist>",
        "<plist><dict><key>e</key><string>&lt;&amp;&gt;&quot;&apos;&#65;&#x42;</string></dict></"
        "plist>",
        "<plist><dict><key>c</key><string><![CDATA[<raw> & 3]]></string></dict></plist>",
        "<plist><dict><!-- note --><key>a</key><real>2</real><?pi x?></dict></plist>",
        "<!-- first --><?xml version=\"1.0\"?><plist><dict></dict></plist>",
        "<plist><dict><key>a &#zz; & b</key><real>1</real></dict></plist>",
        "<plist><dict><key>arr</key><array><real>1</real></array><key>b</key><real>3</real></"
        "dict></plist>",
        "<plist><dict><key>a</key><dict><key>x</key><real>1</real></dict><key>b</key><real>4</"
        "real></dict></plist>",
        "<plist><dict><key></key><real>1</real><key>z</key></dict></plist>",
        "<plist><dict><key>a</key><string></string><key>b</key><string/></dict></plist>",
        "<plist><dict><key>a</key><real>1e999</real><key>b</key><real>nan</real></dict></plist>",
        "<plist><dict><key>a</key><real>1</real><key>a</key><real>2</real></dict></plist>",
        "<plist attr='x>y'><dict><key>q</key><real>5</real></dict></plist>",
        "<plist><array/></plist>",
        "<other><dict><key>a</key><real>1</real></dict></other>",
        "<plist><dict><key>a</key><real>1</real></dict>",
        "<plist><dict><key>a</key><real>1</dict></plist>",
        "<plist><dict><key>a</key><real>1</rea></dict></plist>",
        "<plist><dict><key>a &bogus; </key><real>1</real></dict></plist>",
        "<plist><dict><key>a</key><real>1</real></dict></plist",
        "<plist><dict><key>a</key></real></dict></plist>",
        "not xml at all",
        "",
        "<plist><dict><key>a</key><real>1</real></dict></plist><!-- tail -->",
    };
    for (const std::string& c : cases) expectSame(c, c);
}

TEST(PlistReader, DeepNestingIsRefusedNotACrash) {
    std::string text;
    // This makes 100000 open tags in 300000 bytes, none of them closed. A reader that called
    // itself once per level without a limit could run out of stack here instead of returning
    // false.
    for (int i = 0; i < 100000; ++i) text += "<a>";
    Read r = readWith(true, text);
    EXPECT_FALSE(r.ok);
}

}  // namespace
}  // namespace qe::test
