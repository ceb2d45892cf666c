#pragma once

// Where the game's files live.
//
// Assets are read by name through a list of search folders (the first folder that holds the
// name wins). Files the game writes go into one writable folder:
//   --data DIR (setWritableFolder), else $XDG_DATA_HOME/quillamon when XDG_DATA_HOME is set and
//   absolute, else $HOME/.local/share/quillamon.
// The folder is created on first use with mode 0700 (missing parents too).
//
// Names are always relative to their folder. A name that is empty, absolute, holds a ".."
// component or a NUL byte is refused with a warning: resolveAsset / writablePath return "",
// readAsset returns false. Main thread only.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qe {

class FileSystem {
  public:
    FileSystem() = default;

    // The current engine's instance, which the engine's services use by default.
    static FileSystem& shared();

    // --- assets ---
    void setAssetSearchPaths(std::vector<std::string> folders);
    void addAssetSearchPath(const std::string& folder);
    const std::vector<std::string>& assetSearchPaths() const { return assetPaths_; }

    // Full path of the first search folder's regular file with that name, or "".
    std::string resolveAsset(const std::string& name) const;
    // Reads the whole asset; false (and `out` emptied) when refused, missing or unreadable.
    bool readAsset(const std::string& name, std::vector<uint8_t>& out) const;

    // The size of a picture as the asset pipeline made it (the first search folder's
    // picture-sizes.txt: NAME<TAB>WIDTH<TAB>HEIGHT lines); false when it is not listed.
    bool pictureSize(const std::string& name, int& width, int& height) const;
    static constexpr const char* kPictureSizesFile = "picture-sizes.txt";

    // --- writable folder ---
    // Overrides the default location (the --data option). Takes effect on the next use.
    void setWritableFolder(const std::string& folder);
    // The folder, created if needed; "" when no folder can be found or created (one warning).
    std::string writableFolder();
    // Full path for `name` inside the writable folder (the folder is created), or "".
    std::string writablePath(const std::string& name);

    // The default folder for the given environment values (either may be null): pure.
    static std::string defaultWritableFolder(const char* xdgDataHome, const char* home);

    // True when `name` stays inside whatever folder it is joined to.
    static bool isSafeRelativeName(const std::string& name);

  private:
    std::vector<std::string> assetPaths_;
    mutable bool sizesLoaded_ = false;
    mutable std::map<std::string, std::pair<int, int>> pictureSizes_;
    std::string writableOverride_;
    std::string writableResolved_;
    bool writableFailed_ = false;
};

// Why `folder` cannot be the asset folder, "" when it can: it does not exist, is not a folder,
// cannot be read, or holds none of the game's assets (no list of picture sizes).
std::string assetFolderProblem(const std::string& folder);

// mkdir -p with `mode` for every folder it creates; true when `path` is a folder afterwards.
bool makeFolders(const std::string& path, unsigned mode = 0700);

// How a read of an outside file ended.
enum class ReadResult { Ok, Missing, NotRegular, TooLarge, Failed };

// Reads a regular file of at most `maxSize` bytes. It never blocks on a FIFO or a device (the
// file is opened non-blocking and checked before any byte is read), and a file over the limit
// is refused before its bytes are read. On failure `out` is empty and `why` (when given) says
// why in words: the errno text, "not a regular file (a FIFO)", "larger than ...".
ReadResult readRegularFile(const std::string& path, std::vector<uint8_t>& out, size_t maxSize,
                           std::string* why = nullptr);

// Whole-file read of a regular file; false when it cannot be opened or read (errno is ENOENT
// for a missing file).
bool readWholeFile(const std::string& path, std::vector<uint8_t>& out);

// Replaces `path` so that a crash at any moment leaves either the old file or the new one:
// writes a temporary in the same folder, fsyncs it, renames it over `path`, fsyncs the folder.
// Returns false (with a warning) and leaves the old file in place when any step fails.
// A process killed mid-write leaves a stray "<path>.tmp.XXXXXX" beside the file;
// removeStaleTemporaries clears them (only while no other process can be writing).
// `why`, when given, gets the failed step and its errno text.
bool writeFileAtomically(const std::string& path, const void* data, size_t size,
                         unsigned mode = 0600, std::string* why = nullptr);
inline bool writeFileAtomically(const std::string& path, const std::string& bytes,
                                unsigned mode = 0600) {
    return writeFileAtomically(path, bytes.data(), bytes.size(), mode);
}

// Removes the "<path>.tmp.XXXXXX" files that killed writers of `path` left behind; returns how
// many were removed.
int removeStaleTemporaries(const std::string& path);

// An exclusive advisory lock (flock) on a lock file, held until the object is destroyed.
class FileLock {
  public:
    enum class State { Held, HeldElsewhere, Unavailable };

    FileLock() = default;
    ~FileLock() { release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Creates `path` if needed and takes the lock without waiting. Unavailable (with `why`) when
    // the lock file cannot be opened or locked: the folder is read-only, say.
    State acquire(const std::string& path, std::string* why = nullptr);
    void release();
    bool held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// The kind of a file that is not a regular one, for messages ("a FIFO", "a folder").
std::string describeFileType(unsigned mode);

}  // namespace qe
