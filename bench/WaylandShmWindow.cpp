// A plain wl_shm client window: the Wayland limit for presenting a frame.

#include "WaylandShmWindow.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstring>

#include "xdg-shell-client-protocol.h"

namespace {

// Connects to the Wayland compositor and shows one shared-memory buffer as a toplevel window. The
// constructor runs the handshake in order: the registry callbacks hand each global to bind, an
// empty commit brings the first configure, and then the pixels are mapped and wrapped in a buffer.
// The listeners carry the window's pointer as their data, so events dispatched on the connection
// land in its fields. present then sends that same buffer again on each call.
void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t /*version*/) {
  static_cast<WaylandShmWindow*>(data)->bind(registry, name, interface);
}
void onGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {onGlobal, onGlobalRemove};

void onPing(void*, xdg_wm_base* shell, uint32_t serial) {
  xdg_wm_base_pong(shell, serial);
}
const xdg_wm_base_listener kShellListener = {onPing};

void onConfigure(void* data, xdg_surface*, uint32_t serial) {
  static_cast<WaylandShmWindow*>(data)->configured(serial);
}
const xdg_surface_listener kSurfaceListener = {onConfigure};

}  // namespace

void WaylandShmWindow::bind(wl_registry* registry, uint32_t name, const char* interface) {
  if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
    // Version 4 is what gives surfaces wl_surface_damage_buffer, which present uses.
    compositor_ =
        static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
  } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
    shell_ = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
  }
}

void WaylandShmWindow::configured(uint32_t serial) {
  xdg_surface_ack_configure(shellSurface_, serial);
  configured_ = true;
}

WaylandShmWindow::WaylandShmWindow(int width, int height) : width_(width), height_(height) {
  display_ = wl_display_connect(nullptr);
  // Each early return leaves buffer_ null, which is how ok() reports failure.
  if (display_ == nullptr) return;
  wl_registry* registry = wl_display_get_registry(display_);
  wl_registry_add_listener(registry, &kRegistryListener, this);
  // Blocks until the registry's globals have been announced, so bind has run before the pointers
  // are checked.
  wl_display_roundtrip(display_);
  wl_registry_destroy(registry);
  if (compositor_ == nullptr || shm_ == nullptr || shell_ == nullptr) return;
  xdg_wm_base_add_listener(shell_, &kShellListener, this);
  surface_ = wl_compositor_create_surface(compositor_);
  shellSurface_ = xdg_wm_base_get_xdg_surface(shell_, surface_);
  xdg_surface_add_listener(shellSurface_, &kSurfaceListener, this);
  toplevel_ = xdg_surface_get_toplevel(shellSurface_);
  xdg_toplevel_set_title(toplevel_, "present");
  // A commit with no buffer asks for the first configure; attaching a buffer before acknowledging
  // it is a protocol error.
  wl_surface_commit(surface_);
  while (!configured_ && wl_display_dispatch(display_) != -1) {
  }
  // Four bytes a pixel, rows packed: 1280 × 720 gives a stride of 5120 and 3686400 bytes.
  const int stride = width * 4;
  bytes_ = static_cast<size_t>(stride) * static_cast<size_t>(height);
  const int fd = memfd_create("frame", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes_)) != 0) return;
  void* mapped = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (mapped == MAP_FAILED) return;
  pixels_ = static_cast<uint32_t*>(mapped);
  wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<int32_t>(bytes_));
  buffer_ = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
  // The buffer keeps the pool's memory alive, and the mapping outlasts the descriptor, so both can
  // go now.
  wl_shm_pool_destroy(pool);
  close(fd);
}

WaylandShmWindow::~WaylandShmWindow() {
  if (buffer_ != nullptr) wl_buffer_destroy(buffer_);
  if (pixels_ != nullptr) munmap(pixels_, bytes_);
  // Last, because destroying the buffer still needs the connection.
  if (display_ != nullptr) wl_display_disconnect(display_);
}

void WaylandShmWindow::present() {
  wl_surface_attach(surface_, buffer_, 0, 0);
  wl_surface_damage_buffer(surface_, 0, 0, width_, height_);
  wl_surface_commit(surface_);
  wl_display_roundtrip(display_);
}
