// The event router with two windows at once on a real X display (a virtual X server with a
// window manager): each window shows its own frame at its own scale, each input state sees its
// own window's keys, mouse, buttons and close button, and closing one is that window's close
// request, not the end of the program (a test process that ended there would fail); with one of
// two states gone, the other is handed every event. Input is sent by xdotool as a user's devices
// send it; each check waits for the last of the input it sent to be queued.

#include <gtest/gtest.h>

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "DrawingInputState.h"
#include "DrawingScaledWindow.h"
#include "WindowDump.h"
#include "XInput.h"

namespace {

std::string xWindowOf(const DrawingWindow& window, Window* id = nullptr) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  EXPECT_TRUE(SDL_GetWindowWMInfo(window.window, &info)) << SDL_GetError();
  if (id != nullptr) *id = info.info.x11.window;
  return std::to_string(info.info.x11.window);
}

void send(const std::vector<std::string>& command) {
  const ChildResult sent = runChild(command);
  ASSERT_EQ(sent.exitStatus, 0) << sent.err;
}

// Waits until SDL's queue holds an event `last` accepts, then takes the frame's input in every
// state.
void updateWhenQueued(const std::function<bool(const SDL_Event&)>& last,
                      const std::vector<DrawingInputState*>& states) {
  if (!waitUntilQueued(last)) {
    ADD_FAILURE() << "the input never arrived";
    return;
  }
  for (DrawingInputState* state : states) state->update();
}

// True once every pixel of the window on the screen is `colour` and it is `width` × `height`
// (within a minute: the window manager maps and places windows in its own time). Every window
// in `shown` presents its frame each time, as a program's loop does.
bool shows(const std::vector<DrawingWindow*>& shown, const std::string& id, uint32_t width,
           uint32_t height, uint32_t colour) {
  const Uint64 deadline = SDL_GetTicks64() + 60000;
  size_t wrong = 0;
  uint32_t seen = 0;
  do {
    for (DrawingWindow* window : shown) window->renderFrame();
    SDL_PumpEvents();
    const ChildResult shot = runChild({"xwd", "-silent", "-id", id});
    if (shot.exitStatus != 0) continue;
    const WindowDump dump{shot.out};
    if (!dump.complete() || dump.width() != width || dump.height() != height) continue;
    wrong = 0;
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        if ((dump.pixel(x, y) & 0xFFFFFF) != colour) {
          seen = dump.pixel(x, y) & 0xFFFFFF;
          ++wrong;
        }
      }
    }
    if (wrong == 0) return true;
  } while (SDL_GetTicks64() < deadline);
  ADD_FAILURE() << wrong << " pixels of window " << id << " are not " << std::hex << colour
                << " (one is " << seen << ")";
  return false;
}

TEST(EventRouter, EachOfTwoWindowsShowsItsOwnFrameAndSeesItsOwnInput) {
  DrawingWindow picture(64, 48, false);
  DrawingScaledWindow normals(32, 24, 3);
  picture.setTitle("picture");
  normals.setTitle("normals");
  for (uint32_t& pixel : picture.pixelBuffer) pixel = 0xFFC03010;
  for (uint32_t& pixel : normals.pixelBuffer) pixel = 0xFF1060E0;
  // Side by side: X keeps no picture of a covered window, so each must be seen whole.
  SDL_SetWindowPosition(picture.window, 100, 100);
  SDL_SetWindowPosition(normals.window, 400, 100);
  DrawingInputState pictureInput(picture), normalsInput(normals);
  Window normalsX = 0;
  const std::string pictureId = xWindowOf(picture), normalsId = xWindowOf(normals, &normalsX);
  const std::vector<DrawingWindow*> windows = {&picture, &normals};
  EXPECT_TRUE(shows(windows, pictureId, 64, 48, 0xC03010));
  EXPECT_TRUE(shows(windows, normalsId, 96, 72, 0x1060E0));
  std::vector<DrawingInputState*> both = {&pictureInput, &normalsInput};

  // Keys and their text go to the window with the focus, and to its state only.
  const struct {
    const std::string& id;
    const char* key;
    SDL_Keycode code;
    DrawingInputState& owner;
    DrawingInputState& other;
  } typed[] = {{pictureId, "a", SDLK_a, pictureInput, normalsInput},
               {normalsId, "b", SDLK_b, normalsInput, pictureInput}};
  for (const auto& t : typed) {
    send({"xdotool", "windowactivate", "--sync", t.id});
    send({"xdotool", "key", t.key});
    updateWhenQueued(
        [&](const SDL_Event& e) { return e.type == SDL_KEYUP && e.key.keysym.sym == t.code; },
        both);
    EXPECT_TRUE(t.owner.keyPressed(t.code)) << t.key;
    EXPECT_FALSE(t.other.keyPressed(t.code)) << t.key;
    EXPECT_EQ(t.owner.text(), t.key);
    EXPECT_EQ(t.other.text(), "") << t.key;
  }

  // The mouse over the scaled window: its state has the path, in its own frame's pixels.
  send({"xdotool", "mousemove", "--window", normalsId, "31", "40"});
  updateWhenQueued(
      [](const SDL_Event& e) {
        return e.type == SDL_MOUSEMOTION && e.motion.x == 10 && e.motion.y == 13;
      },
      both);
  ASSERT_FALSE(normalsInput.mousePath().empty());
  EXPECT_EQ(normalsInput.mousePath().back().x, 10);
  EXPECT_EQ(normalsInput.mousePath().back().y, 13);
  EXPECT_TRUE(pictureInput.mousePath().empty());

  // The close button of one of the two, as a window manager sends it: that window's request
  // alone, and the program goes on.
  ASSERT_TRUE(sendCloseRequest(normalsX));
  updateWhenQueued(
      [](const SDL_Event& e) {
        return e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE;
      },
      both);
  EXPECT_TRUE(normalsInput.closeRequested());
  EXPECT_FALSE(normalsInput.quitRequested());
  EXPECT_FALSE(pictureInput.closeRequested());
  EXPECT_FALSE(pictureInput.quitRequested());
  SDL_HideWindow(normals.window);
  normalsInput.update();
  EXPECT_FALSE(normalsInput.closeRequested()) << "a close is reported in the frame it came in";
  EXPECT_TRUE(shows({&picture}, pictureId, 64, 48, 0xC03010)) << "the other window lives on";
}

// A program with one input state keeps the window's rule whatever other windows it has: a close
// of its window is a quit (with reportQuit, reported; without, the end of the process). SDL
// itself sends no quit here, since another window is still open.
TEST(EventRouter, OneInputStateAmongTwoWindowsQuitsOnItsWindowsClose) {
  DrawingWindow picture(64, 48, false), other(32, 24, false);
  SDL_SetWindowPosition(picture.window, 100, 300);
  SDL_SetWindowPosition(other.window, 400, 300);
  DrawingInputState input(picture);
  input.reportQuit(true);
  Window pictureX = 0;
  const std::string pictureId = xWindowOf(picture, &pictureX);
  EXPECT_TRUE(shows({&picture, &other}, pictureId, 64, 48, 0));
  ASSERT_TRUE(sendCloseRequest(pictureX));
  updateWhenQueued(
      [](const SDL_Event& e) {
        return e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE;
      },
      {&input});
  EXPECT_TRUE(input.quitRequested());
  EXPECT_TRUE(input.closeRequested());
  SDL_HideWindow(picture.window);
  SDL_HideWindow(other.window);
}

// A click in one of two windows, and another in the other: each window's state sees its own
// button go down and come up, where it did, and the other state sees neither; so too a turn of
// the wheel.
TEST(EventRouter, AMouseButtonIsSeenOnlyByTheWindowItWasUsedIn) {
  DrawingWindow left(64, 48, false), right(64, 48, false);
  SDL_SetWindowPosition(left.window, 100, 100);
  SDL_SetWindowPosition(right.window, 400, 100);
  DrawingInputState leftInput(left), rightInput(right);
  const std::string leftId = xWindowOf(left), rightId = xWindowOf(right);
  EXPECT_TRUE(shows({&left, &right}, leftId, 64, 48, 0));
  EXPECT_TRUE(shows({&left, &right}, rightId, 64, 48, 0));
  const std::vector<DrawingInputState*> both = {&leftInput, &rightInput};
  for (DrawingInputState* state : both) state->update();  // what showing them queued
  const struct {
    const std::string& id;
    int button;
    int x, y;
    DrawingInputState& owner;
    DrawingInputState& other;
  } clicks[] = {{leftId, SDL_BUTTON_LEFT, 10, 20, leftInput, rightInput},
                {rightId, SDL_BUTTON_RIGHT, 30, 5, rightInput, leftInput}};
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.button);
    const SDL_Point otherPressed = c.other.pressedAt(c.button),
                    otherReleased = c.other.releasedAt(c.button);
    // (Apart: after a command that names a window, xdotool sends a click to it as a synthetic
    // event, which is not a device's.)
    send({"xdotool", "mousemove", "--window", c.id, std::to_string(c.x), std::to_string(c.y)});
    send({"xdotool", "click", std::to_string(c.button)});
    updateWhenQueued(
        [&](const SDL_Event& e) {
          return e.type == SDL_MOUSEBUTTONUP && e.button.button == c.button;
        },
        both);
    EXPECT_TRUE(c.owner.buttonPressed(c.button));
    EXPECT_TRUE(c.owner.buttonReleased(c.button));
    EXPECT_FALSE(c.owner.buttonHeld(c.button));
    EXPECT_EQ(c.owner.releasedAt(c.button).x, c.x);
    EXPECT_EQ(c.owner.releasedAt(c.button).y, c.y);
    EXPECT_FALSE(c.other.buttonPressed(c.button));
    EXPECT_FALSE(c.other.buttonReleased(c.button));
    EXPECT_FALSE(c.other.buttonHeld(c.button));
    EXPECT_EQ(c.other.pressedAt(c.button).x, otherPressed.x);
    EXPECT_EQ(c.other.releasedAt(c.button).x, otherReleased.x);
    EXPECT_EQ(c.other.releasedAt(c.button).y, otherReleased.y);
    for (const SDL_Event& e : c.other.events()) {
      EXPECT_NE(e.type, SDL_MOUSEBUTTONDOWN);
      EXPECT_NE(e.type, SDL_MOUSEBUTTONUP);
    }
  }
  // The wheel (X's buttons 4 and 5) turned over the left window: its state alone sees it.
  send({"xdotool", "mousemove", "--window", leftId, "10", "20"});
  send({"xdotool", "click", "4"});
  updateWhenQueued([](const SDL_Event& e) { return e.type == SDL_MOUSEWHEEL; }, both);
  const auto wheels = [](DrawingInputState& state) {
    const std::vector<SDL_Event>& events = state.events();
    return std::count_if(events.begin(), events.end(),
                         [](const SDL_Event& e) { return e.type == SDL_MOUSEWHEEL; });
  };
  EXPECT_EQ(wheels(leftInput), 1);
  EXPECT_EQ(wheels(rightInput), 0);
}

// Of two input states, one destroyed: the other, now the program's only one, is handed every
// event again, those of the window whose state is gone included (its keys, its mouse, its
// buttons), as a program with one input state is.
TEST(EventRouter, WhenOneOfTwoStatesIsGoneTheOtherReceivesEveryEvent) {
  DrawingWindow kept(64, 48, false), other(64, 48, false);
  SDL_SetWindowPosition(kept.window, 100, 100);
  SDL_SetWindowPosition(other.window, 400, 100);
  DrawingInputState keptInput(kept);
  const std::string keptId = xWindowOf(kept), otherId = xWindowOf(other);
  {
    DrawingInputState otherInput(other);
    EXPECT_TRUE(shows({&kept, &other}, keptId, 64, 48, 0));
    EXPECT_TRUE(shows({&kept, &other}, otherId, 64, 48, 0));
    // The focus moved from one to the other: the state of the window that lost it says so in
    // a frame, the other's that it gained it, each waited for (within a minute).
    const auto frames = [&](const std::function<bool()>& until) {
      const Uint64 deadline = SDL_GetTicks64() + 60000;
      while (!until() && SDL_GetTicks64() < deadline) {
        keptInput.update();
        otherInput.update();
      }
    };
    send({"xdotool", "windowactivate", "--sync", keptId});
    frames([&] { return keptInput.hasFocus(); });
    ASSERT_TRUE(keptInput.hasFocus());
    send({"xdotool", "windowactivate", "--sync", otherId});
    bool lost = false, gained = false;
    frames([&] {
      lost = lost || keptInput.focusLost();
      gained = gained || otherInput.focusGained();
      return lost && gained && otherInput.hasFocus() && !keptInput.hasFocus();
    });
    EXPECT_TRUE(lost);
    EXPECT_TRUE(gained);
    EXPECT_FALSE(keptInput.hasFocus());
    EXPECT_TRUE(otherInput.hasFocus());
    // A state made for a window that has the focus has it from the start; one for a window
    // without, not.
    EXPECT_TRUE(DrawingInputState(other).hasFocus());
    EXPECT_FALSE(DrawingInputState(kept).hasFocus());
    // While both are there, the other window's key is its state's alone.
    send({"xdotool", "windowactivate", "--sync", otherId});
    send({"xdotool", "key", "b"});
    updateWhenQueued(
        [](const SDL_Event& e) { return e.type == SDL_KEYUP && e.key.keysym.sym == SDLK_b; },
        {&keptInput, &otherInput});
    EXPECT_TRUE(otherInput.keyPressed(SDLK_b));
    EXPECT_FALSE(keptInput.keyPressed(SDLK_b));
  }
  send({"xdotool", "windowactivate", "--sync", otherId});
  send({"xdotool", "key", "c", "mousemove", "--window", otherId, "12", "34"});
  send({"xdotool", "click", "1"});
  updateWhenQueued(
      [](const SDL_Event& e) {
        return e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_LEFT;
      },
      {&keptInput});
  EXPECT_TRUE(keptInput.keyPressed(SDLK_c));
  EXPECT_TRUE(keptInput.keyReleased(SDLK_c));
  EXPECT_TRUE(keptInput.buttonPressed(SDL_BUTTON_LEFT));
  EXPECT_TRUE(keptInput.buttonReleased(SDL_BUTTON_LEFT));
  EXPECT_FALSE(keptInput.mousePath().empty());
}

}  // namespace
