/*
 * Gives image tests their inputs without sample files: PNG and BMP headers are built field by
 * field, so a test can declare any size without supplying pixels, and random frames come from a
 * seed. Strings serve as byte buffers, with lengths given explicitly where NUL bytes may occur.
 * The fixture runs a converter through runChild and stores what it printed as a file.
 */
#pragma once

// What the image tests share: byte strings and files made by hand, random frames, and a fixture
// with a temporary folder and a way to run netpbm's converters into it.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "DrawingFrame.h"
#include "TempDir.h"

namespace fs = std::filesystem;

// A string literal's bytes, NUL bytes included.
template <size_t N>
inline std::string literal(const char (&text)[N]) {
  // N counts the literal's closing NUL, which is left out: "a\0b" has N = 4 and gives 3 bytes.
  return std::string(text, N - 1);
}

inline void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline DrawingFrame randomFrame(size_t width, size_t height, uint32_t seed) {
  // The standard fixes this generator's sequence, so a seed gives the same frame on every
  // platform. Alpha is random as well.
  std::mt19937 random(seed);
  std::vector<uint32_t> pixels(width * height);
  for (uint32_t& pixel : pixels) pixel = static_cast<uint32_t>(random());
  return DrawingFrame(width, height, std::move(pixels));
}

// Clears the top byte, so pixels that differ only in alpha become equal: 0x80112233 gives
// 0x00112233.
inline std::vector<uint32_t> withoutAlpha(const std::vector<uint32_t>& pixels) {
  std::vector<uint32_t> rgb;
  rgb.reserve(pixels.size());
  for (const uint32_t pixel : pixels) rgb.push_back(pixel & 0x00FFFFFF);
  return rgb;
}

inline std::vector<uint32_t> opaque(const std::vector<uint32_t>& pixels) {
  std::vector<uint32_t> result;
  result.reserve(pixels.size());
  for (const uint32_t pixel : pixels) result.push_back(pixel | 0xFF000000);
  return result;
}

// CRC of a PNG chunk (type and data), for building hostile PNG files.
inline std::string chunk(const std::string& type, const std::string& data) {
  auto be32 = [](uint32_t value) {
    return std::string{static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                       static_cast<char>(value >> 8), static_cast<char>(value)};
  };
  // The CRC covers type and data, but the length counts the data alone: an IHDR with 13 data bytes
  // has length 13 and a CRC over 17. The result is the whole chunk, big-endian as PNG requires.
  const std::string body = type + data;
  const uint32_t crc = static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
  return be32(static_cast<uint32_t>(data.size())) + body + be32(crc);
}

// Only the signature and IHDR, for 8-bit RGB without interlacing; a caller appends whatever chunks
// should follow.
inline std::string pngHeader(uint32_t width, uint32_t height) {
  const std::string ihdr = {static_cast<char>(width >> 24),
                            static_cast<char>(width >> 16),
                            static_cast<char>(width >> 8),
                            static_cast<char>(width),
                            static_cast<char>(height >> 24),
                            static_cast<char>(height >> 16),
                            static_cast<char>(height >> 8),
                            static_cast<char>(height),
                            8,
                            2,
                            0,
                            0,
                            0};
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr);
}

// A 14-byte file header and a 40-byte info header, little-endian, for 24-bit pixels. File size and
// pixel offset are both 54, so no pixel data is declared. A negative height keeps its two's
// complement bits.
inline std::string bmpHeader(int32_t width, int32_t height) {
  std::string bytes(54, '\0');
  auto put = [&bytes](size_t at, uint32_t value, size_t size) {
    for (size_t i = 0; i < size; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put(2, 54, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<uint32_t>(width), 4);
  put(22, static_cast<uint32_t>(height), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  return bytes;
}

class ImageFiles : public ::testing::Test {
 protected:
  // Runs a netpbm (or other) converter with standard output into `to`.
  void convert(const std::vector<std::string>& command, const fs::path& to) {
    const ChildResult result = runChild(command);
    // A failed assertion leaves only this method, before the file is written; the calling test
    // runs on unless it checks for the failure.
    ASSERT_EQ(result.exitStatus, 0) << command[0] << ": " << result.err;
    writeFile(to, result.out);
  }

  TempDir dir;
};
