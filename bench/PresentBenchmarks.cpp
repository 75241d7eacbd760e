// Showing a frame on an X display, beside the display server's own copy: XShmPutImage of the
// frame into a plain Xlib window is the limit; SDL's window surface (as SDL chooses its path, and
// with its native framebuffer), the library's renderFrame and the scaled window's renderFrame
// are measured against it in one interleaved run. Each path runs in a process of its own (SDL
// decides its framebuffer path once a process), which presents one frame a request and answers
// with the time it took. Then start-up (constructor to the first frame shown), resident memory
// and the CPU use of a window paced at 60 frames a second. Run it under a display (xvfb-run).

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/ipc.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DrawingFrameClock.h"
#include "DrawingScaledWindow.h"
#include "DrawingWindow.h"
#include "RatioReporter.h"
#include "WaylandShmWindow.h"

extern char** environ;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kSmallWidth = 480;
constexpr int kSmallHeight = 270;
constexpr int kScale = 4;
constexpr size_t kFrameBytes = static_cast<size_t>(kWidth) * kHeight * 4;

using Clock = std::chrono::steady_clock;

int64_t nanosecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
}

// The frame every path shows: opaque, different at every pixel.
void drawFrame(uint32_t* pixels, int width, int height) {
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      pixels[static_cast<size_t>(y) * width + x] =
          0xFF000000u | ((static_cast<uint32_t>(x) * 0x9E3779B1u) >> 8 & 0xFFFF00u) |
          static_cast<uint32_t>(y & 0xFF);
    }
  }
}

// The scaling copy at its plainest: each frame pixel filled across its block in the first row of
// the block, that row copied to the block's other rows.
void scaleInto(const uint32_t* source, int width, int height, int scale, uint32_t* target) {
  const size_t targetWidth = static_cast<size_t>(width) * scale;
  for (int y = 0; y < height; ++y) {
    uint32_t* first = target + static_cast<size_t>(y) * scale * targetWidth;
    for (int x = 0; x < width; ++x) {
      std::fill_n(first + static_cast<size_t>(x) * scale, scale, source[y * width + x]);
    }
    for (int copy = 1; copy < scale; ++copy) {
      std::memcpy(first + copy * targetWidth, first, targetWidth * 4);
    }
  }
}

// --- Workers: one path each, driven over two pipes (requests on fd 3, answers on fd 4). ---

bool readAll(int fd, void* data, size_t size) {
  auto* bytes = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t got = read(fd, bytes, size);
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

bool writeAll(int fd, const void* data, size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t put = write(fd, bytes, size);
    if (put <= 0) return false;
    bytes += put;
    size -= static_cast<size_t>(put);
  }
  return true;
}

constexpr int kRequests = 3;
constexpr int kAnswers = 4;

// Serves requests until the pipe closes: 'p' presents a frame and answers its nanoseconds; 's'
// presents it step by step and answers each step's nanoseconds (four values).
template <typename Present, typename Steps>
int serve(Present present, Steps steps) {
  for (int warm = 0; warm < 5; ++warm) present();
  writeAll(kAnswers, "R", 1);
  char request = 0;
  while (readAll(kRequests, &request, 1)) {
    if (request == 's') {
      std::array<int64_t, 4> times = steps();
      writeAll(kAnswers, times.data(), sizeof times);
      continue;
    }
    const auto start = Clock::now();
    present();
    const int64_t time = nanosecondsSince(start);
    writeAll(kAnswers, &time, sizeof time);
  }
  return 0;
}

std::array<int64_t, 4> noSteps() {
  return {0, 0, 0, 0};
}

// Presents and pumps SDL's events until the window has been shown or exposed: the sign that it
// is on the screen (SDL's Wayland driver sends no exposure; a Wayland window appears once it has
// shown a frame). A window that never shows in two minutes (no display server left) ends the
// worker, so that none outlives its run.
template <typename Present>
void waitUntilExposed(Present present) {
  const auto deadline = Clock::now() + std::chrono::minutes(2);
  SDL_Event event;
  while (Clock::now() < deadline) {
    present();
    if (SDL_WaitEventTimeout(&event, 100) != 0 && event.type == SDL_WINDOWEVENT &&
        (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
         event.window.event == SDL_WINDOWEVENT_SHOWN)) {
      return;
    }
  }
  std::cerr << "the window never showed\n";
  std::exit(1);
}

// The limit: an Xlib window and the frame in shared memory, put with XShmPutImage (or, without
// shared memory, XPutImage), then XSync so that the server has done its copy.
int xlibWorker(bool shared) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr || (shared && !XShmQueryExtension(display))) {
    std::cerr << "no X display with shared memory\n";
    return 1;
  }
  const int screen = DefaultScreen(display);
  Visual* visual = DefaultVisual(display, screen);
  const int depth = DefaultDepth(display, screen);
  const Window window =
      XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, kWidth, kHeight, 0, 0, 0);
  XSelectInput(display, window, ExposureMask);
  XMapWindow(display, window);
  GC gc = XCreateGC(display, window, 0, nullptr);
  XShmSegmentInfo segment{};
  XImage* image = nullptr;
  std::vector<char> plain;
  if (shared) {
    image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr,
                            &segment, kWidth, kHeight);
    segment.shmid =
        shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * kHeight, IPC_CREAT | 0600);
    segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
    segment.readOnly = False;
    XShmAttach(display, &segment);
    XSync(display, False);
    shmctl(segment.shmid, IPC_RMID, nullptr);  // freed when both sides detach
  } else {
    plain.resize(kFrameBytes);
    image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, plain.data(),
                         kWidth, kHeight, 32, kWidth * 4);
  }
  drawFrame(reinterpret_cast<uint32_t*>(image->data), kWidth, kHeight);
  XEvent event;
  do {
    XNextEvent(display, &event);
  } while (event.type != Expose);
  return serve(
      [&] {
        if (shared) {
          XShmPutImage(display, window, gc, image, 0, 0, 0, 0, kWidth, kHeight, False);
        } else {
          XPutImage(display, window, gc, image, 0, 0, 0, 0, kWidth, kHeight);
        }
        XSync(display, False);
      },
      noSteps);
}

// SDL's window surface, as a program that writes it directly uses it: the frame copied into the
// surface, then SDL_UpdateWindowSurface. SDL picks its path from its environment variable.
int sdlSurfaceWorker() {
  SDL_SetMainReady();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("present", 0, 0, kWidth, kHeight, 0);
  SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
  if (surface == nullptr) {
    std::cerr << "no window surface: " << SDL_GetError() << "\n";
    return 1;
  }
  std::vector<uint32_t> frame(kFrameBytes / 4);
  drawFrame(frame.data(), kWidth, kHeight);
  const auto present = [&] {
    for (int y = 0; y < kHeight; ++y) {
      std::memcpy(static_cast<char*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch,
                  frame.data() + static_cast<size_t>(y) * kWidth, kWidth * 4);
    }
    SDL_UpdateWindowSurface(window);
  };
  waitUntilExposed(present);
  return serve(present, noSteps);
}

// Wayland's limit: a plain wl_shm client attaching, damaging and committing the frame's buffer.
int waylandShmWorker() {
  WaylandShmWindow window(kWidth, kHeight);
  if (!window.ok()) {
    std::cerr << "no Wayland compositor with wl_shm and xdg-shell\n";
    return 1;
  }
  drawFrame(window.pixels(), kWidth, kHeight);
  return serve([&] { window.present(); }, noSteps);
}

// The library's window; 's' times renderFrame's four SDL calls one by one on its objects, each
// drawing call flushed so that its work is its own.
int renderWorker() {
  DrawingWindow window(kWidth, kHeight, false);
  drawFrame(window.pixelBuffer.data(), kWidth, kHeight);
  waitUntilExposed([&] { window.renderFrame(); });
  return serve([&] { window.renderFrame(); },
               [&] {
                 std::array<int64_t, 4> times{};
                 auto start = Clock::now();
                 SDL_UpdateTexture(window.texture, nullptr, window.pixelBuffer.data(), kWidth * 4);
                 times[0] = nanosecondsSince(start);
                 start = Clock::now();
                 SDL_RenderClear(window.renderer);
                 SDL_RenderFlush(window.renderer);  // SDL queues drawing until the present
                 times[1] = nanosecondsSince(start);
                 start = Clock::now();
                 SDL_RenderCopy(window.renderer, window.texture, nullptr, nullptr);
                 SDL_RenderFlush(window.renderer);
                 times[2] = nanosecondsSince(start);
                 start = Clock::now();
                 SDL_RenderPresent(window.renderer);
                 times[3] = nanosecondsSince(start);
                 return times;
               });
}

int scaledRenderWorker() {
  DrawingScaledWindow window(kSmallWidth, kSmallHeight, kScale);
  drawFrame(window.pixelBuffer.data(), kSmallWidth, kSmallHeight);
  waitUntilExposed([&] { window.renderFrame(); });
  return serve([&] { window.renderFrame(); }, noSteps);
}

long residentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

// Start-up of a bare 640 × 480 window: milliseconds from the constructor to the first frame
// shown, and the resident memory then. "plain" is the same SDL objects without the window's
// OpenGL flag, presenting through the native framebuffer: what that flag costs.
int startupWorker(const std::string& kind) {
  const auto start = Clock::now();
  if (kind == "plain") {
    SDL_SetMainReady();
    SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO);
    SDL_Window* window = SDL_CreateWindow("RASTERPAD", SDL_WINDOWPOS_UNDEFINED,
                                          SDL_WINDOWPOS_UNDEFINED, 640, 480, 0);
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 640, 480);
    std::vector<uint32_t> frame(640 * 480);
    SDL_UpdateTexture(texture, nullptr, frame.data(), 640 * 4);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
  } else {
    DrawingWindow window(640, 480, false);
    window.renderFrame();
  }
  const double milliseconds = static_cast<double>(nanosecondsSince(start)) / 1e6;
  std::cout << milliseconds << " " << residentKilobytes() << std::endl;
  return 0;
}

// The starter's loop, paced at 60 frames a second: the share of one core it uses over five
// seconds once running (every thread of the process; the X server's work is not counted).
int pacedWorker() {
  DrawingWindow window(320, 240, false);
  DrawingFrameClock clock(60);
  SDL_Event event;
  rusage before{};
  Clock::time_point started;
  constexpr uint32_t kFirst = 60, kLast = kFirst + 300;
  for (uint32_t frame = 0; frame <= kLast; ++frame) {
    if (frame == kFirst) {
      getrusage(RUSAGE_SELF, &before);
      started = Clock::now();
    }
    window.pollForInputEvents(event);
    for (size_t y = 0; y < window.height; ++y) {
      for (size_t x = 0; x < window.width; ++x) {
        window.setPixelColour(x, y, 0xFF000000 | (x + frame) % 256 << 16 | y % 256 << 8);
      }
    }
    window.renderFrame();
    clock.tick();
  }
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  const double cpu = seconds(after.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_utime) -
                     seconds(before.ru_stime);
  const double wall = static_cast<double>(nanosecondsSince(started)) / 1e9;
  std::cout << 100.0 * cpu / wall << std::endl;
  return 0;
}

// --- The parent: starts the workers and measures through them. ---

// The environment with SDL's framebuffer variable set to `acceleration` (removed when empty).
std::vector<std::string> environmentWith(const std::string& acceleration) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "SDL_FRAMEBUFFER_ACCELERATION=", 29) != 0) result.emplace_back(*entry);
  }
  if (!acceleration.empty()) result.push_back("SDL_FRAMEBUFFER_ACCELERATION=" + acceleration);
  return result;
}

struct Child {
  pid_t pid = -1;
  int requests = -1;
  int answers = -1;
};

// Starts this program with `arguments` and the given framebuffer variable; fd 3 and 4 of the
// child are the request and answer pipes, its standard output goes to `output` when given.
Child spawnSelf(const std::vector<std::string>& arguments, const std::string& acceleration,
                int output = -1) {
  // Close-on-exec, so that no other worker holds these pipes open; the copies made for the child
  // at fd 3 and 4 are not (fds up to 4 are kept taken in the parent, so the copies are real ones).
  int requests[2], answers[2];
  if (pipe2(requests, O_CLOEXEC) != 0 || pipe2(answers, O_CLOEXEC) != 0) std::abort();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, requests[0], kRequests);
  posix_spawn_file_actions_adddup2(&actions, answers[1], kAnswers);
  if (output >= 0) posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  std::vector<std::string> argumentStrings = {"/proc/self/exe"};
  argumentStrings.insert(argumentStrings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(argumentStrings.size() + 1);
  for (std::string& argument : argumentStrings) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = environmentWith(acceleration);
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  Child child;
  if (posix_spawn(&child.pid, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data()) != 0) {
    std::perror("posix_spawn");
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  close(requests[0]);
  close(answers[1]);
  child.requests = requests[1];
  child.answers = answers[0];
  return child;
}

std::map<std::string, Child>& workers() {
  static std::map<std::string, Child> all;
  return all;
}

// Starts a worker and waits for its sign that its window is up and presenting.
void startWorker(const std::string& name, const std::string& kind,
                 const std::string& acceleration) {
  Child child = spawnSelf({"--worker", kind}, acceleration);
  char ready = 0;
  if (!readAll(child.answers, &ready, 1) || ready != 'R') {
    std::cerr << "worker " << name << " did not start\n";
    std::exit(1);
  }
  workers()[name] = child;
}

void presentThrough(benchmark::State& state, const std::string& name) {
  const auto found = workers().find(name);
  if (found == workers().end()) {
    state.SkipWithError("not on this kind of display");
    return;
  }
  const Child& child = found->second;
  for (auto _ : state) {
    int64_t nanoseconds = 0;
    if (!writeAll(child.requests, "p", 1) ||
        !readAll(child.answers, &nanoseconds, sizeof nanoseconds)) {
      state.SkipWithError("the worker stopped");
      return;
    }
    state.SetIterationTime(static_cast<double>(nanoseconds) / 1e9);
  }
}

// renderFrame's four calls timed one by one; each step's mean milliseconds as a counter.
void stepsThrough(benchmark::State& state, const std::string& name) {
  const Child& child = workers().at(name);
  std::array<double, 4> sums{};
  for (auto _ : state) {
    std::array<int64_t, 4> times{};
    if (!writeAll(child.requests, "s", 1) || !readAll(child.answers, &times, sizeof times)) {
      state.SkipWithError("the worker stopped");
      return;
    }
    int64_t total = 0;
    for (size_t step = 0; step < 4; ++step) {
      sums[step] += static_cast<double>(times[step]);
      total += times[step];
    }
    state.SetIterationTime(static_cast<double>(total) / 1e9);
  }
  const char* names[4] = {"1_update_ms", "2_clear_ms", "3_copy_ms", "4_present_ms"};
  for (size_t step = 0; step < 4; ++step) {
    state.counters[names[step]] = sums[step] / 1e6 / static_cast<double>(state.iterations());
  }
}

void Memcpy_1080p(benchmark::State& state) {
  std::vector<uint32_t> from(kFrameBytes / 4), to(kFrameBytes / 4);
  drawFrame(from.data(), kWidth, kHeight);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kFrameBytes);
    benchmark::ClobberMemory();
  }
}

void ScalingCopy_480x270x4(benchmark::State& state) {
  std::vector<uint32_t> from(static_cast<size_t>(kSmallWidth) * kSmallHeight), to(kFrameBytes / 4);
  drawFrame(from.data(), kSmallWidth, kSmallHeight);
  for (auto _ : state) {
    scaleInto(from.data(), kSmallWidth, kSmallHeight, kScale, to.data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(Memcpy_1080p);
BENCHMARK(ScalingCopy_480x270x4);

// One benchmark a worker, named after it: a frame presented through it an iteration.
#define PRESENTED_THROUGH(worker)        \
  void worker(benchmark::State& state) { \
    presentThrough(state, #worker);      \
  } /* NOLINT */                         \
  BENCHMARK(worker)->UseManualTime()
PRESENTED_THROUGH(XShmPutImage_1080p);
PRESENTED_THROUGH(WlShm_1080p);
PRESENTED_THROUGH(XPutImage_1080p);
PRESENTED_THROUGH(SdlSurface_1080p_sdlChoice);
PRESENTED_THROUGH(SdlSurface_1080p_native);
PRESENTED_THROUGH(SdlSurface_1080p_opengl);
PRESENTED_THROUGH(renderFrame_1080p);
PRESENTED_THROUGH(renderFrame_1080p_opengl);
PRESENTED_THROUGH(scaledRenderFrame_480x270x4);
PRESENTED_THROUGH(scaledRenderFrame_480x270x4_opengl);

void renderFrame_1080p_steps(benchmark::State& state) {
  stepsThrough(state, "renderFrame_1080p");
}
BENCHMARK(renderFrame_1080p_steps)->UseManualTime();

// The shared reporter's medians, and after the run each path's ratio to its limit (the sum of
// the limit's parts' medians).
class MedianReporter : public RatioReporter {
 public:
  MedianReporter() : RatioReporter({}) {}

  void printAgainstLimit(const std::vector<std::pair<std::string, std::vector<std::string>>>& rows,
                         const std::vector<std::string>& limit, const std::string& title) const {
    double limitSeconds = 0;
    for (const std::string& part : limit) limitSeconds += median(part);
    std::cout << "\n"
              << title << ": " << std::fixed << std::setprecision(3) << limitSeconds * 1e3
              << " ms\n";
    for (const auto& [what, parts] : rows) {
      double seconds = 0;
      for (const std::string& part : parts) seconds += median(part);
      if (seconds == 0 || limitSeconds == 0) continue;
      std::cout << "  " << std::left << std::setw(62) << what << std::right << std::setw(9)
                << std::setprecision(3) << seconds * 1e3 << " ms" << std::setw(8)
                << std::setprecision(2) << seconds / limitSeconds << " x\n";
    }
  }
};

double medianOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// Runs `--startup KIND` (or `--paced`) `runs` times in fresh processes; the medians of the
// numbers each prints.
std::vector<double> medianOfRuns(const std::vector<std::string>& arguments,
                                 const std::string& acceleration, int runs) {
  std::vector<std::vector<double>> columns;
  for (int run = 0; run < runs; ++run) {
    FILE* output = std::tmpfile();
    Child child = spawnSelf(arguments, acceleration, fileno(output));
    close(child.requests);
    close(child.answers);
    int status = 0;
    waitpid(child.pid, &status, 0);
    std::rewind(output);
    double value = 0;
    for (size_t column = 0; std::fscanf(output, "%lf", &value) == 1; ++column) {
      if (columns.size() <= column) columns.emplace_back();
      columns[column].push_back(value);
    }
    std::fclose(output);
  }
  std::vector<double> medians;
  medians.reserve(columns.size());
  for (const auto& column : columns) medians.push_back(medianOf(column));
  return medians;
}

int runWorker(const std::string& kind) {
  if (kind == "xshm") return xlibWorker(true);
  if (kind == "xput") return xlibWorker(false);
  if (kind == "sdl-surface") return sdlSurfaceWorker();
  if (kind == "wl-shm") return waylandShmWorker();
  if (kind == "render") return renderWorker();
  if (kind == "render-scaled") return scaledRenderWorker();
  std::cerr << "unknown worker " << kind << "\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--worker") == 0) return runWorker(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "--startup") == 0) return startupWorker(argv[2]);
  if (argc == 2 && std::strcmp(argv[1], "--paced") == 0) return pacedWorker();
  while (open("/dev/null", O_RDONLY | O_CLOEXEC) < kAnswers) {
  }

  // Repeated and interleaved unless told otherwise, so that every path sees the same machine.
  // --paths-only leaves out start-up, memory and the paced loop (seconds of whole processes).
  // --wayland measures on a Wayland compositor instead (SDL_VIDEODRIVER=wayland), against a
  // plain wl_shm client, and only the paths there are.
  std::vector<char*> arguments;
  bool pathsOnly = false, wayland = false, filterGiven = false;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--paths-only") == 0) {
      pathsOnly = true;
    } else if (std::strcmp(argv[i], "--wayland") == 0) {
      wayland = pathsOnly = true;
    } else {
      filterGiven |= std::strncmp(argv[i], "--benchmark_filter", 18) == 0;
      arguments.push_back(argv[i]);
    }
  }
  std::string waylandFilter =
      "--benchmark_filter=^(Memcpy_1080p|ScalingCopy_480x270x4|WlShm_1080p|"
      "SdlSurface_1080p_sdlChoice|renderFrame_1080p|renderFrame_1080p_steps|"
      "scaledRenderFrame_480x270x4)(/manual_time)?$";
  std::string xFilter = "--benchmark_filter=^[^W]";  // all but the Wayland client
  if (!filterGiven) arguments.push_back(wayland ? waylandFilter.data() : xFilter.data());
  std::string repetitions = "--benchmark_repetitions=15";
  std::string interleaving = "--benchmark_enable_random_interleaving=true";
  std::string minTime = "--benchmark_min_time=0.1";
  bool repetitionsGiven = false;
  for (int i = 1; i < argc; ++i) {
    repetitionsGiven |= std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
  }
  if (!repetitionsGiven) {
    arguments.push_back(repetitions.data());
    arguments.push_back(interleaving.data());
    arguments.push_back(minTime.data());
  }
  int count = static_cast<int>(arguments.size());
  arguments.push_back(nullptr);
  benchmark::Initialize(&count, arguments.data());
  if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;

  if (wayland) {
    startWorker("WlShm_1080p", "wl-shm", "");
    startWorker("SdlSurface_1080p_sdlChoice", "sdl-surface", "");
    startWorker("renderFrame_1080p", "render", "");
    startWorker("scaledRenderFrame_480x270x4", "render-scaled", "");
  } else {
    startWorker("XShmPutImage_1080p", "xshm", "");
    startWorker("XPutImage_1080p", "xput", "");
    startWorker("SdlSurface_1080p_sdlChoice", "sdl-surface", "");
    startWorker("SdlSurface_1080p_native", "sdl-surface", "0");
    startWorker("SdlSurface_1080p_opengl", "sdl-surface", "1");
    startWorker("renderFrame_1080p", "render", "");
    startWorker("renderFrame_1080p_opengl", "render", "1");
    startWorker("scaledRenderFrame_480x270x4", "render-scaled", "");
    startWorker("scaledRenderFrame_480x270x4_opengl", "render-scaled", "1");
  }

  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (auto& [name, child] : workers()) {
    close(child.requests);
    close(child.answers);
    waitpid(child.pid, nullptr, 0);
  }

  std::cout << "\nmedians of the repetitions, against the limit";
  if (wayland) {
    reporter.printAgainstLimit(
        {
            {"wl_shm client: attach, damage, commit, round trip", {"WlShm_1080p"}},
            {"SDL window surface: memcpy + update (SDL's OpenGL texture)",
             {"SdlSurface_1080p_sdlChoice"}},
            {"renderFrame (goal <= 2 x)", {"renderFrame_1080p"}},
            {"renderFrame's four calls, one by one", {"renderFrame_1080p_steps"}},
        },
        {"Memcpy_1080p", "WlShm_1080p"}, "1920x1080 limit (memcpy + the wl_shm client)");
    reporter.printAgainstLimit(
        {{"scaled renderFrame (goal <= 2 x)", {"scaledRenderFrame_480x270x4"}}},
        {"ScalingCopy_480x270x4", "WlShm_1080p"},
        "480x270 at 4x limit (scaling copy + the wl_shm client)");
    benchmark::Shutdown();
    return 0;
  }
  reporter.printAgainstLimit(
      {
          {"XShmPutImage + XSync", {"XShmPutImage_1080p"}},
          {"XPutImage + XSync (no shared memory)", {"XPutImage_1080p"}},
          {"SDL window surface: memcpy + update, SDL's own choice", {"SdlSurface_1080p_sdlChoice"}},
          {"SDL window surface, native framebuffer", {"SdlSurface_1080p_native"}},
          {"SDL window surface, OpenGL texture framebuffer", {"SdlSurface_1080p_opengl"}},
          {"renderFrame (goal <= 2 x)", {"renderFrame_1080p"}},
          {"renderFrame through SDL's OpenGL texture framebuffer", {"renderFrame_1080p_opengl"}},
          {"renderFrame's four calls, one by one", {"renderFrame_1080p_steps"}},
      },
      {"Memcpy_1080p", "XShmPutImage_1080p"}, "1920x1080 limit (memcpy + XShmPutImage)");
  reporter.printAgainstLimit(
      {
          {"scaled renderFrame (goal <= 2 x)", {"scaledRenderFrame_480x270x4"}},
          {"scaled renderFrame through SDL's OpenGL texture framebuffer",
           {"scaledRenderFrame_480x270x4_opengl"}},
      },
      {"ScalingCopy_480x270x4", "XShmPutImage_1080p"},
      "480x270 at 4x limit (scaling copy + XShmPutImage)");

  if (pathsOnly) {
    benchmark::Shutdown();
    return 0;
  }
  constexpr int kRuns = 5;
  std::cout << "\nstart-up of a 640x480 window, constructor to the first frame shown "
               "(median of "
            << kRuns << " processes)\n";
  const std::vector<std::pair<std::string, std::pair<std::string, std::string>>> startups = {
      {"DrawingWindow", {"window", ""}},
      {"DrawingWindow, SDL's OpenGL texture framebuffer", {"window", "1"}},
      {"the same SDL objects without the window's OpenGL flag", {"plain", "0"}},
  };
  for (const auto& [what, how] : startups) {
    const std::vector<double> result = medianOfRuns({"--startup", how.first}, how.second, kRuns);
    if (result.size() < 2) continue;
    std::cout << "  " << std::left << std::setw(62) << what << std::right << std::setw(9)
              << std::setprecision(1) << result[0] << " ms" << std::setw(9) << result[1] / 1024
              << " MB resident\n";
  }
  std::cout << "\nthe starter (320x240) paced at 60 frames a second, share of one core "
               "(median of 3 processes; goal <= 2 %)\n";
  for (const auto& [what, acceleration] : std::vector<std::pair<std::string, std::string>>{
           {"DrawingWindow", ""}, {"SDL's OpenGL texture framebuffer", "1"}}) {
    const std::vector<double> result = medianOfRuns({"--paced"}, acceleration, 3);
    if (result.empty()) continue;
    std::cout << "  " << std::left << std::setw(62) << what << std::right << std::setw(9)
              << std::setprecision(1) << result[0] << " %\n";
  }
  benchmark::Shutdown();
  return 0;
}
