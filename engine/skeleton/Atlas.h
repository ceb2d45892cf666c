// Text texture atlases: pages (one picture each) and named regions inside them.
//
//   <blank line>
//   skeleton.png            a page: picture name, then its fields
//   size: 512,512
//   format: RGBA8888
//   filter: Linear,Linear
//   repeat: none
//   body                    a region of that page, then its fields (usually indented)
//     rotate: false         false | true (= 90) | degrees packed counter-clockwise
//     xy: 2, 2              top-left corner in the page, pixels, y down
//     size: 220, 320        the packed size before rotation
//     orig: 220, 320        size before whitespace was trimmed (default: size)
//     offset: 0, 0          trimmed-away left and bottom margins (default 0, 0)
//     index: -1
//
// A blank line ends a page; the next name line starts a new one. The newer "bounds: x, y, w, h"
// and "offsets: ox, oy, ow, oh" fields are read as well. Unknown fields are ignored; a malformed
// number, a region before any page or a region without a size makes the whole file invalid.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qe {

struct AtlasPage {
    std::string name;  // picture file name, relative to the atlas file's folder
    int width = 0;     // from "size:", 0 when absent
    int height = 0;
    std::string format;
    std::string minFilter, magFilter;
    std::string repeat;
    bool premultipliedAlpha = false;  // "pma: true"
};

struct AtlasRegion {
    std::string name;
    size_t page = 0;  // index into Atlas::pages()
    int x = 0, y = 0;
    int width = 0, height = 0;  // unrotated packed size
    int degrees = 0;            // 0 or 90
    int originalWidth = 0, originalHeight = 0;
    int offsetX = 0, offsetY = 0;
    int index = -1;

    // The rectangle the region takes in its page: width and height swap when rotated.
    int packedWidth() const { return degrees == 90 ? height : width; }
    int packedHeight() const { return degrees == 90 ? width : height; }
};

class Atlas {
  public:
    // Replaces the contents with the parsed text. On failure the atlas is left empty and `error`
    // (when given) says what and on which line.
    bool parse(std::string_view text, std::string* error = nullptr);

    const std::vector<AtlasPage>& pages() const { return pages_; }
    const std::vector<AtlasRegion>& regions() const { return regions_; }
    // The first region of that name, or null.
    const AtlasRegion* findRegion(std::string_view name) const;
    bool empty() const { return pages_.empty(); }

  private:
    std::vector<AtlasPage> pages_;
    std::vector<AtlasRegion> regions_;
};

}  // namespace qe
