// Paths that end the process, each run as a child process of the scenarios program: exact
// standard output and exit status, with the SDL calls it made read from its standard error.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace {

ChildResult scenario(std::vector<std::string> args,
                     const std::string& videoDriver = kHeadlessVideoDriver) {
  args.insert(args.begin(), SCENARIOS_PATH);
  ChildOptions options;
  options.environment = {{"SDL_VIDEODRIVER", videoDriver}};
  return runChild(args, options);
}

// The error text SDL itself gives when asked to open a window on the named video driver.
std::string sdlErrorOpeningWith(const char* driver) {
  const char* previous = std::getenv("SDL_VIDEODRIVER");
  const std::string saved = previous != nullptr ? previous : "";
  setEnvironment("SDL_VIDEODRIVER", driver);
  std::string error;
  if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
  } else {
    SDL_Window* window = SDL_CreateWindow("probe", 0, 0, 64, 48, SDL_WINDOW_OPENGL);
    error = window == nullptr ? SDL_GetError() : "(opened)";
    if (window != nullptr) SDL_DestroyWindow(window);
  }
  SDL_Quit();
  setEnvironment("SDL_VIDEODRIVER", previous != nullptr ? saved.c_str() : nullptr);
  return error;
}

std::string joined(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) line += word + " ";
  return line;
}

const char* const kTeardown =
    "SDL_DestroyTexture(texture)\n"
    "SDL_DestroyRenderer(renderer)\n"
    "SDL_DestroyWindow(window)\n"
    "SDL_Quit()\n";

// Every way of asking to quit, as the first pending event: the window is torn down in order,
// "Exiting" is printed and the process ends with status 0. A window manager's close arrives as a
// window-close event ahead of SDL_QUIT, so that event quits too.
TEST(QuitPath, EachQuitRequestAsTheFirstEventTearsDownAndEndsWithZero) {
  const std::string shift = std::to_string(KMOD_LSHIFT);
  for (const std::vector<std::string>& events : {std::vector<std::string>{"quit"},
                                                 {"close", "quit"},
                                                 {"close"},
                                                 {"escape:0:0"},
                                                 {"escape:" + shift + ":0"},
                                                 {"escape:" + shift + ":1"},
                                                 {"escape:0:0", "mouse"},
                                                 // A compositor's answer to a click on the
                                                 // close button, and window-system events of
                                                 // every kind in front of a quit or Escape.
                                                 {"focus-lost", "clipboard", "close", "quit"},
                                                 {"expose", "quit"},
                                                 {"leave", "keymap", "escape:0:0", "mouse"}}) {
    std::vector<std::string> args = {"events"};
    args.insert(args.end(), events.begin(), events.end());
    SCOPED_TRACE(joined(args));
    const ChildResult result = scenario(args);
    EXPECT_EQ(result.out, "Exiting\n");
    EXPECT_EQ(result.exitStatus, 0);
    ASSERT_GE(result.err.size(), std::string(kTeardown).size());
    EXPECT_EQ(result.err.substr(result.err.size() - std::string(kTeardown).size()), kTeardown)
        << result.err;
  }
}

// Everything else goes on: a quit request behind the caller's own input is dropped with the rest
// of the queue, releasing Escape never quits, and window events are handed over.
TEST(QuitPath, OtherFirstEventsAreHandedOverAndTheProcessGoesOn) {
  struct Case {
    std::vector<std::string> events;
    const char* out;
  };
  const Case cases[] = {
      {{"mouse", "quit"}, "returned 1, first event 0x400\n"},
      {{"mouse", "close"}, "returned 1, first event 0x400\n"},
      {{"mouse", "escape:0:0"}, "returned 1, first event 0x400\n"},
      {{"keyup-escape"}, "returned 1, first event 0x301\n"},
      // The caller's own input in front of a quit keeps the first-event rule, also behind
      // window-system events; window-system events alone are handed over.
      {{"focus-lost", "mouse", "quit"}, "returned 1, first event 0x200\n"},
      {{"clipboard", "keyup-escape", "close"}, "returned 1, first event 0x900\n"},
      {{"focus-lost", "expose", "leave"}, "returned 1, first event 0x200\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"events"};
    args.insert(args.end(), c.events.begin(), c.events.end());
    SCOPED_TRACE(joined(args));
    const ChildResult result = scenario(args);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_EQ(result.err.find("Destroy"), std::string::npos) << result.err;
  }
}

TEST(PrintMessageAndQuit, EndsWithStatusByDetail) {
  struct Case {
    const char* message;
    const char* detail;
    const char* out;
    int status;
  };
  for (const Case c : {Case{"Bye", "--null", "Bye\n", 0}, Case{"Exiting", "--null", "Exiting\n", 0},
                       Case{"Broken: ", "", "Broken:  \n", 1},
                       Case{"Oops", "the reason", "Oops the reason\n", 1}}) {
    SCOPED_TRACE(c.out);
    const ChildResult result = scenario({"message", c.message, c.detail});
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.exitStatus, c.status);
  }
}

// Each setup step that fails, made to fail by SDL itself (an unknown video driver, a driver that
// opens no window) or by an injected failure: its message, a blank, SDL's error text, status 1,
// and nothing that earlier steps made is torn down: the failing call is the last SDL call.
TEST(SetupFailure, EachStepPrintsItsMessageWithSdlsErrorAndEndsWithOne) {
  struct Case {
    std::vector<std::string> args;
    std::string driver;
    std::string out;
    std::string lastCall;
  };
  const auto injected = [](const std::string& function, const std::string& message) {
    return Case{{"--fail", function, "open", "320", "240", "0"},
                kHeadlessVideoDriver,
                message + "  injected failure in " + function + "\n",
                function};
  };
  const std::vector<Case> cases = {
      {{"open", "320", "240", "0"},
       "no-such-driver",
       "Could not initialise SDL:  " + sdlErrorOpeningWith("no-such-driver") + "\n",
       "SDL_Init"},
      {{"open", "320", "240", "0"},
       "dummy",
       "Could not set video mode:  " + sdlErrorOpeningWith("dummy") + "\n",
       "SDL_CreateWindow"},
      injected("SDL_Init", "Could not initialise SDL:"),
      injected("SDL_CreateWindow", "Could not set video mode:"),
      injected("SDL_CreateRenderer", "Could not create renderer:"),
      injected("SDL_CreateTexture", "Could not allocate texture:"),
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    const ChildResult result = scenario(c.args, c.driver);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.exitStatus, 1);
    const std::string lastCall =
        result.err.substr(result.err.rfind('\n', result.err.size() - 2) + 1);
    EXPECT_EQ(lastCall.rfind(c.lastCall, 0), 0u) << result.err;
  }
}

// Sizes that SDL refuses end through the setup-failure path. Which step refuses them is SDL's
// driver's choice, so the check is the contract: one of the four messages, a blank, SDL's own
// error text, one line, status 1.
TEST(SetupFailure, SizesSdlRefusesEndWithASetupMessageAndOne) {
  const std::vector<std::string> messages = {
      "Could not initialise SDL:  ", "Could not set video mode:  ", "Could not create renderer:  ",
      "Could not allocate texture:  "};
  for (const auto& [width, height] :
       {std::pair{"0", "0"}, std::pair{"0", "48"}, std::pair{"48", "0"}, std::pair{"100000", "1"},
        std::pair{"1", "100000"}}) {
    SCOPED_TRACE(std::string(width) + " x " + height);
    const ChildResult result = scenario({"open", width, height, "0"});
    EXPECT_EQ(result.exitStatus, 1);
    bool known = false;
    for (const std::string& message : messages) {
      known =
          known || (result.out.rfind(message, 0) == 0 && result.out.size() > message.size() + 1);
    }
    EXPECT_TRUE(known) << result.out;
    EXPECT_EQ(result.out.find('\n'), result.out.size() - 1) << "one line: " << result.out;
  }
  const ChildResult smallest = scenario({"open", "1", "1", "0"});
  EXPECT_EQ(smallest.out, "");
  EXPECT_EQ(smallest.exitStatus, 0);
}

}  // namespace
