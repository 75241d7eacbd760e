#pragma once

// The Wayland limit for presenting: a plain client that shows a frame from shared memory
// (wl_shm), as a toplevel window, by attaching its buffer, damaging it whole and committing, then
// waiting for the compositor to have handled the request (a round trip).

#include <cstddef>
#include <cstdint>

struct wl_buffer;
struct wl_compositor;
struct wl_display;
struct wl_registry;
struct wl_shm;
struct wl_surface;
struct xdg_surface;
struct xdg_toplevel;
struct xdg_wm_base;

class WaylandShmWindow {
 public:
  // Connects to $WAYLAND_DISPLAY and maps a width × height window; ok() tells whether it worked.
  WaylandShmWindow(int width, int height);
  ~WaylandShmWindow();
  WaylandShmWindow(const WaylandShmWindow&) = delete;
  WaylandShmWindow& operator=(const WaylandShmWindow&) = delete;

  bool ok() const { return buffer_ != nullptr; }
  // The buffer's pixels (0xXXRRGGBB), width × height, rows packed.
  uint32_t* pixels() { return pixels_; }
  void present();

  // Protocol callbacks.
  void bind(wl_registry* registry, uint32_t name, const char* interface);
  void configured(uint32_t serial);

 private:
  int width_;
  int height_;
  wl_display* display_ = nullptr;
  wl_compositor* compositor_ = nullptr;
  wl_shm* shm_ = nullptr;
  xdg_wm_base* shell_ = nullptr;
  wl_surface* surface_ = nullptr;
  xdg_surface* shellSurface_ = nullptr;
  xdg_toplevel* toplevel_ = nullptr;
  wl_buffer* buffer_ = nullptr;
  uint32_t* pixels_ = nullptr;
  size_t bytes_ = 0;
  bool configured_ = false;
};
