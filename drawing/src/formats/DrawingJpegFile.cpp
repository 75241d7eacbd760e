// JPEG files read and written through libjpeg-turbo.

#include "DrawingJpegFile.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "DrawingByteSink.h"
#include "DrawingFailureRecord.h"
#include "DrawingImageError.h"
#include "DrawingImageSize.h"

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back to
// the decoding function with the message kept. Warnings about the data (a file cut short, a
// damaged stream) are kept too, and make the decode fail; those that leave the picture whole
// (bytes between the end of a segment and the next marker, skipped; a newer JFIF revision) do
// not.
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool warned;
};

void onError(j_common_ptr decoder) {
  auto* errors = reinterpret_cast<ErrorManager*>(decoder->err);
  (*decoder->err->format_message)(decoder, errors->message);
  std::longjmp(errors->jump, 1);
}

void onMessage(j_common_ptr decoder, int level) {
  auto* errors = reinterpret_cast<ErrorManager*>(decoder->err);
  const int code = decoder->err->msg_code;
  if (code == JWRN_EXTRANEOUS_DATA || code == JWRN_JFIF_MAJOR) return;
  if (level < 0 && !errors->warned) {  // a warning about the data
    (*decoder->err->format_message)(decoder, errors->message);
    errors->warned = true;
  }
}

// The most pixels a byte of JPEG data can stand for here: far more than any real picture needs
// (a flat 2048 × 1024 picture takes about 30 KB), and a bound on what a tiny file can make the
// reader allocate.
constexpr unsigned long long kMaxPixelsPerByte = 4096;

// Decodes into `image`; an empty string on success, else the reason. No C++ object is made or
// destroyed between setjmp and a jump back to it: `image` lives in the caller.
std::string decodeInto(const std::string& bytes, DrawingImagePixels& image,
                       DrawingError::Code& code) {
  jpeg_decompress_struct decoder{};
  ErrorManager errors{};
  decoder.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = onError;
  errors.base.emit_message = onMessage;
  if (setjmp(errors.jump) != 0) {
    jpeg_destroy_decompress(&decoder);
    return errors.message;
  }
  jpeg_create_decompress(&decoder);
  jpeg_mem_src(&decoder, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&decoder, TRUE);
  const unsigned long long width = decoder.image_width, height = decoder.image_height;
  if (width == 0 || height == 0) {
    jpeg_destroy_decompress(&decoder);
    return "the image has no pixels";
  }
  if (width * height > DrawingImageSize::kMaxPixels) {
    jpeg_destroy_decompress(&decoder);
    code = DrawingError::Code::tooLarge;
    return "the image is too large (" + std::to_string(width) + " x " + std::to_string(height) +
           " pixels; at most 2147483647 pixels)";
  }
  if (width * height > kMaxPixelsPerByte * bytes.size()) {
    jpeg_destroy_decompress(&decoder);
    return "the file is too small for the raster its header announces";
  }
  if (decoder.jpeg_color_space == JCS_CMYK || decoder.jpeg_color_space == JCS_YCCK) {
    jpeg_destroy_decompress(&decoder);
    code = DrawingError::Code::unsupported;
    return "CMYK JPEG files are not read";
  }
  // Blue, green, red, alpha bytes: on a little-endian machine, packed 0xAARRGGBB pixels.
  decoder.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&decoder);
  image.width = decoder.output_width;
  image.height = decoder.output_height;
  image.pixels.resize(image.width * image.height);
  while (decoder.output_scanline < decoder.output_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(image.pixels.data() +
                                              size_t{decoder.output_scanline} * image.width);
    jpeg_read_scanlines(&decoder, &row, 1);
  }
  jpeg_finish_decompress(&decoder);
  jpeg_destroy_decompress(&decoder);
  if (errors.warned) return errors.message;
  return std::string();
}

// Encodes the view into `*out` (malloc'd by libjpeg, `*size` bytes); false when libjpeg failed.
// No C++ object is made or destroyed between setjmp and a jump back to it.
bool encodeInto(const DrawingPixelReadView& frame, int quality, unsigned char** out,
                unsigned long* size) {
  jpeg_compress_struct encoder{};
  ErrorManager errors{};
  encoder.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = onError;
  if (setjmp(errors.jump) != 0) {
    jpeg_destroy_compress(&encoder);
    return false;
  }
  jpeg_create_compress(&encoder);
  jpeg_mem_dest(&encoder, out, size);
  encoder.image_width = static_cast<JDIMENSION>(frame.width);
  encoder.image_height = static_cast<JDIMENSION>(frame.height);
  // Blue, green, red and an unused byte: packed 0xAARRGGBB pixels on a little-endian machine.
  encoder.input_components = 4;
  encoder.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&encoder);
  jpeg_set_quality(&encoder, quality, TRUE);
  if (quality >= 90) {
    for (int component = 0; component < encoder.num_components; ++component) {
      encoder.comp_info[component].h_samp_factor = 1;
      encoder.comp_info[component].v_samp_factor = 1;
    }
  }
  jpeg_start_compress(&encoder, TRUE);
  while (encoder.next_scanline < encoder.image_height) {
    // libjpeg reads the rows it is given and never writes them.
    JSAMPROW row =
        reinterpret_cast<JSAMPROW>(const_cast<uint32_t*>(frame.row(encoder.next_scanline)));
    jpeg_write_scanlines(&encoder, &row, 1);
  }
  jpeg_finish_compress(&encoder);
  jpeg_destroy_compress(&encoder);
  return true;
}

}  // namespace

bool DrawingJpegFile::save(const DrawingPixelReadView& frame, const std::string& filename,
                           int quality) {
  // A side beyond JPEG's 65,500 pixels is libjpeg's to refuse (an error, so false).
  if (!DrawingImageSize::savable(frame, filename)) return false;
  if (quality < 1 || quality > 100) {
    return DrawingFailureRecord::record(DrawingError::Code::badArgument, filename, [&] {
      return "a JPEG quality is 1 to 100, not " + std::to_string(quality);
    });
  }
  // Encoded before the file is opened: a frame that cannot be encoded leaves the file untouched.
  unsigned char* encoded = nullptr;
  unsigned long size = 0;
  const bool made = encodeInto(frame, quality, &encoded, &size);
  const std::unique_ptr<unsigned char, decltype(&std::free)> owned(encoded, &std::free);
  if (!made || encoded == nullptr || size == 0) {
    return DrawingFailureRecord::record(DrawingError::Code::badArgument, filename, [&] {
      return "libjpeg could not encode a frame of " + std::to_string(frame.width) + " x " +
             std::to_string(frame.height);
    });
  }
  DrawingByteSink file = DrawingByteSink::toFile(filename);
  file.write(encoded, size);
  return file.close();
}

bool DrawingJpegFile::looksLikeJpeg(const std::string& bytes) {
  return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
         static_cast<unsigned char>(bytes[1]) == 0xD8 &&
         static_cast<unsigned char>(bytes[2]) == 0xFF;
}

DrawingImagePixels DrawingJpegFile::decode(const std::string& bytes, const std::string& name) {
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixels are read as BGRA bytes");
  DrawingImagePixels image;
  DrawingError::Code code = DrawingError::Code::malformed;
  const std::string failure = decodeInto(bytes, image, code);
  if (!failure.empty()) DrawingImageError::reject(name, failure, code);
  return image;
}
