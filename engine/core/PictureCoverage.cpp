#include "engine/core/PictureCoverage.h"

#include <algorithm>
#include <vector>

namespace qe {

namespace {

constexpr int kTile = 16;          // pixels a side of the tiles parts are made of
constexpr size_t kMaxParts = 16;   // more rectangles than this draw as one
constexpr double kWorthIt = 0.85;  // parts must cover at most this share of `shown`

// Rectangles of the marked tiles (runs along each row of tiles, a run extending the rectangle
// above it when it spans the same tiles), cut to `bounds`. False, and no parts, when they are
// too many or would not save enough.
bool partsOf(const std::vector<uint8_t>& tiles, int tilesX, int tilesY, int tile, int width,
             int height, const PixelBox& bounds, std::vector<PixelBox>& parts) {
    parts.clear();
    std::vector<PixelBox> open, done;
    for (int ty = 0; ty < tilesY; ++ty) {
        std::vector<PixelBox> next;
        for (int tx = 0; tx < tilesX;) {
            if (!tiles[size_t(ty) * size_t(tilesX) + size_t(tx)]) {
                ++tx;
                continue;
            }
            int end = tx;
            while (end < tilesX && tiles[size_t(ty) * size_t(tilesX) + size_t(end)]) ++end;
            PixelBox run{tx * tile, ty * tile, std::min(width, end * tile),
                         std::min(height, (ty + 1) * tile)};
            for (auto it = open.begin(); it != open.end(); ++it)
                if (it->x0 == run.x0 && it->x1 == run.x1 && it->y1 == run.y0) {
                    run.y0 = it->y0;
                    open.erase(it);
                    break;
                }
            next.push_back(run);
            tx = end;
        }
        done.insert(done.end(), open.begin(), open.end());
        open = std::move(next);
        if (done.size() + open.size() > kMaxParts) return false;
    }
    done.insert(done.end(), open.begin(), open.end());
    long long area = 0;
    for (PixelBox& p : done) {
        p = {std::max(p.x0, bounds.x0), std::max(p.y0, bounds.y0), std::min(p.x1, bounds.x1),
             std::min(p.y1, bounds.y1)};
        area += p.area();
    }
    if (double(area) > kWorthIt * double(bounds.area())) return false;
    for (const PixelBox& p : done)
        if (!p.empty()) parts.push_back(p);
    return true;
}

}  // namespace

PictureCoverage measureCoverage(const uint8_t* rgba, int width, int height) {
    PictureCoverage c;
    if (!rgba || width <= 0 || height <= 0) return c;
    c.known = true;
    c.uniform = true;
    for (int k = 0; k < 4; ++k) c.colour[k] = rgba[k];
    int sx0 = width, sy0 = height, sx1 = 0, sy1 = 0;
    bool opaque = true;
    // Largest all-opaque rectangle: per row, the height of the opaque run ending there in each
    // column, then the largest rectangle under that histogram (one stack pass a row).
    std::vector<int> run(size_t(width) + 1, 0);  // run[width] = 0 closes the stack
    std::vector<int> stack(size_t(width) + 1);
    PixelBox bestBox;
    // Tiles holding a shown pixel or a neighbour of one.
    const int tilesX = (width + kTile - 1) / kTile, tilesY = (height + kTile - 1) / kTile;
    std::vector<uint8_t> tiles(size_t(tilesX) * size_t(tilesY), 0);
    // The tiles of one row's shown pixels and their neighbours on the row, marked then in the
    // tile rows of the row and of the rows above and below it.
    std::vector<uint8_t> rowTiles(size_t(tilesX), 0);
    long long best = 0;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = rgba + size_t(y) * size_t(width) * 4;
        int first = -1, last = -1;
        bool rowOpaque = false;
        for (int x = 0; x < width; ++x) {
            const uint8_t* px = row + size_t(x) * 4;
            if (c.uniform && (px[0] != c.colour[0] || px[1] != c.colour[1] ||
                              px[2] != c.colour[2] || px[3] != c.colour[3]))
                c.uniform = false;
            uint8_t a = px[3];
            if (a) {
                if (first < 0) first = x;
                last = x;
                const int tx = x / kTile, inTile = x % kTile;
                rowTiles[size_t(tx)] = 1;
                if (inTile == 0 && tx > 0) rowTiles[size_t(tx - 1)] = 1;
                if (inTile == kTile - 1 && x + 1 < width) rowTiles[size_t(tx + 1)] = 1;
            }
            if (a == 255) {
                ++run[size_t(x)];
                rowOpaque = true;
            } else {
                run[size_t(x)] = 0;
                opaque = false;
            }
        }
        if (first >= 0) {
            sx0 = std::min(sx0, first);
            sx1 = std::max(sx1, last + 1);
            sy0 = std::min(sy0, y);
            sy1 = y + 1;
            const int ty0 = std::max(0, y - 1) / kTile, ty1 = std::min(height - 1, y + 1) / kTile;
            for (int ty = ty0; ty <= ty1; ++ty) {
                uint8_t* marks = &tiles[size_t(ty) * size_t(tilesX)];
                for (int tx = 0; tx < tilesX; ++tx) marks[tx] |= rowTiles[size_t(tx)];
            }
            std::fill(rowTiles.begin(), rowTiles.end(), uint8_t(0));
        }
        // A row without an opaque pixel closes every rectangle at area 0: nothing to do.
        if (!rowOpaque) continue;
        const int* heights = run.data();
        int* open = stack.data();  // columns whose rectangles are still open, lowest first
        int depth = 0;
        for (int x = 0; x <= width; ++x) {
            const int h = heights[x];
            while (depth > 0 && heights[open[depth - 1]] >= h) {
                const int top = heights[open[--depth]];
                const int left = depth > 0 ? open[depth - 1] + 1 : 0;
                const long long area = (long long)top * (x - left);
                if (area > best) {
                    best = area;
                    bestBox = {left, y + 1 - top, x, y + 1};
                }
            }
            open[depth++] = x;
        }
    }
    c.solid = bestBox;
    c.opaque = opaque;
    if (!c.uniform) std::fill(c.colour, c.colour + 4, uint8_t(0));
    if (sx1 > sx0) c.shown = {sx0, sy0, sx1, sy1};
    if (c.shown.empty()) return c;

    const PixelBox bounds{std::max(0, c.shown.x0 - 1), std::max(0, c.shown.y0 - 1),
                          std::min(width, c.shown.x1 + 1), std::min(height, c.shown.y1 + 1)};
    if (partsOf(tiles, tilesX, tilesY, kTile, width, height, bounds, c.parts)) return c;
    // Too many pieces at this size: tiles twice as large often make few enough.
    const int coarseX = (tilesX + 1) / 2, coarseY = (tilesY + 1) / 2;
    std::vector<uint8_t> coarse(size_t(coarseX) * size_t(coarseY), 0);
    for (int ty = 0; ty < tilesY; ++ty)
        for (int tx = 0; tx < tilesX; ++tx)
            if (tiles[size_t(ty) * size_t(tilesX) + size_t(tx)])
                coarse[size_t(ty / 2) * size_t(coarseX) + size_t(tx / 2)] = 1;
    partsOf(coarse, coarseX, coarseY, kTile * 2, width, height, bounds, c.parts);
    return c;
}

}  // namespace qe
