// Where the program looks for its assets: the installed layout relative to the program, the
// folder next to it, and the build's folder only for the program in its build folder.
#include "engine/desktop/AssetFolders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using qe::assetFolderCandidates;
using qe::firstExistingFolder;

namespace {

// Relative entries start from the program's folder and a leading ../ is folded away: for a program
// in /usr/games the first one gives /usr/share/games/quillamon.
const std::vector<std::string> kNear = {"../share/games/quillamon", "assets"};

// Gives an empty folder that the caller deletes when done. The process id in the name keeps test
// runs going at the same time apart, and remove_all clears what a run with the same id left
// behind.
fs::path freshFolder(const std::string& name) {
    fs::path dir = fs::temp_directory_path() /
                   ("quillamon-assetfolders-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

}  // namespace

// The build folder is made empty, yet its assets folder is expected in the lists, so a candidate
// is listed whether or not it exists. Picking one that does exist is the work of
// firstExistingFolder.
TEST(AssetFolders, CandidatesInOrder) {
    fs::path build = freshFolder("build");
    const std::string b = build.string();
    struct Case {
        const char* what;
        std::string programDir;
        std::vector<std::string> near;
        std::string builtIn;
        std::string buildDir;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"installed program: never the build's folder",
         "/usr/games",
         kNear,
         b + "/assets",
         b,
         {"/usr/share/games/quillamon", "/usr/games/assets"}},
        {"copied tree with a trailing slash",
         "/opt/q/games/",
         kNear,
         "",
         "",
         {"/opt/q/share/games/quillamon", "/opt/q/games/assets"}},
        {"program in its build folder: the build's folder last, listed once",
         b,
         kNear,
         b + "/assets",
         b,
         {build.parent_path().string() + "/share/games/quillamon", b + "/assets"}},
        {"the build folder spelt another way",
         b + "/./",
         {"x"},
         "/elsewhere/assets",
         b,
         {b + "/x", "/elsewhere/assets"}},
        {"unknown program folder: only what needs no program folder",
         "",
         {"rel", "/abs/data"},
         "/b/assets",
         "/b",
         {"/abs/data", "/b/assets"}},
        {"empty entries are left out", "/g", {"", "a"}, "", "/g", {"/g/a"}},
    };
    // The lists are compared whole, so a wrong order or a folder listed twice fails.
    for (const Case& c : cases)
        EXPECT_EQ(assetFolderCandidates(c.programDir, c.near, c.builtIn, c.buildDir), c.expected)
            << c.what;
    fs::remove_all(build);
}

TEST(AssetFolders, FirstExistingFolderSkipsMissingAndFiles) {
    fs::path root = freshFolder("first");
    fs::create_directories(root / "second");
    fs::create_directories(root / "third");
    // The unnamed stream closes at the end of this statement, so the file is on disk before it is
    // looked for.
    std::ofstream(root / "file") << "not a folder";
    const std::string r = root.string();
    EXPECT_EQ(firstExistingFolder({r + "/missing", r + "/file", r + "/second", r + "/third"}),
              r + "/second");
    EXPECT_EQ(firstExistingFolder({r + "/missing", r + "/file"}), "");
    EXPECT_EQ(firstExistingFolder({}), "");
    fs::remove_all(root);
}

// The argument is a made-up path, so the right folder has to be found by other means. An empty
// answer ends the test here, as the check below would then look in the current folder.
TEST(AssetFolders, ProgramFolderIsWhereTheRunningProgramIs) {
    std::string dir = qe::programFolder("nothing/like/this");
    ASSERT_FALSE(dir.empty());
    EXPECT_TRUE(fs::exists(fs::path(dir) / "engine_options_tests")) << dir;
}
