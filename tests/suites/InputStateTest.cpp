// The per-frame input state on a real X display (a virtual X server), with input sent by
// xdotool as a user's devices send it. Before each update the test waits for SDL to have the
// last of the input it sent queued (the sign that all of it arrived), so each batch falls
// between two frames.

#include <gtest/gtest.h>

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "DrawingInputState.h"
#include "DrawingScaledWindow.h"
#include "XInput.h"

namespace {

constexpr int kWidth = 40, kHeight = 30, kScale = 3;

class InputState : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    window = new DrawingScaledWindow(kWidth, kHeight, kScale);
    input = new DrawingInputState(*window);
    input->reportQuit(true);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window->window, &info)) << SDL_GetError();
    windowId = std::to_string(info.info.x11.window);
    xWindow = info.info.x11.window;
    window->renderFrame();
    // Focused (no window manager here to do it) once SDL has seen the focus arrive.
    const ChildResult focused = runChild({"xdotool", "windowfocus", "--sync", windowId});
    ASSERT_EQ(focused.exitStatus, 0) << focused.err;
    const Uint64 deadline = SDL_GetTicks64() + 60000;
    while (!input->hasFocus() && SDL_GetTicks64() < deadline) {
      SDL_Delay(10);
      input->update();
      window->renderFrame();
    }
    ASSERT_TRUE(input->hasFocus()) << "the window never had the keyboard's focus";
  }

  void SetUp() override { input->update(); }  // a fresh frame

  static void send(const std::vector<std::string>& command) {
    const ChildResult sent = runChild(command);
    ASSERT_EQ(sent.exitStatus, 0) << sent.err;
  }

  // Waits (within a minute) until SDL's queue holds an event `last` accepts, then takes the
  // frame's input in one update.
  static void updateWhenQueued(const std::function<bool(const SDL_Event&)>& last) {
    if (waitUntilQueued(last)) {
      input->update();
    } else {
      ADD_FAILURE() << "the input never arrived";
    }
  }

  // The pointer to the window's top-left corner, that frame taken: a known start.
  static void mouseAtStart() {
    send({"xdotool", "mousemove", "--window", windowId, "0", "0"});
    updateWhenQueued([](const SDL_Event& e) {
      return e.type == SDL_MOUSEMOTION && e.motion.x == 0 && e.motion.y == 0;
    });
  }

  static std::function<bool(const SDL_Event&)> keyUp(SDL_Keycode key) {
    return [key](const SDL_Event& e) { return e.type == SDL_KEYUP && e.key.keysym.sym == key; };
  }

  static inline DrawingScaledWindow* window = nullptr;
  static inline DrawingInputState* input = nullptr;
  static inline std::string windowId;
  static inline Window xWindow = 0;
};

TEST_F(InputState, KeysPressedAndReleasedBetweenTwoFramesAreAllSeen) {
  send({"xdotool", "keydown", "a", "keydown", "b", "keyup", "a", "keyup", "b"});
  updateWhenQueued(keyUp(SDLK_b));
  EXPECT_EQ(input->pressedKeys(), (std::vector<SDL_Keycode>{SDLK_a, SDLK_b}));
  for (const SDL_Keycode key : {SDLK_a, SDLK_b}) {
    EXPECT_TRUE(input->keyPressed(key));
    EXPECT_TRUE(input->keyReleased(key));
    EXPECT_FALSE(input->keyHeld(key));
    EXPECT_FALSE(input->keyRepeated(key));
  }
  EXPECT_TRUE(input->scancodePressed(SDL_SCANCODE_A));
  EXPECT_TRUE(input->scancodeReleased(SDL_SCANCODE_B));
  EXPECT_FALSE(input->scancodeHeld(SDL_SCANCODE_A));
  EXPECT_FALSE(input->keyPressed(SDLK_c));
  EXPECT_FALSE(input->quitRequested());

  // Held across frames: pressed in the first only, held until released.
  send({"xdotool", "keydown", "shift", "keydown", "c"});
  updateWhenQueued(
      [](const SDL_Event& e) { return e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_c; });
  EXPECT_TRUE(input->keyPressed(SDLK_c));
  EXPECT_TRUE(input->keyHeld(SDLK_c));
  EXPECT_TRUE(input->scancodeHeld(SDL_SCANCODE_C));
  EXPECT_TRUE(input->keyHeld(SDLK_LSHIFT));
  EXPECT_NE(input->modifiers() & KMOD_SHIFT, 0);
  input->update();
  EXPECT_FALSE(input->keyPressed(SDLK_c));
  EXPECT_TRUE(input->keyHeld(SDLK_c));
  send({"xdotool", "keyup", "c", "keyup", "shift"});
  updateWhenQueued(keyUp(SDLK_LSHIFT));
  EXPECT_TRUE(input->keyReleased(SDLK_c));
  EXPECT_FALSE(input->keyHeld(SDLK_c));
  EXPECT_FALSE(input->scancodeHeld(SDL_SCANCODE_C));
  EXPECT_EQ(input->modifiers() & KMOD_SHIFT, 0);
  // Released in the frame of the release only.
  input->update();
  EXPECT_FALSE(input->keyReleased(SDLK_c));
  EXPECT_FALSE(input->scancodeReleased(SDL_SCANCODE_C));
  EXPECT_FALSE(input->keyReleased(SDLK_LSHIFT));
}

// The frame's events are those a plain SDL event loop would read from SDL_PollEvent, byte for
// byte and in order (SDL's queue looked at just before the update, as SDL_PollEvent would take
// it): a key pressed and released within the frame, another held until it repeats, text, a
// move, a click, a wheel step and a press and release of another button.
TEST_F(InputState, TheFramesEventsAreWhatAnSdlLoopReadsInOrder) {
  mouseAtStart();
  send({"xdotool", "key", "a", "keydown", "b", "sleep", "1.5", "keyup", "b", "type", "Hi"});
  send({"xdotool", "mousemove", "--window", windowId, "30", "33", "click", "1", "click", "4",
        "mousedown", "3", "mouseup", "3"});
  if (!waitUntilQueued([](const SDL_Event& e) {
        return e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_RIGHT;
      })) {
    FAIL() << "the input never arrived";
  }
  std::vector<SDL_Event> queued(4096);
  SDL_PumpEvents();
  queued.resize(size_t(std::max(0, SDL_PeepEvents(queued.data(), int(queued.size()), SDL_PEEKEVENT,
                                                  SDL_FIRSTEVENT, SDL_LASTEVENT))));
  input->update();
  std::vector<SDL_Event> expected;
  for (const SDL_Event& e : queued) {
    if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP || e.type == SDL_TEXTINPUT ||
        e.type == SDL_MOUSEMOTION || e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP ||
        e.type == SDL_MOUSEWHEEL) {
      expected.push_back(e);
    }
  }
  const std::vector<SDL_Event>& events = input->events();
  ASSERT_EQ(events.size(), expected.size());
  // Compared as the bytes SDL copies from its queue: the same event, whatever its kind.
  const auto bytes = [](const SDL_Event& event) {
    std::array<unsigned char, sizeof(SDL_Event)> copy{};
    std::memcpy(copy.data(), &event, sizeof event);
    return copy;
  };
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(bytes(events[i]), bytes(expected[i]))
        << "event " << i << " of type " << std::hex << events[i].type;
  }
  // What the loop's handlers would see, in order, each run of repeats (a key-down and its text)
  // and of moves told once.
  std::vector<std::string> seen;
  bool repeating = false;
  for (const SDL_Event& e : events) {
    if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
      const std::string line = std::string(e.type == SDL_KEYDOWN ? "down " : "up ") +
                               SDL_GetKeyName(e.key.keysym.sym) + (e.key.repeat ? " again" : "");
      repeating = seen.size() >= 2 && seen[seen.size() - 2] == line;
      if (!repeating) seen.push_back(line);
    } else if (e.type == SDL_TEXTINPUT) {
      if (!repeating) seen.push_back(std::string("text ") + e.text.text);
    } else if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) {
      seen.push_back((e.type == SDL_MOUSEBUTTONDOWN ? "press " : "release ") +
                     std::to_string(e.button.button) + " at " + std::to_string(e.button.x) + "," +
                     std::to_string(e.button.y));
    } else if (e.type == SDL_MOUSEWHEEL) {
      seen.push_back("wheel " + std::to_string(e.wheel.y));
    } else if (seen.empty() || seen.back() != "move") {
      seen.emplace_back("move");
    }
  }
  // xdotool types H as Shift down, H down, Shift up, H up.
  const std::vector<std::string> wanted = {"down A",
                                           "text a",
                                           "up A",
                                           "down B",
                                           "text b",
                                           "down B again",
                                           "text b",
                                           "up B",
                                           "down Left Shift",
                                           "down H",
                                           "text H",
                                           "up Left Shift",
                                           "up H",
                                           "down I",
                                           "text i",
                                           "up I",
                                           "move",
                                           "press 1 at 10,11",
                                           "release 1 at 10,11",
                                           "wheel 1",
                                           "press 3 at 10,11",
                                           "release 3 at 10,11"};
  EXPECT_EQ(seen, wanted);
  input->update();
  EXPECT_TRUE(input->events().empty()) << "the next frame starts empty";
}

TEST_F(InputState, TextArrivesAsTyped) {
  // The characters on keys of their own first, as a keyboard layout that has them puts them:
  // otherwise xdotool maps each to a spare key just for its press, and the map may change back
  // before SDL looks the key up.
  send({"xmodmap", "-e", "keycode 200 = udiaeresis", "-e", "keycode 201 = ssharp", "-e",
        "keycode 202 = rightarrow"});
  const std::string typed = "Grüße → ok";
  send({"xdotool", "type", "--delay", "20", typed});
  std::string queued;
  updateWhenQueued([&](const SDL_Event& e) {
    if (e.type != SDL_TEXTINPUT) return false;
    queued += e.text.text;
    const bool complete = queued == typed;
    if (!complete && typed.rfind(queued, 0) != 0) queued.clear();  // start again next look
    return complete;
  });
  EXPECT_EQ(input->text(), typed);
  input->update();
  EXPECT_EQ(input->text(), "");
}

// A program that had stopped SDL's text input (after a text field of its own, say) gets typing
// as text again from the input state it then makes.
TEST_F(InputState, TextArrivesWhereTheProgramHadStoppedTextInput) {
  delete input;
  SDL_StopTextInput();
  input = new DrawingInputState(*window);
  input->reportQuit(true);
  send({"xdotool", "type", "--delay", "20", "ok"});
  updateWhenQueued(keyUp(SDLK_k));
  EXPECT_EQ(input->text(), "ok");
}

TEST_F(InputState, WheelStepsAndButtonsInOneFrame) {
  // Three steps away from the user, two to the right; a left click and a right press.
  send({"xdotool", "mousemove", "--window", windowId, "30", "30"});
  send({"xdotool", "click", "--repeat", "3", "4", "click", "--repeat", "2", "7", "click", "1",
        "mousedown", "3"});
  updateWhenQueued([](const SDL_Event& e) {
    return e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_RIGHT;
  });
  EXPECT_FLOAT_EQ(input->wheelY(), 3.0f);
  EXPECT_FLOAT_EQ(input->wheelX(), 2.0f);
  EXPECT_TRUE(input->buttonPressed(SDL_BUTTON_LEFT));
  EXPECT_TRUE(input->buttonReleased(SDL_BUTTON_LEFT));
  EXPECT_FALSE(input->buttonHeld(SDL_BUTTON_LEFT));
  EXPECT_TRUE(input->buttonPressed(SDL_BUTTON_RIGHT));
  EXPECT_TRUE(input->buttonHeld(SDL_BUTTON_RIGHT));
  EXPECT_FALSE(input->buttonPressed(SDL_BUTTON_MIDDLE));
  for (const int button : {-1, 0, 8, 1000}) {  // no such button: never held, pressed or released
    EXPECT_FALSE(input->buttonHeld(button) || input->buttonPressed(button) ||
                 input->buttonReleased(button))
        << button;
  }
  send({"xdotool", "click", "5", "mouseup", "3"});
  updateWhenQueued([](const SDL_Event& e) {
    return e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_RIGHT;
  });
  EXPECT_FLOAT_EQ(input->wheelY(), -1.0f);
  EXPECT_FLOAT_EQ(input->wheelX(), 0.0f);
  EXPECT_TRUE(input->buttonReleased(SDL_BUTTON_RIGHT));
  EXPECT_FALSE(input->buttonHeld(SDL_BUTTON_RIGHT));
}

// A stroke with the left button: down at window (10, 10), across to (40, 10), down to
// (40, 61), up there, then away. At 3 × that is frame (3, 3) → (13, 3) → (13, 20). Sent as one
// batch, as one batch per event, and split between press and release: the segments the input
// state hands over, gathered frame by frame, are the same stroke each time, ends included.
TEST_F(InputState, AStrokeIsExactHoweverItsEventsFallIntoFrames) {
  using Segment = DrawingInputState::MouseSegment;
  // Each move waits (--sync) until the X server has taken it: the server merges fake moves
  // still queued behind one another, as it would a real mouse's under load, and the test needs
  // each of its steps delivered.
  const std::vector<std::vector<std::string>> events = {
      {"mousemove", "--sync", "--window", windowId, "10", "10"},
      {"mousedown", "1"},
      {"mousemove", "--sync", "--window", windowId, "40", "10"},
      {"mousemove", "--sync", "--window", windowId, "40", "61"},
      {"mouseup", "1"},
      {"mousemove", "--sync", "--window", windowId, "100", "80"}};
  // Which event each frame ends after, for each way of falling into frames.
  const std::vector<std::vector<size_t>> framings = {{5}, {0, 1, 2, 3, 4, 5}, {2, 5}, {0, 3, 4, 5}};
  const auto lastOf = [](size_t event) -> std::function<bool(const SDL_Event&)> {
    switch (event) {
      case 1:
        return [](const SDL_Event& e) { return e.type == SDL_MOUSEBUTTONDOWN; };
      case 4:
        return [](const SDL_Event& e) { return e.type == SDL_MOUSEBUTTONUP; };
      default: {
        const SDL_Point at[] = {{3, 3}, {}, {13, 3}, {13, 20}, {}, {33, 26}};
        const SDL_Point want = at[event];
        return [want](const SDL_Event& e) {
          return e.type == SDL_MOUSEMOTION && e.motion.x == want.x && e.motion.y == want.y;
        };
      }
    }
  };
  for (const std::vector<size_t>& framing : framings) {
    mouseAtStart();
    std::vector<Segment> stroke;
    bool pressedSeen = false, releasedSeen = false;
    size_t next = 0;
    for (const size_t last : framing) {
      std::vector<std::string> command = {"xdotool"};
      for (; next <= last; ++next)
        command.insert(command.end(), events[next].begin(), events[next].end());
      send(command);
      updateWhenQueued(lastOf(last));
      for (const Segment& s : input->strokes(SDL_BUTTON_LEFT)) stroke.push_back(s);
      EXPECT_TRUE(input->strokes(SDL_BUTTON_RIGHT).empty());
      pressedSeen = pressedSeen || input->buttonPressed(SDL_BUTTON_LEFT);
      releasedSeen = releasedSeen || input->buttonReleased(SDL_BUTTON_LEFT);
      if (!input->mousePath().empty()) {
        EXPECT_EQ(input->mousePath().back().buttons,
                  input->buttonHeld(SDL_BUTTON_LEFT) ? SDL_BUTTON_LMASK : 0u);
      }
    }
    std::string how = "frames ending after events " + ::testing::PrintToString(framing) + ":";
    for (const Segment& s : stroke) {
      how += " (" + std::to_string(s.fromX) + "," + std::to_string(s.fromY) + ")-(" +
             std::to_string(s.toX) + "," + std::to_string(s.toY) + ")";
    }
    ASSERT_EQ(stroke.size(), 3u) << how;
    const Segment want[] = {{3, 3, 3, 3}, {3, 3, 13, 3}, {13, 3, 13, 20}};
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(stroke[i].fromX, want[i].fromX) << how << ", segment " << i;
      EXPECT_EQ(stroke[i].fromY, want[i].fromY) << how << ", segment " << i;
      EXPECT_EQ(stroke[i].toX, want[i].toX) << how << ", segment " << i;
      EXPECT_EQ(stroke[i].toY, want[i].toY) << how << ", segment " << i;
    }
    EXPECT_TRUE(pressedSeen && releasedSeen) << how;
    EXPECT_EQ(input->pressedAt(SDL_BUTTON_LEFT).x, 3) << how;
    EXPECT_EQ(input->pressedAt(SDL_BUTTON_LEFT).y, 3) << how;
    EXPECT_EQ(input->releasedAt(SDL_BUTTON_LEFT).x, 13) << how;
    EXPECT_EQ(input->releasedAt(SDL_BUTTON_LEFT).y, 20) << how;
    EXPECT_EQ(input->mouseX(), 33) << how;
    EXPECT_EQ(input->mouseY(), 26) << how;
  }
  for (const int button : {-1, 0, 8}) {  // no such button: no strokes, and where the mouse is
    EXPECT_TRUE(input->strokes(button).empty()) << button;
    EXPECT_EQ(input->pressedAt(button).x, 33) << button;
    EXPECT_EQ(input->releasedAt(button).y, 26) << button;
  }
}

// Moves the pointer to window position (x, y) and returns where the input state puts it.
SDL_Point mouseAt(const std::string& windowId, DrawingInputState& input, int x, int y) {
  const ChildResult moved = runChild(
      {"xdotool", "mousemove", "--window", windowId, std::to_string(x), std::to_string(y)});
  EXPECT_EQ(moved.exitStatus, 0) << moved.err;
  const Uint64 deadline = SDL_GetTicks64() + 60000;
  while (SDL_GetTicks64() < deadline) {
    SDL_PumpEvents();
    int windowX = -1, windowY = -1;
    SDL_GetMouseState(&windowX, &windowY);
    if (windowX == x && windowY == y) break;
    SDL_Delay(5);
  }
  input.update();
  return {input.mouseX(), input.mouseY()};
}

// At 3×, then letterboxed after a resize to 200 × 95: the mouse lands on the frame pixel it
// covers, and on a bar outside the frame (left of and above the picture: negative).
TEST_F(InputState, TheMouseIsInFramePixelsThroughAScaledLetterboxedWindow) {
  mouseAt(windowId, *input, 0, 0);
  const struct { int x, y; } unscaled[] = {{2, 2}, {3, 3}, {59, 44}, {119, 89}};
  int motionX = 0, motionY = 0;
  for (const auto& c : unscaled) {
    const SDL_Point at = mouseAt(windowId, *input, c.x, c.y);
    EXPECT_EQ(at.x, c.x / kScale) << c.x << "," << c.y;
    EXPECT_EQ(at.y, c.y / kScale) << c.x << "," << c.y;
    motionX += input->mouseMotionX();
    motionY += input->mouseMotionY();
  }
  EXPECT_EQ(motionX, 119 / kScale) << "motion, summed over the moves";
  EXPECT_EQ(motionY, 89 / kScale) << "motion, summed over the moves";

  const ChildResult resized = runChild({"xdotool", "windowsize", "--sync", windowId, "200", "95"});
  ASSERT_EQ(resized.exitStatus, 0) << resized.err;
  const Uint64 deadline = SDL_GetTicks64() + 60000;
  bool sawResize = false;
  while (!sawResize && SDL_GetTicks64() < deadline) {
    input->update();
    sawResize = input->resized();
    window->renderFrame();
  }
  EXPECT_TRUE(sawResize);
  const int left = (200 - kWidth * kScale) / 2, top = (95 - kHeight * kScale) / 2;
  const struct {
    int x, y, frameX, frameY;
  } letterboxed[] = {
      {left, top, 0, 0},
      {left + 3 * 7 + 1, top + 3 * 5 + 2, 7, 5},
      {left + 119, top + 89, 39, 29},
      {left - 1, top + 30, -1, 10},  // just left of the picture
      {left - 3, top + 30, -1, 10},
      {left - 4, top + 30, -2, 10},
      {5, top + 30, -12, 10},   // (5 - 40) / 3 rounded down
      {195, top + 30, 51, 10},  // right of it
  };
  for (const auto& c : letterboxed) {
    const SDL_Point at = mouseAt(windowId, *input, c.x, c.y);
    EXPECT_EQ(at.x, c.frameX) << c.x << "," << c.y;
    EXPECT_EQ(at.y, c.frameY) << c.x << "," << c.y;
  }
}

// A close request (what a window manager sends when its close button is clicked) behind keys
// in the same frame: the keys are seen and the quit is reported, as this program asked.
TEST_F(InputState, ACloseRequestBehindOtherInputIsHonoured) {
  send({"xdotool", "key", "x", "key", "y"});
  ASSERT_TRUE(sendCloseRequest(xWindow));
  updateWhenQueued([](const SDL_Event& e) {
    return e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE;
  });
  EXPECT_TRUE(input->keyPressed(SDLK_x));
  EXPECT_TRUE(input->keyPressed(SDLK_y));
  EXPECT_TRUE(input->quitRequested());
  input->update();
  EXPECT_FALSE(input->quitRequested()) << "a quit is reported in the frame it came in";

  // The quit key: Escape unless changed, none at all, or another key.
  send({"xdotool", "key", "Escape"});
  updateWhenQueued(keyUp(SDLK_ESCAPE));
  EXPECT_TRUE(input->quitRequested());
  input->setQuitKey(SDLK_UNKNOWN);
  send({"xdotool", "key", "Escape"});
  updateWhenQueued(keyUp(SDLK_ESCAPE));
  EXPECT_FALSE(input->quitRequested());
  EXPECT_TRUE(input->keyPressed(SDLK_ESCAPE));
  input->setQuitKey(SDLK_q);
  send({"xdotool", "key", "q"});
  updateWhenQueued(keyUp(SDLK_q));
  EXPECT_TRUE(input->quitRequested());
  input->setQuitKey(SDLK_ESCAPE);
}

// Buttons SDL numbers past the last one the state knows (a mouse with many buttons) are left
// alone: nothing pressed or released, no step of the mouse's path, no failure.
TEST_F(InputState, ButtonsPastTheLastKnownAreLeftAlone) {
  const Uint32 id = SDL_GetWindowID(window->window);
  for (const int button : {8, 9, 255}) {
    SDL_Event event{};
    event.button.type = SDL_MOUSEBUTTONDOWN;
    event.button.windowID = id;
    event.button.button = static_cast<Uint8>(button);
    event.button.state = SDL_PRESSED;
    event.button.x = event.button.y = 3;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    event.button.type = SDL_MOUSEBUTTONUP;
    event.button.state = SDL_RELEASED;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  }
  ASSERT_NO_THROW(input->update());
  for (int button = 1; button < 8; ++button) {
    EXPECT_FALSE(input->buttonPressed(button) || input->buttonReleased(button)) << button;
  }
  EXPECT_TRUE(input->mousePath().empty());
}

// Keys SDL has no place for (the unknown scancode) or numbers past the places it knows: each is
// pressed, held and released by its key code; the unknown place is a place like any other, and
// the numbers past the last are left alone.
TEST_F(InputState, KeysWithoutAKnownPlaceCountByTheirCode) {
  const Uint32 id = SDL_GetWindowID(window->window);
  const struct {
    int scancode;
    SDL_Keycode key;
    bool byPlace;
  } cases[] = {{SDL_SCANCODE_UNKNOWN, SDLK_F13, true},
               {SDL_NUM_SCANCODES, SDLK_F14, false},
               {SDL_NUM_SCANCODES + 100, SDLK_F15, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scancode);
    const auto code = static_cast<SDL_Scancode>(c.scancode);
    SDL_Event event{};
    event.key.type = SDL_KEYDOWN;
    event.key.windowID = id;
    event.key.state = SDL_PRESSED;
    event.key.keysym.scancode = code;
    event.key.keysym.sym = c.key;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    ASSERT_NO_THROW(input->update());
    EXPECT_TRUE(input->keyPressed(c.key) && input->keyHeld(c.key));
    EXPECT_EQ(input->scancodePressed(code), c.byPlace);
    EXPECT_EQ(input->scancodeHeld(code), c.byPlace);
    event.key.type = SDL_KEYUP;
    event.key.state = SDL_RELEASED;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    ASSERT_NO_THROW(input->update());
    EXPECT_TRUE(input->keyReleased(c.key));
    EXPECT_FALSE(input->keyHeld(c.key));
    EXPECT_EQ(input->scancodeReleased(code), c.byPlace);
    EXPECT_FALSE(input->scancodeHeld(code));
  }
}

// Where a button came up, before it ever has: where the mouse was when the state was made (as
// where it went down); after a press and a release in two places, each where it happened, and
// the buttons not used where they were. A state of its own, on a second window, made with the
// pointer in a known place. (Last: the click gives that window the focus.)
TEST_F(InputState, ReleasedAtIsWhereTheMouseWasUntilAReleaseThenWhereItCameUp) {
  DrawingWindow own(64, 48, false);
  SDL_SetWindowPosition(own.window, 600, 400);
  own.renderFrame();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(own.window, &info)) << SDL_GetError();
  const std::string ownId = std::to_string(info.info.x11.window);
  send({"xdotool", "windowmap", "--sync", ownId});
  send({"xdotool", "mousemove", "--window", ownId, "13", "9"});
  const Uint64 deadline = SDL_GetTicks64() + 60000;
  int x = -1, y = -1;
  while (SDL_GetTicks64() < deadline) {
    SDL_PumpEvents();
    SDL_GetMouseState(&x, &y);
    if (SDL_GetMouseFocus() == own.window && x == 13 && y == 9) break;
    own.renderFrame();
    SDL_Delay(5);
  }
  ASSERT_EQ(SDL_GetMouseFocus(), own.window);
  ASSERT_EQ(x, 13);
  ASSERT_EQ(y, 9);
  DrawingInputState ownInput(own);
  for (int button = 1; button < 8; ++button) {
    SCOPED_TRACE(button);
    EXPECT_EQ(ownInput.releasedAt(button).x, 13);
    EXPECT_EQ(ownInput.releasedAt(button).y, 9);
    EXPECT_EQ(ownInput.pressedAt(button).x, 13);
    EXPECT_EQ(ownInput.pressedAt(button).y, 9);
  }

  // (A command apart after each that names a window, whose button events xdotool would send as
  // synthetic ones.)
  send({"xdotool", "mousemove", "--window", ownId, "20", "30"});
  send({"xdotool", "mousedown", "1"});
  send({"xdotool", "mousemove", "--window", ownId, "40", "10"});
  send({"xdotool", "mouseup", "1"});
  if (waitUntilQueued([](const SDL_Event& e) {
        return e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_LEFT;
      })) {
    ownInput.update();
    input->update();
  } else {
    ADD_FAILURE() << "the input never arrived";
  }
  EXPECT_TRUE(ownInput.buttonReleased(SDL_BUTTON_LEFT));
  EXPECT_EQ(ownInput.pressedAt(SDL_BUTTON_LEFT).x, 20);
  EXPECT_EQ(ownInput.pressedAt(SDL_BUTTON_LEFT).y, 30);
  EXPECT_EQ(ownInput.releasedAt(SDL_BUTTON_LEFT).x, 40);
  EXPECT_EQ(ownInput.releasedAt(SDL_BUTTON_LEFT).y, 10);
  EXPECT_EQ(ownInput.releasedAt(SDL_BUTTON_RIGHT).x, 13) << "a button not used";
  EXPECT_EQ(ownInput.releasedAt(SDL_BUTTON_RIGHT).y, 9) << "a button not used";
}

}  // namespace
