#include "engine/render/GLRenderBackend.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/FillMeter.h"
#include "engine/render/MappedFragment.h"

namespace qe {

namespace {

// 16-bit indices (plain ES 2) address 65536 vertices: kMaxQuadsPerDraw quads per draw call
// (engine/core/FillMeter.h, which counts the calls a queue takes).

const char* kVertexShader = R"(
attribute vec2 a_position;
attribute vec4 a_color;
attribute vec2 a_uv;
uniform vec4 u_projection;
varying vec4 v_color;
varying vec2 v_uv;
void main() {
    gl_Position = vec4(a_position * u_projection.xy + u_projection.zw, 0.0, 1.0);
    v_color = a_color;
    v_uv = a_uv;
}
)";

// The fragment programs' precision. mediump as everywhere by default. In BGRA order full
// precision where the shader has it, the sampler's included: llvmpipe works mediump and lowp (a
// sampler's default) in 16-bit floats with conversions around them, and those conversions keep a
// program off its linear path (and doubled the cost of each pixel the clamped program filled).
const char* kMediumPrecision = "\nprecision mediump float;";
const char* kFullPrecision =
    "#ifdef GL_FRAGMENT_PRECISION_HIGH\nprecision highp float;\nprecision highp sampler2D;\n"
    "#else\nprecision mediump float;\n#endif";

const char* kTexturedFragment = R"(
uniform sampler2D u_texture;
varying vec4 v_color;
varying vec2 v_uv;
void main() {
    gl_FragColor = texture2D(u_texture, v_uv) * v_color;
}
)";

// For render-target textures: colour left over an alpha-only erase must not show.
const char* kClampedFragment = R"(
uniform sampler2D u_texture;
varying vec4 v_color;
varying vec2 v_uv;
void main() {
    vec4 c = texture2D(u_texture, v_uv) * v_color;
    gl_FragColor = vec4(min(c.rgb, vec3(c.a)), c.a);
}
)";

const char* kSolidFragment = R"(
varying vec4 v_color;
void main() {
    gl_FragColor = v_color;
}
)";

enum Attribute : GLuint { kPosition = 0, kColor = 1, kUv = 2 };

GLuint compileShader(GLenum type, const char* source, std::string* error) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = {0};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        if (error) *error = std::string("shader compile failed: ") + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint linkProgram(const char* vs, const char* fs, std::string* error) {
    GLuint v = compileShader(GL_VERTEX_SHADER, vs, error);
    if (!v) return 0;
    GLuint f = compileShader(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, v);
    glAttachShader(program, f);
    glBindAttribLocation(program, kPosition, "a_position");
    glBindAttribLocation(program, kColor, "a_color");
    glBindAttribLocation(program, kUv, "a_uv");
    glLinkProgram(program);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[512] = {0};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        if (error) *error = std::string("shader link failed: ") + log;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

GLRenderBackend* gActive = nullptr;  // initialised last
thread_local bool tStartingAside = false;

}  // namespace

GLRenderBackend::StartingAside::StartingAside() {
    tStartingAside = true;
}

GLRenderBackend::StartingAside::~StartingAside() {
    tStartingAside = false;
}

void GLRenderBackend::startAside(std::function<void()> ready, int screenWidth, int screenHeight) {
    startingScreen_[0] = screenWidth;
    startingScreen_[1] = screenHeight;
    ready_ = std::move(ready);
    awaitingStart_.store(ready_ != nullptr, std::memory_order_release);
    if (!link_) link_ = std::make_shared<Link>(Link{this});
    gActive = this;
}

void GLRenderBackend::runReady() const {
    if (tStartingAside) return;
    awaitingStart_.store(false, std::memory_order_release);
    std::function<void()> ready = std::move(ready_);
    ready_ = nullptr;
    ready();
    std::vector<WaitingUpload> waiting = std::move(waitingUploads_);
    waitingUploads_.clear();
    for (WaitingUpload& w : waiting) {
        TexturePtr texture = w.texture.lock();
        if (texture && !const_cast<GLRenderBackend*>(this)->upload(*texture, w.pixels))
            logf(LogLevel::Warn, "picture %s (%d x %d) cannot be uploaded", texture->name.c_str(),
                 w.pixels.width, w.pixels.height);
    }
}

int GLRenderBackend::screenSide(int axis) const {
    if (startingScreen_[axis] > 0 && !tStartingAside &&
        awaitingStart_.load(std::memory_order_acquire))
        return startingScreen_[axis];
    awaitContext();
    return screen_.viewport[2 + axis];
}

GLRenderBackend::GLRenderBackend() = default;

GLRenderBackend::~GLRenderBackend() {
    // No GL here: the context may be gone. shutdown() is where GL objects are deleted; what is
    // still held now only loses its names.
    for (auto& entry : live_) entry.second->glName = entry.second->glFramebuffer = 0;
    live_.clear();
    link_.reset();
    if (gActive == this) gActive = nullptr;
}

bool GLRenderBackend::init(int screenWidth, int screenHeight, std::string* error) {
    if (initialised()) shutdown();
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const char* wanted = std::getenv("QUILLAMON_TEXEL_ORDER");
    texelOrder_ = chooseTexelOrder(
        extensions, wantsBgra(wanted) && hasBgraExtension(extensions) && bgraDrawable(), wanted);
    const std::string precision =
        texelOrder_ == TexelOrder::Bgra ? kFullPrecision : kMediumPrecision;
    std::string fragments[kPrograms] = {precision + kTexturedFragment, precision + kSolidFragment,
                                        precision + kClampedFragment};
    for (int i = 0; i < kMapped; ++i) fragments[kMapped + i] = mappedFragment(fragments[i]);
    const std::string mappedVertexShader = mappedVertex(kVertexShader);
    for (int i = 0; i < kPrograms; ++i) {
        program_[i] = linkProgram(i < kMapped ? kVertexShader : mappedVertexShader.c_str(),
                                  fragments[i].c_str(), error);
        if (!program_[i]) {
            shutdown();
            return false;
        }
        projLocation_[i] = glGetUniformLocation(program_[i], "u_projection");
        mapLocation_[i] = glGetUniformLocation(program_[i], "u_map");
        mapByAlphaLocation_[i] = glGetUniformLocation(program_[i], "u_mapByAlpha");
        GLint sampler = glGetUniformLocation(program_[i], "u_texture");
        if (sampler >= 0) {
            glUseProgram(program_[i]);
            glUniform1i(sampler, 0);
        }
    }

    std::vector<GLushort> indices(kMaxQuadsPerDraw * 6);
    for (size_t q = 0; q < kMaxQuadsPerDraw; ++q) {
        GLushort base = GLushort(q * 4);  // bl, br, tl, tr
        GLushort* i = &indices[q * 6];
        i[0] = base;
        i[1] = GLushort(base + 1);
        i[2] = GLushort(base + 2);
        i[3] = GLushort(base + 2);
        i[4] = GLushort(base + 1);
        i[5] = GLushort(base + 3);
    }
    glGenBuffers(1, &indexBuffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(GLushort)),
                 indices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &vertexBuffer_);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    blendOn_ = true;
    glDisable(GL_SCISSOR_TEST);
    scissorOn_ = false;
    applyColorMask({}, true);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    maxTextureSize_ = maxSize;

    // Started aside, textures made meanwhile hold this link already, and this is active.
    if (!link_) link_ = std::make_shared<Link>(Link{this});
    screen_.framebuffer = 0;
    setWindowSize(screenWidth, screenHeight);
    targets_.clear();
    clips_.clear();
    forgetCachedState();
    if (gActive != this) gActive = this;
    return true;
}

bool GLRenderBackend::bgraDrawable() {
    // The extension makes BGRA textures; drawing into one is left to the driver.
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
    }
    GLuint tex = 0, fbo = 0;
    glGenTextures(1, &tex);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_BGRA_EXT, 1, 1, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    const bool complete = glGetError() == GL_NO_ERROR &&
                          glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &tex);
    return complete;
}

void GLRenderBackend::shutdown() {
    awaitContext();
    pending_ = {};
    std::vector<Kept> kept;
    std::swap(kept, kept_);
    kept.clear();
    // Textures and targets still held elsewhere (a scene that outlives the renderer, the touch
    // test's shared target) are deleted now; their holders keep a Texture with no GL name.
    for (auto& entry : live_) {
        Texture* t = entry.second;
        if (t->glFramebuffer) {
            GLuint fbo = t->glFramebuffer;
            glDeleteFramebuffers(1, &fbo);
        }
        GLuint tex = t->glName;
        glDeleteTextures(1, &tex);
        t->glName = t->glFramebuffer = 0;
    }
    live_.clear();
    link_.reset();
    for (uint32_t& p : program_) {
        if (p) glDeleteProgram(p);
        p = 0;
    }
    if (vertexBuffer_) glDeleteBuffers(1, &vertexBuffer_);
    if (indexBuffer_) glDeleteBuffers(1, &indexBuffer_);
    if (offscreenFramebuffer_) glDeleteFramebuffers(1, &offscreenFramebuffer_);
    if (offscreenTexture_) glDeleteTextures(1, &offscreenTexture_);
    if (copyFramebuffer_) glDeleteFramebuffers(1, &copyFramebuffer_);
    vertexBuffer_ = indexBuffer_ = offscreenFramebuffer_ = offscreenTexture_ = 0;
    copyFramebuffer_ = copyAttached_ = 0;
    targetTextures_.clear();
    nearest_.clear();
    opaqueTexels_.clear();
    targets_.clear();
    clips_.clear();
    forgetCachedState();
    if (gActive == this) gActive = nullptr;
}

void GLRenderBackend::TextureDeleter::operator()(Texture* texture) const {
    if (auto l = link.lock()) l->backend->release(texture);
    delete texture;
}

TexturePtr GLRenderBackend::createEmptyTexture(const std::string& name, int width, int height) {
    TexturePtr t(new Texture, TextureDeleter{link_});
    t->name = name;
    t->pixelWidth = width;
    t->pixelHeight = height;
    t->premultiplied = true;
    return t;
}

TexturePtr GLRenderBackend::adopt(const std::string& name, int width, int height, uint32_t texture,
                                  uint32_t framebuffer) {
    TexturePtr t = createEmptyTexture(name, width, height);
    t->glName = texture;
    t->glFramebuffer = framebuffer;
    live_[texture] = t.get();
    return t;
}

void GLRenderBackend::release(Texture* t) {
    if (!t->glName) return;
    auto it = live_.find(t->glName);
    if (it == live_.end() || it->second != t) return;
    live_.erase(it);
    flush();  // batch break: nothing pending may draw from a deleted texture
    nearest_.erase(t->glName);
    opaqueTexels_.erase(t->glName);
    // Drawings kept of it go with it (moved out first: letting go of one comes back here).
    std::vector<Kept> gone;
    for (size_t i = kept_.size(); i-- > 0;)
        if (kept_[i].source == t->glName) {
            gone.push_back(std::move(kept_[i]));
            kept_.erase(kept_.begin() + std::ptrdiff_t(i));
        }
    if (copyAttached_ == t->glName) {
        // Let go of it, or the copy framebuffer would keep its pixels.
        glBindFramebuffer(GL_FRAMEBUFFER, copyFramebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, currentTarget().framebuffer);
        copyAttached_ = 0;
    }
    if (t->glFramebuffer) {
        targetTextures_.erase(t->glFramebuffer);
        for (const RenderTargetState& target : targets_)
            if (target.framebuffer == t->glFramebuffer)
                logMessage(LogLevel::Warn, "a render target was deleted while bound");
        GLuint fbo = t->glFramebuffer;
        glDeleteFramebuffers(1, &fbo);
    }
    GLuint tex = t->glName;
    glDeleteTextures(1, &tex);
    // GL unbinds a deleted texture.
    if (boundTexture_ == int64_t(tex)) boundTexture_ = 0;
    t->glName = t->glFramebuffer = 0;
}

namespace {
// Whether two runs of quads are drawn the same way and may share one draw call: one rule for a
// frame's batches (execute) and the composed base's (composeBase), so that the base is drawn as
// the frame would draw it.
template <class A, class B>
bool drawnAlike(const A& a, const B& b) {
    return a.texture == b.texture && a.shader == b.shader && a.blend == b.blend && a.map == b.map &&
           a.opaque == b.opaque;
}

GLenum glFormat(TexelOrder order) {
    return order == TexelOrder::Bgra ? GL_BGRA_EXT : GL_RGBA;
}

GLuint uploadPixels(const Image& image, TexelOrder order) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    if (!tex) return 0;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const uint8_t* pixels = image.rgba.data();
    GLenum format = GL_RGBA;
    std::vector<uint8_t> swapped;
    if (order == TexelOrder::Bgra) {
        swapped.resize(image.rgba.size());
        swapRedBlue(pixels, swapped.data(), image.rgba.size() / 4);
        pixels = swapped.data();
        format = GL_BGRA_EXT;
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), image.width, image.height, 0, format,
                 GL_UNSIGNED_BYTE, pixels);
    return tex;
}
}  // namespace

TexturePtr GLRenderBackend::createTexture(const std::string& name, const Image& image) {
    awaitContext();
    if (!initialised() || image.empty()) return nullptr;
    if (image.width > maxTextureSize_ || image.height > maxTextureSize_) return nullptr;
    flush();
    GLuint tex = uploadPixels(image, texelOrder_);
    if (!tex) return nullptr;
    boundTexture_ = tex;
    noteChange(changed_.textures, tex);
    return adopt(name, image.width, image.height, tex, 0);
}

bool GLRenderBackend::upload(Texture& texture, const Image& image) {
    if (!tStartingAside && awaitingStart_.load(std::memory_order_acquire)) {
        if (image.empty() || texture.glName != 0 || image.width != texture.pixelWidth ||
            image.height != texture.pixelHeight)
            return false;
        auto* deleter = std::get_deleter<TextureDeleter>(texture.shared_from_this());
        if (!deleter || deleter->link.lock() != link_) return false;
        waitingUploads_.push_back({texture.shared_from_this(), image});
        return true;
    }
    awaitContext();
    if (!initialised() || image.empty() || texture.glName != 0) return false;
    // Only a texture this backend made deletes its GL object through it.
    auto* deleter = std::get_deleter<TextureDeleter>(texture.shared_from_this());
    if (!deleter || deleter->link.lock() != link_) return false;
    if (image.width != texture.pixelWidth || image.height != texture.pixelHeight) return false;
    if (image.width > maxTextureSize_ || image.height > maxTextureSize_) return false;
    flush();
    GLuint tex = uploadPixels(image, texelOrder_);
    if (!tex) return false;
    boundTexture_ = tex;
    texture.glName = tex;
    live_[tex] = &texture;
    noteChange(changed_.textures, tex);
    return true;
}

TexturePtr GLRenderBackend::createRenderTarget(const std::string& name, int width, int height) {
    awaitContext();
    if (!initialised() || width <= 0 || height <= 0 || width > maxTextureSize_ ||
        height > maxTextureSize_)
        return nullptr;
    flush();
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex);
    boundTexture_ = tex;
    // No mipmaps: an FBO texture with a mipmap min filter would be incomplete to sample.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(glFormat(texelOrder_)), width, height, 0,
                 glFormat(texelOrder_), GL_UNSIGNED_BYTE, nullptr);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        // A new target starts transparent, not with whatever the driver left in the memory.
        glViewport(0, 0, width, height);
        bool scissor = scissorOn_, damaged = damageOn_;
        damageOn_ = false;
        setScissorTest(false);
        clearCurrent({0.f, 0.f, 0.f, 0.f});
        setScissorTest(scissor);
        damageOn_ = damaged;
    }
    applyTarget(currentTarget());
    if (!complete) {
        logf(LogLevel::Warn, "render target of %d x %d pixels is not complete", width, height);
        glDeleteFramebuffers(1, &fbo);
        glDeleteTextures(1, &tex);
        boundTexture_ = 0;
        return nullptr;
    }
    TexturePtr t = adopt(name, width, height, tex, fbo);
    t->flippedY = true;
    targetTextures_[fbo] = {tex, width, height};
    return t;
}

bool GLRenderBackend::createOffscreenScreen(int width, int height) {
    awaitContext();
    if (width <= 0 || height <= 0) return false;
    if (offscreenFramebuffer_) glDeleteFramebuffers(1, &offscreenFramebuffer_);
    if (offscreenTexture_) glDeleteTextures(1, &offscreenTexture_);
    glGenTextures(1, &offscreenTexture_);
    glBindTexture(GL_TEXTURE_2D, offscreenTexture_);
    boundTexture_ = offscreenTexture_;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(glFormat(texelOrder_)), width, height, 0,
                 glFormat(texelOrder_), GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &offscreenFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, offscreenFramebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, offscreenTexture_,
                           0);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!ok) {
        logf(LogLevel::Warn, "offscreen screen %dx%d is not complete", width, height);
        glDeleteFramebuffers(1, &offscreenFramebuffer_);
        glDeleteTextures(1, &offscreenTexture_);
        offscreenFramebuffer_ = offscreenTexture_ = 0;
        boundTexture_ = 0;
        applyTarget(currentTarget());
        return false;
    }
    screen_.framebuffer = offscreenFramebuffer_;
    screen_.viewport[2] = width;
    screen_.viewport[3] = height;
    applyTarget(currentTarget());
    return true;
}

void GLRenderBackend::setWindowSize(int width, int height) {
    awaitContext();
    if (offscreenFramebuffer_) {
        glDeleteFramebuffers(1, &offscreenFramebuffer_);
        glDeleteTextures(1, &offscreenTexture_);
        if (boundTexture_ == int64_t(offscreenTexture_)) boundTexture_ = 0;
        offscreenFramebuffer_ = offscreenTexture_ = 0;
    }
    screen_.framebuffer = 0;
    screen_.viewport[0] = screen_.viewport[1] = 0;
    screen_.viewport[2] = width > 0 ? width : 1;
    screen_.viewport[3] = height > 0 ? height : 1;
    screen_.projection = Projection::ortho({0.f, 0.f, design_.width, design_.height});
    if (initialised() && targets_.empty()) applyTarget(screen_);
}

void GLRenderBackend::setDesignSize(Size size) {
    awaitContext();
    designExplicit_ = true;
    applyDesignSize(size);
}

void GLRenderBackend::applyDesignSize(Size size) {
    if (size.width > 0.f && size.height > 0.f) design_ = size;
    screen_.projection = Projection::ortho({0.f, 0.f, design_.width, design_.height});
    if (initialised() && targets_.empty()) applyTarget(screen_);
}

void GLRenderBackend::beginFrame() {
    awaitContext();
    if (!designExplicit_) {
        Size d = Director::instance().designResolution();
        if (d.width > 0.f && d.height > 0.f && d != design_) applyDesignSize(d);
    }
    stats_ = {};
    paths_ = {};
    ++frame_;
    // Kept drawings nothing has copied for a while go (their pictures are released).
    std::vector<Kept> gone;
    for (size_t i = kept_.size(); i-- > 0;)
        if (frame_ - kept_[i].lastFrame > kKeptFrames) {
            gone.push_back(std::move(kept_[i]));
            kept_.erase(kept_.begin() + std::ptrdiff_t(i));
        }
    gone.clear();
    pending_ = {};
    targets_.clear();
    clips_.clear();
    applyTarget(screen_);
    applyColorMask({});
    clearCurrent(clearColor_, true);
    screenItems_ = 0;
    if (damageOn_ && base_ && !baseRects_.empty()) {
        // The composed base under the rest, texel for texel: copied into a texture, drawn
        // nearest with blending off into a window's framebuffer.
        if (targetTexture() != 0 && base_->glFramebuffer) {
            glBindFramebuffer(GL_FRAMEBUFFER, base_->glFramebuffer);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, targetTexture());
            boundTexture_ = targetTexture();
            for (const PixelRect& r : baseRects_)
                glCopyTexSubImage2D(GL_TEXTURE_2D, 0, r.x, r.y, r.x, r.y, r.width, r.height);
            glBindFramebuffer(GL_FRAMEBUFFER, screen_.framebuffer);
        } else {
            // Read as it is stored (rows upwards), with no render target's clamp.
            baseView_.glName = base_->glName;
            baseView_.pixelWidth = base_->pixelWidth;
            baseView_.pixelHeight = base_->pixelHeight;
            baseView_.premultiplied = false;
            Quad q = framebufferCopyQuad(design_.width, design_.height);
            Batch b;
            b.texture = &baseView_;
            b.quads = &q;
            b.count = 1;
            b.opaque = true;
            scissors_ = baseRects_;
            drawQuads(kTexturedProgram, b, 0, 1, true, true);
        }
    }
}

void GLRenderBackend::composeBase(const Texture& base, const std::vector<BaseDraw>& draws) {
    awaitContext();
    if (!initialised() || !base.glName || !targets_.empty()) return;
    flush();
    const bool damaged = damageOn_;
    damageOn_ = false;
    // Drawn on the screen itself and copied from there: a window's framebuffer rounds some
    // edges otherwise than a texture's (llvmpipe under X), so only its own drawing gives its
    // pixels. The frame that follows is drawn whole.
    applyTarget(screen_);
    clearCurrent(clearColor_);
    // Consecutive quads of one way of drawing in one batch, as the frame would batch them.
    std::vector<Quad> quads;
    quads.reserve(draws.size());
    for (const BaseDraw& d : draws) quads.push_back(d.quad);
    size_t start = 0;
    for (size_t i = 1; i <= draws.size(); ++i) {
        const BaseDraw& a = draws[start];
        if (i < draws.size()) {
            if (drawnAlike(a, draws[i])) continue;
        }
        pending_.texture = a.texture;
        pending_.shader = a.shader;
        pending_.blend = a.blend;
        pending_.map = a.map;
        pending_.opaque = a.opaque;
        pending_.underBase = false;
        pending_.quads = quads.data() + start;
        pending_.count = i - start;
        flush();
        start = i;
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, base.glName);
    boundTexture_ = base.glName;
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, std::min(base.pixelWidth, screenWidth()),
                        std::min(base.pixelHeight, screenHeight()));
    damageOn_ = damaged;
}

TexturePtr GLRenderBackend::copyScreen(const TexturePtr& into) {
    awaitContext();
    const int w = screen_.viewport[2], h = screen_.viewport[3];
    if (!initialised() || !targets_.empty() || w <= 0 || h <= 0 || w > maxTextureSize_ ||
        h > maxTextureSize_)
        return nullptr;
    flush();
    applyTarget(screen_);
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
    }
    auto made = into ? live_.find(into->glName) : live_.end();
    const bool reuse = made != live_.end() && made->second == into.get() && !into->glFramebuffer &&
                       into->pixelWidth == w && into->pixelHeight == h;
    GLuint tex = reuse ? into->glName : 0;
    if (!reuse) glGenTextures(1, &tex);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex);
    boundTexture_ = tex;
    if (!reuse) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Making the storage is most of the cost (llvmpipe: about 2 ms for a screen, the copy
        // a few tenths).
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(glFormat(texelOrder_)), w, h, 0, glFormat(texelOrder_),
                     GL_UNSIGNED_BYTE, nullptr);
    }
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, screen_.viewport[0], screen_.viewport[1], w, h);
    if (glGetError() != GL_NO_ERROR) {
        if (!reuse) glDeleteTextures(1, &tex);
        boundTexture_ = 0;
        return nullptr;
    }
    noteChange(changed_.textures, tex);
    if (reuse) return into;
    TexturePtr t = adopt("(the screen)", w, h, tex, 0);
    t->flippedY = true;
    return t;
}

void GLRenderBackend::setFrameDamage(const Damage& damage, const Texture* base) {
    awaitContext();
    damageOn_ = !damage.full;
    damage_ = damage.rects;
    opaqueBase_ = damage.opaqueBase;  // read only while the screen is damaged
    base_ = base && base->glName ? base : nullptr;
    baseRects_ = base_ ? damage.baseRects : std::vector<PixelRect>{};
    baseItems_ = base_ ? damage.baseItems : 0;
}

void GLRenderBackend::noteChange(std::vector<uint32_t>& names, uint32_t name) {
    if (collectChanges_ && std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(name);
}

ChangedTextures GLRenderBackend::takeChangedTextures() {
    awaitContext();
    collectChanges_ = true;
    ChangedTextures out;
    std::swap(out, changed_);
    return out;
}

void GLRenderBackend::endFrame() {
    awaitContext();
    flush();
    if (!clips_.empty()) {
        logMessage(LogLevel::Warn, "frame ended with a clip still in force");
        clips_.clear();
    }
    if (!targets_.empty()) {
        logMessage(LogLevel::Warn, "frame ended with a render target still bound");
        targets_.clear();
    }
    damageOn_ = false;
    applyTarget(screen_);
    // A colour mask left behind by a queue must not leak into the next frame.
    applyColorMask({});
}

GLRenderBackend* GLRenderBackend::active() {
    return gActive;
}

void GLRenderBackend::execute(RenderQueue& queue) {
    awaitContext();
    if (!initialised()) {
        queue.clear();
        return;
    }
    // Take the commands out first, so the queue can be filled again while they run; `work`
    // keeps every texture they refer to alive until the end.
    RenderQueue work;
    std::swap(work, scratch_);
    std::swap(work, queue);  // queue gets the spare capacity, work holds the commands
    const std::vector<Quad>& quads = work.quads();
    using K = RenderCommand::Kind;
    for (const RenderCommand& cmd : work.commands()) {
        if (cmd.kind != K::Quads) {
            // Batch break: every other command changes GL state or reads the framebuffer.
            flush();
            ++stats_.stateChanges;
        }
        switch (cmd.kind) {
            case K::Quads: {
                const QuadCommand& q = cmd.quads;
                if (q.quadCount == 0 || q.firstQuad + q.quadCount > quads.size()) break;
                const Quad* first = &quads[q.firstQuad];
                // The screen's quads counted as the damage tracker counts them.
                const bool underBase = screenDamaged() && screenItems_ < baseItems_;
                if (targets_.empty()) screenItems_ += q.quadCount;
                if (pending_.count > 0 && drawnAlike(pending_, q) &&
                    pending_.underBase == underBase && pending_.quads + pending_.count == first) {
                    pending_.count += q.quadCount;
                    break;
                }
                // Batch break: texture, shader, blend, colour map or blending on or off changed
                // (or the quads are not adjacent, or only some lie under the composed base).
                flush();
                pending_.underBase = underBase;
                pending_.map = q.map;
                pending_.texture = q.texture;
                pending_.shader = q.shader;
                pending_.blend = q.blend;
                pending_.quads = first;
                pending_.count = q.quadCount;
                pending_.opaque = q.opaque;
                break;
            }
            case K::PushTarget:
                pushTarget(cmd.target);
                break;
            case K::PopTarget:
                popTarget();
                break;
            case K::PushClip:
                pushClip(cmd.clip);
                break;
            case K::PopClip:
                popClip();
                break;
            case K::SetColorMask:
                applyColorMask(cmd.mask);
                break;
            case K::Clear:
                if (targets_.empty()) ++screenItems_;
                clearCurrent(cmd.clearColor);
                break;
            case K::ReadPixels:
                if (cmd.read) readInto(*cmd.read);
                break;
        }
    }
    // The queue's quads are about to be recycled: nothing may stay pending on them.
    flush();
    work.clear();
    std::swap(work, scratch_);
}

void GLRenderBackend::flush() {
    if (pending_.count == 0) return;
    Batch batch = pending_;
    pending_ = {};
    while (batch.count > 0) {
        Batch part = batch;
        // Batch break: 16-bit indices cap one draw call at kMaxQuadsPerDraw quads.
        part.count = batch.count < kMaxQuadsPerDraw ? batch.count : kMaxQuadsPerDraw;
        drawBatch(part);
        batch.quads += part.count;
        batch.count -= part.count;
    }
}

void GLRenderBackend::drawBatch(const Batch& batch) {
    int kind = batch.shader == ShaderKind::Solid ? kSolidProgram : kTexturedProgram;
    if (kind == kTexturedProgram && (!batch.texture || batch.texture->glName == 0)) {
        // A texture that never reached the GPU draws nothing rather than the last one bound.
        return;
    }
    if (screenDamaged()) {
        // Only the damaged rectangles the quads reach, within the clip in force on the screen.
        const PixelRect reach = quadPixelBounds(batch.quads, batch.count, screen_);
        const bool clipped = !clips_.empty() && clips_.back().targetDepth == 0;
        scissors_.clear();
        for (const PixelRect& r : damage_) {
            // Where the composed base was copied it holds these quads already.
            if (batch.underBase &&
                std::find(baseRects_.begin(), baseRects_.end(), r) != baseRects_.end())
                continue;
            PixelRect s = intersect(r, reach);
            if (clipped) s = intersect(s, clips_.back().rect);
            if (s.width > 0 && s.height > 0) scissors_.push_back(s);
        }
        // Composing the base drew it: its way of drawing is ready.
        if (scissors_.empty() && batch.underBase) return;
        // Reaching none, it is still drawn once where it changes no pixel: the driver readies
        // its code for this way of drawing on first use (the Director's readying quads).
        for (size_t i = 0; i < damage_.size() && scissors_.empty(); ++i) {
            PixelRect s = clipped ? intersect(damage_[i], clips_.back().rect) : damage_[i];
            if (s.width > 0 && s.height > 0) scissors_.push_back(s);
        }
        if (scissors_.empty()) return;
    }
    // Render targets are the only textures that can hold colour over zero alpha.
    if (kind == kTexturedProgram && batch.texture->flippedY && batch.texture->premultiplied)
        kind = kClampedProgram;
    const bool mapped = !batch.map.identity();
    if (mapped) kind += kMapped;
    if (kind % kMapped == kSolidProgram || !cheapPixels_) {
        drawQuads(kind, batch, 0, batch.count, false, batch.opaque);
        return;
    }
    const Texture& texture = *batch.texture;
    const RenderTargetState& target = currentTarget();
    const Quad& first = batch.quads[0];
    if (batch.count == 1 && first.br.x == first.bl.x && first.tl.x == first.bl.x &&
        first.tr.x == first.bl.x && first.br.y == first.bl.y && first.tl.y == first.bl.y &&
        first.tr.y == first.bl.y) {
        // A quad of no area readies a way of drawing before a scene needs it (the Director's):
        // ready the way that samples nearest too.
        paths_.filtered += 1;
        paths_.nearest += 1;
        drawQuads(kind, batch, 0, 1, false, batch.opaque);
        drawQuads(kind, batch, 0, 1, true, batch.opaque);
        if (mapped && batch.opaque) {
            // And the veil in one colour a copy of it may get (drawMapped).
            Batch veil;
            veil.shader = ShaderKind::Solid;
            veil.quads = &first;
            veil.count = 1;
            drawQuads(kSolidProgram, veil, 0, 1, false, false);
        }
        return;
    }
    if (mapped) {
        drawMapped(kind, batch);
        return;
    }
    // Copying ignores the colour mask; the clamp of a render target's texture is left to its
    // program.
    const uint32_t destination = targetTexture();
    // Into the offscreen screen only: copies into render targets made LeakSanitizer's tracer
    // crash at the exit of a test process that copied into a fresh target (Mesa 22.3), and the
    // scenes' large pictures land on the screen.
    const bool mayCopy = kind == kTexturedProgram && mask_ == ColorMask{} && destination != 0 &&
                         destination == offscreenTexture_ && destination != texture.glName;
    // A large scaled quad in plain white that samples only opaque texels replaces what is under
    // it, as the quads of an opaque picture do: it may be kept and copied.
    const bool mayBeOpaque = !batch.opaque && mayCopy &&
                             batch.blend == BlendFunc::premultiplied() &&
                             texture.pictureCoverage().known;
    // Runs of quads to draw, between the quads copied; a run samples nearest when all of its
    // quads are texel-exact.
    size_t runStart = 0;
    bool runExact = true;
    auto drawRun = [&](size_t end) {
        if (end > runStart) (runExact ? paths_.nearest : paths_.filtered) += end - runStart;
        drawQuads(kind, batch, runStart, end - runStart, runExact, batch.opaque);
    };
    for (size_t i = 0; i < batch.count; ++i) {
        const Quad& q = batch.quads[i];
        TexelPlacement at = texelPlacement(q, texture.pixelWidth, texture.pixelHeight, target);
        const bool copyable =
            mayCopy && at.aligned && isPlainWhite(q) && !(at.exact && at.mirroredX);
        bool opaque = batch.opaque;
        if (!opaque && copyable && mayBeOpaque && !at.exact && worthKeeping(at)) {
            const OpaqueTexels* texels = opaqueTexelsOf(texture);
            opaque = texels &&
                     texels->allOpaque(sampledTexels(q, texture.pixelWidth, texture.pixelHeight));
        }
        if (copyable && opaque) {
            drawRun(i);
            runStart = i + 1;
            runExact = true;
            if (at.exact ? copyPixels(pictureFramebuffer(texture), at)
                         : copyKept(kind, batch, i, at)) {
                ++paths_.copied;
            } else {
                ++(at.exact ? paths_.nearest : paths_.filtered);
                Batch one = batch;
                one.opaque = true;
                drawQuads(kind, one, i, 1, at.exact, true);
            }
            continue;
        }
        runExact = runExact && at.exact;
    }
    drawRun(batch.count);
}

void GLRenderBackend::drawMapped(int kind, const Batch& batch) {
    const Texture& texture = *batch.texture;
    const RenderTargetState& target = currentTarget();
    // An opaque picture shown one texel to a pixel under a veil folded into it: copying it and
    // drawing the veil over it in one colour costs less than sampling it through the map, and
    // gives what the veil drawn as it was would have given. Into the offscreen screen only, as
    // every copy.
    const uint32_t destination = targetTexture();
    const bool mayCopy = kind == kTexturedProgram + kMapped && batch.opaque &&
                         mask_ == ColorMask{} && destination != 0 &&
                         destination == offscreenTexture_ && destination != texture.glName;
    Batch veil;
    veil.shader = ShaderKind::Solid;
    veil.blend = BlendFunc::premultiplied();
    const ColorMap& m = batch.map;
    auto level = [](float f) { return uint8_t(std::lround(std::clamp(f, 0.f, 1.f) * 255.f)); };
    const Color4B colour{level(m.add[0]), level(m.add[1]), level(m.add[2]), level(1.f - m.scale)};
    // Runs of quads drawn through the map, between the quads copied; a run samples nearest
    // where that is the same texel.
    size_t start = 0;
    bool exact = true;
    auto drawRun = [&](size_t end) {
        if (end <= start) return;
        (exact ? paths_.nearest : paths_.filtered) += end - start;
        drawQuads(kind, batch, start, end - start, exact, batch.opaque);
    };
    for (size_t i = 0; i < batch.count; ++i) {
        const Quad& q = batch.quads[i];
        const TexelPlacement at =
            texelPlacement(q, texture.pixelWidth, texture.pixelHeight, target);
        if (mayCopy && at.exact && !at.mirroredX && isPlainWhite(q)) {
            drawRun(i);
            start = i + 1;
            exact = true;
            if (copyPixels(pictureFramebuffer(texture), at)) {
                ++paths_.copied;
                Quad over = q;
                for (Vertex* v : {&over.bl, &over.br, &over.tl, &over.tr}) v->color = colour;
                veil.quads = &over;
                veil.count = 1;
                drawQuads(kSolidProgram, veil, 0, 1, false, false);
            } else {
                ++paths_.nearest;
                drawQuads(kind, batch, i, 1, true, batch.opaque);
            }
            continue;
        }
        if (i > start && at.exact != exact) {
            drawRun(i);
            start = i;
        }
        exact = at.exact;
    }
    drawRun(batch.count);
}

bool GLRenderBackend::worthKeeping(const TexelPlacement& at) const {
    // An eighth of the target or more, on a target drawn from its corner.
    const RenderTargetState& target = currentTarget();
    return target.viewport[0] == 0 && target.viewport[1] == 0 &&
           int64_t(at.pixels.width) * at.pixels.height * 8 >=
               int64_t(target.viewport[2]) * target.viewport[3];
}

const OpaqueTexels* GLRenderBackend::opaqueTexelsOf(const Texture& picture) {
    auto it = opaqueTexels_.find(picture.glName);
    if (it != opaqueTexels_.end()) return &it->second;
    // Read back once from the GPU: the decoded pixels are gone by now.
    const uint32_t framebuffer = pictureFramebuffer(picture);
    if (!framebuffer) return nullptr;
    std::vector<uint8_t> rgba(size_t(picture.pixelWidth) * size_t(picture.pixelHeight) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glReadPixels(0, 0, picture.pixelWidth, picture.pixelHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, currentTarget().framebuffer);
    // The texture's first row is the picture's top row, as v runs.
    return &opaqueTexels_
                .emplace(picture.glName,
                         OpaqueTexels(rgba.data(), picture.pixelWidth, picture.pixelHeight))
                .first->second;
}

void GLRenderBackend::drawQuads(int kind, const Batch& batch, size_t first, size_t count,
                                bool nearest, bool opaque) {
    if (count == 0) return;
    const bool mapped = !batch.map.identity();
    if (boundProgram_ != kind) {
        glUseProgram(program_[kind]);
        boundProgram_ = kind;
    }
    if (mapped) {
        const ColorMap& m = batch.map;
        glUniform4f(mapLocation_[kind], m.add[0], m.add[1], m.add[2], m.scale);
        // Under the straight blend GL weighs the colour by its alpha itself.
        glUniform1f(mapByAlphaLocation_[kind], batch.blend.src == blend::SrcAlpha ? 0.f : 1.f);
    }
    if (projectionDirty_[kind]) {
        const Projection& p = currentTarget().projection;
        glUniform4f(projLocation_[kind], p.sx, p.sy, p.tx, p.ty);
        projectionDirty_[kind] = false;
    }
    const bool textured = kind % kMapped != kSolidProgram;
    if (textured) {
        if (boundTexture_ != int64_t(batch.texture->glName)) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, batch.texture->glName);
            boundTexture_ = batch.texture->glName;
        }
        setNearest(batch.texture->glName, nearest);
    }
    setBlending(!opaque);
    if (boundBlend_ != batch.blend) {
        glBlendFunc(batch.blend.src, batch.blend.dst);
        boundBlend_ = batch.blend;
    }
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    // Orphan and refill: the driver never waits for the previous draw to finish reading.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(count * sizeof(Quad)), batch.quads + first,
                 GL_STREAM_DRAW);
    glEnableVertexAttribArray(kPosition);
    glEnableVertexAttribArray(kColor);
    glVertexAttribPointer(kPosition, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, x)));
    glVertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, color)));
    if (textured) {
        glEnableVertexAttribArray(kUv);
        glVertexAttribPointer(kUv, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(offsetof(Vertex, u)));
    } else {
        glDisableVertexAttribArray(kUv);
    }
    drawElements(int(count * 6));
    ++stats_.drawCalls;
    stats_.quads += count;
}

void GLRenderBackend::setNearest(uint32_t texture, bool nearest) {
    // The texture is bound. A texture is made filtering (no entry).
    auto it = nearest_.find(texture);
    bool now = it != nearest_.end() && it->second;
    if (now == nearest) return;
    GLint filter = nearest ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    nearest_[texture] = nearest;
}

uint32_t GLRenderBackend::targetTexture() const {
    const RenderTargetState& target = currentTarget();
    if (offscreenFramebuffer_ && target.framebuffer == offscreenFramebuffer_)
        return offscreenTexture_;
    auto it = targetTextures_.find(target.framebuffer);
    return it == targetTextures_.end() ? 0 : it->second.name;
}

PixelRect GLRenderBackend::targetBounds() const {
    const RenderTargetState& target = currentTarget();
    if (offscreenFramebuffer_ && target.framebuffer == offscreenFramebuffer_)
        return {0, 0, screen_.viewport[2], screen_.viewport[3]};
    auto it = targetTextures_.find(target.framebuffer);
    if (it == targetTextures_.end()) return {};
    return {0, 0, it->second.width, it->second.height};
}

uint32_t GLRenderBackend::pictureFramebuffer(const Texture& picture) {
    if (!copyFramebuffer_) glGenFramebuffers(1, &copyFramebuffer_);
    if (!copyFramebuffer_) return 0;
    if (copyAttached_ != picture.glName) {
        glBindFramebuffer(GL_FRAMEBUFFER, copyFramebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, picture.glName,
                               0);
        copyAttached_ = picture.glName;
        copyComplete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, currentTarget().framebuffer);
    }
    return copyComplete_ ? copyFramebuffer_ : 0;
}

bool GLRenderBackend::copyKept(int kind, const Batch& batch, size_t index,
                               const TexelPlacement& at) {
    const RenderTargetState target = currentTarget();
    const int width = target.viewport[2], height = target.viewport[3];
    // Drawn into a target the size of this one where it would be drawn here (the same viewport,
    // projection and corners: the same samples).
    if (!worthKeeping(at)) return false;
    const Quad& q = batch.quads[index];
    const uint32_t source = batch.texture->glName;
    Kept* kept = nullptr;
    for (Kept& k : kept_)
        if (k.source == source && k.width == width && k.height == height &&
            std::memcmp(&k.quad, &q, sizeof(Quad)) == 0 &&
            k.projection.sx == target.projection.sx && k.projection.sy == target.projection.sy &&
            k.projection.tx == target.projection.tx && k.projection.ty == target.projection.ty)
            kept = &k;
    // A quad is kept once it comes again in the next frame or the one after: one that moves or
    // changes every frame (a zoom) is drawn as it is, not into a new target each frame.
    const bool again = kept && kept->lastFrame < frame_ && frame_ - kept->lastFrame <= 2;
    if (!kept || (!kept->picture && !again)) {
        if (kept) {
            kept->lastFrame = frame_;
            return false;
        }
        if (kept_.size() >= kMaxKept) {
            auto oldest = std::min_element(
                kept_.begin(), kept_.end(),
                [](const Kept& a, const Kept& b) { return a.lastFrame < b.lastFrame; });
            Kept gone = std::move(*oldest);
            kept_.erase(oldest);
        }
        kept_.push_back({source, width, height, target.projection, q, nullptr, frame_});
        return false;
    }
    if (!kept->picture) {
        TexturePtr picture = createRenderTarget("kept drawing", width, height);
        if (!picture) return false;
        TargetCommand into;
        into.state.framebuffer = picture->glFramebuffer;
        into.state.viewport[2] = width;
        into.state.viewport[3] = height;
        into.keepProjection = true;
        pushTarget(into);
        drawQuads(kind, batch, index, 1, false, true);
        popTarget();
        ++paths_.keptDrawn;
        kept->picture = std::move(picture);
    }
    kept->lastFrame = frame_;
    // The kept picture's rows run upwards, as the target's do: one copy, pixel for pixel.
    TexelPlacement from = at;
    from.texelX = at.pixels.x;
    from.texelY = at.pixels.y;
    from.mirroredX = from.rowsDown = false;
    return copyPixels(kept->picture->glFramebuffer, from);
}

bool GLRenderBackend::copyPixels(uint32_t readFramebuffer, const TexelPlacement& at) {
    if (!readFramebuffer) return false;
    const RenderTargetState& target = currentTarget();
    const GLuint destination = targetTexture();
    glBindFramebuffer(GL_FRAMEBUFFER, readFramebuffer);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, destination);
    boundTexture_ = destination;
    // What drawing would reach: the viewport and the framebuffer, within the clip and the
    // frame's damage (a copy knows no scissor, and refuses what lies outside the texture).
    PixelRect area = intersect(at.pixels, {target.viewport[0], target.viewport[1],
                                           target.viewport[2], target.viewport[3]});
    area = intersect(area, targetBounds());
    if (!clips_.empty() && clips_.back().targetDepth == targets_.size())
        area = intersect(area, clips_.back().rect);
    auto copy = [&](const PixelRect& r) {
        if (r.width <= 0 || r.height <= 0) return;
        const int column = at.texelColumn(r.x);
        if (!at.rowsDown) {
            glCopyTexSubImage2D(GL_TEXTURE_2D, 0, r.x, r.y, column, at.texelRow(r.y), r.width,
                                r.height);
            return;
        }
        for (int y = r.y; y < r.y + r.height; ++y)
            glCopyTexSubImage2D(GL_TEXTURE_2D, 0, r.x, y, column, at.texelRow(y), r.width, 1);
    };
    if (screenDamaged()) {
        // The damaged rectangles the batch is drawn in (drawBatch).
        for (const PixelRect& d : scissors_) copy(intersect(area, d));
    } else {
        copy(area);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    return true;
}

void GLRenderBackend::drawElements(int indexCount) {
    if (!screenDamaged()) {
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, nullptr);
        return;
    }
    // Once per damaged rectangle the batch reaches (drawBatch).
    for (const PixelRect& s : scissors_) {
        glScissor(s.x, s.y, s.width, s.height);
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, nullptr);
    }
}

void GLRenderBackend::forgetCachedState() {
    boundProgram_ = -1;
    boundTexture_ = -1;
    boundBlend_ = {0xFFFFFFFFu, 0xFFFFFFFFu};
    for (bool& d : projectionDirty_) d = true;
}

void GLRenderBackend::applyTarget(const RenderTargetState& target) {
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(target.viewport[0], target.viewport[1], target.viewport[2], target.viewport[3]);
    applyClip();
    for (bool& d : projectionDirty_) d = true;
}

void GLRenderBackend::pushTarget(const TargetCommand& cmd) {
    RenderTargetState target = cmd.state;
    if (cmd.keepProjection) target.projection = currentTarget().projection;
    targets_.push_back(target);
    if (target.framebuffer != screen_.framebuffer)
        noteChange(changed_.framebuffers, target.framebuffer);
    applyTarget(target);
    if (cmd.clear) clearCurrent(cmd.clearColor);
}

void GLRenderBackend::popTarget() {
    if (targets_.empty()) {
        logMessage(LogLevel::Warn, "render target popped with none pushed");
        return;
    }
    targets_.pop_back();
    applyTarget(currentTarget());
}

void GLRenderBackend::setScissorTest(bool on) {
    if (on == scissorOn_) return;
    if (on)
        glEnable(GL_SCISSOR_TEST);
    else
        glDisable(GL_SCISSOR_TEST);
    scissorOn_ = on;
}

void GLRenderBackend::setBlending(bool on) {
    if (on == blendOn_) return;
    if (on)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
    blendOn_ = on;
}

void GLRenderBackend::applyClip() {
    if (screenDamaged()) {
        setScissorTest(true);  // each draw sets its rectangles (drawElements)
        return;
    }
    // A render target begun inside a clip starts unclipped; the clip comes back when it ends.
    if (!clips_.empty() && clips_.back().targetDepth == targets_.size()) {
        const PixelRect& c = clips_.back().rect;
        setScissorTest(true);
        glScissor(c.x, c.y, c.width, c.height);
    } else {
        setScissorTest(false);
    }
}

void GLRenderBackend::pushClip(const Rect& worldRect) {
    Clip clip{targets_.size(), clipPixels(worldRect, currentTarget())};
    if (!clips_.empty() && clips_.back().targetDepth == targets_.size())
        clip.rect = intersect(clip.rect, clips_.back().rect);
    clips_.push_back(clip);
    applyClip();
}

void GLRenderBackend::popClip() {
    if (clips_.empty()) {
        logMessage(LogLevel::Warn, "clip popped with none pushed");
        return;
    }
    clips_.pop_back();
    applyClip();
}

void GLRenderBackend::applyColorMask(ColorMask mask, bool force) {
    if (!force && mask == mask_) return;
    glColorMask(mask.red ? GL_TRUE : GL_FALSE, mask.green ? GL_TRUE : GL_FALSE,
                mask.blue ? GL_TRUE : GL_FALSE, mask.alpha ? GL_TRUE : GL_FALSE);
    mask_ = mask;
}

void GLRenderBackend::clearCurrent(Color4F color, bool frameStart) {
    // The whole target, whatever the mask and clip in force.
    ColorMask mask = mask_;
    bool scissor = scissorOn_;
    applyColorMask({});
    glClearColor(color.r, color.g, color.b, color.a);
    if (screenDamaged()) {
        // The screen's whole, as far as this frame draws it; at the frame's start not where
        // opaque quads replace every pixel first (a partial clear is a drawn quad in Mesa).
        setScissorTest(true);
        for (const PixelRect& r : damage_) {
            if (frameStart &&
                (std::find(opaqueBase_.begin(), opaqueBase_.end(), r) != opaqueBase_.end() ||
                 std::find(baseRects_.begin(), baseRects_.end(), r) != baseRects_.end()))
                continue;
            glScissor(r.x, r.y, r.width, r.height);
            glClear(GL_COLOR_BUFFER_BIT);
        }
    } else {
        setScissorTest(false);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    applyColorMask(mask);
    setScissorTest(scissor);
}

void GLRenderBackend::readInto(PixelRead& read) {
    const PixelRect& r = read.rect;
    read.rgba.assign(size_t(std::max(0, r.width)) * size_t(std::max(0, r.height)) * 4, 0);
    if (r.width > 0 && r.height > 0) {
        glReadPixels(r.x, r.y, r.width, r.height, GL_RGBA, GL_UNSIGNED_BYTE, read.rgba.data());
        // GL rows run bottom to top.
        const size_t row = size_t(r.width) * 4;
        for (int y = 0; y < r.height / 2; ++y)
            std::swap_ranges(read.rgba.begin() + std::ptrdiff_t(size_t(y) * row),
                             read.rgba.begin() + std::ptrdiff_t(size_t(y + 1) * row),
                             read.rgba.begin() + std::ptrdiff_t(size_t(r.height - 1 - y) * row));
    }
    read.done = true;
}

const RenderTargetState& GLRenderBackend::currentTarget() const {
    awaitContext();
    return targets_.empty() ? screen_ : targets_.back();
}

Color4B GLRenderBackend::readPixel(int x, int y) {
    GLRenderBackend* backend = active();
    if (!backend) return {0, 0, 0, 0};
    backend->awaitContext();
    backend->flush();
    PixelRead read;
    read.rect = {x, y, 1, 1};
    backend->readInto(read);
    return {read.rgba[0], read.rgba[1], read.rgba[2], read.rgba[3]};
}

Image GLRenderBackend::readScreen() {
    awaitContext();
    flush();
    if (!targets_.empty()) glBindFramebuffer(GL_FRAMEBUFFER, screen_.framebuffer);
    PixelRead read;
    read.rect = {0, 0, screen_.viewport[2], screen_.viewport[3]};
    readInto(read);
    if (!targets_.empty()) glBindFramebuffer(GL_FRAMEBUFFER, currentTarget().framebuffer);
    Image image;
    image.width = read.rect.width;
    image.height = read.rect.height;
    image.rgba = std::move(read.rgba);
    return image;
}

bool GLRenderBackend::captureFrame(const std::string& path) {
    awaitContext();
    Image image = readScreen();
    if (image.empty()) return false;
    unpremultiplyAlpha(image);
    std::string why;
    if (!savePngFile(path, image, 1, &why)) {
        logf(LogLevel::Warn, "cannot save frame picture %s (%s)", printable(path).c_str(),
             why.c_str());
        return false;
    }
    return true;
}

}  // namespace qe
