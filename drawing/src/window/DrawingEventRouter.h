#pragma once

// Shares SDL's one event queue among the input states of a program's windows. With a single
// input state it is handed every event, as SDL queued them. With several, an event that belongs
// to one of their windows (keys and text go to the window with the keyboard's focus, the mouse
// to the window under it, window events to their window) goes to that window's state alone;
// every other event (SDL's quit, events of windows without an input state) goes to every state.

#include <SDL.h>

#include <cstddef>
#include <vector>

class DrawingEventRouter {
 public:
  // An input state's place among the members, known by `member` (its address) until it leaves.
  static void join(const void* member, Uint32 windowId);
  static void leave(const void* member);
  static size_t members();
  // Takes every event pending in SDL's queue, deals each to its members, and hands over, in the
  // order they came, those dealt to `member` since its last call.
  static std::vector<SDL_Event> take(const void* member);
};
