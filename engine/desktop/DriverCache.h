#pragma once

// The software driver's compiled shader code, made once at build time. llvmpipe compiles each
// new way of drawing with LLVM (7-45 ms each), and a headless run may write nothing outside its
// data folder, so it cannot keep Mesa's own shader cache in the user's cache folder. The build
// runs the game once per way the driver compiles (fast runs compile without optimisation) and
// keeps the databases Mesa wrote (one file pair each, Mesa's fossilize format) in the build
// folder. A headless run hands them to Mesa read-only and gives Mesa a folder of its own inside
// the data folder for the rest, removed when the run ends. Mesa finds an entry only when the
// driver build, its compile flags and the CPU match what made it; anything else it compiles as
// it would without, and so it does with a missing, empty or damaged database.

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qe {

// Any of these set by the user: Mesa's cache is theirs to choose, and the run leaves it alone.
extern const char* const kDriverCacheVariables[];

struct DriverCachePlan {
    enum class Use {
        DriversOwn,  // the environment as it is: a window run, or the user's own settings
        Off,         // no cache at all: nothing to read, and nowhere of the run's own to write
        Shipped,     // the build's databases read-only, new code into the run's own folder
    };
    Use use = Use::DriversOwn;
    std::vector<std::pair<std::string, std::string>> settings;  // variables to set
};

using EnvironmentLookup = std::function<const char*(const char*)>;

// What a run does with the driver's cache. databases are the shipped ones (paths without
// ".foz"); runFolder is the run's own cache folder, absolute, or "" when it could not be made.
DriverCachePlan planDriverCache(bool headless, const EnvironmentLookup& environment,
                                const std::vector<std::string>& databases,
                                const std::string& runFolder);

// Mesa opens read-only databases by names relative to its own folder, a few levels under the
// cache folder it is given; going up from there past the root, the name reaches any absolute path.
std::string readOnlyDatabaseName(const std::string& runFolder, const std::string& database);

// The databases in folder that look whole (X.foz and X_idx.foz, both starting with the
// format's mark, the index holding at least one entry), as absolute paths without ".foz",
// sorted; at most the few Mesa opens. Nothing for a missing folder.
std::vector<std::string> shippedDriverDatabases(const std::string& folder);

// The build's databases when the program runs from the build folder it was built into.
std::string shippedDriverCacheFolder(const std::string& programDir, const std::string& buildDir);

// Sets the environment for the driver before the GL context is made, and removes the run's own
// folder when it goes. QUILLAMON_DRIVER_CACHE=DIR takes the databases from DIR instead of the
// build folder (empty: none).
class DriverCache {
  public:
    DriverCache() = default;
    DriverCache(const DriverCache&) = delete;
    DriverCache& operator=(const DriverCache&) = delete;
    ~DriverCache() { finish(); }

    DriverCachePlan::Use setUp(bool headless, const std::string& shippedFolder,
                               const std::string& dataFolder);
    void finish();

  private:
    std::string runFolder_;
};

}  // namespace qe
