// The byte order of the renderer's textures and framebuffers.
//
// Mesa's software rasteriser fills a rectangle on its fast "linear" path (eight bits a channel,
// a row at a time, instead of the general shader) only when the framebuffer and every texture
// it samples are BGRA8, the program is one it can run that way (no 16-bit floats: full
// precision, the sampler's included) and every command binned in the 64 x 64 tile is a
// rectangle. RGBA is the default. With QUILLAMON_TEXEL_ORDER=bgra, where the driver has
// GL_EXT_texture_format_BGRA8888 and a BGRA texture can be drawn into, the renderer keeps its
// textures, render targets and offscreen screen in BGRA order, swaps red and blue as it uploads
// a picture and draws with full-precision programs. Not the default: the linear path rounds
// otherwise than the general one, and which of the two fills a pixel depends on what else
// shares its tile, so a quad's pixels can come out a unit apart from one frame to the next
// (a partial redraw then differs from a whole one). WebGL has no BGRA textures.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qe {

enum class TexelOrder { Rgba, Bgra };

// True when the space-separated GL extension list names the BGRA texture extension itself (not
// only a longer name that starts with it).
bool hasBgraExtension(const char* extensions);

// Whether QUILLAMON_TEXEL_ORDER's value asks for BGRA.
bool wantsBgra(const char* wanted);

// The order the renderer uses: BGRA when it is wanted ("bgra"), the extension is there and a
// BGRA texture can be drawn into; RGBA otherwise.
TexelOrder chooseTexelOrder(const char* extensions, bool bgraDrawable, const char* wanted);

// Copies `pixels` RGBA8 pixels to `out` with red and blue swapped (in place when equal).
void swapRedBlue(const uint8_t* in, uint8_t* out, size_t pixels);

}  // namespace qe
