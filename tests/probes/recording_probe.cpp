// Records N frames into a GIF or video file (or both at once, PATH.gif and PATH.mp4) and ends
// through the window's quit path (exit()), with the recorders still open: each file must still be
// whole.
//   recording_probe gif|video|both PATH N

#include <cstdlib>
#include <iostream>
#include <string>

#include <drawing/DrawingGifRecorder.h>
#include <drawing/DrawingVideoRecorder.h>
#include <drawing/DrawingWindow.h>

int main(int argc, char* argv[]) {
  if (argc != 4) {
    std::cerr << "usage: recording_probe gif|video|both PATH N\n";
    return 2;
  }
  const std::string kind = argv[1], path = argv[2];
  const int frames = std::atoi(argv[3]);
  DrawingWindow window(64, 48, false);
  DrawingGifRecorder gif;
  DrawingVideoRecorder video;
  const bool both = kind == "both", toGif = both || kind == "gif", toVideo = both || !toGif;
  const std::string gifPath = both ? path + ".gif" : path, videoPath = both ? path + ".mp4" : path;
  if ((toGif && !gif.start(gifPath, window.width, window.height)) ||
      (toVideo && !video.start(videoPath, window.width, window.height))) {
    std::cerr << gif.error() << video.error() << "\n";
    return 1;
  }
  for (int frame = 0; frame < frames; ++frame) {
    for (size_t y = 0; y < window.height; ++y) {
      for (size_t x = 0; x < window.width; ++x) {
        window.setPixelColour(x, y,
                              0xFF000000u | uint32_t((x * 4 + frame * 8) % 256) << 16 |
                                  uint32_t(y * 5 % 256) << 8 | uint32_t(frame * 7 % 256));
      }
    }
    const DrawingPixelReadView view = window;
    if ((toGif && !gif.add(view, frame * 0.03)) || (toVideo && !video.add(view))) {
      std::cerr << gif.error() << video.error() << "\n";
      return 1;
    }
  }
  std::cout << "recorded " << frames << std::endl;
  // Whatever the window raised so far goes first, so the quit is the first pending event.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  window.pollForInputEvents(quit);
  std::cout << "the quit path returned" << std::endl;
  return 3;
}
