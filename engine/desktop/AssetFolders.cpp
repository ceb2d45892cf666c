/*
 * Builds an ordered list of folders without duplicates and picks the first that exists on disk.
 * The program's own folder, taken from /proc/self/exe or else argv0, anchors the relative entries.
 * Filesystem queries report through error codes, so a failed lookup counts as no match instead of
 * throwing.
 */
#include "engine/desktop/AssetFolders.h"

#include <filesystem>
#include <system_error>

namespace qe {

namespace fs = std::filesystem;

std::vector<std::string> assetFolderCandidates(const std::string& programDir,
                                               const std::vector<std::string>& nearProgram,
                                               const std::string& builtIn,
                                               const std::string& buildDir) {
    std::vector<std::string> out;
    auto add = [&out](const fs::path& p) {
        // Works on the text alone, so the path need not exist: /opt/bin with ../share gives
        // /opt/share.
        std::string s = p.lexically_normal().string();
        while (s.size() > 1 && s.back() == '/') s.pop_back();
        for (const std::string& seen : out)
            if (seen == s) return;
        out.push_back(s);
    };
    for (const std::string& rel : nearProgram) {
        if (rel.empty()) continue;
        fs::path p(rel);
        if (p.is_absolute())
            add(p);
        else if (!programDir.empty())
            add(fs::path(programDir) / p);
    }
    std::error_code ec;
    // If either folder is missing, equivalent() gives no match and builtIn stays out.
    bool inBuildDir = programDir.empty() ||
                      (!buildDir.empty() && fs::equivalent(programDir, buildDir, ec) && !ec);
    if (!builtIn.empty() && inBuildDir) add(fs::path(builtIn));
    return out;
}

std::string firstExistingFolder(const std::vector<std::string>& candidates) {
    for (const std::string& c : candidates) {
        std::error_code ec;
        if (fs::is_directory(c, ec)) return c;
    }
    return {};
}

std::string programFolder(const char* argv0) {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && self.is_absolute()) return self.parent_path().string();
    if (!argv0 || !*argv0) return {};
    fs::path given(argv0);
    // A bare name was found on PATH; its folder is not known from argv0 alone.
    if (!given.has_parent_path()) return {};
    // A relative argv0 resolves against the current directory, so call this before anything
    // changes it.
    fs::path absolute = fs::absolute(given, ec);
    if (ec) return {};
    return absolute.lexically_normal().parent_path().string();
}

}  // namespace qe
