/*
 * Decides which shader cache variables the driver will find in the process environment.
 * DriverCache::setUp gathers the databases, clears folders left by dead runs and makes one for
 * this process; planDriverCache turns those facts into settings without changing the environment
 * itself, and setUp then applies them. The folder's name carries the process id, which is how a
 * later run tells a leftover from a folder still in use. finish removes the folder that setUp
 * remembered in runFolder_.
 */
#include "engine/desktop/DriverCache.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/base/Log.h"

namespace qe {

namespace fs = std::filesystem;

const char* const kDriverCacheVariables[] = {"MESA_SHADER_CACHE_DISABLE",
                                             "MESA_SHADER_CACHE_DIR",
                                             "MESA_GLSL_CACHE_DISABLE",
                                             "MESA_GLSL_CACHE_DIR",
                                             "MESA_DISK_CACHE_SINGLE_FILE",
                                             "MESA_DISK_CACHE_MULTI_FILE",
                                             "MESA_DISK_CACHE_DATABASE",
                                             "MESA_DISK_CACHE_READ_ONLY_FOZ_DBS",
                                             nullptr};

namespace {

// Two literals, because a hex escape takes in every hex digit after it: joined up, the F would
// become part of the number.
constexpr char kMark[] =
    "\x81"
    "FOSSILIZEDB";
// Leaves out the closing null that sizeof counts: 1 + 11 = 12 bytes.
constexpr size_t kMarkSize = sizeof(kMark) - 1;
constexpr size_t kHeaderSize = 16;  // the mark, three zero bytes and the format's version
// Mesa opens up to eight read-only databases beside its own.
constexpr size_t kMostDatabases = 8;
constexpr const char* kRunFolderPrefix = "driver-cache.";

// A missing, unreadable or too short file gives false rather than an error. The comparison runs
// only after all 12 bytes were read, so head is never compared half filled.
bool startsWithMark(const fs::path& file, uintmax_t minimumSize) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return false;
    uintmax_t size = fs::file_size(file, ec);
    if (ec || size < minimumSize) return false;
    std::ifstream in(file, std::ios::binary);
    char head[kMarkSize];
    return in.read(head, kMarkSize) && std::memcmp(head, kMark, kMarkSize) == 0;
}

// A variable set to an empty string still counts as set: only a null pointer from the lookup means
// unset.
bool anySet(const EnvironmentLookup& environment) {
    for (const char* const* name = kDriverCacheVariables; *name; ++name)
        if (environment(*name)) return true;
    return false;
}

// Folders of runs whose process is gone (killed before they could clear up).
void removeStaleRunFolders(const fs::path& dataFolder) {
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(dataFolder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kRunFolderPrefix, 0) != 0) continue;
        const std::string digits = name.substr(std::strlen(kRunFolderPrefix));
        // At most nine digits, so the largest value, 999999999, fits a 32-bit pid_t and stol
        // cannot throw.
        if (digits.empty() || digits.size() > 9 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const pid_t pid = pid_t(std::stol(digits));
        // Signal 0 delivers nothing and only tests whether the process exists. EPERM means it
        // lives under another user, so ESRCH alone counts as gone. A folder with our own id comes
        // from an earlier process that had the same number, which holds only because setUp calls
        // this before it makes its own folder.
        const bool gone = pid == ::getpid() || (::kill(pid, 0) != 0 && errno == ESRCH);
        std::error_code removeError;
        // is_directory follows links, so a link to a folder has to be ruled out separately.
        if (gone && entry.is_directory(removeError) && !entry.is_symlink(removeError))
            fs::remove_all(entry.path(), removeError);
    }
}

}  // namespace

DriverCachePlan planDriverCache(bool headless, const EnvironmentLookup& environment,
                                const std::vector<std::string>& databases,
                                const std::string& runFolder) {
    DriverCachePlan plan;
    if (!headless || anySet(environment)) return plan;
    // Without databases the run folder would not help either, so both cases switch the cache off.
    if (databases.empty() || runFolder.empty()) {
        plan.use = DriverCachePlan::Use::Off;
        plan.settings = {{"MESA_SHADER_CACHE_DISABLE", "true"}};
        return plan;
    }
    std::string names;
    for (const std::string& database : databases) {
        if (!names.empty()) names += ',';
        names += readOnlyDatabaseName(runFolder, database);
    }
    plan.use = DriverCachePlan::Use::Shipped;
    plan.settings = {{"MESA_SHADER_CACHE_DIR", runFolder},
                     {"MESA_DISK_CACHE_SINGLE_FILE", "1"},
                     {"MESA_DISK_CACHE_READ_ONLY_FOZ_DBS", names}};
    return plan;
}

// For runFolder /data/driver-cache.42 the path has two parts, so depth is 5 + 2 = 7, and /build/x
// becomes seven "../" followed by build/x. Both paths must be absolute, since their root is
// dropped here.
std::string readOnlyDatabaseName(const std::string& runFolder, const std::string& database) {
    // Mesa's folder is <runFolder>/mesa_shader_cache_sf/<driver id>/<driver name>; two steps
    // more than that cost nothing (the root is its own parent) and leave room for one more level.
    size_t depth = 5;
    for (const fs::path& part : fs::path(runFolder).relative_path())
        if (!part.empty()) ++depth;
    std::string name;
    for (size_t i = 0; i < depth; ++i) name += "../";
    return name + fs::path(database).relative_path().string();
}

std::vector<std::string> shippedDriverDatabases(const std::string& folder) {
    std::vector<std::string> out;
    if (folder.empty()) return out;
    std::error_code ec;
    const fs::path base = fs::absolute(folder, ec).lexically_normal();
    if (ec) return out;
    for (const fs::directory_entry& entry : fs::directory_iterator(base, ec)) {
        const fs::path& file = entry.path();
        const std::string name = file.filename().string();
        const std::string suffix = "_idx.foz";
        // With <= a file named just "_idx.foz" is passed over too, as its stem would be empty.
        if (name.size() <= suffix.size() ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string stem = name.substr(0, name.size() - suffix.size());
        // One byte more than the 16 of the header, so a file that holds a header and no entries is
        // left out.
        if (!startsWithMark(file, kHeaderSize + 1) ||
            !startsWithMark(base / (stem + ".foz"), kHeaderSize + 1))
            continue;
        out.push_back((base / stem).string());
    }
    // Directory order is unspecified; sorting before the cut makes the same databases survive it
    // on each run.
    std::sort(out.begin(), out.end());
    if (out.size() > kMostDatabases) out.resize(kMostDatabases);
    return out;
}

std::string shippedDriverCacheFolder(const std::string& programDir, const std::string& buildDir) {
    std::error_code ec;
    // equivalent compares the folders themselves, not their spelling, so a link or a trailing
    // slash still matches. A folder that does not exist gives an empty result.
    if (programDir.empty() || buildDir.empty() || !fs::equivalent(programDir, buildDir, ec) || ec)
        return {};
    return (fs::path(buildDir) / "driver-cache").string();
}

DriverCachePlan::Use DriverCache::setUp(bool headless, const std::string& shippedFolder,
                                        const std::string& dataFolder) {
    const EnvironmentLookup environment = [](const char* name) { return std::getenv(name); };
    std::vector<std::string> databases;
    if (headless && !anySet(environment)) {
        const char* chosen = std::getenv("QUILLAMON_DRIVER_CACHE");
        databases = shippedDriverDatabases(chosen ? std::string(chosen) : shippedFolder);
    }
    std::string runFolder;
    if (!databases.empty() && !dataFolder.empty()) {
        std::error_code ec;
        // Links must be resolved here: readOnlyDatabaseName counts the parts of this path, and
        // ".." climbs the real folders, which may lie deeper than a linked path shows.
        const fs::path data = fs::canonical(dataFolder, ec);
        if (!ec) {
            removeStaleRunFolders(data);
            const fs::path mine = data / (kRunFolderPrefix + std::to_string(::getpid()));
            // create_directory returns false without an error when the folder already exists, so a
            // leftover that could not be removed is not reused; runFolder stays empty and the plan
            // becomes Off.
            if (fs::create_directory(mine, ec) && !ec) {
                ::chmod(mine.c_str(), 0700);
                runFolder = mine.string();
            }
        }
        if (runFolder.empty())
            logf(LogLevel::Warn, "no folder for the driver's shader cache in %s: it compiles anew",
                 printable(dataFolder).c_str());
    }
    const DriverCachePlan plan = planDriverCache(headless, environment, databases, runFolder);
    for (const auto& [name, value] : plan.settings) ::setenv(name.c_str(), value.c_str(), 1);
    runFolder_ = runFolder;  // made only for a run that uses it
    return plan.use;
}

// Clearing runFolder_ makes a second call, such as the one from the destructor, do nothing.
void DriverCache::finish() {
    if (runFolder_.empty()) return;
    std::error_code ec;
    fs::remove_all(runFolder_, ec);
    runFolder_.clear();
}

}  // namespace qe
