/*
 * Stands between the code under test and SDL: the linker sends a call of SDL_x to __wrap_SDL_x,
 * which notes the call and then either reports an injected failure or goes on to SDL through
 * __real_SDL_x. The wrappers share plain globals with the functions in namespace shim, so a test
 * resets, chooses its failures, runs the code and then reads the calls, from one thread at a time.
 * Except for event polling, noting comes before the failure check, so a call made to fail is in
 * the list too.
 */
#include "SdlShim.h"

#include <SDL.h>

#include <cstdio>
#include <set>
#include <sstream>

// The linker's --wrap option fixes these names.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" {
// The linker resolves each __real_ name to SDL's own function. C linkage carries no parameter
// types, so these declarations have to be kept equal to SDL's by hand.
int __real_SDL_Init(Uint32);
SDL_Window* __real_SDL_CreateWindow(const char*, int, int, int, int, Uint32);
SDL_Renderer* __real_SDL_CreateRenderer(SDL_Window*, int, Uint32);
int __real_SDL_GetRendererOutputSize(SDL_Renderer*, int*, int*);
SDL_bool __real_SDL_SetHint(const char*, const char*);
int __real_SDL_RenderSetLogicalSize(SDL_Renderer*, int, int);
SDL_Texture* __real_SDL_CreateTexture(SDL_Renderer*, Uint32, int, int, int);
int __real_SDL_UpdateTexture(SDL_Texture*, const SDL_Rect*, const void*, int);
int __real_SDL_RenderClear(SDL_Renderer*);
int __real_SDL_RenderCopy(SDL_Renderer*, SDL_Texture*, const SDL_Rect*, const SDL_Rect*);
void __real_SDL_RenderPresent(SDL_Renderer*);
void __real_SDL_DestroyTexture(SDL_Texture*);
void __real_SDL_DestroyRenderer(SDL_Renderer*);
void __real_SDL_DestroyWindow(SDL_Window*);
void __real_SDL_Quit(void);
int __real_SDL_PollEvent(SDL_Event*);
SDL_Surface* __real_SDL_CreateRGBSurfaceFrom(void*, int, int, int, int, Uint32, Uint32, Uint32,
                                             Uint32);
SDL_RWops* __real_SDL_RWFromFile(const char*, const char*);
int __real_SDL_SaveBMP_RW(SDL_Surface*, SDL_RWops*, int);
void __real_SDL_FreeSurface(SDL_Surface*);
}

namespace {

std::vector<std::string> recorded;
std::set<std::string> failing;
bool echo = false;
// Kept for comparing addresses; the pixels are not read through it here.
const void* uploaded = nullptr;
int density = 1;
// The handle last created of each kind, used for naming only. Destroying doesn't clear them, so a
// handle can still be named in the line of its own destruction and after it.
const SDL_Window* lastWindow = nullptr;
const SDL_Renderer* lastRenderer = nullptr;
const SDL_Texture* lastTexture = nullptr;
const SDL_Surface* lastSurface = nullptr;

// The null check has to come first, because the last handles start as null and would match.
// Rectangles are passed here as well: null shows as "NULL", any other as "other".
std::string name(const void* handle) {
  if (handle == nullptr) return "NULL";
  if (handle == lastWindow) return "window";
  if (handle == lastRenderer) return "renderer";
  if (handle == lastTexture) return "texture";
  if (handle == lastSurface) return "surface";
  return "other";
}

std::string hex(unsigned long long value) {
  std::ostringstream text;
  text << "0x" << std::hex << value;
  return text.str();
}

// The separator is empty before the first argument and ", " from then on: record("f", 1, 2) gives
// "f(1, 2)", and record("f") gives "f()".
template <typename... Args>
void record(const char* function, const Args&... args) {
  std::ostringstream line;
  line << function << "(";
  const char* separator = "";
  ((line << separator << args, separator = ", "), ...);
  // Without arguments the fold expands to nothing and the separator goes unused; the cast keeps
  // compilers from warning.
  static_cast<void>(separator);
  line << ")";
  recorded.push_back(line.str());
  if (echo) std::fprintf(stderr, "%s\n", recorded.back().c_str());
}

// Sets SDL's error text as a real failure would, so code that asks SDL_GetError finds the injected
// message. The name stays in the set, so later calls fail too until reset.
bool failed(const char* function) {
  if (failing.count(function) == 0) return false;
  SDL_SetError("injected failure in %s", function);
  return true;
}

}  // namespace

namespace shim {

// Leaves the echo setting, the last uploaded pointer and the last handles as they were.
void reset() {
  recorded.clear();
  failing.clear();
  density = 1;
}
void fail(const std::string& function) {
  failing.insert(function);
}
// Refers to the live list: later SDL calls extend it and reset empties it, so copy it to keep a
// snapshot.
const std::vector<std::string>& calls() {
  return recorded;
}
void echoToStderr(bool on) {
  echo = on;
}
void reportPixelDensity(int pixels) {
  density = pixels;
}
const void* lastUploadedPixels() {
  return uploaded;
}

}  // namespace shim

extern "C" {

int __wrap_SDL_Init(Uint32 flags) {
  record("SDL_Init", hex(flags));
  // On an injected failure SDL itself isn't called, so its state stays as it was.
  return failed("SDL_Init") ? -1 : __real_SDL_Init(flags);
}

SDL_Window* __wrap_SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
  // The position is shown in hex because SDL's special positions are bit patterns:
  // SDL_WINDOWPOS_CENTERED reads as 0x2fff0000.
  record("SDL_CreateWindow", title, hex(static_cast<unsigned>(x)), hex(static_cast<unsigned>(y)), w,
         h, hex(flags));
  if (failed("SDL_CreateWindow")) return nullptr;
  SDL_Window* window = __real_SDL_CreateWindow(title, x, y, w, h, flags);
  // Set only after SDL was really called; an injected failure keeps the previous window's name in
  // use.
  lastWindow = window;
  return window;
}

SDL_Renderer* __wrap_SDL_CreateRenderer(SDL_Window* window, int index, Uint32 flags) {
  record("SDL_CreateRenderer", name(window), index, hex(flags));
  if (failed("SDL_CreateRenderer")) return nullptr;
  SDL_Renderer* renderer = __real_SDL_CreateRenderer(window, index, flags);
  lastRenderer = renderer;
  return renderer;
}

int __wrap_SDL_GetRendererOutputSize(SDL_Renderer* renderer, int* w, int* h) {
  record("SDL_GetRendererOutputSize", name(renderer));
  if (failed("SDL_GetRendererOutputSize")) return -1;
  const int result = __real_SDL_GetRendererOutputSize(renderer, w, h);
  // Scaled only on success, when SDL has filled the sizes in. With density 2, a 640 by 480 output
  // is reported as 1280 by 960, while the real renderer keeps its size.
  if (result == 0 && w != nullptr) *w *= density;
  if (result == 0 && h != nullptr) *h *= density;
  return result;
}

SDL_bool __wrap_SDL_SetHint(const char* hint, const char* value) {
  record("SDL_SetHint", hint, value);
  // SDL_FALSE is also SDL's own answer when a hint isn't set.
  return failed("SDL_SetHint") ? SDL_FALSE : __real_SDL_SetHint(hint, value);
}

int __wrap_SDL_RenderSetLogicalSize(SDL_Renderer* renderer, int w, int h) {
  record("SDL_RenderSetLogicalSize", name(renderer), w, h);
  return failed("SDL_RenderSetLogicalSize") ? -1 : __real_SDL_RenderSetLogicalSize(renderer, w, h);
}

SDL_Texture* __wrap_SDL_CreateTexture(SDL_Renderer* renderer, Uint32 format, int access, int w,
                                      int h) {
  record("SDL_CreateTexture", name(renderer), hex(format), access, w, h);
  if (failed("SDL_CreateTexture")) return nullptr;
  SDL_Texture* texture = __real_SDL_CreateTexture(renderer, format, access, w, h);
  lastTexture = texture;
  return texture;
}

int __wrap_SDL_UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels,
                             int pitch) {
  record("SDL_UpdateTexture", name(texture), name(rect), pitch);
  // Noted even when the upload is made to fail. The address is kept out of the recorded line,
  // which would otherwise differ from run to run.
  uploaded = pixels;
  return failed("SDL_UpdateTexture") ? -1 : __real_SDL_UpdateTexture(texture, rect, pixels, pitch);
}

int __wrap_SDL_RenderClear(SDL_Renderer* renderer) {
  record("SDL_RenderClear", name(renderer));
  return failed("SDL_RenderClear") ? -1 : __real_SDL_RenderClear(renderer);
}

int __wrap_SDL_RenderCopy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* source,
                          const SDL_Rect* destination) {
  record("SDL_RenderCopy", name(renderer), name(texture), name(source), name(destination));
  if (failed("SDL_RenderCopy")) return -1;
  return __real_SDL_RenderCopy(renderer, texture, source, destination);
}

void __wrap_SDL_RenderPresent(SDL_Renderer* renderer) {
  record("SDL_RenderPresent", name(renderer));
  // SDL_RenderPresent reports nothing; a failure here means the frame is not presented.
  if (!failed("SDL_RenderPresent")) __real_SDL_RenderPresent(renderer);
}

// SDL's destroy functions return nothing, so shim::fail has no effect on them and the resource is
// released regardless.
void __wrap_SDL_DestroyTexture(SDL_Texture* texture) {
  record("SDL_DestroyTexture", name(texture));
  __real_SDL_DestroyTexture(texture);
}

void __wrap_SDL_DestroyRenderer(SDL_Renderer* renderer) {
  record("SDL_DestroyRenderer", name(renderer));
  __real_SDL_DestroyRenderer(renderer);
}

void __wrap_SDL_DestroyWindow(SDL_Window* window) {
  record("SDL_DestroyWindow", name(window));
  __real_SDL_DestroyWindow(window);
}

void __wrap_SDL_Quit(void) {
  record("SDL_Quit");
  __real_SDL_Quit();
}

int __wrap_SDL_PollEvent(SDL_Event* event) {
  // Not recorded: tests call it too, and its count says nothing. Failing means "no event".
  return failing.count("SDL_PollEvent") != 0 ? 0 : __real_SDL_PollEvent(event);
}

SDL_Surface* __wrap_SDL_CreateRGBSurfaceFrom(void* pixels, int w, int h, int depth, int pitch,
                                             Uint32 red, Uint32 green, Uint32 blue, Uint32 alpha) {
  // The pixel address is left out of the line, so that expected lines can be written down in a
  // test.
  record("SDL_CreateRGBSurfaceFrom", w, h, depth, pitch, hex(red), hex(green), hex(blue),
         hex(alpha));
  if (failed("SDL_CreateRGBSurfaceFrom")) return nullptr;
  SDL_Surface* surface =
      __real_SDL_CreateRGBSurfaceFrom(pixels, w, h, depth, pitch, red, green, blue, alpha);
  lastSurface = surface;
  return surface;
}

// SDL_SaveBMP is a macro over this function and SDL_SaveBMP_RW, so one save shows up as two
// recorded calls.
SDL_RWops* __wrap_SDL_RWFromFile(const char* file, const char* mode) {
  record("SDL_RWFromFile", file, mode);
  return failed("SDL_RWFromFile") ? nullptr : __real_SDL_RWFromFile(file, mode);
}

// shim::fail has no effect here: the call goes on to SDL, and its result is returned unchanged.
int __wrap_SDL_SaveBMP_RW(SDL_Surface* surface, SDL_RWops* stream, int freeStream) {
  record("SDL_SaveBMP_RW", name(surface), stream == nullptr ? "NULL" : "stream", freeStream);
  return __real_SDL_SaveBMP_RW(surface, stream, freeStream);
}

void __wrap_SDL_FreeSurface(SDL_Surface* surface) {
  record("SDL_FreeSurface", name(surface));
  __real_SDL_FreeSurface(surface);
}
}
// NOLINTEND(bugprone-reserved-identifier)
