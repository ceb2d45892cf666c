#pragma once

// Points the engine's file users (particle files, render-target saves) at the shared
// FileSystem: assets through its search paths, written pictures into its writable folder.
// Called by the desktop runner and the headless runtime; harmless to call again.

namespace qe {
void useSharedFileSystem();
}  // namespace qe
