// Taking a frame's events into the input state.

#include "DrawingInputState.h"

#include <algorithm>
#include <cmath>

#include "DrawingEventRouter.h"

namespace {

bool contains(const std::vector<SDL_Keycode>& keys, SDL_Keycode key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

void addOnce(std::vector<SDL_Keycode>& keys, SDL_Keycode key) {
  if (!contains(keys, key)) keys.push_back(key);
}

bool inRange(SDL_Scancode code) {
  return code >= 0 && code < SDL_NUM_SCANCODES;
}

}  // namespace

// A window without SDL objects joins under id 0, which the router never matches to an event, so
// such a state gets only what is dealt to everyone.
DrawingInputState::DrawingInputState(DrawingWindow& window)
    : window_(&window), windowId_(window.window != nullptr ? SDL_GetWindowID(window.window) : 0) {
  DrawingEventRouter::join(this, windowId_);
  SDL_StartTextInput();
  if (window.window != nullptr) {
    // The window may have gained focus before this state existed, so the starting value comes from
    // its flags; later changes come through takeWindowEvent.
    hasFocus_ = (SDL_GetWindowFlags(window.window) & SDL_WINDOW_INPUT_FOCUS) != 0;
  }
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);
  placeMouse(x, y);
  // The path starts with no buttons held, in step with the empty held set, so strokes draws
  // nothing until a press has been taken.
  pathStart_ = {mouseX_, mouseY_, 0};
  for (SDL_Point& at : pressedAt_) at = {mouseX_, mouseY_};
  for (SDL_Point& at : releasedAt_) at = {mouseX_, mouseY_};
}

DrawingInputState::~DrawingInputState() {
  // The router knows this state by its address and would go on queueing events under it after
  // destruction.
  DrawingEventRouter::leave(this);
}

// Clears what lasts one frame, takes the new events, then reads the mouse and modifiers. Held
// keys, held buttons and hasFocus_ are left alone because they carry over between frames. A second
// call in the same frame would discard the first one's presses and text.
void DrawingInputState::update() {
  pressed_.reset();
  released_.reset();
  keysPressed_.clear();
  keysReleased_.clear();
  keysRepeated_.clear();
  buttonsPressed_.reset();
  buttonsReleased_.reset();
  // Must run before the path is cleared. The last step, with its buttons, becomes the next frame's
  // start, so a drag stays joined: ending at (5,5) with the button down and then moving to (8,5)
  // gives a segment from (5,5) to (8,5). A frame without steps keeps the old start.
  if (!path_.empty()) pathStart_ = path_.back();
  path_.clear();
  motionX_ = motionY_ = 0;
  wheelX_ = wheelY_ = 0;
  text_.clear();
  events_.clear();
  focusGained_ = focusLost_ = resized_ = quitRequested_ = closeRequested_ = false;

  for (const SDL_Event& event : DrawingEventRouter::take(this)) take(event);
  // The renderer rewrites event positions into frame pixels by truncating towards zero, which
  // puts a position just left of or above the picture on its first column or row. The window
  // position SDL keeps is mapped here instead, rounding down (and again after a resize).
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);
  placeMouse(x, y);
  modifiers_ = SDL_GetModState();
  // Acted on only after the whole batch is taken and the mouse placed. With reportQuit_ set, the
  // request merely stays readable until the next update.
  if (quitRequested_ && !reportQuit_) quit();
}

void DrawingInputState::take(const SDL_Event& event) {
  // This first switch keeps raw copies of keyboard, text and mouse events; quit and window events
  // are left out. The second switch folds events into the state.
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
      events_.push_back(event);
      break;
    default:
      break;
  }
  switch (event.type) {
    case SDL_QUIT:
      quitRequested_ = true;
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      takeKey(event.key);
      break;
    case SDL_TEXTINPUT:
      text_ += event.text.text;
      break;
    case SDL_MOUSEMOTION:
      // Relative motion is summed while step records each position: moves of +3 and -3 leave
      // motionX_ at 0 but add two steps to the path.
      motionX_ += event.motion.xrel;
      motionY_ += event.motion.yrel;
      step(event.motion.x, event.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      takeButton(event.button);
      break;
    case SDL_MOUSEWHEEL: {
      // SDL reports a flipped wheel with its sign reversed, so multiplying by -1 gives both
      // directions one meaning.
      const float sign = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      wheelX_ += sign * event.wheel.preciseX;
      wheelY_ += sign * event.wheel.preciseY;
      break;
    }
    case SDL_WINDOWEVENT:
      takeWindowEvent(event.window);
      break;
    default:
      break;
  }
}

void DrawingInputState::takeKey(const SDL_KeyboardEvent& event) {
  const SDL_Keysym& key = event.keysym;
  if (event.type == SDL_KEYUP) {
    addOnce(keysReleased_, key.sym);
    // Only the held entry goes. keysPressed_ stays, so a key tapped within one frame reads as
    // pressed and released but not held.
    keysHeld_.erase(std::remove(keysHeld_.begin(), keysHeld_.end(), key.sym), keysHeld_.end());
    if (inRange(key.scancode)) {
      released_.set(key.scancode);
      held_.reset(key.scancode);
    }
    return;
  }
  // Tested before the repeat check returns, so an auto-repeat of the quit key requests quitting
  // too.
  if (quitKey_ != SDLK_UNKNOWN && key.sym == quitKey_) quitRequested_ = true;
  // Repeats never count as presses, so holding a key gives one press followed by repeats.
  if (event.repeat != 0) {
    addOnce(keysRepeated_, key.sym);
    return;
  }
  addOnce(keysPressed_, key.sym);
  addOnce(keysHeld_, key.sym);
  if (inRange(key.scancode)) {
    pressed_.set(key.scancode);
    held_.set(key.scancode);
  }
}

void DrawingInputState::takeButton(const SDL_MouseButtonEvent& event) {
  const int button = event.button;
  // SDL numbers buttons from 1, and numbers from kButtons up have no slot in the arrays, so both
  // ends are dropped.
  if (button <= 0 || button >= kButtons) return;
  const SDL_Point at{event.x, event.y};
  if (event.type == SDL_MOUSEBUTTONDOWN) {
    buttonsPressed_.set(button);
    buttonsHeld_.set(button);
    pressedAt_[button] = at;
  } else {
    buttonsReleased_.set(button);
    buttonsHeld_.reset(button);
    releasedAt_[button] = at;
  }
  // Pushed after the held set changes: a press step already carries its button's bit and a release
  // step no longer does. strokes depends on this order.
  path_.push_back({at.x, at.y, heldMask()});
}

void DrawingInputState::takeWindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      // One window among several closes alone; the only one quits, as the window does.
      if (DrawingEventRouter::members() == 1) {
        closeRequested_ = quitRequested_ = true;
      } else if (event.windowID == windowId_) {
        // The id check is needed because the router deals events of windows without an input state
        // to every member.
        closeRequested_ = true;
      }
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      // If focus is gained and lost within one frame both flags are set, and hasFocus_ keeps the
      // later one.
      focusGained_ = hasFocus_ = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      focusLost_ = true;
      hasFocus_ = false;
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      resized_ = true;
      break;
    default:
      break;
  }
}

void DrawingInputState::placeMouse(int windowX, int windowY) {
  if (window_->renderer == nullptr) {
    mouseX_ = windowX;
    mouseY_ = windowY;
    return;
  }
  float x = 0, y = 0;
  SDL_RenderWindowToLogical(window_->renderer, windowX, windowY, &x, &y);
  // A logical x of -0.25 becomes -1, outside the frame, where a bare cast would give column 0.
  mouseX_ = static_cast<int>(std::floor(x));
  mouseY_ = static_cast<int>(std::floor(y));
}

void DrawingInputState::step(int x, int y) {
  // Event positions are frame pixels already: SDL's renderer rewrites them through its logical
  // size (a scaled window's), and a plain window's are its frame's.
  path_.push_back({x, y, heldMask()});
}

Uint32 DrawingInputState::heldMask() const {
  Uint32 mask = 0;
  // SDL_BUTTON(n) is 1 shifted left by n - 1, so the loop starts at 1. Buttons 1 and 3 held give 1
  // | 4 = 5.
  for (int button = 1; button < kButtons; ++button) {
    if (buttonsHeld_.test(static_cast<size_t>(button))) mask |= SDL_BUTTON(button);
  }
  return mask;
}

SDL_Point DrawingInputState::pressedAt(int button) const {
  // Before the first press this is where the mouse was at construction; a button out of range
  // gives the current position.
  return button > 0 && button < kButtons ? pressedAt_[button] : SDL_Point{mouseX_, mouseY_};
}

SDL_Point DrawingInputState::releasedAt(int button) const {
  return button > 0 && button < kButtons ? releasedAt_[button] : SDL_Point{mouseX_, mouseY_};
}

// Compares each step with the one before. From (2,2) with nothing held, a press at (4,4) gives the
// dot (4,4)-(4,4), a move to (9,4) gives (4,4)-(9,4), and a release there adds nothing.
std::vector<DrawingInputState::MouseSegment> DrawingInputState::strokes(int button) const {
  std::vector<MouseSegment> segments;
  if (button <= 0 || button >= kButtons) return segments;
  const Uint32 mask = SDL_BUTTON(button);
  MouseStep before = pathStart_;
  for (const MouseStep& now : path_) {
    const bool moved = now.x != before.x || now.y != before.y;
    // The earlier step's buttons decide, so movement up to a release is drawn and movement up to a
    // press is not.
    if ((before.buttons & mask) != 0 && moved) {
      segments.push_back({before.x, before.y, now.x, now.y});
    } else if ((before.buttons & mask) == 0 && (now.buttons & mask) != 0) {
      segments.push_back({now.x, now.y, now.x, now.y});
    }
    before = now;
  }
  return segments;
}

void DrawingInputState::quit() {
  // The window's own teardown, so that it ends exactly as the window's quit path does.
  window_->tearDownAndExit();
}

bool DrawingInputState::keyHeld(SDL_Keycode key) const {
  return contains(keysHeld_, key);
}
bool DrawingInputState::keyPressed(SDL_Keycode key) const {
  return contains(keysPressed_, key);
}
bool DrawingInputState::keyReleased(SDL_Keycode key) const {
  return contains(keysReleased_, key);
}
bool DrawingInputState::keyRepeated(SDL_Keycode key) const {
  return contains(keysRepeated_, key);
}
bool DrawingInputState::scancodeHeld(SDL_Scancode code) const {
  // The range test comes first, so an unknown scancode reads as false and never indexes the set.
  return inRange(code) && held_.test(code);
}
bool DrawingInputState::scancodePressed(SDL_Scancode code) const {
  return inRange(code) && pressed_.test(code);
}
bool DrawingInputState::scancodeReleased(SDL_Scancode code) const {
  return inRange(code) && released_.test(code);
}
bool DrawingInputState::buttonHeld(int button) const {
  return button > 0 && button < kButtons && buttonsHeld_.test(static_cast<size_t>(button));
}
bool DrawingInputState::buttonPressed(int button) const {
  return button > 0 && button < kButtons && buttonsPressed_.test(static_cast<size_t>(button));
}
bool DrawingInputState::buttonReleased(int button) const {
  return button > 0 && button < kButtons && buttonsReleased_.test(static_cast<size_t>(button));
}
