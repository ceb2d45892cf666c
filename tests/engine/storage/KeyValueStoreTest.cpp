#include "engine/storage/KeyValueStore.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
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

bool anyTemporary(const std::string& folder) {
    for (const std::string& name : listFolder(folder))
        if (name.find(".tmp.") != std::string::npos) return true;
    return false;
}

bool anyLineHas(const LogCapture& log, const std::string& text) {
    for (const auto& line : log.lines())
        if (line.message.find(text) != std::string::npos) return true;
    return false;
}

// Runs `body` in a child process and returns what it returns (0 = every check held). As root
// the child can drop to `nobody` first, so that permissions apply to it. A child still running
// after `seconds` is killed: a file operation that blocks fails the test instead of hanging it.
int inChild(const std::function<int()>& body, bool asNobody, int seconds = 10) {
    std::fflush(nullptr);
    pid_t child = ::fork();
    if (child < 0) return -2;
    if (child == 0) {
        if (asNobody && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(90);
        int code = body();
        std::fflush(nullptr);
        ::_exit(code);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;  // hung
        }
        ::usleep(10000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// A failed check inside a child: says which, and gives the child's exit code.
#define CHILD_CHECK(cond, code)                                      \
    do {                                                             \
        if (!(cond)) {                                               \
            std::fprintf(stderr, "child check failed: %s\n", #cond); \
            return code;                                             \
        }                                                            \
    } while (0)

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
    // The keys name entries, never files: the folder holds the store and its lock, nothing else.
    EXPECT_EQ(listFolder(dir.path()),
              (std::vector<std::string>{"settings.store", "settings.store.lock"}));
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
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"settings.store.lock"});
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
        {"flipped bit",
         [&] {
             std::string b = good;
             b[5] ^= 0x04;
             return b;
         }()},
        {"CRLF line ends",
         [&] {
             std::string b;
             for (char c : good) b += c == '\n' ? std::string("\r\n") : std::string(1, c);
             return b;
         }()},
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
            EXPECT_TRUE(anyLineHas(log, "kept as " + store.damagedPath()));
            // Until a flush replaces it, the file is untouched.
            EXPECT_EQ(dir.read("settings.store"), bytes);
            ASSERT_TRUE(store.flush());  // nothing was set, yet the bad file is replaced...
        }
        // ...and what was there is kept beside it, byte for byte.
        EXPECT_EQ(dir.read("settings.store.damaged"), bytes);
        LogCapture log;
        KeyValueStore again(path);
        EXPECT_EQ(log.warnings(), 0u);
        EXPECT_FALSE(again.loadedBrokenFile());
        EXPECT_TRUE(again.entries().empty());
    }
}

TEST(KeyValueStore, TheNewestDamagedFileIsTheOneKept) {
    TempDir dir;
    const std::string path = dir.file("settings.store");
    for (const std::string bytes : {"first damage", "second damage"}) {
        dir.write("settings.store", bytes);
        LogCapture log;
        KeyValueStore store(path);
        store.setBool("FlavourDone1", true);
        ASSERT_TRUE(store.flush());
        EXPECT_EQ(dir.read("settings.store.damaged"), bytes);
    }
    EXPECT_TRUE(KeyValueStore(path).getBool("FlavourDone1", false));
}

// A store that is there but cannot be read is never replaced: what it holds may be every
// flavour a child made, and the next run may read it again. Each case runs in a child process
// with a time limit, so a read that blocks fails instead of hanging.
TEST(KeyValueStore, UnreadableFileIsLeftAloneAndChangesStayInMemory) {
    const std::string good = KeyValueStore::serialize({{"FlavourDone1", true}});
    struct Case {
        const char* what;
        std::function<void(const TempDir&)> make;  // puts the unreadable thing in place
        std::function<bool(const TempDir&)> unchanged;
        const char* reason;  // in the warning
        bool asNobody;
    };
    auto isType = [](const TempDir& d, mode_t type) {
        struct stat st;
        return ::lstat(d.file("settings.store").c_str(), &st) == 0 && (st.st_mode & S_IFMT) == type;
    };
    const std::vector<Case> cases = {
        {"no permission",
         [&](const TempDir& d) {
             d.write("settings.store", good);
             ::chmod(d.file("settings.store").c_str(), 0);
         },
         [&](const TempDir& d) { return d.read("settings.store") == good; }, "Permission denied",
         true},
        {"a FIFO", [](const TempDir& d) { ::mkfifo(d.file("settings.store").c_str(), 0600); },
         [&](const TempDir& d) { return isType(d, S_IFIFO); }, "not a regular file (a FIFO)",
         false},
        {"a link to /dev/zero",
         [](const TempDir& d) { ::symlink("/dev/zero", d.file("settings.store").c_str()); },
         [&](const TempDir& d) { return isType(d, S_IFLNK); },
         "not a regular file (a character device)", false},
        {"a folder", [](const TempDir& d) { ::mkdir(d.file("settings.store").c_str(), 0700); },
         [&](const TempDir& d) { return isType(d, S_IFDIR); }, "not a regular file (a folder)",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // The folder itself is writable by anyone, so only the file's own state protects it.
        ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
        c.make(dir);
        const std::string path = dir.file("settings.store");
        int code = inChild(
            [&] {
                LogCapture log;
                KeyValueStore store(path);
                CHILD_CHECK(log.warnings() == 1, 1);
                CHILD_CHECK(anyLineHas(log, c.reason), 2);
                CHILD_CHECK(!anyLineHas(log, "Is a directory"), 3);
                CHILD_CHECK(anyLineHas(log, path), 4);
                CHILD_CHECK(store.keepsChangesInMemory(), 5);
                store.setBool("FlavourDone2", true);
                CHILD_CHECK(!store.flush(), 6);
                CHILD_CHECK(!store.flush(), 7);
                CHILD_CHECK(store.getBool("FlavourDone2", false), 8);
                CHILD_CHECK(log.warnings() == 1, 9);  // one clear warning for the whole run
                return 0;
            },
            c.asNobody);
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(c.unchanged(dir));
        EXPECT_FALSE(anyTemporary(dir.path()));
        EXPECT_EQ(::access(dir.file("settings.store.damaged").c_str(), F_OK), -1);
    }
}

// The size limit applies before the bytes are read: a huge stray file costs no memory.
TEST(KeyValueStore, HugeFileIsRefusedBeforeItIsRead) {
    TempDir dir;
    const std::string path = dir.file("settings.store");
    {
        std::FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(::ftruncate(::fileno(f), off_t(1) << 30), 0);  // 1 GB, sparse
        std::fclose(f);
    }
    int code = inChild(
        [&] {
            struct rusage before, after;
            ::getrusage(RUSAGE_SELF, &before);
            LogCapture log;
            KeyValueStore store(path);
            ::getrusage(RUSAGE_SELF, &after);
            CHILD_CHECK(store.loadedBrokenFile(), 1);
            CHILD_CHECK(log.warnings() == 1, 2);
            CHILD_CHECK(anyLineHas(log, "larger than"), 3);
            // ru_maxrss is in kilobytes: far less than the file's 1 GB was touched.
            CHILD_CHECK(after.ru_maxrss - before.ru_maxrss < 100 * 1024, 4);
            store.setBool("FlavourDone1", true);
            CHILD_CHECK(store.flush(), 5);
            return 0;
        },
        false, 60);
    EXPECT_EQ(code, 0);
    struct stat st;
    ASSERT_EQ(::stat(dir.file("settings.store.damaged").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, off_t(1) << 30);
    EXPECT_TRUE(KeyValueStore(path).getBool("FlavourDone1", false));
}

// Two games on one data folder: the second must not overwrite the first's flavours with its
// own older view, so it keeps its changes in memory and says so.
TEST(KeyValueStore, SecondGameOnTheSameFileKeepsItsChangesInMemory) {
    TempDir dir;
    const std::string path = dir.file("settings.store");
    KeyValueStore first(path);
    first.setBool("FlavourDone1", true);
    ASSERT_TRUE(first.flush());
    const std::string written = dir.read("settings.store");
    int code = inChild(
        [&] {
            LogCapture log;
            KeyValueStore second(path);
            CHILD_CHECK(log.warnings() == 1, 1);
            CHILD_CHECK(anyLineHas(log, "in use by another running game"), 2);
            CHILD_CHECK(second.getBool("FlavourDone1", false), 3);  // it reads what is there
            CHILD_CHECK(second.keepsChangesInMemory(), 4);
            second.setBool("FlavourDone2", true);
            CHILD_CHECK(!second.flush(), 5);
            CHILD_CHECK(second.getBool("FlavourDone2", false), 6);
            return 0;
        },
        false);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(dir.read("settings.store"), written);

    // Within one process every store of the file shares the lock, copies too.
    KeyValueStore again(path);
    EXPECT_FALSE(again.keepsChangesInMemory());
    KeyValueStore copy = first;
    copy.setBool("FlavourDone3", true);
    EXPECT_TRUE(copy.flush());
    first.setBool("FlavourDone4", true);
    EXPECT_TRUE(first.flush());  // the holder goes on writing
    EXPECT_TRUE(KeyValueStore(path).getBool("FlavourDone4", false));

    // Once the first game is gone, the next one writes.
    { KeyValueStore drop = std::move(first); }
    again = KeyValueStore("");
    copy = KeyValueStore("");
    EXPECT_EQ(inChild(
                  [&] {
                      KeyValueStore next(path);
                      next.setBool("FlavourDone5", true);
                      return !next.keepsChangesInMemory() && next.flush() ? 0 : 1;
                  },
                  false),
              0);
    EXPECT_TRUE(KeyValueStore(path).getBool("FlavourDone5", false));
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
    int sawA = 0, sawB = 0, strays = 0;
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

        strays += anyTemporary(dir.path()) ? 1 : 0;
        LogCapture log;
        KeyValueStore check(path);  // the next start
        ASSERT_FALSE(anyTemporary(dir.path()))
            << "a temporary survived the start after kill " << it;
        ASSERT_EQ(log.warnings(), 0u) << "broken file after kill " << it;
        bool isA = check.entries() == stateA, isB = check.entries() == stateB;
        ASSERT_TRUE(isA || isB) << "file after kill " << it << " is neither state";
        sawA += isA;
        sawB += isB;
    }
    // The kills fell at different points of the cycle, and some of them inside a write (each
    // leaves its temporary behind, which the next start removes).
    EXPECT_GT(sawA, 0);
    EXPECT_GT(sawB, 0);
    RecordProperty("kills_inside_a_write", strays);
    EXPECT_GT(strays, 0);
    EXPECT_EQ(listFolder(dir.path()),
              (std::vector<std::string>{"settings.store", "settings.store.lock"}));
}
