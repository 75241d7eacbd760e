// The browser build's screen: ARGB words to the canvas's RGBA, putImageData, and the yield.

#include "DrawingWebCanvas.h"

#include <emscripten.h>
#include <emscripten/threading.h>

#include <vector>

#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif

namespace {

bool shownSinceIdlePoll = false;
bool inFrameLoop = false;

// The frame as the canvas's words: red, green, blue, then 255 from the lowest byte. The desktop's
// window shows a word's colour whatever its alpha, and so does the page.
void toCanvasWords(const uint32_t* frame, uint32_t* canvas, size_t count) {
  size_t i = 0;
#ifdef __wasm_simd128__
  const v128_t opaque = wasm_i32x4_splat(static_cast<int32_t>(0xFF000000u));
  // swizzle with a constant table is one byte shuffle on the machine (shuffle's fixed lanes may
  // not be)
  const v128_t order = wasm_i8x16_make(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
  const auto convert = [opaque, order](const uint32_t* from, uint32_t* to) {
    wasm_v128_store(to, wasm_v128_or(wasm_i8x16_swizzle(wasm_v128_load(from), order), opaque));
  };
  for (; i + 16 <= count; i += 16) {
    convert(frame + i, canvas + i);
    convert(frame + i + 4, canvas + i + 4);
    convert(frame + i + 8, canvas + i + 8);
    convert(frame + i + 12, canvas + i + 12);
  }
#endif
  for (; i < count; ++i) {
    const uint32_t word = frame[i];
    canvas[i] =
        (word & 0x0000FF00u) | ((word >> 16) & 0xFFu) | ((word & 0xFFu) << 16) | 0xFF000000u;
  }
}

// The canvas holds the frame's pixels; its CSS width is the window's (its height follows from the
// frame's shape, so a page narrower than the window shrinks the picture whole). SDL sets the
// sizes when it makes the window, and again when the page is resized, so they are set back as
// needed here. ImageData cannot look at the shared memory of a build with threads: the words are
// copied in; without threads the memory is the page's own, and the ImageData views the words in
// place (made again when the words move or the memory grows). Module.drawingFrames counts the
// frames shown, for a page or a test to read.
// (JavaScript, which clang-format would break.)
// clang-format off
EM_JS(void, drawingPutFrame, (const uint32_t* words, int width, int height, int cssWidth), {
  var canvas = Module["canvas"];
  if (!canvas) return;
  if (canvas.width != width) canvas.width = width;
  if (canvas.height != height) canvas.height = height;
  var shownWidth = cssWidth + "px";
  if (canvas.style.width != shownWidth) canvas.style.width = shownWidth;
  if (canvas.style.height != "auto") canvas.style.height = "auto";
  if (canvas.style.imageRendering != "pixelated") canvas.style.imageRendering = "pixelated";
  var state = Module["drawingCanvas"];
  if (!state || state.canvas !== canvas) {
    var context = canvas.getContext("2d", {alpha: false});
    if (!context) {
      if (!Module["drawingCanvasFailed"]) err("the canvas has no 2D context to draw on");
      Module["drawingCanvasFailed"] = true;
      return;
    }
    state = Module["drawingCanvas"] = {canvas: canvas, context: context, image: null};
    // The keyboard is the canvas's while it has the focus, and SDL keeps a click from moving the
    // focus: a click on the picture gives it the keyboard back.
    if (canvas.tabIndex < 0) canvas.tabIndex = 0;
    canvas.addEventListener("pointerdown", function() { canvas.focus(); });
  }
  var bytes = width * height * 4;
  if (typeof SharedArrayBuffer != "undefined" && HEAPU8.buffer instanceof SharedArrayBuffer) {
    if (!state.image || state.image.width != width || state.image.height != height) {
      state.image = new ImageData(width, height);
    }
    state.image.data.set(HEAPU8.subarray(words, words + bytes));
  } else if (!state.image || state.image.data.buffer !== HEAPU8.buffer ||
             state.image.data.byteOffset != words || state.image.width != width ||
             state.image.height != height) {
    state.image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, words, bytes), width, height);
  }
  state.context.putImageData(state.image, 0, 0);
  Module["drawingFrames"] = (Module["drawingFrames"] || 0) + 1;
});
// clang-format on

#if DRAWING_WEB_ASYNCIFY
// A message to the page's own port comes back as a task of its own: unlike setTimeout, it is not
// held back to 4 ms when chained, and unlike a frame callback it does not wait for the display.
// Once main has given the browser its turn, its stack lives on through these resumptions, and
// the runtime no longer sees main return or exit: the handlers below see the end of the last
// resumption instead. main's return ends the program with its value, as on the desktop; exit()'s
// ExitStatus, thrown through here (and by the ending itself, when the runtime unwinds as it
// ends), is the program's end, not an error for the page's console.
// (JavaScript, which clang-format would break.)
// clang-format off
EM_ASYNC_JS(void, drawingGiveTheBrowserItsTurn, (), {
  Asyncify.asyncPromiseHandlers = {
    resolve: function(status) {
      try {
        _emscripten_force_exit(status);
      } catch (error) {
        if (!(error instanceof ExitStatus)) throw error;
      }
    },
    reject: function(error) {
      if (!(error instanceof ExitStatus)) throw error;
    }
  };
  await new Promise(function(resolve) {
    var channel = new MessageChannel();
    channel.port1.onmessage = function() { resolve(); };
    channel.port2.postMessage(0);
  });
});
// clang-format on
#endif

}  // namespace

void DrawingWebCanvas::present(SDL_Window* window, const uint32_t* pixels, size_t words,
                               size_t width, size_t height) {
  static std::vector<uint32_t> canvasWords;
  const size_t count = width * height;
  if (words != count || count == 0) return;
  canvasWords.resize(count);
  toCanvasWords(pixels, canvasWords.data(), count);
  int shownWidth = static_cast<int>(width);
  if (window != nullptr) SDL_GetWindowSize(window, &shownWidth, nullptr);
  drawingPutFrame(canvasWords.data(), static_cast<int>(width), static_cast<int>(height),
                  shownWidth);
  shownSinceIdlePoll = true;
}

void DrawingWebCanvas::yieldToBrowser() {
#if DRAWING_WEB_ASYNCIFY
  if (!inFrameLoop && emscripten_is_main_browser_thread()) drawingGiveTheBrowserItsTurn();
#endif
}

void DrawingWebCanvas::idlePoll() {
  if (!shownSinceIdlePoll) yieldToBrowser();
  shownSinceIdlePoll = false;
}

void DrawingWebCanvas::runByFrameLoop() {
  inFrameLoop = true;
}
