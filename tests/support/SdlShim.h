#pragma once

// Test double for the SDL calls the library makes. The test executables are linked with
// --wrap=SDL_x for each function below, so the library's calls land here: each is recorded as
// one line with its arguments (handles named "window", "renderer", "texture" when they are the
// ones SDL last created) and passed on to SDL, unless the test made that function fail.

#include <string>
#include <vector>

namespace shim {

// Forget recorded calls and failures.
void reset();
// Make every later call of the named SDL function fail the way SDL reports failure, with the
// error text "injected failure in <name>".
void fail(const std::string& function);
// The calls recorded since the last reset, oldest first.
const std::vector<std::string>& calls();
// Also write each recorded call to standard error as it happens (for child processes).
void echoToStderr(bool on);
// Make SDL_GetRendererOutputSize report `pixels` drawable pixels to a window coordinate, as a
// high-density display does (1, SDL's own answer, until the next reset).
void reportPixelDensity(int pixels);
// The pixel pointer given to the last SDL_UpdateTexture.
const void* lastUploadedPixels();

}  // namespace shim
