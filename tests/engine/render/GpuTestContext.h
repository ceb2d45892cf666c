// One headless EGL context per test binary, with the renderer on it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/render/GLContext.h"
#include "engine/render/GLRenderBackend.h"
#include "engine/testing/FreshEngine.h"

namespace qe::test {

// Test output is line-buffered so that a LeakSanitizer failure at exit loses nothing; Mesa's
// libraries stay loaded so that it has nothing of theirs to report.
inline void pinMesaLibraries() {
    static bool done = false;
    if (done) return;
    done = true;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    keepGlDriverLoaded();
}

struct GpuState {
    HeadlessContext context;
    GLRenderBackend backend;
    bool ok = false;
    std::string error;
};

// The screen of GPU tests: 96 x 128 pixels showing the 768 x 1024 design space (1 px = 8 units).
constexpr int kScreenW = 96;
constexpr int kScreenH = 128;

inline GpuState& gpu() {
    static GpuState* state = [] {
        pinMesaLibraries();
        auto* s = new GpuState;  // lives until exit: GL objects must not die after the context
        // The pbuffer is the screen (framebuffer 0), as in headless runs.
        if (!s->context.create(kScreenW, kScreenH)) {
            s->error = s->context.error();
        } else if (!s->backend.init(kScreenW, kScreenH, &s->error)) {
        } else {
            s->ok = true;
        }
        return s;
    }();
    return *state;
}

class GpuTest : public ::testing::Test {
  protected:
    // Each test starts on a fresh engine and leaves one; the renderer and its context live for
    // the whole run and are only lent to the engine's director.
    void SetUp() override {
        qe::testing::freshEngine();
        ASSERT_TRUE(gpu().ok) << "headless GL context: " << gpu().error;
        gpu().context.makeCurrent();
        backend().setDesignSize({768.f, 1024.f});
        backend().setClearColor({0.f, 0.f, 0.f, 1.f});
        backend().beginFrame();
    }
    void TearDown() override { qe::testing::freshEngine(); }
    GLRenderBackend& backend() { return gpu().backend; }
};

}  // namespace qe::test
