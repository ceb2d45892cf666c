// RGBA8 pictures in memory and PNG in and out (libpng).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"

namespace qe {

// Rows top to bottom, 4 bytes per pixel (r, g, b, a).
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    Image() = default;
    Image(int w, int h) : width(w), height(h), rgba(size_t(w) * size_t(h) * 4, 0) {}
    bool empty() const { return width <= 0 || height <= 0; }
    // (x, y) from the top-left corner.
    Color4B pixel(int x, int y) const;
    void setPixel(int x, int y, Color4B c);
    void flipRows();
};

// Decodes a PNG of any colour type into straight (not premultiplied) RGBA8. False for anything
// that is not a readable PNG, or one larger than `maxSide` pixels on a side; `error` says why.
bool decodePng(const uint8_t* data, size_t size, Image& out, std::string* error = nullptr,
               int maxSide = 8192);
bool loadPngFile(const std::string& path, Image& out, std::string* error = nullptr);

// Encodes straight RGBA8 as PNG with alpha. Level 1 compression: a full 768x1024 frame takes
// tens of milliseconds instead of the default level's ~160 ms.
bool encodePng(const Image& image, std::vector<uint8_t>& out, int compressionLevel = 1);
// Writes a temporary beside `path` and renames it over `path`, so a reader never sees half a file.
// Only a regular file is written (never blocking on a FIFO); `error` says why a save failed.
bool savePngFile(const std::string& path, const Image& image, int compressionLevel = 1,
                 std::string* error = nullptr);

// Saving aside, for runs whose main thread should not wait for the encoding: with
// savePicturesAside(true) savePngFileAside returns at once and a thread of its own encodes and
// writes the file, as savePngFile would. Whoever needs the file waits for it first:
// loadPngFile of that path does, awaitPictureWrite(path) does, and awaitPictureWrites() waits
// for all of them (a run calls it before it ends). When the write failed, `ifFailed(why)` runs
// once, on the thread that waited. Saving aside off (the default), savePngFileAside saves at
// once and calls `ifFailed` before it returns. A save of a path still being written waits for
// the earlier write first.
using PictureWriteFailed = std::function<void(const std::string& why)>;
void savePicturesAside(bool aside);
void savePngFileAside(const std::string& path, Image image, int compressionLevel,
                      PictureWriteFailed ifFailed);
void awaitPictureWrite(const std::string& path);
void awaitPictureWrites();

// Pictures read again while their file is unchanged (the same device, inode, size and change
// times) are copied from memory instead of decoded: loadPngFile keeps what it decodes, and
// savePngFile what it writes, up to `budgetBytes` of pixels, the least recently used going
// first. Off (0) unless asked for; setting 0 lets go of what is kept. Safe from any thread.
void keepRecentPictures(size_t budgetBytes);
struct RecentPictureCounts {
    size_t kept = 0;    // pictures held now
    size_t bytes = 0;   // their pixels
    size_t copied = 0;  // loads answered from memory since keeping was last set
};
RecentPictureCounts recentPictureCounts();
// A kept picture may carry what was measured of its pixels (decodePictureFile's mask and
// coverage: engine/render/PictureDecoder.h), so that reading it again measures nothing. With
// `kept`, loadPngFile also says which kept picture its pixels are (0: none, they were not kept)
// and what is attached to it (null: nothing). attachToRecentPicture attaches `what` to that
// picture while it is kept; a rewritten file, read again, is a new picture with nothing.
bool loadPngFile(const std::string& path, Image& out, std::string* error, uint64_t* kept,
                 std::shared_ptr<const void>* attached);
void attachToRecentPicture(uint64_t kept, std::shared_ptr<const void> what);

void premultiplyAlpha(Image& image);
void unpremultiplyAlpha(Image& image);

// Largest and mean absolute difference per channel (0-255) between two pictures of the same size;
// false when the sizes differ.
bool compareImages(const Image& a, const Image& b, int& maxError, double& meanError);

}  // namespace qe
