#pragma once

// Reading back what a test wrote: a whole file, and a binary PPM ("P6", one byte per sample)
// decoded independently of the library.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Image {
  size_t width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, row by row from the top
  uint32_t at(size_t x, size_t y) const { return pixels[y * width + x]; }
};

// The image in a binary PPM, or an empty one when the bytes are not a complete such file.
inline Image parsePpm(const std::string& bytes) {
  std::istringstream in(bytes);
  std::string magic;
  Image image;
  size_t maximum = 0;
  in >> magic >> image.width >> image.height >> maximum;
  in.get();
  if (magic != "P6" || maximum != 255) return {};
  image.pixels.resize(image.width * image.height);
  for (uint32_t& pixel : image.pixels) {
    unsigned char rgb[3];
    in.read(reinterpret_cast<char*>(rgb), 3);
    pixel = uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
  }
  return in ? image : Image{};
}
