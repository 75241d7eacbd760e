// Deals SDL's queued events to the input states of a program's windows by the window they belong
// to.

#include "DrawingEventRouter.h"

#include <algorithm>

#include "DrawingPlatform.h"

namespace {

struct Member {
  const void* member;
  Uint32 windowId;
  std::vector<SDL_Event> events;
};

// Input states live on the thread that owns SDL's queue, so no lock is needed.
std::vector<Member>& everyMember() {
  static std::vector<Member> members;
  return members;
}

// The window an event belongs to, or 0 for one that belongs to none.
Uint32 windowOf(const SDL_Event& event) {
  switch (event.type) {
    case SDL_WINDOWEVENT:
      return event.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      return event.key.windowID;
    case SDL_TEXTEDITING:
      return event.edit.windowID;
    case SDL_TEXTINPUT:
      return event.text.windowID;
    case SDL_MOUSEMOTION:
      return event.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      return event.button.windowID;
    case SDL_MOUSEWHEEL:
      return event.wheel.windowID;
    default:
      return 0;
  }
}

}  // namespace

void DrawingEventRouter::join(const void* member, Uint32 windowId) {
  everyMember().push_back({member, windowId, {}});
}

void DrawingEventRouter::leave(const void* member) {
  std::vector<Member>& members = everyMember();
  members.erase(std::remove_if(members.begin(), members.end(),
                               [&](const Member& m) { return m.member == member; }),
                members.end());
}

size_t DrawingEventRouter::members() {
  return everyMember().size();
}

std::vector<SDL_Event> DrawingEventRouter::take(const void* member) {
  std::vector<Member>& members = everyMember();
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    const Uint32 window = windowOf(event);
    const auto owner = std::find_if(members.begin(), members.end(), [&](const Member& m) {
      return window != 0 && m.windowId == window;
    });
    if (members.size() > 1 && owner != members.end()) {
      owner->events.push_back(event);
    } else {
      for (Member& m : members) m.events.push_back(event);
    }
  }
  DrawingPlatform::idlePoll();
  std::vector<SDL_Event> taken;
  for (Member& m : members) {
    if (m.member == member) taken.swap(m.events);
  }
  return taken;
}
