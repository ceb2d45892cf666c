#include "engine/render/GLRenderBackend.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "engine/base/Log.h"
#include "engine/core/Director.h"

namespace qe {

namespace {

// 16-bit indices (plain ES 2) address 65536 vertices: 16384 quads per draw call.
constexpr size_t kMaxQuadsPerDraw = 16384;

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

const char* kTexturedFragment = R"(
precision mediump float;
uniform sampler2D u_texture;
varying vec4 v_color;
varying vec2 v_uv;
void main() {
    gl_FragColor = texture2D(u_texture, v_uv) * v_color;
}
)";

// For render-target textures: colour left over an alpha-only erase must not show.
const char* kClampedFragment = R"(
precision mediump float;
uniform sampler2D u_texture;
varying vec4 v_color;
varying vec2 v_uv;
void main() {
    vec4 c = texture2D(u_texture, v_uv) * v_color;
    gl_FragColor = vec4(min(c.rgb, vec3(c.a)), c.a);
}
)";

const char* kSolidFragment = R"(
precision mediump float;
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

GLRenderBackend* gActive = nullptr;     // initialised last
GLRenderBackend* gExecuting = nullptr;  // running execute() now

}  // namespace

Projection Projection::ortho(const Rect& area) {
    Projection p;
    float w = area.size.width != 0.f ? area.size.width : 1.f;
    float h = area.size.height != 0.f ? area.size.height : 1.f;
    p.sx = 2.f / w;
    p.sy = 2.f / h;
    p.tx = -1.f - 2.f * area.origin.x / w;
    p.ty = -1.f - 2.f * area.origin.y / h;
    return p;
}

GLRenderBackend::GLRenderBackend() = default;

GLRenderBackend::~GLRenderBackend() {
    if (gActive == this) gActive = nullptr;
    if (gExecuting == this) gExecuting = nullptr;
}

bool GLRenderBackend::init(int screenWidth, int screenHeight, std::string* error) {
    if (initialised()) shutdown();
    const char* fragments[kPrograms] = {kTexturedFragment, kSolidFragment, kClampedFragment};
    for (int i = 0; i < kPrograms; ++i) {
        program_[i] = linkProgram(kVertexShader, fragments[i], error);
        if (!program_[i]) {
            shutdown();
            return false;
        }
        projLocation_[i] = glGetUniformLocation(program_[i], "u_projection");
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
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    screen_.framebuffer = 0;
    setWindowSize(screenWidth, screenHeight);
    targets_.clear();
    forgetCachedState();
    gActive = this;
    return true;
}

void GLRenderBackend::shutdown() {
    for (uint32_t& p : program_) {
        if (p) glDeleteProgram(p);
        p = 0;
    }
    if (vertexBuffer_) glDeleteBuffers(1, &vertexBuffer_);
    if (indexBuffer_) glDeleteBuffers(1, &indexBuffer_);
    if (offscreenFramebuffer_) glDeleteFramebuffers(1, &offscreenFramebuffer_);
    if (offscreenTexture_) glDeleteTextures(1, &offscreenTexture_);
    vertexBuffer_ = indexBuffer_ = offscreenFramebuffer_ = offscreenTexture_ = 0;
    targets_.clear();
    if (gActive == this) gActive = nullptr;
}

bool GLRenderBackend::createOffscreenScreen(int width, int height) {
    if (width <= 0 || height <= 0) return false;
    if (offscreenFramebuffer_) glDeleteFramebuffers(1, &offscreenFramebuffer_);
    if (offscreenTexture_) glDeleteTextures(1, &offscreenTexture_);
    glGenTextures(1, &offscreenTexture_);
    glBindTexture(GL_TEXTURE_2D, offscreenTexture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &offscreenFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, offscreenFramebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, offscreenTexture_,
                           0);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    boundTexture_ = -1;
    if (!ok) {
        logf(LogLevel::Error, "offscreen screen %dx%d is not complete", width, height);
        glDeleteFramebuffers(1, &offscreenFramebuffer_);
        glDeleteTextures(1, &offscreenTexture_);
        offscreenFramebuffer_ = offscreenTexture_ = 0;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return false;
    }
    screen_.framebuffer = offscreenFramebuffer_;
    screen_.viewport[2] = width;
    screen_.viewport[3] = height;
    if (targets_.empty()) applyTarget(screen_);
    return true;
}

void GLRenderBackend::setWindowSize(int width, int height) {
    if (offscreenFramebuffer_) {
        glDeleteFramebuffers(1, &offscreenFramebuffer_);
        glDeleteTextures(1, &offscreenTexture_);
        offscreenFramebuffer_ = offscreenTexture_ = 0;
        boundTexture_ = -1;
    }
    screen_.framebuffer = 0;
    screen_.viewport[0] = screen_.viewport[1] = 0;
    screen_.viewport[2] = width > 0 ? width : 1;
    screen_.viewport[3] = height > 0 ? height : 1;
    screen_.projection = Projection::ortho({0.f, 0.f, design_.width, design_.height});
    if (initialised() && targets_.empty()) applyTarget(screen_);
}

void GLRenderBackend::setDesignSize(Size size) {
    designExplicit_ = true;
    applyDesignSize(size);
}

void GLRenderBackend::applyDesignSize(Size size) {
    if (size.width > 0.f && size.height > 0.f) design_ = size;
    screen_.projection = Projection::ortho({0.f, 0.f, design_.width, design_.height});
    if (initialised() && targets_.empty()) applyTarget(screen_);
}

void GLRenderBackend::beginFrame() {
    if (!designExplicit_) {
        Size d = Director::instance().designResolution();
        if (d.width > 0.f && d.height > 0.f && d != design_) applyDesignSize(d);
    }
    stats_ = {};
    pending_ = {};
    targets_.clear();
    clips_.clear();
    applyTarget(screen_);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(clearColor_.r, clearColor_.g, clearColor_.b, clearColor_.a);
    glClear(GL_COLOR_BUFFER_BIT);
}

void GLRenderBackend::endFrame() {
    flush();
    if (!clips_.empty()) {
        logMessage(LogLevel::Warn, "frame ended with a clip still in force");
        clips_.clear();
    }
    if (scissorOwned_) {
        glDisable(GL_SCISSOR_TEST);
        scissorOwned_ = false;
    }
    // A colour mask left behind by a queue must not leak into the next frame.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (!targets_.empty()) {
        logMessage(LogLevel::Warn, "frame ended with a render target still bound");
        targets_.clear();
        applyTarget(screen_);
    }
}

GLRenderBackend* GLRenderBackend::active() {
    return gExecuting ? gExecuting : gActive;
}

GLRenderBackend* GLRenderBackend::executing() {
    return gExecuting;
}

void GLRenderBackend::execute(RenderQueue& queue) {
    if (!initialised()) {
        queue.clear();
        return;
    }
    GLRenderBackend* previousExecuting = gExecuting;
    gExecuting = this;
    // Take the commands out first: a custom command may queue more (or execute another queue)
    // while it runs; what it queues waits for the next execute.
    if (scratch_.size() <= size_t(depth_)) scratch_.resize(size_t(depth_) + 1);
    RenderQueue work;
    std::swap(work, scratch_[size_t(depth_)]);
    std::swap(work, queue);  // queue gets the spare capacity, work holds the commands
    ++depth_;
    const std::vector<Quad>& quads = work.quads();
    for (const RenderCommand& cmd : work.commands()) {
        if (cmd.kind == RenderCommand::Kind::Custom) {
            // Batch break: custom code may read the framebuffer or change GL state.
            flush();
            ++stats_.customCommands;
            if (cmd.custom.run) cmd.custom.run();
            forgetCachedState();
            continue;
        }
        const QuadCommand& q = cmd.quads;
        if (q.quadCount == 0 || q.firstQuad + q.quadCount > quads.size()) continue;
        const Quad* first = &quads[q.firstQuad];
        if (pending_.count > 0 && pending_.texture == q.texture && pending_.shader == q.shader &&
            pending_.blend == q.blend && pending_.quads + pending_.count == first) {
            pending_.count += q.quadCount;
            continue;
        }
        // Batch break: texture, shader or blend changed (or the quads are not adjacent).
        flush();
        pending_.texture = q.texture;
        pending_.shader = q.shader;
        pending_.blend = q.blend;
        pending_.quads = first;
        pending_.count = q.quadCount;
    }
    // The queue's quads are about to be recycled: nothing may stay pending on them.
    flush();
    --depth_;
    work.clear();
    std::swap(work, scratch_[size_t(depth_)]);
    gExecuting = previousExecuting;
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
    // Render targets are the only textures that can hold colour over zero alpha.
    if (kind == kTexturedProgram && batch.texture->flippedY && batch.texture->premultiplied)
        kind = kClampedProgram;
    if (boundProgram_ != kind) {
        glUseProgram(program_[kind]);
        boundProgram_ = kind;
    }
    if (projectionDirty_[kind]) {
        const Projection& p = currentTarget().projection;
        glUniform4f(projLocation_[kind], p.sx, p.sy, p.tx, p.ty);
        projectionDirty_[kind] = false;
    }
    if (kind != kSolidProgram) {
        if (boundTexture_ != int64_t(batch.texture->glName)) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, batch.texture->glName);
            boundTexture_ = batch.texture->glName;
        }
    }
    if (boundBlend_ != batch.blend) {
        glBlendFunc(batch.blend.src, batch.blend.dst);
        boundBlend_ = batch.blend;
    }
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    // Orphan and refill: the driver never waits for the previous draw to finish reading.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(batch.count * sizeof(Quad)), batch.quads,
                 GL_STREAM_DRAW);
    glEnableVertexAttribArray(kPosition);
    glEnableVertexAttribArray(kColor);
    glVertexAttribPointer(kPosition, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, x)));
    glVertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, color)));
    if (kind != kSolidProgram) {
        glEnableVertexAttribArray(kUv);
        glVertexAttribPointer(kUv, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(offsetof(Vertex, u)));
    } else {
        glDisableVertexAttribArray(kUv);
    }
    glDrawElements(GL_TRIANGLES, GLsizei(batch.count * 6), GL_UNSIGNED_SHORT, nullptr);
    ++stats_.drawCalls;
    stats_.quads += batch.count;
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

void GLRenderBackend::pushTarget(const RenderTargetState& target) {
    flush();  // batch break: what came before belongs to the previous framebuffer
    targets_.push_back(target);
    applyTarget(target);
}

void GLRenderBackend::popTarget() {
    flush();  // batch break: what came before belongs to this target
    if (!targets_.empty()) targets_.pop_back();
    applyTarget(currentTarget());
}

void GLRenderBackend::applyClip() {
    if (!clips_.empty() && clips_.back().targetDepth == targets_.size()) {
        const Clip& c = clips_.back();
        glEnable(GL_SCISSOR_TEST);
        glScissor(c.x, c.y, c.w, c.h);
        scissorOwned_ = true;
    } else if (scissorOwned_) {
        // Only a scissor this backend set is switched off: other code may clip on its own.
        glDisable(GL_SCISSOR_TEST);
        scissorOwned_ = clips_.empty() ? false : scissorOwned_;
    }
}

void GLRenderBackend::pushClip(const Rect& worldRect) {
    flush();  // batch break: what came before is not clipped by this
    const RenderTargetState& t = currentTarget();
    const Projection& p = t.projection;
    // Design units -> normalised device coordinates -> framebuffer pixels.
    auto toPixelX = [&](float x) {
        return float(t.viewport[0]) + (x * p.sx + p.tx + 1.f) * 0.5f * float(t.viewport[2]);
    };
    auto toPixelY = [&](float y) {
        return float(t.viewport[1]) + (y * p.sy + p.ty + 1.f) * 0.5f * float(t.viewport[3]);
    };
    float x0 = toPixelX(worldRect.minX()), x1 = toPixelX(worldRect.maxX());
    float y0 = toPixelY(worldRect.minY()), y1 = toPixelY(worldRect.maxY());
    Clip clip{targets_.size(), int(std::lround(std::min(x0, x1))),
              int(std::lround(std::min(y0, y1))), 0, 0};
    clip.w = std::max(0, int(std::lround(std::max(x0, x1))) - clip.x);
    clip.h = std::max(0, int(std::lround(std::max(y0, y1))) - clip.y);
    if (worldRect.empty()) clip.w = clip.h = 0;
    if (!clips_.empty() && clips_.back().targetDepth == targets_.size()) {
        const Clip& outer = clips_.back();
        int left = std::max(clip.x, outer.x), bottom = std::max(clip.y, outer.y);
        int right = std::min(clip.x + clip.w, outer.x + outer.w);
        int top = std::min(clip.y + clip.h, outer.y + outer.h);
        clip = {clip.targetDepth, left, bottom, std::max(0, right - left),
                std::max(0, top - bottom)};
    }
    clips_.push_back(clip);
    applyClip();
}

void GLRenderBackend::popClip() {
    flush();  // batch break: what came before is clipped, what follows is not
    if (!clips_.empty()) clips_.pop_back();
    applyClip();
}

const RenderTargetState& GLRenderBackend::currentTarget() const {
    return targets_.empty() ? screen_ : targets_.back();
}

Color4B GLRenderBackend::readPixel(int x, int y) {
    uint8_t p[4] = {0, 0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
}

Image GLRenderBackend::readPixels(int x, int y, int width, int height) {
    Image image(width, height);
    if (image.empty()) return Image();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    image.flipRows();  // GL rows run bottom to top
    return image;
}

Image GLRenderBackend::readScreen() {
    flush();
    if (!targets_.empty()) glBindFramebuffer(GL_FRAMEBUFFER, screen_.framebuffer);
    Image image = readPixels(0, 0, screen_.viewport[2], screen_.viewport[3]);
    if (!targets_.empty()) glBindFramebuffer(GL_FRAMEBUFFER, currentTarget().framebuffer);
    return image;
}

bool GLRenderBackend::captureFrame(const std::string& path) {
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

void addClipBeginCommand(RenderQueue& queue, const Rect& worldRect) {
    queue.addCustom([worldRect] {
        if (GLRenderBackend* backend = GLRenderBackend::executing()) backend->pushClip(worldRect);
    });
}

void addClipEndCommand(RenderQueue& queue) {
    queue.addCustom([] {
        if (GLRenderBackend* backend = GLRenderBackend::executing()) backend->popClip();
    });
}

void addColorMaskCommand(RenderQueue& queue, bool red, bool green, bool blue, bool alpha) {
    queue.addCustom([red, green, blue, alpha] {
        glColorMask(red ? GL_TRUE : GL_FALSE, green ? GL_TRUE : GL_FALSE, blue ? GL_TRUE : GL_FALSE,
                    alpha ? GL_TRUE : GL_FALSE);
    });
}

void addColorMaskCommand(bool red, bool green, bool blue, bool alpha) {
    addColorMaskCommand(Director::instance().renderQueue(), red, green, blue, alpha);
}

}  // namespace qe
