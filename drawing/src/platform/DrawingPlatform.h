#pragma once

// What the general code asks of the platform it runs on, declared once: the screen's hooks (after
// a frame, an idle poll, presenting in a page, running the frames), a file written, ending the
// process, sleeping until a moment, opening a file by its UTF-8 name. Each backend folder under
// this one implements its share (desktop/ or web/ the screen and the process, posix/ or windows/
// the system; the browser's web/ is both), and the build compiles the backends it runs on.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

struct SDL_Window;

namespace DrawingPlatform {

// Before SDL's video starts: the platform's own defaults (in a page, the keyboard is the
// canvas's only while it has the focus).
void beforeVideo();
// Shows a width × height frame the platform's own way and says so (in a page, on its canvas,
// past SDL's framebuffer); false where the window presents through SDL's renderer.
bool presentInPage(SDL_Window* window, const uint32_t* pixels, size_t words, size_t width,
                   size_t height);
// After renderFrame has shown a frame (in a page, the browser handles input and paints).
void afterFrame();
// A poll of SDL's queue that leaves the program waiting for input (in a page, the browser gets
// its turn when no frame was shown since the last such poll).
void idlePoll();
// Runs `frame` for ever: a plain loop, or the browser's own frame callbacks; never returns.
[[noreturn]] void runFrames(const std::function<void()>& frame);
// How the calling thread waits until a moment, for a loop's pacing (on a page's own thread the
// wait goes back to the browser, or there is none).
std::function<void(std::chrono::steady_clock::time_point)> sleeperForThisThread();
// Ends the process with `status` as std::exit does (in a page, whatever keeps the runtime alive).
[[noreturn]] void endProcess(int status);
// The library has written and closed the file `path` (in a page, it is offered as a download);
// from any thread.
void fileWritten(const std::string& path) noexcept;

// Opens the file named `name` (UTF-8) as std::fopen does, also where the system's own file names
// are not UTF-8.
std::FILE* openFile(const std::string& name, const char* mode);
// Whether a window may open hidden and be shown once its size is known to be right.
bool windowsMayOpenHidden();

}  // namespace DrawingPlatform
