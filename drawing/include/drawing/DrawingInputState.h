#pragma once

// Input for a game loop: once a frame, update() drains every pending SDL event in order and keeps
// what the frame needs: keys held, pressed and released this frame (by key code and by scancode;
// a press and release within one frame counts as both), auto-repeats apart, modifiers, the mouse
// in frame pixels with its motion, buttons and wheel, the text typed, focus and resizes, and the
// input events themselves in the order they came, for a ported event loop to replay.
// A close request or the quit key (Escape unless changed) anywhere in the frame's events ends
// the process as the window's own quit does ("Exiting", status 0), or, when the program asks to
// be told, sets quitRequested() for that frame instead.
// Used instead of DrawingWindow::pollForInputEvents, not beside it: both drain SDL's queue.
// A program with several windows gives each its own input state, which then sees its own
// window's events (keys while it has the focus, the mouse over it, its close button) and the
// events of no window (SDL's quit); closing one of several windows is a close request for that
// window's state alone (closeRequested()), which does not end the process.

#include <SDL.h>

#include <bitset>
#include <string>
#include <vector>

#include "DrawingWindow.h"

class DrawingInputState {
 public:
  // Reads input for `window`, which must outlive this object. Starts SDL's text input.
  explicit DrawingInputState(DrawingWindow& window);
  ~DrawingInputState();
  // Each state is known to the others by its window, so it is neither copied nor moved.
  DrawingInputState(const DrawingInputState&) = delete;
  DrawingInputState& operator=(const DrawingInputState&) = delete;

  // Takes every pending event. What was "this frame" is what arrived since the previous update.
  void update();

  // Keys by key code (layout dependent: SDLK_a, SDLK_ESCAPE) and by scancode (the key's place on
  // the keyboard: SDL_SCANCODE_W). Pressed and released count real presses and releases only;
  // a key held down long enough to repeat reports its repeats through keyRepeated.
  bool keyHeld(SDL_Keycode key) const;
  bool keyPressed(SDL_Keycode key) const;
  bool keyReleased(SDL_Keycode key) const;
  bool keyRepeated(SDL_Keycode key) const;
  // The keys pressed this frame, in the order they were pressed.
  const std::vector<SDL_Keycode>& pressedKeys() const { return keysPressed_; }
  bool scancodeHeld(SDL_Scancode code) const;
  bool scancodePressed(SDL_Scancode code) const;
  bool scancodeReleased(SDL_Scancode code) const;
  // The modifier keys held as of the frame's last event (KMOD_SHIFT, KMOD_CTRL, ...).
  SDL_Keymod modifiers() const { return modifiers_; }

  // The mouse in frame pixels, as of the frame's last event: in a scaled or letterboxed window,
  // a position on a bar lies outside 0..width-1 / 0..height-1 (negative left of and above the
  // picture). Motion is the frame's movement in frame pixels.
  int mouseX() const { return mouseX_; }
  int mouseY() const { return mouseY_; }
  int mouseMotionX() const { return motionX_; }
  int mouseMotionY() const { return motionY_; }
  // Buttons: SDL_BUTTON_LEFT, SDL_BUTTON_MIDDLE, SDL_BUTTON_RIGHT, SDL_BUTTON_X1, SDL_BUTTON_X2.
  bool buttonHeld(int button) const;
  bool buttonPressed(int button) const;
  bool buttonReleased(int button) const;
  // The wheel's movement this frame, summed: positive y away from the user, positive x to the
  // right, whatever the system's "natural scrolling" setting; fractional where the device is.
  float wheelX() const { return wheelX_; }
  float wheelY() const { return wheelY_; }

  // The mouse's way through this frame, in the order it went: a step for every motion and every
  // button going down or up, at its position in frame pixels, with the buttons held after it
  // (SDL_BUTTON_LMASK, ...). However a press, the moves and the release fall into frames, the
  // steps of consecutive frames join into the path the mouse took. On a bar of a letterboxed
  // window, a position less than one frame pixel left of or above the picture reads as column or
  // row 0 here (SDL truncates event positions), where mouseX() and mouseY() say -1.
  struct MouseStep {
    int x = 0, y = 0;
    Uint32 buttons = 0;
  };
  const std::vector<MouseStep>& mousePath() const { return path_; }
  // Where `button` last went down and last came up, in frame pixels (kept across frames; where
  // the mouse was when this state was made until the button does so; for no such button, where
  // the mouse is).
  SDL_Point pressedAt(int button) const;
  SDL_Point releasedAt(int button) const;
  // What `button` drew this frame, in order, for a program that paints with it: for a press, a
  // segment of one point where it went down; for each step made while it was held, the segment
  // from the step before (the previous frame's last, for the first) to this one, both ends in
  // frame pixels. Steps that do not move give no segment. Drawing each with a line that
  // includes both ends paints the stroke exactly, however its events fell into frames.
  struct MouseSegment {
    int fromX = 0, fromY = 0, toX = 0, toY = 0;
  };
  std::vector<MouseSegment> strokes(int button) const;

  // The text typed this frame, UTF-8, as the keyboard layout and input method composed it.
  const std::string& text() const { return text_; }

  // The frame's input events in the order they came, each exactly as an SDL event loop reads it
  // from SDL_PollEvent: key-downs (a repeat with key.repeat set), key-ups, text, mouse buttons,
  // motion and wheel (positions in frame pixels, as above). A ported loop's handlers run over
  // these as they ran over its poll: a press and a release within one frame are both here, in
  // order. The window events and quit requests are left to the calls above.
  const std::vector<SDL_Event>& events() const { return events_; }

  bool focusGained() const { return focusGained_; }
  bool focusLost() const { return focusLost_; }
  bool hasFocus() const { return hasFocus_; }
  // True when the window's size changed this frame.
  bool resized() const { return resized_; }

  // Quitting. By default a close request or a key-down of the quit key anywhere in the frame
  // ends the process during update(), as the window does: "Exiting", status 0. After
  // reportQuit(true), update() returns instead and quitRequested() is true for that frame; the
  // program decides what happens. The quit key is Escape; SDLK_UNKNOWN means none.
  void reportQuit(bool report) { reportQuit_ = report; }
  void setQuitKey(SDL_Keycode key) { quitKey_ = key; }
  bool quitRequested() const { return quitRequested_; }
  // True in the frame the window's close button (or the window manager's close) was used. With
  // one input state that is also a quit, as above; with several it is this window's alone: the
  // program decides, for instance SDL_HideWindow(window.window) and carry on with the others.
  bool closeRequested() const { return closeRequested_; }

 private:
  static constexpr int kButtons = 8;
  void take(const SDL_Event& event);
  void takeKey(const SDL_KeyboardEvent& event);
  void takeButton(const SDL_MouseButtonEvent& event);
  void takeWindowEvent(const SDL_WindowEvent& event);
  void placeMouse(int windowX, int windowY);
  void step(int x, int y);
  Uint32 heldMask() const;
  [[noreturn]] void quit();

  DrawingWindow* window_;
  Uint32 windowId_ = 0;
  std::bitset<SDL_NUM_SCANCODES> held_, pressed_, released_;
  std::vector<SDL_Keycode> keysHeld_, keysPressed_, keysReleased_, keysRepeated_;
  SDL_Keymod modifiers_ = KMOD_NONE;
  int mouseX_ = 0, mouseY_ = 0, motionX_ = 0, motionY_ = 0;
  std::bitset<kButtons> buttonsHeld_, buttonsPressed_, buttonsReleased_;
  float wheelX_ = 0, wheelY_ = 0;
  std::vector<MouseStep> path_;
  MouseStep pathStart_;  // the previous frame's last step: where this frame's path begins
  SDL_Point pressedAt_[kButtons] = {}, releasedAt_[kButtons] = {};
  std::string text_;
  std::vector<SDL_Event> events_;
  bool focusGained_ = false, focusLost_ = false, hasFocus_ = false, resized_ = false;
  bool reportQuit_ = false, quitRequested_ = false, closeRequested_ = false;
  SDL_Keycode quitKey_ = SDLK_ESCAPE;
};
