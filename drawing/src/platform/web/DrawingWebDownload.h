#pragma once

// In the browser build, a file the library has finished writing is handed to the user as a
// download (a page's files live in its memory only). A page that sets
// Module.drawingDownloads = false keeps them there. Built for the browser only.

#include <string>

class DrawingWebDownload {
 public:
  // Offers the written file `path` for download under its own name; from any thread.
  static void offer(const std::string& path) noexcept;
};
