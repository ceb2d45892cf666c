// The desktop host with a temporary home, a recording viewer and no real pictures folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/DesktopHost.h"

namespace fs = std::filesystem;

namespace {

using platform::DesktopHost;
using platform::LogLevel;

// Runs DesktopHost against a temporary home folder and checks the files, processes and log lines
// it leaves. A share copies a picture into the pictures folder under the next free number and
// starts a viewer on the copy; here the viewer is a script that records its arguments. The fixture
// points HOME and XDG_CONFIG_HOME at the temporary tree before a test builds its host, and puts
// them back afterwards. Viewers run as separate processes, so a test waits for them before reading
// their records.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The parent folder must exist already. The stream closes on return, which matters for scripts:
// Linux refuses to execute a file that is still open for writing.
void writeFile(const fs::path& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary);
    out << data;
}

// The permissions call replaces the mode with read, write and execute for the owner; without the
// execute bit the host could not start the script.
void writeScript(const fs::path& path, const std::string& body) {
    writeFile(path, "#!/bin/sh\n" + body);
    fs::permissions(path, fs::perms::owner_all);
}

// A picture-sized blob with every byte value, larger than one copy buffer.
std::string samplePicture(unsigned seed) {
    // This is 204807 bytes; the odd 7 leave a short last block for a copy loop that reads in round
    // sizes.
    std::string data(200 * 1024 + 7, '\0');
    // The same seed gives the same bytes, so a test can call again with that seed to get the
    // expected content. Unsigned overflow wraps and is intended here.
    unsigned x = seed * 2654435761u + 1;
    for (auto& c : data) {
        x = x * 1103515245u + 12345u;
        // Takes bits 16 to 23, because the lowest bits of such a generator repeat after very few
        // steps.
        c = static_cast<char>(x >> 16);
    }
    return data;
}

// Remembers one environment variable and restores it on destruction. The optional keeps "not set"
// apart from "set to empty", so an unset variable is removed again. Only the name's pointer is
// kept, so the name must outlive the object, as the literals used here do.
class OptionalEnv {
  public:
    explicit OptionalEnv(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) value_ = v;
    }
    ~OptionalEnv() {
        if (value_) {
            setenv(name_, value_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::optional<std::string> value_;
};

// The two OptionalEnv members are built before SetUp changes the environment and destroyed after
// TearDown, so each test gives back the values it found.
class HostDesktop : public testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so it needs a writable buffer and the
        // string holds the real name afterwards.
        std::string tmpl = (fs::temp_directory_path() / "quillamon-host-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        home = root / "home";
        fs::create_directories(home);
        fs::create_directories(root / "config");
        setenv("HOME", home.c_str(), 1);
        // An empty configuration folder keeps the developer's own user-dirs file out of the
        // pictures lookup.
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);

        // Not created here: the viewer script makes it, so its absence proves that no viewer ran.
        // Each run names its file after the shell's process id, which keeps viewers running
        // together apart.
        argvLog = root / "viewer-argv";
        viewer = root / "viewer";
        // One file per run, as the viewers of several shares run at once: the argument count,
        // then each argument, NUL-terminated.
        writeScript(viewer, "mkdir -p '" + argvLog.string() +
                                "'\nprintf '%s\\0' \"$#\" \"$@\" > '" + argvLog.string() +
                                "/run-'$$\n");
        options.viewer = viewer.string();
        options.log = [this](LogLevel level, const std::string& line) {
            (level == LogLevel::Warning ? warnings : debugs).push_back(line);
        };
    }
    void TearDown() override {
        // The error_code form keeps a failed clean-up from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // The name may include subfolders, as in "writable/screenshot1.png"; they are made first.
    fs::path picture(const std::string& name, const std::string& data) {
        fs::path path = root / name;
        fs::create_directories(path.parent_path());
        writeFile(path, data);
        return path;
    }

    // Waits until every viewer the host started has finished and been collected.
    static void waitForViewers(DesktopHost& host) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // reapViewers returns how many viewers are still running, so the loop polls every 5 ms
        // until it is 0, or fails after 10 s.
        while (host.reapViewers() != 0) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "viewer did not finish";
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // The argument lists the viewer was run with, one per run, sorted: viewers started together
    // finish in any order.
    std::vector<std::vector<std::string>> viewerRuns() const {
        std::vector<std::vector<std::string>> runs;
        // With an error_code, a missing folder gives an empty range instead of an exception, so
        // "no viewer ran" comes back as an empty list.
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(argvLog, ec)) {
            std::string log = readFile(entry.path());
            std::vector<std::string> fields;
            std::size_t start = 0;
            for (std::size_t i = 0; i < log.size(); ++i) {
                if (log[i] == '\0') {
                    fields.push_back(log.substr(start, i - start));
                    start = i + 1;
                }
            }
            if (fields.empty()) continue;
            std::size_t n = std::stoul(fields[0]);
            // A record of "1", NUL, "/p/a.png", NUL splits into two fields and yields the single
            // argument "/p/a.png". The min keeps the end inside the vector if the count is larger
            // than the fields present.
            runs.emplace_back(fields.begin() + 1,
                              fields.begin() + 1 + std::min(n, fields.size() - 1));
        }
        std::sort(runs.begin(), runs.end());
        return runs;
    }

    OptionalEnv savedHome{"HOME"};
    OptionalEnv savedConfig{"XDG_CONFIG_HOME"};
    fs::path root, home, viewer, argvLog;
    DesktopHost::Options options;
    std::vector<std::string> warnings, debugs;
    int quits = 0;
    std::function<void()> quit = [this] { ++quits; };
};

TEST_F(HostDesktop, ShareCopiesIntoPicturesAndOpensTheCopy) {
    const std::string data = samplePicture(1);
    fs::path source = picture("writable/screenshot1.png", data);
    DesktopHost host(quit, options);

    host.imsShowShare("Quillamon", "https://example.org", "", "", source.string());
    waitForViewers(host);

    // No pictures folder is set up, so xdg-user-dir answers $HOME: the copy goes to ~/Pictures.
    fs::path copy = home / "Pictures" / "quillamon-1.png";
    EXPECT_EQ(host.lastSharedPath(), copy.string());
    ASSERT_TRUE(fs::is_regular_file(copy));
    // Compared inside EXPECT_TRUE so that a mismatch does not print 200 KB of binary data.
    EXPECT_TRUE(readFile(copy) == data) << "copy differs from the picture";
    EXPECT_EQ(readFile(source), data);
    EXPECT_EQ(viewerRuns(), (std::vector<std::vector<std::string>>{{copy.string()}}));
    // The streamed part is evaluated only on failure, so front() is not reached on an empty
    // vector.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_EQ(quits, 0);
}

// Numbers 1 and 3 are taken, so three shares must fill the gap at 2 and go on with 4 and 5.
// Sharing the first picture again still makes a new file.
TEST_F(HostDesktop, EveryShareMakesANewFileAndNeverOverwrites) {
    fs::create_directories(home / "Pictures");
    writeFile(home / "Pictures" / "quillamon-1.png", "keep me");
    writeFile(home / "Pictures" / "quillamon-3.png", "me too");
    fs::path first = picture("first.png", samplePicture(2));
    fs::path second = picture("second.png", samplePicture(3));
    DesktopHost host(quit, options);

    host.imsShowShare("t", "l", "", "", first.string());
    host.imsShowShare("t", "l", "", "", second.string());
    host.imsShowShare("t", "l", "", "", first.string());
    waitForViewers(host);

    fs::path pics = home / "Pictures";
    EXPECT_EQ(readFile(pics / "quillamon-1.png"), "keep me");
    EXPECT_EQ(readFile(pics / "quillamon-3.png"), "me too");
    EXPECT_TRUE(readFile(pics / "quillamon-2.png") == samplePicture(2));
    EXPECT_TRUE(readFile(pics / "quillamon-4.png") == samplePicture(3));
    EXPECT_TRUE(readFile(pics / "quillamon-5.png") == samplePicture(2));
    EXPECT_EQ(viewerRuns(),
              (std::vector<std::vector<std::string>>{{(pics / "quillamon-2.png").string()},
                                                     {(pics / "quillamon-4.png").string()},
                                                     {(pics / "quillamon-5.png").string()}}));
}

TEST_F(HostDesktop, UsesThePicturesFolderOfTheUserDirsFile) {
    writeFile(root / "config" / "user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    fs::path source = picture("shot.png", "png bytes");
    DesktopHost host(quit, options);
    // The folder is only named at this point; it does not have to exist until a share needs it.
    EXPECT_EQ(host.picturesDir(), (home / "Bilder").string());

    host.imsShowShare("t", "l", "", "", source.string());
    waitForViewers(host);
    EXPECT_EQ(readFile(home / "Bilder" / "quillamon-1.png"), "png bytes");
    EXPECT_FALSE(fs::exists(home / "Pictures"));
}

// A usable answer is an absolute path other than the home folder, from a program that exits with
// 0. Only its first line counts and a trailing slash is dropped, so "/srv/shared/pics/" becomes
// "/srv/shared/pics". The folders need not exist, since nothing is shared here.
TEST_F(HostDesktop, FallsBackToHomePicturesWhenTheLookupIsNoUse) {
    struct Case {
        const char* name;
        std::string script;  // empty: the program does not exist
        std::string expected;
    };
    const std::string pics = (home / "Pictures").string();
    const std::vector<Case> cases = {
        {"program missing", "", pics},
        {"prints nothing", "exit 0\n", pics},
        {"fails", "echo /elsewhere/pics; exit 3\n", pics},
        {"prints home", "echo \"$HOME\"\n", pics},
        {"prints home with a slash", "echo \"$HOME/\"\n", pics},
        {"prints a relative path", "echo Pictures\n", pics},
        {"prints a folder", "echo /srv/shared/pics/\n", "/srv/shared/pics"},
        {"prints two lines", "printf '/a/b\\n/c/d\\n'\n", "/a/b"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh name per case means the "program missing" case cannot pick up a script from
        // another one.
        fs::path program = root / ("lookup-" + std::to_string(n++));
        if (!c.script.empty()) writeScript(program, c.script);
        options.picturesDirProgram = program.string();
        DesktopHost host(quit, options);
        EXPECT_EQ(host.picturesDir(), c.expected);
    }
}

// Folder and file names that a shell would split, expand or run must reach the viewer as one
// argument, and nothing in them may run.
TEST_F(HostDesktop, PathsWithShellCharactersArriveAsOneArgument) {
    const fs::path marker = root / "ran";
    // The marker path brings its own slashes, so this becomes several nested folders, which
    // picture() creates along with the source file.
    const std::string odd = "my pics; it's \"odd\" $(touch " + marker.string() + ") `touch " +
                            marker.string() + "` & | > <";
    const fs::path dir = root / odd;
    // The path goes through a file that the lookup script prints with cat, so the script itself
    // never has to quote these characters.
    writeFile(root / "dir.txt", dir.string());
    writeScript(root / "lookup", "cat '" + (root / "dir.txt").string() + "'\n");
    options.picturesDirProgram = (root / "lookup").string();
    fs::path source = picture(odd + "/source; $(touch " + marker.string() + ").png", "odd bytes");
    DesktopHost host(quit, options);

    host.imsShowShare("t", "l", "", "", source.string());
    waitForViewers(host);

    const fs::path copy = dir / "quillamon-1.png";
    EXPECT_EQ(readFile(copy), "odd bytes");
    EXPECT_EQ(viewerRuns(), (std::vector<std::vector<std::string>>{{copy.string()}}));
    EXPECT_FALSE(fs::exists(marker)) << "part of a path ran as a command";
}

TEST_F(HostDesktop, SharingWhatIsNotAPictureFileDoesNothing) {
    fs::create_directories(root / "a-folder.png");
    DesktopHost host(quit, options);
    for (const fs::path& bad : {root / "missing.png", root / "a-folder.png", fs::path()}) {
        SCOPED_TRACE(bad.string());
        // Cleared for each input so that the count below belongs to this share alone.
        warnings.clear();
        host.imsShowShare("t", "l", "", "", bad.string());
        EXPECT_EQ(warnings.size(), 1u);
    }
    waitForViewers(host);
    EXPECT_FALSE(fs::exists(home / "Pictures"));
    EXPECT_FALSE(fs::exists(argvLog)) << "the viewer ran";
    EXPECT_TRUE(host.lastSharedPath().empty());
}

TEST_F(HostDesktop, KeepsTheCopyWhenTheViewerCannotStart) {
    options.viewer = (root / "no-such-viewer").string();
    fs::path source = picture("shot.png", "bytes");
    DesktopHost host(quit, options);
    host.imsShowShare("t", "l", "", "", source.string());
    // Read without waiting: the copy is complete when imsShowShare returns, and a viewer that
    // fails to start does not undo it. The one warning names the copy, so it can still be found.
    EXPECT_EQ(readFile(home / "Pictures" / "quillamon-1.png"), "bytes");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("quillamon-1.png"), std::string::npos) << warnings[0];
    EXPECT_EQ(host.reapViewers(), 0u);
}

// A plain file occupies the name of the folder. The share must end with one warning, leave that
// file as it was, start no viewer and record no shared path.
TEST_F(HostDesktop, PicturesFolderThatCannotBeMadeLeavesNothingBehind) {
    writeFile(home / "Pictures", "a file where the folder should be");
    fs::path source = picture("shot.png", "bytes");
    DesktopHost host(quit, options);
    host.imsShowShare("t", "l", "", "", source.string());
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_EQ(readFile(home / "Pictures"), "a file where the folder should be");
    EXPECT_FALSE(fs::exists(argvLog));
    EXPECT_TRUE(host.lastSharedPath().empty());
}

TEST_F(HostDesktop, FinishedViewersAreCollected) {
    options.viewer = "true";
    fs::path source = picture("shot.png", "bytes");
    DesktopHost host(quit, options);
    for (int i = 0; i < 5; ++i) host.imsShowShare("t", "l", "", "", source.string());
    waitForViewers(host);
    // No child of this process is left, not even a zombie.
    errno = 0;
    // waitpid would return 0 for a child still running and a process id for a finished one not yet
    // collected. Only -1 with ECHILD means none is left, which covers the pictures lookup as well
    // as the viewers.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(HostDesktop, BackKeyQuitsAndAdvertisingOnlyLogs) {
    fs::path source = picture("shot.png", "bytes");
    DesktopHost host(quit, options);
    host.imsShowMoreGames();
    host.imsShowBannerAds();
    host.imsHideBannerAds();
    host.imsShowRectBannerAds();
    host.imsHideRectBannerAds();
    host.imsShowInterstitialAds();
    host.imsShowPopupAds();
    host.imsShowApplovinVideoAds();
    EXPECT_EQ(quits, 0);
    // One debug line for each of the eight calls above, and none of them may touch the disk or
    // quit.
    EXPECT_EQ(debugs.size(), 8u);
    EXPECT_TRUE(warnings.empty());
    EXPECT_FALSE(fs::exists(home / "Pictures"));
    EXPECT_FALSE(fs::exists(argvLog));

    host.imsExitByBackKey();
    EXPECT_EQ(quits, 1);
}

// A null quit function is accepted at construction; the back key then logs one warning instead of
// calling it.
TEST_F(HostDesktop, BackKeyWithoutAQuitFunctionOnlyWarns) {
    DesktopHost host(nullptr, options);
    host.imsExitByBackKey();
    EXPECT_EQ(warnings.size(), 1u);
}

}  // namespace
