/*
 * Checks, on real temporary folders and environment variables, where the game writes its files and
 * how it finds its assets. Each test builds a small tree, points a FileSystem at it, and compares
 * the returned paths with what is then on disk. Writing and asset lookup share one rule for names,
 * which refuses those that could lead out of their folder. Failures come back as empty paths or
 * false, and captured logs check how many warnings go with them, since repeated failures should
 * not flood the log. The free functions for atomic writing, folder diagnosis and printable text
 * are tested the same way, without a FileSystem where none is needed.
 */
#include "engine/storage/FileSystem.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>

#include "TempDir.h"
#include "engine/base/Log.h"

using qe::FileSystem;
using qe::LogCapture;
using qe_test::TempDir;

namespace {

// stat follows links, so a link to a folder counts as one. A missing path gives false like a plain
// file does.
bool isFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The mask keeps the permission bits and drops the file type. A missing path gives 0, which cannot
// be mistaken for the modes the tests expect.
unsigned modeOf(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Sets environment variables for one test and puts the old values back afterwards.
class ScopedEnv {
  public:
    void set(const char* name, const char* value) {
        // Only the first change of a name saves the old value. Without this check, a test that
        // sets XDG_DATA_HOME twice would save its own first value and leave that behind for later
        // tests.
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            // nullopt stands for a variable that was not set at all, which differs from one set to
            // "". The text is copied because a later setenv may invalidate the pointer from
            // getenv.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

  private:
    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace

TEST(WritableFolder, DefaultFollowsXdgThenHome) {
    struct Case {
        // Null stands for an unset variable, as getenv reports it.
        const char* xdg;
        const char* home;
        std::string expected;
    };
    // An empty or relative XDG value counts as unset and HOME takes over. With neither usable the
    // result is "", not a path relative to the current folder. A slash at the end of the XDG value
    // does not become a double slash.
    const std::vector<Case> cases = {
        {"/x/data", "/home/kid", "/x/data/quillamon"},
        {"/x/data/", "/home/kid", "/x/data/quillamon"},
        {nullptr, "/home/kid", "/home/kid/.local/share/quillamon"},
        {"", "/home/kid", "/home/kid/.local/share/quillamon"},
        {"relative/data", "/home/kid", "/home/kid/.local/share/quillamon"},  // must be absolute
        {"/x/data", nullptr, "/x/data/quillamon"},
        {nullptr, nullptr, ""},
        {nullptr, "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileSystem::defaultWritableFolder(c.xdg, c.home), c.expected)
            << (c.xdg ? c.xdg : "(unset)") << " / " << (c.home ? c.home : "(unset)");
}

TEST(WritableFolder, IsCreatedOnFirstUseFromTheEnvironment) {
    TempDir tmp;
    ScopedEnv env;
    env.set("XDG_DATA_HOME", tmp.file("xdg/data").c_str());
    env.set("HOME", tmp.file("home").c_str());

    // Creating the object must not touch the disk; only asking for a path does.
    FileSystem fs;
    EXPECT_FALSE(isFolder(tmp.file("xdg")));  // nothing is made before it is needed
    const std::string path = fs.writablePath("screenshot3.png");
    EXPECT_EQ(path, tmp.file("xdg/data/quillamon/screenshot3.png"));
    EXPECT_TRUE(isFolder(tmp.file("xdg/data/quillamon")));
    // Parents that are missing are made as well, and the game's own folder is open to its owner
    // only.
    EXPECT_EQ(modeOf(tmp.file("xdg/data/quillamon")), 0700u);
    EXPECT_FALSE(isFolder(tmp.file("home")));

    env.set("XDG_DATA_HOME", "not/absolute");
    // A second object, made after the change, so its folder comes from the new environment: the
    // relative value is passed over and HOME is used.
    FileSystem fallback;
    EXPECT_EQ(fallback.writableFolder(), tmp.file("home/.local/share/quillamon"));
    EXPECT_TRUE(isFolder(tmp.file("home/.local/share/quillamon")));
}

TEST(WritableFolder, DataOptionOverridesTheEnvironment) {
    TempDir tmp;
    ScopedEnv env;
    env.set("XDG_DATA_HOME", tmp.file("xdg").c_str());
    FileSystem fs;
    fs.setWritableFolder(tmp.file("custom/deeper"));
    EXPECT_EQ(fs.writablePath("settings.store"), tmp.file("custom/deeper/settings.store"));
    EXPECT_TRUE(isFolder(tmp.file("custom/deeper")));
    EXPECT_FALSE(isFolder(tmp.file("xdg")));

    // Removed while running: the next use makes it again.
    ASSERT_EQ(::rmdir(tmp.file("custom/deeper").c_str()), 0);
    // The folder's presence has to be checked on each use. Remembering that it was made once would
    // hand out a path in a folder that is gone.
    EXPECT_FALSE(fs.writablePath("x").empty());
    EXPECT_TRUE(isFolder(tmp.file("custom/deeper")));
}

TEST(WritableFolder, FolderThatCannotBeMadeGivesEmptyPathsAndOneWarning) {
    TempDir tmp;
    tmp.write("file", "x");
    FileSystem fs;
    // Nothing can be created below a regular file, whoever runs the test. Taking away permissions
    // instead would not stop root.
    fs.setWritableFolder(tmp.file("file/below"));  // a file stands in the way
    LogCapture log;
    EXPECT_EQ(fs.writablePath("settings.store"), "");
    EXPECT_EQ(fs.writablePath("settings.store"), "");
    EXPECT_EQ(log.warnings(), 1u);
}

TEST(Names, ThoseThatLeaveTheirFolderAreRefused) {
    TempDir tmp;
    tmp.write("secret", "do not read");
    ::mkdir(tmp.file("assets").c_str(), 0700);
    ::mkdir(tmp.file("data").c_str(), 0700);
    FileSystem fs;
    fs.setAssetSearchPaths({tmp.file("assets")});
    fs.setWritableFolder(tmp.file("data"));

    // "secret" really exists beside both folders, so "../secret" would reach a file if the name
    // were let through. "a/.." is refused although it stays inside, since no ".." part is
    // accepted. The last name needs its length of 19 given, as it holds a NUL byte: C file
    // functions would see only "ok.png" while the string goes on.
    const std::vector<std::string> refused = {
        "",
        "/etc/passwd",
        tmp.file("secret"),
        "..",
        "../secret",
        "a/../../secret",
        "a/..",
        std::string("ok.png\0../../secret", 19),
    };
    for (const std::string& name : refused) {
        LogCapture log;
        // Starts with one byte, so the check below proves that a refused read empties the buffer
        // and leaves no old data to be taken for the asset.
        std::vector<uint8_t> bytes{1};
        EXPECT_EQ(fs.writablePath(name), "") << name;
        EXPECT_EQ(fs.resolveAsset(name), "") << name;
        EXPECT_FALSE(fs.readAsset(name, bytes)) << name;
        EXPECT_TRUE(bytes.empty());
        EXPECT_GE(log.warnings(), 1u) << name;
        EXPECT_FALSE(FileSystem::isSafeRelativeName(name)) << name;
    }
    // Only a whole path part equal to ".." is refused. Dots within a longer name, a "." part and
    // hidden names are allowed, so a plain search for ".." in the text would be wrong.
    for (const std::string name : {"a..b", "..a", "b..", "sub/x.png", "a/./b", "...", ".hidden"})
        EXPECT_TRUE(FileSystem::isSafeRelativeName(name)) << name;
    EXPECT_EQ(fs.writablePath("sub/x.png"), tmp.file("data/sub/x.png"));
}

TEST(Assets, FirstSearchFolderThatHoldsTheNameWins) {
    TempDir tmp;
    ::mkdir(tmp.file("first").c_str(), 0700);
    ::mkdir(tmp.file("second").c_str(), 0700);
    ::mkdir(tmp.file("first/sub").c_str(), 0700);
    ::mkdir(tmp.file("first/folder.png").c_str(), 0700);  // a folder is not an asset
    tmp.write("first/both.png", "from first");
    tmp.write("second/both.png", "from second");
    tmp.write("second/only.png", "only second");
    tmp.write("second/folder.png", "a real file");
    tmp.write("first/sub/deep.plist", "deep");

    FileSystem fs;
    fs.setAssetSearchPaths({tmp.file("first"), tmp.file("second") + "/"});
    EXPECT_EQ(fs.resolveAsset("both.png"), tmp.file("first/both.png"));
    EXPECT_EQ(fs.resolveAsset("only.png"), tmp.file("second/only.png"));
    // The first folder holds a directory of this name. It is passed over and the search goes on,
    // instead of ending with something that cannot be read as a file.
    EXPECT_EQ(fs.resolveAsset("folder.png"), tmp.file("second/folder.png"));
    EXPECT_EQ(fs.resolveAsset("sub/deep.plist"), tmp.file("first/sub/deep.plist"));

    LogCapture log;
    EXPECT_EQ(fs.resolveAsset("missing.png"), "");
    EXPECT_EQ(log.warnings(), 0u);  // missing is the caller's to report, with its own context

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(fs.readAsset("both.png", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "from first");
    EXPECT_FALSE(fs.readAsset("missing.png", bytes));

    // Adding a folder that is already listed does not change which one wins.
    fs.addAssetSearchPath(tmp.file("first"));
    EXPECT_EQ(fs.resolveAsset("both.png"), tmp.file("first/both.png"));
    // The same name now resolves to the other folder, so an earlier answer must not outlive a
    // change of the search list.
    fs.setAssetSearchPaths({tmp.file("second"), tmp.file("first")});
    EXPECT_EQ(fs.resolveAsset("both.png"), tmp.file("second/both.png"));
}

TEST(AtomicWrite, ReplacesTheFileAndLeavesNoTemporary) {
    TempDir tmp;
    const std::string path = tmp.file("picture.png");
    ASSERT_TRUE(qe::writeFileAtomically(path, std::string("old")));
    ASSERT_TRUE(qe::writeFileAtomically(path, std::string("new contents")));
    EXPECT_EQ(tmp.read("picture.png"), "new contents");
    EXPECT_EQ(modeOf(path), 0600u);
    // The mode comes from the call, not from the file being replaced, and is 0600 if none is
    // given. Empty contents are a valid write and leave an empty file.
    ASSERT_TRUE(qe::writeFileAtomically(path, std::string(), 0644));
    EXPECT_EQ(tmp.read("picture.png"), "");
    EXPECT_EQ(modeOf(path), 0644u);

    // A folder in the way: refused, folder untouched, no temporary left.
    ::mkdir(tmp.file("taken").c_str(), 0700);
    tmp.write("taken/inside", "keep");
    LogCapture log;
    EXPECT_FALSE(qe::writeFileAtomically(tmp.file("taken"), std::string("x")));
    // Missing parent folders are not created here, unlike for the writable folder.
    EXPECT_FALSE(qe::writeFileAtomically(tmp.file("no/such/folder/f"), std::string("x")));
    EXPECT_EQ(log.warnings(), 2u);
    EXPECT_EQ(tmp.read("taken/inside"), "keep");

    std::vector<std::string> names;
    if (DIR* d = ::opendir(tmp.path().c_str())) {
        while (dirent* e = ::readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        ::closedir(d);
    }
    // readdir gives no fixed order, so the names are sorted before comparing. A leftover with a
    // visible name would show up as an extra entry.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"picture.png", "taken"}));
}

TEST(Assets, PictureSizesComeFromTheListInTheAssetFolder) {
    TempDir dir;
    // Each line is a name, a width and a height, split at the last two tabs, so
    // "tabs\tin\tname.png\t3\t4" gives a name with two tabs and the size 3 by 4. A line without
    // numbers or with a zero size is skipped, and the lines after it still count.
    dir.write(FileSystem::kPictureSizesFile,
              "Fridge.png\t560\t620\nTap here.png\t10\t20\nbad line\nzero.png\t0\t5\n"
              "tabs\tin\tname.png\t3\t4\nlast.png\t7\t8");
    FileSystem files;
    files.setAssetSearchPaths({dir.path()});
    int w = 0, h = 0;
    ASSERT_TRUE(files.pictureSize("Fridge.png", w, h));
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(560, 620));
    ASSERT_TRUE(files.pictureSize("Tap here.png", w, h));  // names may hold spaces
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(10, 20));
    ASSERT_TRUE(files.pictureSize("tabs\tin\tname.png", w, h));
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(3, 4));
    ASSERT_TRUE(files.pictureSize("last.png", w, h));  // no final line end
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(7, 8));
    EXPECT_FALSE(files.pictureSize("zero.png", w, h));
    EXPECT_FALSE(files.pictureSize("bad line", w, h));
    EXPECT_FALSE(files.pictureSize("unknown.png", w, h));

    // Without the list: one warning, no sizes.
    TempDir empty;
    FileSystem bare;
    bare.setAssetSearchPaths({empty.path()});
    LogCapture log;
    EXPECT_FALSE(bare.pictureSize("Fridge.png", w, h));
    EXPECT_FALSE(bare.pictureSize("Fridge.png", w, h));
    // Two lookups but one warning: the missing list is reported once, not for each picture.
    EXPECT_EQ(log.warnings(), 1u);
}

TEST(Assets, AFolderThatCannotServeSaysWhy) {
    TempDir dir;
    dir.write("file", "x");
    ::mkdir(dir.file("empty").c_str(), 0700);
    ::mkdir(dir.file("good").c_str(), 0700);
    // The sizes list is what tells this folder from the empty one. The stream is a temporary that
    // closes at the end of the statement, so the text is on disk before the folder is checked.
    std::ofstream(dir.file("good/") + FileSystem::kPictureSizesFile) << "a.png\t1\t1\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {dir.file("nothing"), "not found: No such file or directory"},
        {dir.file("file"), "is not a folder (it is a file)"},
        {"/dev/null", "is not a folder (it is a character device)"},
        {dir.file("empty"), "holds none of the game's assets"},
        {dir.file("good"), ""},
    };
    for (const auto& [path, why] : cases) {
        // An empty result means that the folder can serve. Otherwise the reason only has to appear
        // somewhere in the message.
        std::string problem = qe::assetFolderProblem(path);
        if (why.empty())
            EXPECT_EQ(problem, "") << path;
        else
            EXPECT_NE(problem.find(why), std::string::npos) << path << ": " << problem;
    }
}

// Bytes outside printable ASCII become \x and two hex digits. Escape (0x1b) starts terminal
// commands, and a line feed could make a file name look like a log line of its own. The backslash
// is written as \x5c, so that text which already contains "\x0a" cannot be confused with an
// escaped byte. UTF-8 letters are escaped byte by byte as well.
TEST(Printable, OutsideBytesCannotDriveTheTerminalOrStartALine) {
    EXPECT_EQ(qe::printable("plain/path name.png"), "plain/path name.png");
    EXPECT_EQ(qe::printable("/tmp/\x1b[2J"), "/tmp/\\x1b[2J");
    EXPECT_EQ(qe::printable("1\nquillamon error: forged"), "1\\x0aquillamon error: forged");
    EXPECT_EQ(qe::printable(std::string("a\0b\x7f\xc3\xbc\\", 7)), "a\\x00b\\x7f\\xc3\\xbc\\x5c");
}
