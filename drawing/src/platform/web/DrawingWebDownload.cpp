// Hands a written file of the page's memory file system to the browser as a download.

#include "DrawingWebDownload.h"

#include <emscripten.h>
#include <emscripten/threading.h>

namespace {

// (JavaScript, which clang-format would break.)
// clang-format off
EM_JS(void, drawingOfferDownload, (const char* name), {
  if (Module["drawingDownloads"] === false) return;
  var path = UTF8ToString(name);
  var bytes;
  try {
    bytes = FS.readFile(path);
  } catch (e) {
    err("could not offer " + path + " for download: " + e);
    return;
  }
  var link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([bytes], {type: "application/octet-stream"}));
  link.download = path.split("/").pop();
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(function() { URL.revokeObjectURL(link.href); }, 60000);
  if (Module["drawingDownloaded"]) Module["drawingDownloaded"](link.download, bytes.length);
});
// clang-format on

#ifdef __EMSCRIPTEN_PTHREADS__
void offerOnTheMainThread(const char* name) {
  drawingOfferDownload(name);
}
#endif

}  // namespace

void DrawingWebDownload::offer(const std::string& path) noexcept {
  // The file system and the page live on the browser's main thread; a recorder's thread waits
  // here until the page has taken the file's bytes. (A build without threads has only that one.)
#ifdef __EMSCRIPTEN_PTHREADS__
  if (!emscripten_is_main_browser_thread()) {
    emscripten_sync_run_in_main_runtime_thread(EM_FUNC_SIG_VI, offerOnTheMainThread, path.c_str());
    return;
  }
#endif
  drawingOfferDownload(path.c_str());
}
