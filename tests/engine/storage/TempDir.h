/*
 * Gives a test scratch files that are written and read back whole, as raw bytes, by name.
 */
#pragma once

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it at the end of scope.

#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace qe_test {

class TempDir {
  public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && base[0] ? base : "/tmp") + "/quillamon-test-XXXXXX";
        // mkdtemp rewrites the X's in place; if it fails, path_ stays empty and the destructor
        // removes nothing.
        if (::mkdtemp(&tmpl[0])) path_ = tmpl;
    }
    // FTW_DEPTH empties each folder before remove() reaches it; FTW_PHYS removes symlinks
    // themselves instead of following them.
    ~TempDir() {
        if (path_.empty()) return;
        ::nftw(
            path_.c_str(),
            [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }
    // A copy's destructor would delete the folder under the other object.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    void write(const std::string& name, const std::string& bytes) const {
        // The temporary stream closes with this statement, so read() sees the bytes at once.
        std::ofstream(file(name), std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

  private:
    std::string path_;
};

}  // namespace qe_test
