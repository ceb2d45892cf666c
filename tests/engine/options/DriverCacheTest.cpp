#include "engine/desktop/DriverCache.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;
using qe::DriverCachePlan;

// A folder of its own for each test, removed at the end.
struct TempFolder {
    fs::path path;
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "driver-cache-test.XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

const std::string kHeader = std::string(
    "\x81"
    "FOSSILIZEDB\0\0\0\x06",
    16);
const std::string kEntry(64, 'e');

// A database as Mesa writes it: both files start with the header, the index has entries.
void writeDatabase(const fs::path& folder, const std::string& name) {
    writeFile(folder / (name + ".foz"), kHeader + "payload");
    writeFile(folder / (name + "_idx.foz"), kHeader + kEntry);
}

std::map<std::string, std::string> settingsOf(const DriverCachePlan& plan) {
    return {plan.settings.begin(), plan.settings.end()};
}

// Who chooses the driver's cache: the user's own setting wins, a window keeps Mesa's cache in
// the home folder, and a headless run reads the shipped databases only when it has a folder of
// its own to write into, else it has no cache at all.
TEST(DriverCache, PlanFollowsTheRunAndTheUsersSettings) {
    const std::vector<std::string> databases = {"/build/driver-cache/llvmpipe-a"};
    const auto none = [](const char*) -> const char* { return nullptr; };
    struct Case {
        const char* name;
        bool headless;
        std::vector<std::string> databases;
        std::string runFolder;
        DriverCachePlan::Use use;
    };
    const Case cases[] = {
        {"window", false, databases, "/data/driver-cache.1", DriverCachePlan::Use::DriversOwn},
        {"window without databases", false, {}, "", DriverCachePlan::Use::DriversOwn},
        {"headless", true, databases, "/data/driver-cache.1", DriverCachePlan::Use::Shipped},
        {"headless, nothing shipped", true, {}, "/data/driver-cache.1", DriverCachePlan::Use::Off},
        {"headless, no folder of its own", true, databases, "", DriverCachePlan::Use::Off},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DriverCachePlan plan =
            qe::planDriverCache(c.headless, none, c.databases, c.runFolder);
        EXPECT_EQ(plan.use, c.use);
        const std::map<std::string, std::string> set = settingsOf(plan);
        switch (c.use) {
            case DriverCachePlan::Use::DriversOwn:
                EXPECT_TRUE(set.empty());
                break;
            case DriverCachePlan::Use::Off:
                EXPECT_EQ(
                    set,
                    (std::map<std::string, std::string>{{"MESA_SHADER_CACHE_DISABLE", "true"}}));
                break;
            case DriverCachePlan::Use::Shipped:
                EXPECT_EQ(set.size(), 3u);
                EXPECT_EQ(set.at("MESA_SHADER_CACHE_DIR"), c.runFolder);
                EXPECT_EQ(set.at("MESA_DISK_CACHE_SINGLE_FILE"), "1");
                EXPECT_EQ(set.at("MESA_DISK_CACHE_READ_ONLY_FOZ_DBS"),
                          qe::readOnlyDatabaseName(c.runFolder, databases[0]));
                break;
        }
    }
    // Any one of Mesa's cache settings, even an empty one, leaves the environment as it is.
    for (const char* const* name = qe::kDriverCacheVariables; *name; ++name) {
        SCOPED_TRACE(*name);
        const std::string chosen = *name;
        const auto user = [&chosen](const char* n) -> const char* {
            return chosen == n ? "" : nullptr;
        };
        const DriverCachePlan plan =
            qe::planDriverCache(true, user, databases, "/data/driver-cache.1");
        EXPECT_EQ(plan.use, DriverCachePlan::Use::DriversOwn);
        EXPECT_TRUE(plan.settings.empty());
    }
}

// Mesa opens <its folder>/<name>.foz, its folder being three levels under the one it is given;
// the name must reach the shipped file from there, however deep the run's folder is.
TEST(DriverCache, ReadOnlyNameReachesTheDatabaseFromMesasFolder) {
    TempFolder temp;
    const fs::path shipped = temp.path / "build" / "driver-cache";
    fs::create_directories(shipped);
    writeDatabase(shipped, "llvmpipe-a");
    for (const fs::path& run : {temp.path / "d", temp.path / "a" / "b" / "c" / "d" / "e" / "f"}) {
        SCOPED_TRACE(run.string());
        const fs::path mesaFolder = run / "mesa_shader_cache_sf" / "0123abcd" / "llvmpipe";
        fs::create_directories(mesaFolder);
        const std::string name =
            qe::readOnlyDatabaseName(run.string(), (shipped / "llvmpipe-a").string());
        EXPECT_EQ(name.rfind("../", 0), 0u) << name;
        EXPECT_TRUE(fs::is_regular_file(mesaFolder / (name + ".foz"))) << name;
        EXPECT_TRUE(fs::is_regular_file(mesaFolder / (name + "_idx.foz"))) << name;
        EXPECT_TRUE(fs::equivalent(mesaFolder / (name + ".foz"), shipped / "llvmpipe-a.foz"));
    }
}

// Only pairs that look whole are handed to Mesa; a missing folder has none.
TEST(DriverCache, ShippedDatabasesAreTheWholePairs) {
    TempFolder temp;
    const fs::path& f = temp.path;
    writeDatabase(f, "good-b");
    writeDatabase(f, "good-a");
    writeFile(f / "no-index.foz", kHeader + "payload");
    writeFile(f / "no-data_idx.foz", kHeader + kEntry);
    writeFile(f / "empty.foz", "");
    writeFile(f / "empty_idx.foz", "");
    writeFile(f / "header-only.foz", kHeader);
    writeFile(f / "header-only_idx.foz", kHeader);
    writeFile(f / "wrong-mark.foz", "GARBAGE" + kHeader);
    writeFile(f / "wrong-mark_idx.foz", "GARBAGE" + kHeader + kEntry);
    writeFile(f / "bad-data.foz", std::string(40, 'x'));
    writeFile(f / "bad-data_idx.foz", kHeader + kEntry);
    fs::create_directory(f / "folder.foz");
    fs::create_directory(f / "folder_idx.foz");
    writeFile(f / "_idx.foz", kHeader + kEntry);
    writeFile(f / ".foz", kHeader + "payload");
    const std::vector<std::string> expected = {(f / "good-a").string(), (f / "good-b").string()};
    EXPECT_EQ(qe::shippedDriverDatabases(f.string()), expected);
    EXPECT_TRUE(qe::shippedDriverDatabases((f / "missing").string()).empty());
    EXPECT_TRUE(qe::shippedDriverDatabases("").empty());

    // Mesa opens at most eight beside its own.
    TempFolder many;
    for (char c = 'a'; c <= 'k'; ++c) writeDatabase(many.path, std::string(1, c));
    const std::vector<std::string> found = qe::shippedDriverDatabases(many.path.string());
    ASSERT_EQ(found.size(), 8u);
    EXPECT_EQ(found.front(), (many.path / "a").string());
    EXPECT_EQ(found.back(), (many.path / "h").string());
}

// Only the program in its own build folder reads the build's databases.
TEST(DriverCache, ShippedFolderOnlyForTheProgramInItsBuildFolder) {
    TempFolder temp;
    fs::create_directories(temp.path / "build");
    fs::create_directories(temp.path / "copy");
    const std::string build = (temp.path / "build").string();
    EXPECT_EQ(qe::shippedDriverCacheFolder(build, build), build + "/driver-cache");
    EXPECT_EQ(qe::shippedDriverCacheFolder((temp.path / "build" / ".").string(), build),
              build + "/driver-cache");
    EXPECT_EQ(qe::shippedDriverCacheFolder((temp.path / "copy").string(), build), "");
    EXPECT_EQ(qe::shippedDriverCacheFolder("", build), "");
    EXPECT_EQ(qe::shippedDriverCacheFolder(build, ""), "");
}

// The environment of one test, put back as it was.
class DriverCacheEnvironment : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* const* name = qe::kDriverCacheVariables; *name; ++name) save(*name);
        save("QUILLAMON_DRIVER_CACHE");
        for (auto& [name, value] : saved_) ::unsetenv(name.c_str());
    }
    void TearDown() override {
        for (auto& [name, value] : saved_) {
            if (value.first)
                ::setenv(name.c_str(), value.second.c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    void save(const char* name) {
        const char* v = std::getenv(name);
        saved_[name] = {v != nullptr, v ? v : ""};
    }
    static std::string env(const char* name) {
        const char* v = std::getenv(name);
        return v ? v : "<unset>";
    }
    std::map<std::string, std::pair<bool, std::string>> saved_;
};

pid_t endedProcess() {
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// A headless run makes its own folder in the data folder (clearing those of runs that were
// killed, not those of runs still going), points Mesa at it and the shipped databases, and
// removes it when it ends.
TEST_F(DriverCacheEnvironment, HeadlessRunUsesAFolderOfItsOwnAndRemovesIt) {
    TempFolder temp;
    const fs::path shipped = temp.path / "shipped";
    const fs::path data = temp.path / "data";
    fs::create_directories(shipped);
    fs::create_directories(data);
    writeDatabase(shipped, "llvmpipe-a");
    const fs::path stale = data / ("driver-cache." + std::to_string(endedProcess()));
    const fs::path live = data / ("driver-cache." + std::to_string(::getppid()));
    const fs::path other = data / "driver-cache.notes";
    for (const fs::path& p : {stale, live, other}) fs::create_directories(p / "inside");

    qe::DriverCache cache;
    EXPECT_EQ(cache.setUp(true, shipped.string(), data.string()), DriverCachePlan::Use::Shipped);
    const fs::path mine = fs::canonical(data) / ("driver-cache." + std::to_string(::getpid()));
    EXPECT_TRUE(fs::is_directory(mine));
    EXPECT_EQ(env("MESA_SHADER_CACHE_DIR"), mine.string());
    EXPECT_EQ(env("MESA_DISK_CACHE_SINGLE_FILE"), "1");
    EXPECT_EQ(env("MESA_DISK_CACHE_READ_ONLY_FOZ_DBS"),
              qe::readOnlyDatabaseName(mine.string(), (fs::canonical(shipped) / "llvmpipe-a")));
    EXPECT_EQ(env("MESA_SHADER_CACHE_DISABLE"), "<unset>");
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(fs::exists(other));
    writeFile(mine / "written by the driver", "x");
    cache.finish();
    EXPECT_FALSE(fs::exists(mine));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(fs::is_regular_file(shipped / "llvmpipe-a.foz"));
}

// The shipped databases are read only by a headless run with no cache setting of the user's;
// QUILLAMON_DRIVER_CACHE chooses others (empty: none). Without them no folder is made.
TEST_F(DriverCacheEnvironment, NoFolderWithoutSomethingToRead) {
    TempFolder temp;
    const fs::path data = temp.path / "data";
    const fs::path shipped = temp.path / "shipped";
    fs::create_directories(data);
    fs::create_directories(shipped);
    writeDatabase(shipped, "llvmpipe-a");
    const std::string missing = (temp.path / "missing").string();
    struct Case {
        const char* name;
        bool headless;
        std::string shippedFolder;
        const char* userSetting;  // MESA_SHADER_CACHE_DIR, or none
        const char* chosen;       // QUILLAMON_DRIVER_CACHE, or none
        DriverCachePlan::Use use;
        const char* disable;  // MESA_SHADER_CACHE_DISABLE afterwards
    };
    const Case cases[] = {
        {"nothing shipped", true, missing, nullptr, nullptr, DriverCachePlan::Use::Off, "true"},
        {"none chosen", true, shipped.string(), nullptr, "", DriverCachePlan::Use::Off, "true"},
        {"a missing folder chosen", true, shipped.string(), nullptr, missing.c_str(),
         DriverCachePlan::Use::Off, "true"},
        {"the user's cache", true, shipped.string(), "/user/cache", nullptr,
         DriverCachePlan::Use::DriversOwn, "<unset>"},
        {"a window", false, shipped.string(), nullptr, nullptr, DriverCachePlan::Use::DriversOwn,
         "<unset>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unsetenv("MESA_SHADER_CACHE_DISABLE");
        ::unsetenv("MESA_SHADER_CACHE_DIR");
        if (c.userSetting) ::setenv("MESA_SHADER_CACHE_DIR", c.userSetting, 1);
        if (c.chosen)
            ::setenv("QUILLAMON_DRIVER_CACHE", c.chosen, 1);
        else
            ::unsetenv("QUILLAMON_DRIVER_CACHE");
        qe::DriverCache cache;
        EXPECT_EQ(cache.setUp(c.headless, c.shippedFolder, data.string()), c.use);
        EXPECT_EQ(env("MESA_SHADER_CACHE_DISABLE"), c.disable);
        EXPECT_EQ(env("MESA_SHADER_CACHE_DIR"), c.userSetting ? c.userSetting : "<unset>");
        EXPECT_EQ(env("MESA_DISK_CACHE_READ_ONLY_FOZ_DBS"), "<unset>");
        EXPECT_TRUE(fs::is_empty(data));
    }
}

}  // namespace
