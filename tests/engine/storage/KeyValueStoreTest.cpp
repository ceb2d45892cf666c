#include "engine/storage/KeyValueStore.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>

#include "TempDir.h"
#include "engine/base/Log.h"

using qe::KeyValueStore;
using qe::LogCapture;
using qe_test::TempDir;

namespace {

// Keys that stress the escaping: every byte the format gives a meaning to, and more.
KeyValueStore::Entries awkwardEntries() {
    KeyValueStore::Entries e;
    e["FlavourDone1"] = true;
    e["FlavourDone6"] = false;
    e[""] = true;
    e["a=b"] = false;
    e["=="] = true;
    e["line\nbreak"] = true;
    e["\r\n"] = false;
    e["back\\slash"] = true;
    e["\\x41"] = false;  // looks like an escape
    e["tab\tand space "] = true;
    e[std::string("nul\0byte", 8)] = true;
    e["\xff\x80\x01"] = false;
    e["gr\xc3\xbc\xc3\x9f dich \xe2\x9c\x93"] = true;  // UTF-8
    e["checksum 0123456789abcdef"] = true;             // looks like the last line
    e["quillamon-store 1"] = false;                    // looks like the first line
    e["../../outside"] = true;
    e["/etc/passwd"] = true;
    std::string longKey;
    for (int i = 0; i < 100000; ++i) longKey += static_cast<char>(i % 256);
    e[longKey] = true;
    return e;
}

std::vector<std::string> listFolder(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(path.c_str())) {
        while (dirent* ent = ::readdir(d)) {
            std::string n = ent->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The file's own checksum, so a test can build well-sealed files whose body is wrong.
std::string sealed(const std::string& body) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : body) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "checksum %016llx\n", static_cast<unsigned long long>(h));
    return body + buf;
}

}  // namespace

TEST(KeyValueStore, RoundTripsAwkwardKeysThroughTheFile) {
    TempDir dir;
    const auto expected = awkwardEntries();
    {
        KeyValueStore store(dir.file("settings.store"));
        for (const auto& [k, v] : expected) store.setBool(k, v);
        ASSERT_TRUE(store.flush());
    }
    LogCapture log;
    KeyValueStore again(dir.file("settings.store"));
    EXPECT_EQ(log.warnings(), 0u);
    EXPECT_FALSE(again.loadedBrokenFile());
    EXPECT_EQ(again.entries(), expected);
    for (const auto& [k, v] : expected) EXPECT_EQ(again.getBool(k, !v), v);
    // The keys name entries, never files: the folder holds the store and nothing else.
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"settings.store"});
}

TEST(KeyValueStore, AbsentKeysGiveTheDefaultAndAMissingFileIsNoFault) {
    TempDir dir;
    LogCapture log;
    KeyValueStore store(dir.file("settings.store"));
    EXPECT_FALSE(store.getBool("FlavourDone3", false));
    EXPECT_TRUE(store.getBool("FlavourDone3", true));
    store.setBool("FlavourDone3", false);
    EXPECT_FALSE(store.getBool("FlavourDone3", true));  // stored false beats the default
    EXPECT_TRUE(store.getBool("FlavourDone4", true));
    EXPECT_EQ(log.warnings(), 0u);
    EXPECT_FALSE(store.loadedBrokenFile());
}

TEST(KeyValueStore, FlushWritesOnlyWhatChangedAndLaterChangesOverwrite) {
    TempDir dir;
    const std::string path = dir.file("settings.store");
    KeyValueStore store(path);
    EXPECT_TRUE(store.flush());  // nothing to write yet
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{});
    store.setBool("FlavourDone2", true);
    ASSERT_TRUE(store.flush());
    store.setBool("FlavourDone2", false);
    store.setBool("FlavourDone5", true);
    ASSERT_TRUE(store.flush());
    KeyValueStore again(path);
    EXPECT_EQ(again.entries(),
              (KeyValueStore::Entries{{"FlavourDone2", false}, {"FlavourDone5", true}}));
}

TEST(KeyValueStore, SerializeIsTheOnlyFormParseAccepts) {
    const auto entries = awkwardEntries();
    const std::string good = KeyValueStore::serialize(entries);
    ASSERT_EQ(KeyValueStore::parse(good), entries);
    EXPECT_EQ(KeyValueStore::serialize(*KeyValueStore::parse(good)), good);
    EXPECT_EQ(KeyValueStore::parse(KeyValueStore::serialize({})), KeyValueStore::Entries{});

    // Each body is sealed with a correct checksum, so only the body itself can be rejected.
    const std::string header = "quillamon-store 1\n";
    const std::vector<std::pair<const char*, std::string>> bad = {
        {"unsorted", header + "b=true\na=true\n"},
        {"duplicate", header + "a=true\na=false\n"},
        {"value", header + "a=yes\n"},
        {"value case", header + "a=True\n"},
        {"no equals", header + "a\n"},
        {"bare space", header + "a b=true\n"},
        {"raw high byte", header + "\xc3\xbc=true\n"},
        {"upper-case hex", header + "\\x0A=true\n"},
        {"needless escape", header + "\\x41=true\n"},
        {"short escape", header + "\\x4=true\n"},
        {"unknown escape", header + "\\n=true\n"},
        {"dangling backslash", header + "a\\"},
        {"carriage return", header + "a=true\r\n"},
        {"version", "quillamon-store 2\na=true\n"},
        {"no header", "a=true\n"},
    };
    for (const auto& [what, body] : bad)
        EXPECT_FALSE(KeyValueStore::parse(sealed(body)).has_value()) << what;
    EXPECT_TRUE(KeyValueStore::parse(sealed(header + "\\x0a=true\n")).has_value());
}

TEST(KeyValueStore, EveryTruncationOfAGoodFileIsRejected) {
    KeyValueStore::Entries entries{
        {"FlavourDone1", true}, {"FlavourDone2", false}, {"a=b\n", true}};
    const std::string good = KeyValueStore::serialize(entries);
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(KeyValueStore::parse(good.substr(0, n)).has_value()) << "length " << n;
    // A flipped bit anywhere is caught too.
    for (size_t i = 0; i < good.size(); ++i) {
        std::string flipped = good;
        flipped[i] ^= 0x01;
        EXPECT_FALSE(KeyValueStore::parse(flipped).has_value()) << "byte " << i;
    }
}

TEST(KeyValueStore, BrokenFileGivesDefaultsOneWarningAndIsRepairedByTheNextFlush) {
    const std::string good =
        KeyValueStore::serialize({{"FlavourDone1", true}, {"FlavourDone2", true}});
    std::string flipped = good;
    flipped[good.find("FlavourDone2") + 3] = 'X';
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"truncated", good.substr(0, good.size() / 2)},
        {"no checksum line", good.substr(0, good.find("checksum"))},
        {"wrong checksum", flipped},
        {"garbage", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"trailing bytes", good + "x"},
        {"text", "FlavourDone1=true\n"},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        TempDir dir;
        const std::string path = dir.file("settings.store");
        dir.write("settings.store", bytes);
        {
            LogCapture log;
            KeyValueStore store(path);
            EXPECT_EQ(log.warnings(), 1u);
            EXPECT_TRUE(store.loadedBrokenFile());
            EXPECT_TRUE(store.entries().empty());
            EXPECT_FALSE(store.getBool("FlavourDone1", false));
            EXPECT_TRUE(store.getBool("FlavourDone1", true));
            EXPECT_EQ(log.warnings(), 1u);  // reading again does not warn again
            ASSERT_TRUE(store.flush());     // nothing was set, yet the bad file is replaced
        }
        LogCapture log;
        KeyValueStore again(path);
        EXPECT_EQ(log.warnings(), 0u);
        EXPECT_FALSE(again.loadedBrokenFile());
        EXPECT_TRUE(again.entries().empty());
    }
}

TEST(KeyValueStore, UnreadableFileGivesDefaultsAndOneWarning) {
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("settings.store").c_str(), 0700), 0);  // a folder in its place
    LogCapture log;
    KeyValueStore store(dir.file("settings.store"));
    EXPECT_EQ(log.warnings(), 1u);
    EXPECT_TRUE(store.loadedBrokenFile());
    EXPECT_TRUE(store.getBool("FlavourDone1", true));
}

TEST(KeyValueStore, FailedFlushKeepsTheValuesAndTheOldFile) {
    TempDir dir;
    const std::string path = dir.file("settings.store");
    {
        KeyValueStore store(path);
        store.setBool("FlavourDone1", true);
        ASSERT_TRUE(store.flush());
    }
    const std::string before = dir.read("settings.store");

    KeyValueStore store(path);
    store.setBool("FlavourDone2", true);
    // Take the folder away so nothing can be created in it.
    ASSERT_EQ(::rename(dir.path().c_str(), (dir.path() + ".away").c_str()), 0);
    {
        LogCapture log;
        EXPECT_FALSE(store.flush());
        EXPECT_GE(log.warnings(), 1u);
    }
    ASSERT_EQ(::rename((dir.path() + ".away").c_str(), dir.path().c_str()), 0);
    EXPECT_EQ(dir.read("settings.store"), before);
    EXPECT_TRUE(store.getBool("FlavourDone2", false));
    EXPECT_TRUE(store.flush());  // still pending, written now
    EXPECT_TRUE(KeyValueStore(path).getBool("FlavourDone2", false));
}

TEST(KeyValueStore, StoreWithoutAFolderWorksInMemory) {
    LogCapture log;
    KeyValueStore store("");
    store.setBool("k", true);
    EXPECT_TRUE(store.getBool("k", false));
    EXPECT_FALSE(store.flush());
    EXPECT_FALSE(store.flush());
    EXPECT_EQ(log.warnings(), 1u);
}

// A process killed at any moment of a flush must leave the old state or the new one on disk.
TEST(KeyValueStore, KillDuringFlushAlwaysLeavesAWholeFile) {
    TempDir dir;
    const std::string path = dir.file("settings.store");

    // Two full states big enough that a kill often lands inside a write.
    KeyValueStore::Entries stateA, stateB;
    for (int i = 0; i < 400; ++i) {
        std::string key = "FlavourDone" + std::to_string(i) + std::string(150, 'k');
        stateA[key] = true;
        stateB[key] = (i % 3) == 0;
    }
    {
        KeyValueStore store(path);
        for (const auto& [k, v] : stateA) store.setBool(k, v);
        ASSERT_TRUE(store.flush());
    }

    std::mt19937 random(12345);
    std::uniform_int_distribution<int> pause(0, 4000);  // microseconds
    int sawA = 0, sawB = 0;
    const int kIterations = 200;
    for (int it = 0; it < kIterations; ++it) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            KeyValueStore store(path);
            bool b = store.entries() == stateA;
            bool announced = false;
            for (;;) {
                for (const auto& [k, v] : b ? stateB : stateA) store.setBool(k, v);
                if (!store.flush()) ::_exit(3);
                if (!announced) {
                    char c = 1;
                    if (::write(ready[1], &c, 1) != 1) ::_exit(4);
                    announced = true;
                }
                b = !b;
            }
        }
        ::close(ready[1]);
        char c = 0;
        ASSERT_EQ(::read(ready[0], &c, 1), 1) << "the child never flushed";
        ::close(ready[0]);
        ::usleep(static_cast<useconds_t>(pause(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child exited by itself with " << WEXITSTATUS(status);

        LogCapture log;
        KeyValueStore check(path);
        ASSERT_EQ(log.warnings(), 0u) << "broken file after kill " << it;
        bool isA = check.entries() == stateA, isB = check.entries() == stateB;
        ASSERT_TRUE(isA || isB) << "file after kill " << it << " is neither state";
        sawA += isA;
        sawB += isB;
    }
    // The kills fell at different points of the cycle, and some of them inside a write (each
    // leaves its temporary behind).
    EXPECT_GT(sawA, 0);
    EXPECT_GT(sawB, 0);
    size_t strays = listFolder(dir.path()).size() - 1;
    RecordProperty("kills_inside_a_write", static_cast<int>(strays));
    EXPECT_GT(strays, 0u);
}
