// The one way a test starts fresh: the current engine lets go of every service in its order
// (engine/services/Engine.h), so the next use of each makes it anew in its initial state: the
// director with no scene and its default settings, the timer order and render-target names
// counted from 1 again, the random source at Random::kDefaultSeed, an empty store read again
// from the writable folder, audio silent at full volume, no host, no asset folder. A fixture
// holds a FreshStart as its first member (before any TestDriver, which sets up the director it
// finds), so each test starts on a fresh engine and leaves one behind.
#pragma once

namespace qe::testing {

void freshEngine();

struct FreshStart {
    FreshStart() { freshEngine(); }
    ~FreshStart() { freshEngine(); }
    FreshStart(const FreshStart&) = delete;
    FreshStart& operator=(const FreshStart&) = delete;
};

}  // namespace qe::testing
