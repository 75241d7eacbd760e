#pragma once

// What the desktop input tests do to a window as a user's desktop would, and how they wait for
// it: a close request sent as a window manager sends it, and waiting until SDL has queued the
// last event of a batch (the sign that all of it arrived).

#include <SDL.h>
#include <X11/Xlib.h>

#include <functional>

// Sends `window` the close request a window manager sends when its close button is clicked;
// false when the display cannot be opened.
inline bool sendCloseRequest(Window window) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = window;
  close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  close.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &close);
  XSync(display, False);
  XCloseDisplay(display);
  return true;
}

// True once SDL's queue holds an event `last` accepts (within a minute), without taking any.
inline bool waitUntilQueued(const std::function<bool(const SDL_Event&)>& last) {
  const Uint64 deadline = SDL_GetTicks64() + 60000;
  while (SDL_GetTicks64() < deadline) {
    SDL_PumpEvents();
    SDL_Event pending[256];
    const int count = SDL_PeepEvents(pending, 256, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    for (int i = 0; i < count; ++i) {
      if (last(pending[i])) return true;
    }
    SDL_Delay(5);
  }
  return false;
}
