/*
 * Maps asset and save names to paths and does the POSIX work of reading, replacing and locking
 * files. The class members check a name, then join it to a search folder or the writable folder;
 * the free functions take finished paths and do not check names. The reads here all end in
 * readRegularFile, which examines the opened file before taking its bytes. The writable folder and
 * the list of picture sizes are worked out on first use and kept, and the setters drop what they
 * make out of date.
 */
#include "engine/storage/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/services/Engine.h"

namespace qe {

namespace {

// An empty folder leaves the name as it is, and a trailing slash is not doubled: "a/" and "b" give
// "a/b".
std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// "a/b.txt" gives "a", a bare "b.txt" gives "." and "/b.txt" gives "/", so the result can always
// be opened as a folder name.
std::string parentFolder(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool isFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// stat follows symbolic links, so a link to a regular file counts as one.
bool isRegularFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// write may take fewer bytes than asked, so the loop moves on by what was taken until nothing is
// left. On failure errno still holds write's reason.
bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            // A signal came before any byte was written, so the same write is tried again.
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

FileSystem& FileSystem::shared() {
    return Engine::current().get<FileSystem>(ServiceStage::Files, "files");
}

// Works on the text alone, one part between slashes at a time: "a/../b" is refused, while "a..b"
// passes because only a whole part equal to ".." counts.
bool FileSystem::isSafeRelativeName(const std::string& name) {
    if (name.empty() || name.front() == '/') return false;
    // C calls stop at a NUL, so the path they open would differ from the string checked here.
    if (name.find('\0') != std::string::npos) return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

void FileSystem::setAssetSearchPaths(std::vector<std::string> folders) {
    assetPaths_ = std::move(folders);
    // The list of sizes comes from the search folders, so new folders make the next pictureSize
    // read it again.
    sizesLoaded_ = false;
}

void FileSystem::addAssetSearchPath(const std::string& folder) {
    // Added at the end, so folders already in the list win for a name that both hold.
    assetPaths_.push_back(folder);
    sizesLoaded_ = false;
}

bool FileSystem::pictureSize(const std::string& name, int& width, int& height) const {
    if (!sizesLoaded_) {
        // Set before the read, so a missing list is looked for once and not again for every
        // picture.
        sizesLoaded_ = true;
        pictureSizes_.clear();
        std::string path = resolveAsset(kPictureSizesFile);
        std::vector<uint8_t> bytes;
        std::string why;
        // The list may be at most 4 MiB. After a failure `bytes` is empty, so the loop below adds
        // nothing and every lookup returns false.
        if (path.empty() || readRegularFile(path, bytes, 4u << 20, &why) != ReadResult::Ok) {
            warnOnce("picture-sizes",
                     "no list of picture sizes in the asset folder (%s); a "
                     "missing picture is drawn 64 x 64",
                     path.empty() ? "missing" : why.c_str());
        }
        std::string text(bytes.begin(), bytes.end());
        size_t pos = 0;
        while (pos < text.size()) {
            size_t end = text.find('\n', pos);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(pos, end - pos);
            pos = end + 1;
            // Splitting at the last two tabs lets the name itself hold tabs. A tab at position 0
            // is ruled out first, because tab2 - 1 would wrap round and search the whole line.
            size_t tab2 = line.rfind('\t');
            size_t tab1 = tab2 == std::string::npos || tab2 == 0 ? std::string::npos
                                                                 : line.rfind('\t', tab2 - 1);
            if (tab1 == std::string::npos) continue;
            // atoi stops at the first character that is not a digit, so the width ends at the
            // second tab. Text without a number gives 0 and the line is dropped below.
            int w = std::atoi(line.c_str() + tab1 + 1);
            int h = std::atoi(line.c_str() + tab2 + 1);
            // A name listed twice keeps the size from its later line.
            if (w > 0 && h > 0) pictureSizes_[line.substr(0, tab1)] = {w, h};
        }
    }
    auto it = pictureSizes_.find(name);
    // `width` and `height` are left untouched for an unlisted name.
    if (it == pictureSizes_.end()) return false;
    width = it->second.first;
    height = it->second.second;
    return true;
}

std::string FileSystem::resolveAsset(const std::string& name) const {
    if (!isSafeRelativeName(name)) {
        warnOnce("asset-name:" + name, "refusing asset name \"%s\": it leaves the asset folder",
                 printable(name).c_str());
        return std::string();
    }
    for (const std::string& folder : assetPaths_) {
        std::string path = joinPath(folder, name);
        // A folder or FIFO of that name does not end the search; the next search folder is tried.
        if (isRegularFile(path)) {
            if (logs(LogLevel::Debug))
                logf(LogLevel::Debug, "asset %s from %s", printable(name).c_str(),
                     printable(path).c_str());
            return path;
        }
    }
    return std::string();
}

bool FileSystem::readAsset(const std::string& name, std::vector<uint8_t>& out) const {
    out.clear();
    std::string path = resolveAsset(name);
    if (path.empty()) return false;
    return readWholeFile(path, out);
}

void FileSystem::setWritableFolder(const std::string& folder) {
    writableOverride_ = folder;
    // Forgetting the resolved folder makes the next writableFolder() choose again, and clearing
    // the flag lets a new failure be logged.
    writableResolved_.clear();
    writableFailed_ = false;
}

std::string FileSystem::defaultWritableFolder(const char* xdgDataHome, const char* home) {
    // Relative XDG values are to be ignored, as the base-directory rules say.
    if (xdgDataHome && xdgDataHome[0] == '/') return joinPath(xdgDataHome, "quillamon");
    if (home && home[0] != '\0') return joinPath(joinPath(home, ".local/share"), "quillamon");
    return std::string();
}

std::string FileSystem::writableFolder() {
    // The environment is read only while no folder has been chosen; after that the choice stays
    // until setWritableFolder.
    if (writableResolved_.empty()) {
        writableResolved_ =
            writableOverride_.empty()
                ? defaultWritableFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"))
                : writableOverride_;
        if (writableResolved_.empty()) {
            // The flag keeps a run of failures to one warning. A success clears it, so a later
            // failure is logged again.
            if (!writableFailed_)
                logf(LogLevel::Warn, "no writable folder: neither XDG_DATA_HOME nor HOME is set");
            writableFailed_ = true;
            return std::string();
        }
    }
    // Checked on every use, so a folder removed while the game runs comes back.
    if (!makeFolders(writableResolved_, 0700)) {
        if (!writableFailed_)
            logf(LogLevel::Warn, "cannot create the writable folder %s: %s",
                 printable(writableResolved_).c_str(), std::strerror(errno));
        writableFailed_ = true;
        return std::string();
    }
    writableFailed_ = false;
    return writableResolved_;
}

std::string FileSystem::writablePath(const std::string& name) {
    if (!isSafeRelativeName(name)) {
        logf(LogLevel::Warn, "refusing file name \"%s\": it leaves the writable folder",
             printable(name).c_str());
        return std::string();
    }
    // Only the writable folder itself is created: for the name "a/b" the folder "a" is not made
    // here.
    std::string folder = writableFolder();
    if (folder.empty()) return std::string();
    return joinPath(folder, name);
}

std::string assetFolderProblem(const std::string& folder) {
    struct stat st;
    if (folder.empty()) return "no folder given";
    if (::stat(folder.c_str(), &st) != 0) return std::string("not found: ") + std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return "is not a folder (it is " + describeFileType(st.st_mode) + ")";
    // Reading lists the folder's entries, and the execute right is needed to reach the files in
    // it.
    if (::access(folder.c_str(), R_OK | X_OK) != 0)
        return std::string("cannot be read: ") + std::strerror(errno);
    if (!isRegularFile(joinPath(folder, FileSystem::kPictureSizesFile)))
        return std::string("holds none of the game's assets (no ") + FileSystem::kPictureSizesFile +
               ")";
    return std::string();
}

bool makeFolders(const std::string& path, unsigned mode) {
    if (path.empty()) return false;
    if (isFolder(path)) return true;
    size_t pos = 0;
    while (pos != std::string::npos) {
        // Starting one past the last slash skips a leading one: "/a/b" tries "/a", then "/a/b".
        // When no slash is left, substr takes the whole path and the loop ends after that turn.
        pos = path.find('/', pos + 1);
        std::string prefix = path.substr(0, pos);
        if (prefix.empty() || isFolder(prefix)) continue;
        // EEXIST is accepted because another process may have just made the folder. A plain file
        // in the way gives it too, which is why the last line checks the path again.
        if (::mkdir(prefix.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST)
            return false;
    }
    return isFolder(path);
}

std::string describeFileType(unsigned mode) {
    if (S_ISREG(mode)) return "a file";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "not a plain file";
}

ReadResult readRegularFile(const std::string& path, std::vector<uint8_t>& out, size_t maxSize,
                           std::string* why) {
    out.clear();
    // Drops bytes already read, so a failed read never hands back part of a file.
    auto fail = [&](ReadResult result, const std::string& reason) {
        out.clear();
        if (why) *why = reason;
        return result;
    };
    // Non-blocking, so that opening a FIFO with no writer, or a device, returns at once.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        int saved = errno;
        ReadResult r = saved == ENOENT ? ReadResult::Missing : ReadResult::Failed;
        fail(r, std::strerror(saved));
        // Put back after the strings are built, since that work may change errno and callers may
        // read it.
        errno = saved;
        return r;
    }
    struct stat st;
    // Asks the open descriptor rather than the path, so the type and size belong to the very file
    // that is read, even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        int saved = errno;
        ::close(fd);
        fail(ReadResult::Failed, std::strerror(saved));
        errno = saved;
        return ReadResult::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return fail(ReadResult::NotRegular,
                    "not a regular file (" + describeFileType(st.st_mode) + ")");
    }
    // Checked before memory is reserved. A file of exactly `maxSize` bytes is still accepted.
    if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > maxSize) {
        ::close(fd);
        errno = EFBIG;
        return fail(ReadResult::TooLarge, "larger than " + std::to_string(maxSize) + " bytes (" +
                                              std::to_string(st.st_size) + ")");
    }
    out.reserve(static_cast<size_t>(st.st_size));
    uint8_t buf[65536];
    // Reads until the end rather than for st_size bytes; the size only guides the reserve, so a
    // file that shrinks or grows meanwhile is still read to its end within the limit.
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            int saved = errno;
            ::close(fd);
            fail(ReadResult::Failed, std::strerror(saved));
            errno = saved;
            return ReadResult::Failed;
        }
        if (n == 0) break;
        // The file may grow while it is read: the limit holds for what is read, too.
        if (out.size() + static_cast<size_t>(n) > maxSize) {
            ::close(fd);
            errno = EFBIG;
            return fail(ReadResult::TooLarge,
                        "larger than " + std::to_string(maxSize) + " bytes (it grew)");
        }
        out.insert(out.end(), buf, buf + n);
    }
    ::close(fd);
    return ReadResult::Ok;
}

bool readWholeFile(const std::string& path, std::vector<uint8_t>& out) {
    // SIZE_MAX in effect switches the size limit off.
    return readRegularFile(path, out, SIZE_MAX) == ReadResult::Ok;
}

int removeStaleTemporaries(const std::string& path) {
    std::string folder = parentFolder(path);
    size_t slash = path.find_last_of('/');
    // For "d/save.dat" the prefix is "save.dat.tmp.", 13 characters, so only names of 19
    // characters can match below.
    std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp.";
    int removed = 0;
    DIR* d = ::opendir(folder.c_str());
    if (!d) return 0;
    while (dirent* entry = ::readdir(d)) {
        std::string name = entry->d_name;
        // mkostemp's six characters, nothing else.
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        // Removes by name relative to the open folder, so the full path need not be rebuilt. A
        // file that cannot be removed is just not counted.
        if (::unlinkat(::dirfd(d), name.c_str(), 0) == 0) ++removed;
    }
    ::closedir(d);
    return removed;
}

FileLock::State FileLock::acquire(const std::string& path, std::string* why) {
    // Lets any earlier lock go first, so an object holds at most one lock and a failed acquire
    // leaves it with none.
    release();
    // O_NOFOLLOW refuses a symbolic link as the lock file, and 0600 applies only when the file is
    // created.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW,
                    0600);
    if (fd < 0) {
        if (why) *why = std::strerror(errno);
        return State::Unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int saved = errno;
        ::close(fd);
        // Another open of the file has the lock. flock ties a lock to the open, so a second
        // FileLock in this same process gets this answer too. `why` is not filled here.
        if (saved == EWOULDBLOCK) return State::HeldElsewhere;
        if (why) *why = std::strerror(saved);
        return State::Unavailable;
    }
    fd_ = fd;
    return State::Held;
}

void FileLock::release() {
    // The lock file stays on disk: removing it could let two processes lock different files under
    // one name.
    if (fd_ >= 0) ::close(fd_);  // closing the last descriptor lets the lock go
    fd_ = -1;
}

bool writeFileAtomically(const std::string& path, const void* data, size_t size, unsigned mode,
                         std::string* why) {
    std::string folder = parentFolder(path);
    // The temporary sits beside the target because rename cannot cross file systems. mkostemp
    // overwrites the X characters in place, so `tmp` then holds the real name.
    std::string tmp = path + ".tmp.XXXXXX";
    int fd = ::mkostemp(&tmp[0], O_CLOEXEC);
    if (fd < 0) {
        int saved = errno;
        if (why) *why = std::string("create a temporary: ") + std::strerror(saved);
        logf(LogLevel::Warn, "cannot write %s: %s", printable(path).c_str(), std::strerror(saved));
        return false;
    }
    // Names the first step that failed; the later ones are skipped once it is set.
    const char* step = nullptr;
    // mkostemp creates the file with mode 0600; fchmod then sets exactly `mode`, which the umask
    // does not alter.
    if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) step = "chmod";
    if (!step && !writeAll(fd, static_cast<const char*>(data), size)) step = "write";
    // The data must be on disk before the rename, or a crash could leave the new name pointing at
    // missing contents.
    if (!step && ::fsync(fd) != 0) step = "fsync";
    // Runs even after a failure so the descriptor is not leaked, but its own error counts only
    // when no earlier step failed.
    if (::close(fd) != 0 && !step) step = "close";
    if (!step && ::rename(tmp.c_str(), path.c_str()) != 0) step = "rename";
    if (step) {
        int saved = errno;
        ::unlink(tmp.c_str());
        if (why) *why = std::string(step) + ": " + std::strerror(saved);
        logf(LogLevel::Warn, "cannot write %s (%s): %s", printable(path).c_str(), step,
             std::strerror(saved));
        return false;
    }
    // The rename is only durable once the folder's entry is on disk.
    int dirfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new file is already in place, so a failure here does not change the result.
    if (dirfd >= 0) {
        ::fsync(dirfd);
        ::close(dirfd);
    }
    return true;
}

}  // namespace qe
