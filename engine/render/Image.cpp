/*
 * Loads, saves and adjusts RGBA8 pictures. A load first waits for any write pending on its path,
 * then checks the opened file and either copies the pixels from a mutex-guarded memory of recent
 * pictures or reads, decodes and offers them to it. A save encodes into a temporary, renames it
 * into place and offers its pixels to the same memory. When saving aside is on, a separate thread
 * runs that same save, and its result is collected by whichever thread next waits for the path.
 */
#include "engine/render/Image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <list>
#include <mutex>
#include <thread>

namespace qe {

namespace {

// What tells one state of a file from another: a rewrite either replaces the inode (ours go
// through a rename) or changes the size or the change time.
struct FileState {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modifiedNs = 0;
    // File times can be set back by a program, but the change time moves on when that happens, so
    // a same-size rewrite in place still shows here.
    long long changedNs = 0;
    bool operator==(const FileState& o) const {
        return device == o.device && inode == o.inode && size == o.size &&
               modifiedNs == o.modifiedNs && changedNs == o.changedNs;
    }
};

// Seconds and nanoseconds are folded into one count, so two writes within the same second can
// still differ: 5 s and 20 ns become 5000000020.
FileState stateOf(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_size,
            (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec,
            (long long)st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec};
}

// Holds at most one entry per path, and `bytes_` is the sum of the entries' pixel sizes, so
// whatever adds or removes an entry must adjust it. Public methods take `mutex_` themselves;
// trim() expects it to be held already.
class RecentPictures {
  public:
    void setBudget(size_t bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        budget_ = bytes;
        copied_ = 0;
        trim();
    }
    // A hit needs both the path and the file state to match. An entry whose state differs
    // describes a file since rewritten, so it is dropped and the caller has to decode. On a miss
    // the output arguments are left alone.
    bool copy(const std::string& path, const FileState& state, Image& out, uint64_t* serial,
              std::shared_ptr<const void>* attached) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = kept_.begin(); it != kept_.end(); ++it) {
            if (it->path != path) continue;
            if (!(it->state == state)) {
                bytes_ -= it->image.rgba.size();
                kept_.erase(it);
                return false;
            }
            // Splicing moves the list node to the front without copying its pixels, and `it` stays
            // valid for the lines below.
            kept_.splice(kept_.begin(), kept_, it);
            out = it->image;
            if (serial) *serial = it->serial;
            if (attached) *attached = it->attached;
            ++copied_;
            return true;
        }
        return false;
    }
    // The kept picture's serial, 0 when it was not kept.
    uint64_t keep(const std::string& path, const FileState& state, const Image& image) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Turning down a picture larger than the whole budget ensures that trim() below never
        // removes the entry just added, so the serial returned is that of a kept picture. With a
        // budget of 0 this refuses every picture that has pixels.
        if (image.rgba.size() > budget_) return 0;
        for (auto it = kept_.begin(); it != kept_.end(); ++it)
            if (it->path == path) {
                bytes_ -= it->image.rgba.size();
                kept_.erase(it);
                break;
            }
        // A replaced path gets a new serial and no attachment, so an attach() still carrying the
        // old serial finds nothing and cannot mark the new pixels with old measurements.
        kept_.push_front({path, state, image, ++serials_, nullptr});
        bytes_ += image.rgba.size();
        trim();
        return serials_;
    }
    void attach(uint64_t serial, std::shared_ptr<const void> what) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (Entry& e : kept_)
            if (e.serial == serial) e.attached = std::move(what);
    }
    RecentPictureCounts counts() {
        std::lock_guard<std::mutex> lock(mutex_);
        return {kept_.size(), bytes_, copied_};
    }

  private:
    struct Entry {
        std::string path;
        FileState state;
        Image image;
        uint64_t serial;
        std::shared_ptr<const void> attached;
    };
    // Drops entries from the least recently used end until the rest fit. With a budget of 100
    // bytes and entries of 50, 40 and 30 from front to back, the total of 120 loses the 30 and
    // stops at 90.
    void trim() {
        while (bytes_ > budget_ && !kept_.empty()) {
            bytes_ -= kept_.back().image.rgba.size();
            kept_.pop_back();
        }
    }
    std::mutex mutex_;
    std::list<Entry> kept_;  // most recently used first
    size_t budget_ = 0;
    size_t bytes_ = 0;
    size_t copied_ = 0;
    // The last serial given out. It is incremented before use, so the first is 1 and 0 is free to
    // mean "not kept".
    uint64_t serials_ = 0;
};

RecentPictures& recentPictures() {
    static RecentPictures recent;
    return recent;
}

}  // namespace

void keepRecentPictures(size_t budgetBytes) {
    recentPictures().setBudget(budgetBytes);
}

RecentPictureCounts recentPictureCounts() {
    return recentPictures().counts();
}

// Coordinates outside the picture read as transparent black. Inside, the offset is (y * width + x)
// * 4, so (3, 2) in a picture 10 wide starts at byte 92; this relies on `rgba` holding width *
// height * 4 bytes.
Color4B Image::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
    const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Image::setPixel(int x, int y, Color4B c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

// Swaps rows from the outside in through one spare row. With 5 rows, 0 and 4 then 1 and 3 change
// places, and the middle one stays.
void Image::flipRows() {
    size_t stride = size_t(width) * 4;
    std::vector<uint8_t> row(stride);
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = &rgba[size_t(y) * stride];
        uint8_t* b = &rgba[size_t(height - 1 - y) * stride];
        std::memcpy(row.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, row.data(), stride);
    }
}

void attachToRecentPicture(uint64_t kept, std::shared_ptr<const void> what) {
    if (kept) recentPictures().attach(kept, std::move(what));
}

bool loadPngFile(const std::string& path, Image& out, std::string* error) {
    return loadPngFile(path, out, error, nullptr, nullptr);
}

bool loadPngFile(const std::string& path, Image& out, std::string* error, uint64_t* kept,
                 std::shared_ptr<const void>* attached) {
    awaitPictureWrite(path);
    // Cleared before anything can fail, so a failed load reports serial 0 and no attachment
    // instead of the caller's earlier values.
    if (kept) *kept = 0;
    if (attached) attached->reset();
    out = Image();
    // Non-blocking and checked before reading: a FIFO or a device under a picture's name (in
    // the writable folder, say) must not stop the game.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (error) *error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st;
    // Far above any picture the game makes; the decoder bounds the pixels separately.
    const off_t kMaxBytes = off_t(256) << 20;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxBytes) {
        ::close(fd);
        if (error) *error = path + " is not a regular file of a picture's size";
        return false;
    }
    // The state is taken before the bytes are read. If the file is rewritten during the read, the
    // entry is kept under the older state and the next load sees a mismatch and decodes again.
    const FileState state = stateOf(st);
    if (recentPictures().copy(path, state, out, kept, attached)) {
        ::close(fd);
        return true;
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(size_t(st.st_size));
    uint8_t buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved first because close() may overwrite errno.
            int err = errno;
            ::close(fd);
            if (error) *error = "cannot read " + path + ": " + std::strerror(err);
            return false;
        }
        // The file can grow after fstat, so the limit is checked again for each chunk. A chunk
        // that would pass it is not added, and decoding goes on with what was read before.
        if (n == 0 || bytes.size() + size_t(n) > size_t(kMaxBytes)) break;
        bytes.insert(bytes.end(), buf, buf + n);
    }
    ::close(fd);
    if (!decodePng(bytes.data(), bytes.size(), out, error)) return false;
    const uint64_t serial = recentPictures().keep(path, state, out);
    if (kept) *kept = serial;
    return true;
}

bool savePngFile(const std::string& path, const Image& image, int compressionLevel,
                 std::string* error) {
    std::vector<uint8_t> bytes;
    if (!encodePng(image, bytes, compressionLevel)) {
        if (error) *error = "the picture cannot be encoded";
        return false;
    }
    std::string tmp = path + ".tmp";
    // Takes the error number as an argument because the callers close or unlink the temporary
    // first, which may change errno.
    auto fail = [&](const char* step, int err) {
        if (error) *error = std::string(step) + ": " + std::strerror(err);
        return false;
    };
    int fd =
        ::open(tmp.c_str(),
               O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0644);
    if (fd < 0) return fail("create", errno);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (error) *error = "create: " + tmp + " is not a regular file";
        return false;
    }
    const uint8_t* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        // A write that returns 0 without an error is treated as an I/O error, otherwise the loop
        // could spin forever. Short writes are normal and just advance `p`.
        if (n <= 0) {
            int err = n < 0 ? errno : EIO;
            ::close(fd);
            ::unlink(tmp.c_str());
            return fail("write", err);
        }
        p += n;
        left -= size_t(n);
    }
    // Some file systems report a failed write only at close, so the temporary must not replace the
    // old picture until this succeeds.
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        return fail("close", err);
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        return fail("rename", err);
    }
    // What decoding the file gives back, kept for the next read of it (the game shows what it
    // has just saved).
    struct stat saved;
    // The state is read after the rename, since renaming can itself move the change time. The 8192
    // limit matches the decoder's default: a picture 9000 wide would be refused when loaded from
    // disk, so it must not be served from memory either.
    if (image.width <= 8192 && image.height <= 8192 && ::stat(path.c_str(), &saved) == 0 &&
        S_ISREG(saved.st_mode))
        recentPictures().keep(path, stateOf(saved), image);
    return true;
}

namespace {

struct PictureWrite {
    std::string path;
    // Must be joined before the struct is destroyed, because destroying a joinable std::thread
    // ends the program.
    std::thread writer;
    bool ok = false;  // written by `writer`, read once it is joined
    std::string why;
    PictureWriteFailed ifFailed;
};

struct PictureWrites {
    std::mutex mutex;  // guards `pending` and `aside`
    std::vector<std::unique_ptr<PictureWrite>> pending;
    bool aside = false;
    std::atomic<size_t> count{0};  // pending.size(), read without the lock
    // Held while a write is joined and its failure reported, so that a second thread waiting
    // for the same file does not read it before then (recursive: a report may read a file).
    std::recursive_mutex joining;

    // Takes out the first write pending for `path` (all of them when empty).
    std::unique_ptr<PictureWrite> take(const std::string& path) {
        // Erasing keeps the order of the rest, so repeated calls hand writes out in the order they
        // were asked for.
        std::lock_guard<std::mutex> lock(mutex);
        for (auto it = pending.begin(); it != pending.end(); ++it) {
            if (path.empty() || (*it)->path == path) {
                std::unique_ptr<PictureWrite> write = std::move(*it);
                pending.erase(it);
                count.store(pending.size(), std::memory_order_release);
                return write;
            }
        }
        return nullptr;
    }

    // Waits for the writes pending for `path` (for every path when empty).
    void await(const std::string& path) {
        if (count.load(std::memory_order_acquire) == 0) {
            // A write just taken out may still be being joined.
            std::lock_guard<std::recursive_mutex> joined(joining);
            return;
        }
        std::lock_guard<std::recursive_mutex> joined(joining);
        // `joining` is already held when take() locks `mutex` for a moment. The mutex is free
        // again during the join and the report, so other threads can still queue writes meanwhile.
        while (std::unique_ptr<PictureWrite> write = take(path)) {
            write->writer.join();
            if (!write->ok && write->ifFailed) write->ifFailed(write->why);
        }
    }
};

PictureWrites& pictureWrites() {
    static PictureWrites* writes = new PictureWrites;  // never destroyed: writers may outlive exit
    return *writes;
}

}  // namespace

void savePicturesAside(bool aside) {
    PictureWrites& writes = pictureWrites();
    // Comes before the lock because take() locks the same non-recursive mutex; waiting with it
    // held would deadlock.
    if (!aside) writes.await("");
    std::lock_guard<std::mutex> lock(writes.mutex);
    writes.aside = aside;
}

void savePngFileAside(const std::string& path, Image image, int compressionLevel,
                      PictureWriteFailed ifFailed) {
    PictureWrites& writes = pictureWrites();
    // One write of a file at a time, in the order asked.
    writes.await(path);
#ifndef __EMSCRIPTEN__  // the browser's build has no threads
    std::lock_guard<std::mutex> lock(writes.mutex);
    if (writes.aside) {
        auto write = std::make_unique<PictureWrite>();
        write->path = path;
        write->ifFailed = std::move(ifFailed);
        // The thread gets a plain pointer to the heap object. That address stays good when
        // `pending` grows or the unique_ptr moves, and the object lives until a waiter has joined
        // the thread.
        PictureWrite* w = write.get();
        // The pixels are moved into the thread's own closure, so nothing the caller does
        // afterwards can touch them.
        w->writer = std::thread([w, image = std::move(image), compressionLevel] {
            w->ok = savePngFile(w->path, image, compressionLevel, &w->why);
        });
        writes.pending.push_back(std::move(write));
        writes.count.store(writes.pending.size(), std::memory_order_release);
        return;
    }
#endif
    std::string why;
    if (!savePngFile(path, image, compressionLevel, &why) && ifFailed) ifFailed(why);
}

void awaitPictureWrite(const std::string& path) {
    // An empty path means every pending write to await(), so it is filtered out here to keep a
    // load of "" from waiting for them all.
    if (!path.empty()) pictureWrites().await(path);
}

void awaitPictureWrites() {
    pictureWrites().await("");
}

// Scales colour by alpha, rounded to nearest by adding 127 before dividing by 255: 200 at alpha
// 128 gives 25727 / 255 = 100. Opaque pixels would not change and are skipped.
void premultiplyAlpha(Image& image) {
    uint8_t* p = image.rgba.data();
    for (size_t i = 0, n = image.rgba.size(); i + 3 < n; i += 4) {
        unsigned a = p[i + 3];
        if (a == 255) continue;
        p[i] = uint8_t((p[i] * a + 127) / 255);
        p[i + 1] = uint8_t((p[i + 1] * a + 127) / 255);
        p[i + 2] = uint8_t((p[i + 2] * a + 127) / 255);
    }
}

// Divides colour by alpha with rounding. The round trip is not exact: 200 at alpha 128 was stored
// as 100 and comes back as 25564 / 128 = 199.
void unpremultiplyAlpha(Image& image) {
    uint8_t* p = image.rgba.data();
    for (size_t i = 0, n = image.rgba.size(); i + 3 < n; i += 4) {
        unsigned a = p[i + 3];
        if (a == 255) continue;
        if (a == 0) {
            // Nothing is visible here: keep the file clean rather than storing stray colour.
            p[i] = p[i + 1] = p[i + 2] = 0;
            continue;
        }
        for (int c = 0; c < 3; ++c) {
            unsigned v = (p[i + c] * 255u + a / 2) / a;
            // Colour greater than its alpha is not valid premultiplied data but can occur; 200 at
            // alpha 100 gives 510, which would wrap in a byte without the clamp.
            p[i + c] = uint8_t(v > 255 ? 255 : v);
        }
    }
}

// Alpha counts like the colour channels: one pixel that differs by 4 in red alone gives a maximum
// of 4 and a mean of 1.
bool compareImages(const Image& a, const Image& b, int& maxError, double& meanError) {
    maxError = 0;
    meanError = 0.0;
    if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size()) return false;
    // Two empty pictures are equal; returning here also avoids dividing by zero below.
    if (a.rgba.empty()) return true;
    unsigned long long sum = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) {
        int d = std::abs(int(a.rgba[i]) - int(b.rgba[i]));
        sum += unsigned(d);
        if (d > maxError) maxError = d;
    }
    meanError = double(sum) / double(a.rgba.size());
    return true;
}

}  // namespace qe
