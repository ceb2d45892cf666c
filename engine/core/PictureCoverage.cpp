#include "engine/core/PictureCoverage.h"

#include <algorithm>
#include <vector>

namespace qe {

PictureCoverage measureCoverage(const uint8_t* rgba, int width, int height) {
    PictureCoverage c;
    if (!rgba || width <= 0 || height <= 0) return c;
    c.known = true;
    int sx0 = width, sy0 = height, sx1 = 0, sy1 = 0;
    bool opaque = true;
    // Largest all-opaque rectangle: per row, the height of the opaque run ending there in each
    // column, then the largest rectangle under that histogram (one stack pass a row).
    std::vector<int> run(size_t(width) + 1, 0);  // run[width] = 0 closes the stack
    std::vector<int> stack;
    stack.reserve(size_t(width) + 1);
    long long best = 0;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = rgba + size_t(y) * size_t(width) * 4;
        int first = -1, last = -1;
        for (int x = 0; x < width; ++x) {
            uint8_t a = row[size_t(x) * 4 + 3];
            if (a) {
                if (first < 0) first = x;
                last = x;
            }
            if (a == 255) {
                ++run[size_t(x)];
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
        }
        stack.clear();
        for (int x = 0; x <= width; ++x) {
            const int h = run[size_t(x)];
            while (!stack.empty() && run[size_t(stack.back())] >= h) {
                const int top = run[size_t(stack.back())];
                stack.pop_back();
                const int left = stack.empty() ? 0 : stack.back() + 1;
                const long long area = (long long)top * (x - left);
                if (area > best) {
                    best = area;
                    c.solid = {left, y + 1 - top, x, y + 1};
                }
            }
            stack.push_back(x);
        }
    }
    c.opaque = opaque;
    if (sx1 > sx0) c.shown = {sx0, sy0, sx1, sy1};
    return c;
}

}  // namespace qe
