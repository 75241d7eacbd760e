// Reading any supported image by its content, and saving by extension, through the format units.

#include "DrawingImageFile.h"

#include <cctype>
#include <new>
#include <typeinfo>
#include <utility>

#include "DrawingBmpFile.h"
#include "DrawingFailureRecord.h"
#include "DrawingFileBytes.h"
#include "DrawingHdrFile.h"
#include "DrawingImageError.h"
#include "DrawingImageFormat.h"
#include "DrawingJpegFile.h"
#include "DrawingPfmFile.h"
#include "DrawingPngFile.h"
#include "DrawingPpmFile.h"

namespace {

// Runs a reader. The file reader's failures (the base error) and running out of memory become
// the image reader's own error, naming the file; the formats' own are image errors already.
template <typename Read>
auto guarded(const std::string& name, Read read) -> decltype(read()) {
  try {
    // Callers do their file access inside `read`, so that its failures are converted here too.
    // Calls may nest, as read() around decode(): an error converted by the inner call passes
    // through the outer one unchanged.
    return read();
  } catch (const DrawingError& error) {
    // The catch clause also takes derived classes, so the exact type is compared: a format's own
    // error is rethrown as the same object, and a plain DrawingError is rebuilt from its file,
    // reason and code.
    if (typeid(error) != typeid(DrawingError)) throw;
    throw DrawingImageError(error.file(), error.reason(), error.code());
  } catch (const std::bad_alloc&) {
    // std::bad_alloc carries no file, hence the `name` parameter.
    DrawingImageError::reject(name, "not enough memory to read the image",
                              DrawingError::Code::outOfMemory);
  }
}

}  // namespace

bool DrawingImageFile::savePPM(const DrawingPixelReadView& frame, const std::string& filename) {
  // Opened before the writer runs and held until it has returned, so a failure recorded on the way
  // falls inside the scope. Each save function here does the same.
  const DrawingFailureRecord::Scope scope;
  return DrawingPpmFile::save(frame, filename);
}

bool DrawingImageFile::saveBMP(const DrawingPixelReadView& frame, const std::string& filename) {
  const DrawingFailureRecord::Scope scope;
  return DrawingBmpFile::save(frame, filename);
}

bool DrawingImageFile::savePNG(const DrawingPixelReadView& frame, const std::string& filename) {
  const DrawingFailureRecord::Scope scope;
  return DrawingPngFile::save(frame, filename);
}

bool DrawingImageFile::saveJPEG(const DrawingPixelReadView& frame, const std::string& filename,
                                int quality) {
  const DrawingFailureRecord::Scope scope;
  // Passed on unchecked: DrawingJpegFile::save refuses a quality outside 1 to 100.
  return DrawingJpegFile::save(frame, filename, quality);
}

std::string DrawingImageFile::extensionOf(const std::string& filename) {
  // Searching for the slash as well keeps a dot in a directory name from counting: "a.b/c" stops
  // at the slash and has no extension, while "a.b/c.PNG" gives "png".
  const size_t dot = filename.find_last_of("./");
  if (dot == std::string::npos || filename[dot] != '.') return std::string();
  std::string extension = filename.substr(dot + 1);
  // The cast to unsigned char is needed because std::tolower is undefined for negative values
  // other than EOF, which a plain char above 127 can be.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

bool DrawingImageFile::save(const DrawingPixelReadView& frame, const std::string& filename) {
  const DrawingFailureRecord::Scope scope;
  const std::string extension = extensionOf(filename);
  const DrawingImageFormat* format = DrawingImageFormat::forExtension(extension);
  // Two cases end here: an extension missing from the table, and one such as "hdr" that is listed
  // but has no writer for 8-bit pixels.
  if (format == nullptr || format->save == nullptr) {
    return DrawingFailureRecord::record(DrawingError::Code::unsupported, filename, [&] {
      return DrawingImageFormat::notWritten(extension, DrawingImageFormat::Holds::eightBit);
    });
  }
  return format->save(frame, filename);
}

bool DrawingImageFile::savePFM(const DrawingLightView& light, const std::string& filename) {
  const DrawingFailureRecord::Scope scope;
  return DrawingPfmFile::save(light, filename);
}

bool DrawingImageFile::saveHDR(const DrawingLightView& light, const std::string& filename) {
  const DrawingFailureRecord::Scope scope;
  return DrawingHdrFile::save(light, filename);
}

DrawingImagePixels DrawingImageFile::decode(const std::string& bytes, const std::string& name) {
  using Holds = DrawingImageFormat::Holds;
  return guarded(name, [&]() -> DrawingImagePixels {
    for (const DrawingImageFormat& format : DrawingImageFormat::all()) {
      // The first match decides: if its reader then throws, no later format is tried.
      if (format.decode != nullptr && format.looksLike(bytes)) return format.decode(bytes, name);
    }
    // Kinds told by their signature that are not read: said so, rather than "not a ... file".
    for (const DrawingImageFormat& format : DrawingImageFormat::all()) {
      // A second pass, so that a kind without an 8-bit reader is reported only after every reader
      // has declined. PFM content is pointed to readLight; GIF content gives "GIF files are not
      // read".
      if (format.decode != nullptr || !format.looksLike(bytes)) continue;
      DrawingImageError::reject(name,
                                format.decodeLight != nullptr
                                    ? "a " + DrawingImageFormat::readable(Holds::light) +
                                          " file holds linear light: read it with readLight"
                                    : std::string(format.name) + " files are not read",
                                DrawingError::Code::unsupported);
    }
    DrawingImageError::reject(name,
                              "not a " + DrawingImageFormat::readable(Holds::eightBit) + " file",
                              DrawingError::Code::unknownFormat);
  });
}

DrawingImagePixels DrawingImageFile::read(const std::string& filename) {
  return guarded(filename, [&]() -> DrawingImagePixels {
    DrawingFileBytes file(filename);
    DrawingImagePixels image;
    std::string head;
    // On false, `head` goes on to rest(), so the two calls must keep this order and share the same
    // `file`.
    if (DrawingPpmFile::readDirect(file, image, head)) return image;
    return decode(file.rest(std::move(head)), filename);
  });
}

DrawingLightPixels DrawingImageFile::decodeLight(const std::string& bytes,
                                                 const std::string& name) {
  using Holds = DrawingImageFormat::Holds;
  return guarded(name, [&]() -> DrawingLightPixels {
    for (const DrawingImageFormat& format : DrawingImageFormat::all()) {
      if (format.decodeLight != nullptr && format.looksLike(bytes)) {
        return format.decodeLight(bytes, name);
      }
    }
    // An 8-bit file such as a PNG also ends here, as unknownFormat; unlike decode(), there is no
    // second pass to name its kind.
    DrawingImageError::reject(name, "not a " + DrawingImageFormat::readable(Holds::light) + " file",
                              DrawingError::Code::unknownFormat);
  });
}

DrawingLightPixels DrawingImageFile::readLight(const std::string& filename) {
  // The file is read before decodeLight() is entered, outside that function's own guard, so this
  // outer one is needed to convert a reading failure.
  return guarded(filename, [&] { return decodeLight(DrawingFileBytes::read(filename), filename); });
}
