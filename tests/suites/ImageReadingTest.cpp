// Reading images: files other programs wrote (netpbm, and the textures Debian's
// assimp-testmodels ships) in every format, hand-made edge files, and hostile ones, which are
// refused with the file and the reason: never a crash, a wrong picture or an allocation the file
// cannot back.

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "DrawingFrame.h"
#include "DrawingImageError.h"
#include "DrawingImageFile.h"
#include "ImageTestSupport.h"
#include "TestFiles.h"

namespace {

// Files written by other programs: netpbm's text PPM, 16-bit and grey PNGs, PNG with alpha and
// with a palette, netpbm's BMP.
TEST_F(ImageFiles, ReadsFilesOtherProgramsWrote) {
  SKIP_WITHOUT_LINUX_TOOLS();
  const DrawingFrame frame = randomFrame(29, 17, 11);
  ASSERT_TRUE(frame.savePPM(dir / "source.ppm"));
  const std::string source = (dir / "source.ppm").string();
  const std::vector<uint32_t> expected = opaque(frame.pixelBuffer);

  convert({"pnmtoplainpnm", source}, dir / "plain.ppm");
  EXPECT_EQ(DrawingFrame::read(dir / "plain.ppm").pixelBuffer, expected) << "P3";
  convert({"ppmtobmp", source}, dir / "netpbm.bmp");
  EXPECT_EQ(DrawingFrame::read(dir / "netpbm.bmp").pixelBuffer, expected) << "BMP";
  convert({"pnmtopng", source}, dir / "rgb.png");
  EXPECT_EQ(DrawingFrame::read(dir / "rgb.png").pixelBuffer, expected) << "RGB PNG";

  // 16 bits a sample: the same picture at maxval 65535 (each byte doubled) reads back the same.
  convert({"pamdepth", "65535", source}, dir / "deep.ppm");
  EXPECT_EQ(DrawingFrame::read(dir / "deep.ppm").pixelBuffer, expected) << "16-bit PPM";
  convert({"pnmtopng", (dir / "deep.ppm").string()}, dir / "deep.png");
  EXPECT_EQ(DrawingFrame::read(dir / "deep.png").pixelBuffer, expected) << "16-bit PNG";

  // Grey, 8 bits: a ramp; every pixel's three channels equal the grey value.
  convert({"pgmramp", "-lr", "256", "2"}, dir / "ramp.pgm");
  convert({"pnmtopng", (dir / "ramp.pgm").string()}, dir / "grey.png");
  const DrawingFrame grey = DrawingFrame::read(dir / "grey.png");
  ASSERT_EQ(grey.width, 256u);
  for (size_t x = 0; x < 256; ++x) EXPECT_EQ(grey.pixelBuffer[x], 0xFF000000u | x * 0x010101u);

  // Alpha from a separate grey map, and a palette (a picture of few colours).
  convert({"pgmramp", "-lr", "29", "17"}, dir / "alpha.pgm");
  convert({"pnmtopng", "-alpha=" + (dir / "alpha.pgm").string(), source}, dir / "rgba.png");
  const DrawingFrame rgba = DrawingFrame::read(dir / "rgba.png");
  ASSERT_EQ(rgba.pixelBuffer.size(), expected.size());
  EXPECT_EQ(rgba.pixelBuffer[0] >> 24, 0u) << "alpha at the ramp's dark end";
  EXPECT_EQ(rgba.pixelBuffer[28] >> 24, 255u) << "alpha at the ramp's light end";
  EXPECT_EQ(withoutAlpha(rgba.pixelBuffer), withoutAlpha(expected));

  DrawingFrame few(8, 4);
  for (size_t i = 0; i < few.pixelBuffer.size(); ++i) {
    few.pixelBuffer[i] = i % 3 == 0 ? 0xFFFF0000u : 0xFF0000FFu;
  }
  ASSERT_TRUE(few.savePPM(dir / "few.ppm"));
  convert({"pnmtopng", (dir / "few.ppm").string()}, dir / "palette.png");
  const ChildResult check = runChild({"pngcheck", "-v", (dir / "palette.png").string()});
  EXPECT_NE(check.out.find("palette"), std::string::npos) << check.out;
  EXPECT_EQ(DrawingFrame::read(dir / "palette.png").pixelBuffer, few.pixelBuffer);

  // A transparency chunk (tRNS) in a palette file and in an RGB one: pixels of the named colour
  // read transparent, the rest opaque.
  convert({"pnmtopng", "-transparent=rgb:ff/00/00", (dir / "few.ppm").string()},
          dir / "palette-trns.png");
  const DrawingFrame paletteAlpha = DrawingFrame::read(dir / "palette-trns.png");
  for (size_t i = 0; i < few.pixelBuffer.size(); ++i) {
    EXPECT_EQ(paletteAlpha.pixelBuffer[i] >> 24, i % 3 == 0 ? 0u : 255u) << i;
    EXPECT_EQ(paletteAlpha.pixelBuffer[i] & 0xFFFFFF, few.pixelBuffer[i] & 0xFFFFFF) << i;
  }
  const uint32_t first = frame.pixelBuffer[0];
  char colour[32];
  std::snprintf(colour, sizeof colour, "rgb:%02x/%02x/%02x", (first >> 16) & 0xFF,
                (first >> 8) & 0xFF, first & 0xFF);
  convert({"pnmtopng", std::string("-transparent=") + colour, source}, dir / "rgb-trns.png");
  const ChildResult trns = runChild({"pngcheck", "-v", (dir / "rgb-trns.png").string()});
  EXPECT_NE(trns.out.find("tRNS"), std::string::npos) << trns.out;
  const DrawingFrame rgbAlpha = DrawingFrame::read(dir / "rgb-trns.png");
  ASSERT_EQ(rgbAlpha.pixelBuffer.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const bool keyed = (expected[i] & 0xFFFFFF) == (first & 0xFFFFFF);
    EXPECT_EQ(rgbAlpha.pixelBuffer[i], keyed ? expected[i] & 0xFFFFFF : expected[i]) << i;
  }
}

// The whole Netpbm family as netpbm writes it (plain and binary PBM, PGM and PPM, 8 and 16 bits,
// PAM of every depth), read to the pixels netpbm itself gives when it converts each file to an
// 8-bit PPM; alpha planes to netpbm's own 8-bit alpha.
TEST_F(ImageFiles, NetpbmFamilyReadsAsNetpbmReadsIt) {
  SKIP_WITHOUT_LINUX_TOOLS();
  const DrawingFrame frame = randomFrame(37, 23, 5);
  ASSERT_TRUE(frame.savePPM(dir / "colour.ppm"));
  const auto path = [&](const std::string& name) { return (dir / name).string(); };
  convert({"ppmtopgm", path("colour.ppm")}, dir / "grey.pgm");
  convert({"pgmtopbm", "-threshold", path("grey.pgm")}, dir / "bits.pbm");
  convert({"pgmramp", "-diagonal", "37", "23"}, dir / "alpha.pgm");
  // Netpbm's reading of a file: converted to an 8-bit PPM (alpha dropped), or one of its planes.
  const auto netpbmPixels = [&](const std::string& file) {
    const ChildResult pnm =
        runChild({"sh", "-c", "pamtopnm \"$0\" | pamdepth 255 | ppmtoppm", file});
    EXPECT_EQ(pnm.exitStatus, 0) << pnm.err;
    std::vector<uint32_t> pixels = parsePpm(pnm.out).pixels;
    for (uint32_t& pixel : pixels) pixel |= 0xFF000000;
    return pixels;
  };
  const auto netpbmAlpha = [&](const std::string& file, int plane) {
    const std::string command =
        "pamchannel -tupletype=GRAYSCALE -infile \"$0\" $1 | pamdepth 255 | pamtopnm | "
        "pgmtoppm white";
    const ChildResult alpha = runChild({"sh", "-c", command, file, std::to_string(plane)});
    EXPECT_EQ(alpha.exitStatus, 0) << alpha.err;
    std::vector<uint32_t> values = parsePpm(alpha.out).pixels;
    for (uint32_t& value : values) value &= 0xFF;
    return values;
  };
  struct Case {
    std::string name;
    std::string command;  // writes the file from the three sources above
    int alphaPlane;       // -1: none
  };
  const std::vector<Case> cases = {
      {"plain.pbm", "pnmtoplainpnm bits.pbm", -1},
      {"binary.pbm", "cat bits.pbm", -1},
      {"plain.pgm", "pnmtoplainpnm grey.pgm", -1},
      {"binary.pgm", "cat grey.pgm", -1},
      {"deep.pgm", "pamdepth 65535 grey.pgm", -1},
      {"deep-plain.pgm", "pamdepth 65535 grey.pgm | pnmtoplainpnm", -1},
      {"odd.pgm", "pamdepth 1000 grey.pgm", -1},
      {"plain.ppm", "pnmtoplainpnm colour.ppm", -1},
      {"deep-plain.ppm", "pamdepth 65535 colour.ppm | pnmtoplainpnm", -1},
      {"odd.ppm", "pamdepth 100 colour.ppm", -1},
      {"bits.pam", "pamtopam < bits.pbm", -1},
      {"grey.pam", "pamtopam < grey.pgm", -1},
      {"colour.pam", "pamtopam < colour.ppm", -1},
      {"deep.pam", "pamdepth 65535 colour.ppm | pamtopam", -1},
      {"grey-alpha.pam", "pamstack -tupletype=GRAYSCALE_ALPHA grey.pgm alpha.pgm", 1},
      {"colour-alpha.pam", "pamstack -tupletype=RGB_ALPHA colour.ppm alpha.pgm", 3},
      {"deep-colour-alpha.pam",
       "pamstack -tupletype=RGB_ALPHA colour.ppm alpha.pgm | pamdepth 65535", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ChildResult made =
        runChild({"sh", "-c", "cd \"$0\" && " + c.command + " > \"$1\"", dir.path(), c.name});
    ASSERT_EQ(made.exitStatus, 0) << made.err;
    const DrawingFrame read = DrawingFrame::read(path(c.name));
    ASSERT_EQ(read.width, 37u);
    ASSERT_EQ(read.height, 23u);
    EXPECT_EQ(withoutAlpha(read.pixelBuffer), withoutAlpha(netpbmPixels(path(c.name))));
    if (c.alphaPlane < 0) {
      EXPECT_EQ(read.pixelBuffer, opaque(read.pixelBuffer));
    } else {
      const std::vector<uint32_t> alpha = netpbmAlpha(path(c.name), c.alphaPlane);
      std::vector<uint32_t> readAlpha;
      for (uint32_t pixel : read.pixelBuffer) readAlpha.push_back(pixel >> 24);
      EXPECT_EQ(readAlpha, alpha);
    }
  }
  // The bitmap is black and white, and not all one of them.
  const DrawingFrame bits = DrawingFrame::read(path("plain.pbm"));
  const auto black = std::count(bits.pixelBuffer.begin(), bits.pixelBuffer.end(), 0xFF000000u);
  const auto white = std::count(bits.pixelBuffer.begin(), bits.pixelBuffer.end(), 0xFFFFFFFFu);
  EXPECT_EQ(static_cast<size_t>(black + white), bits.pixelBuffer.size());
  EXPECT_GT(black, 0);
  EXPECT_GT(white, 0);
}

// JPEG and TGA files written by netpbm, and the JPEG, TGA and BMP files Debian's
// assimp-testmodels ships, read to the pixels netpbm's own readers give (jpegtopnm decodes with the
// same libjpeg-turbo defaults; tgatoppm is a reader of its own). TGA files keep their exact pixels.
TEST_F(ImageFiles, JpegAndTgaReadAsNetpbmReadsThem) {
  SKIP_WITHOUT_LINUX_TOOLS();
  const DrawingFrame frame = randomFrame(45, 31, 21);
  ASSERT_TRUE(frame.savePPM(dir / "source.ppm"));
  const std::string source = (dir / "source.ppm").string();
  convert({"ppmtopgm", source}, dir / "grey.pgm");
  const auto netpbmPixels = [&](const std::vector<std::string>& command) {
    const ChildResult decoded = runChild(command);
    EXPECT_EQ(decoded.exitStatus, 0) << decoded.err;
    std::vector<uint32_t> pixels = parsePpm(decoded.out).pixels;
    for (uint32_t& pixel : pixels) pixel |= 0xFF000000;
    return pixels;
  };
  // JPEG: colour, progressive, grey (read as three equal channels).
  struct Case {
    std::vector<std::string> write;
    std::string name;
  };
  for (const Case& c : {Case{{"pnmtojpeg", source}, "colour.jpg"},
                        Case{{"pnmtojpeg", "-progressive", source}, "progressive.jpg"},
                        Case{{"pnmtojpeg", (dir / "grey.pgm").string()}, "grey.jpg"}}) {
    SCOPED_TRACE(c.name);
    convert(c.write, dir / c.name);
    const std::string path = (dir / c.name).string();
    const DrawingFrame read = DrawingFrame::read(path);
    EXPECT_EQ(read.width, 45u);
    EXPECT_EQ(read.pixelBuffer, netpbmPixels({"sh", "-c", "jpegtopnm \"$0\" | ppmtoppm", path}));
  }
  // TGA: true colour raw and run-length encoded, colour-mapped, grey; the exact pixels.
  for (const Case& c : {Case{{"ppmtotga", "-rgb", "-norle", source}, "raw.tga"},
                        Case{{"ppmtotga", "-rgb", source}, "rle.tga"},
                        Case{{"pamtotga", "-cmap", (dir / "few.ppm").string()}, "mapped.tga"},
                        Case{{"pamtotga", "-mono", (dir / "grey.pgm").string()}, "grey.tga"}}) {
    SCOPED_TRACE(c.name);
    if (c.name == "mapped.tga") {
      DrawingFrame few(9, 4);
      for (size_t i = 0; i < few.pixelBuffer.size(); ++i) {
        few.pixelBuffer[i] = i % 3 == 0 ? 0xFFFF0000u : 0xFF0000FFu;
      }
      ASSERT_TRUE(few.savePPM(dir / "few.ppm"));
    }
    convert(c.write, dir / c.name);
    const std::string path = (dir / c.name).string();
    EXPECT_EQ(DrawingFrame::read(path).pixelBuffer, netpbmPixels({"tgatoppm", path}));
  }
  EXPECT_EQ(DrawingFrame::read(dir / "raw.tga").pixelBuffer, opaque(frame.pixelBuffer));
  EXPECT_EQ(DrawingFrame::read(dir / "rle.tga").pixelBuffer, opaque(frame.pixelBuffer));

  // Files nobody here wrote.
  const std::string models = "/usr/share/assimp/models/";
  for (const std::string file : {"SMD/holygrail.tga", "Collada/duckCM.tga", "X/top.tga",
                                 "LWO/LWO2/MappingModes/earthSpherical.jpg", "IQM/Body.jpg",
                                 "LWO/LWO2/white.bmp", "MD2/faerie2.bmp", "MD2/sydney.bmp"}) {
    SCOPED_TRACE(file);
    const std::string path = models + file;
    ASSERT_TRUE(fs::exists(path)) << "install assimp-testmodels";
    const std::string kind = file.substr(file.size() - 3);
    const std::vector<uint32_t> expected =
        kind == "jpg"   ? netpbmPixels({"sh", "-c", "jpegtopnm \"$0\" | ppmtoppm", path})
        : kind == "bmp" ? netpbmPixels({"sh", "-c", "bmptopnm \"$0\" | ppmtoppm", path})
                        : netpbmPixels({"tgatoppm", path});
    const DrawingFrame read = DrawingFrame::read(path);
    if (read.pixelBuffer.size() == expected.size()) {
      std::vector<uint32_t> opaqueRead = read.pixelBuffer;
      for (uint32_t& pixel : opaqueRead) pixel |= 0xFF000000;  // netpbm's pictures have no alpha
      EXPECT_EQ(opaqueRead, expected);
    } else {
      ADD_FAILURE() << read.pixelBuffer.size() << " pixels, netpbm " << expected.size();
    }
  }

  // A JPEG cut short is refused (the decoder would fill the rest with grey).
  const std::string whole = readFile(dir / "colour.jpg");
  writeFile(dir / "cut.jpg", whole.substr(0, whole.size() / 2));
  EXPECT_THROW(DrawingFrame::read(dir / "cut.jpg"), DrawingImageError);
  // Bytes between the last segment and the end marker, which libjpeg skips with a warning: the
  // picture is whole, and reads as netpbm reads it.
  ASSERT_EQ(whole.substr(whole.size() - 2), literal("\xFF\xD9"));
  writeFile(dir / "extraneous.jpg",
            whole.substr(0, whole.size() - 2) + "junk" + literal("\xFF\xD9"));
  const std::string extraneous = (dir / "extraneous.jpg").string();
  EXPECT_EQ(DrawingFrame::read(extraneous).pixelBuffer,
            DrawingFrame::read(dir / "colour.jpg").pixelBuffer);
  EXPECT_EQ(DrawingFrame::read(extraneous).pixelBuffer,
            netpbmPixels({"sh", "-c", "jpegtopnm \"$0\" 2>/dev/null | ppmtoppm", extraneous}));
  // A header may announce at most 4096 pixels for each byte of the file: at that bound the
  // decoder reads the file (and finds its data short of the picture); one row more, and it is
  // refused before anything of that size is made.
  const size_t frameHeader = whole.find(literal("\xFF\xC0"));  // baseline: length, precision, H, W
  ASSERT_NE(frameHeader, std::string::npos);
  ASSERT_EQ(whole.substr(frameHeader + 5, 4), literal("\0\x1F\0\x2D"));  // 31 x 45
  for (const size_t height : {whole.size(), whole.size() + 1}) {
    std::string announcing = whole;
    announcing[frameHeader + 5] = static_cast<char>(height >> 8);
    announcing[frameHeader + 6] = static_cast<char>(height & 0xFF);
    announcing[frameHeader + 7] = 0x10;  // 4096 wide
    announcing[frameHeader + 8] = 0;
    try {
      DrawingImageFile::decode(announcing, "announcing.jpg");
      ADD_FAILURE() << "read a picture its data does not hold";
    } catch (const DrawingImageError& error) {
      EXPECT_EQ(std::string(error.what()).find("too small for the raster") != std::string::npos,
                height > whole.size())
          << error.what();
    }
  }
}

// TGA files as other readers read them: 16-bit grey and alpha as Pillow writes them (raw and run
// length encoded), as stb_image reads them; a true-colour file of netpbm's carrying a colour map
// it does not use, as netpbm reads it.
TEST_F(ImageFiles, TgaGreyAlphaAndUnusedColourMapsReadAsOtherReadersReadThem) {
  SKIP_WITHOUT_LINUX_TOOLS();
  const auto stbPixels = [](const std::string& file) {
    int width = 0, height = 0, channels = 0;
    unsigned char* data = stbi_load(file.c_str(), &width, &height, &channels, 4);
    EXPECT_NE(data, nullptr) << file;
    std::vector<uint32_t> pixels;
    for (int i = 0; data != nullptr && i < width * height; ++i) {
      const unsigned char* p = data + 4 * i;
      pixels.push_back(uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]);
    }
    stbi_image_free(data);
    return pixels;
  };
  const std::string script =
      "import sys\nfrom PIL import Image\nim = Image.new('LA', (29, 13))\n"
      "im.putdata([((x * 9 + y * 5) % 256, (x * 31 + y * 17) % 256) for y in range(13) "
      "for x in range(29)])\nim.save(sys.argv[1])\nim.save(sys.argv[2], compression='tga_rle')";
  const ChildResult pillow =
      runChild({"/usr/bin/python3", "-c", script, (dir / "grey-alpha.tga").string(),
                (dir / "grey-alpha-rle.tga").string()});
  ASSERT_EQ(pillow.exitStatus, 0) << pillow.err;
  for (const std::string name : {"grey-alpha.tga", "grey-alpha-rle.tga"}) {
    SCOPED_TRACE(name);
    const std::string file = (dir / name).string();
    const DrawingFrame read = DrawingFrame::read(file);
    EXPECT_EQ(read.pixelBuffer, stbPixels(file));
    // Pillow's values: grey (x * 9 + y * 5) % 256, alpha (x * 31 + y * 17) % 256.
    ASSERT_EQ(read.pixelBuffer.size(), 29u * 13u);
    const uint32_t pixel = read.pixelBuffer[2 * 29 + 3];
    EXPECT_EQ(pixel, uint32_t{(3 * 31 + 2 * 17) % 256} << 24 |
                         uint32_t{(3 * 9 + 2 * 5) % 256} * 0x010101u);
  }

  const DrawingFrame frame = randomFrame(21, 11, 8);
  ASSERT_TRUE(frame.savePPM(dir / "source.ppm"));
  convert({"ppmtotga", "-rgb", "-norle", (dir / "source.ppm").string()}, dir / "plain.tga");
  std::string bytes = readFile(dir / "plain.tga");
  ASSERT_GE(bytes.size(), 18u);
  const size_t mapAt = 18 + static_cast<unsigned char>(bytes[0]);
  bytes[1] = 1;  // a colour map of five 24-bit entries, after the id, before the pixels
  bytes[5] = 5;
  bytes[6] = 0;
  bytes[7] = 24;
  bytes.insert(mapAt, std::string(15, '\x7F'));
  writeFile(dir / "unused-map.tga", bytes);
  const std::string file = (dir / "unused-map.tga").string();
  EXPECT_EQ(DrawingFrame::read(file).pixelBuffer, opaque(frame.pixelBuffer));
  const ChildResult netpbm = runChild({"tgatoppm", file});  // stb_image refuses such a file
  ASSERT_EQ(netpbm.exitStatus, 0) << netpbm.err;
  EXPECT_EQ(DrawingFrame::read(file).pixelBuffer, opaque(parsePpm(netpbm.out).pixels));
}

// Hand-made TGA files for what netpbm does not write: rows from the top and from the right,
// 16-bit colours with their attribute bit as alpha, 16-bit grey and 32-bit with and without alpha
// bits, run-length data that runs past the image, and a colour index past the colour map.
TEST_F(ImageFiles, TgaOriginsDepthsAndBrokenRuns) {
  const auto header = [](uint8_t type, uint16_t width, uint16_t height, uint8_t depth,
                         uint8_t descriptor) {
    std::string bytes(18, '\0');
    bytes[2] = static_cast<char>(type);
    bytes[12] = static_cast<char>(width & 0xFF);
    bytes[13] = static_cast<char>(width >> 8);
    bytes[14] = static_cast<char>(height & 0xFF);
    bytes[15] = static_cast<char>(height >> 8);
    bytes[16] = static_cast<char>(depth);
    bytes[17] = static_cast<char>(descriptor);
    return bytes;
  };
  // Four 24-bit pixels in file order: blue, green, red, white.
  const std::string four = literal("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF");
  const uint32_t blue = 0xFF0000FF, green = 0xFF00FF00, red = 0xFFFF0000, white = 0xFFFFFFFF;
  struct Case {
    std::string bytes;
    std::vector<uint32_t> pixels;
  };
  const std::vector<Case> cases = {
      {header(2, 2, 2, 24, 0x00) + four, {red, white, blue, green}},  // from the bottom
      {header(2, 2, 2, 24, 0x20) + four, {blue, green, red, white}},  // from the top
      {header(2, 2, 2, 24, 0x30) + four, {green, blue, white, red}},  // top, from the right
      {header(2, 2, 1, 16, 0x01) + literal("\x1F\x80\xE0\x03"),       // A1R5G5B5, alpha bit
       {0xFF0000FF, 0x0000FF00}},
      {header(2, 2, 1, 16, 0x00) + literal("\x1F\x00\xE0\x03"),  // no alpha bits: opaque
       {0xFF0000FF, 0xFF00FF00}},
      // 15 bits: the same channels, and the top bit is never alpha, whatever the descriptor says.
      {header(2, 2, 1, 15, 0x01) + literal("\x1F\x80\xE0\x03"), {0xFF0000FF, 0xFF00FF00}},
      // 16-bit grey: the second byte is alpha when the descriptor gives alpha bits, and
      // unused (the pixel opaque) when it gives none; raw and run-length encoded.
      {header(3, 2, 1, 16, 0x20) + literal("\x40\x10\x80\xFF"), {0xFF404040, 0xFF808080}},
      {header(3, 2, 1, 16, 0x28) + literal("\x40\x10\x80\xFF"), {0x10404040, 0xFF808080}},
      {header(11, 3, 1, 16, 0x20) + literal("\x82\x40\x10"), {0xFF404040, 0xFF404040, 0xFF404040}},
      {header(11, 3, 1, 16, 0x28) + literal("\x82\x40\x10"), {0x10404040, 0x10404040, 0x10404040}},
      // 24 bits carry no alpha, whatever the descriptor says.
      {header(2, 2, 1, 24, 0x28) + literal("\x10\x20\x30\x40\x50\x60"), {0xFF302010, 0xFF605040}},
      {header(2, 1, 1, 32, 0x28) + literal("\x10\x20\x30\x40"), {0x40302010}},
      {header(2, 1, 1, 32, 0x20) + literal("\x10\x20\x30\x40"), {0xFF302010}},
      // A run of three, then a raw packet of one.
      {header(10, 4, 1, 24, 0x20) + literal("\x82\x00\x00\xFF\x00\xFF\xFF\xFF"),
       {red, red, red, white}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 18).size());
    EXPECT_EQ(DrawingImageFile::decode(c.bytes, "case.tga").pixels, c.pixels);
  }
  for (const std::string& bad :
       {header(10, 2, 1, 24, 0x20) + literal("\x82\x00\x00\xFF"),     // a run of 3 in 2 pixels
        header(2, 2, 2, 24, 0x20) + four.substr(0, 9),                // raster cut short
        header(10, 4, 1, 24, 0x20) + literal("\x81\x00\x00\xFF")}) {  // data ends early
    EXPECT_THROW(DrawingImageFile::decode(bad, "bad.tga"), DrawingImageError);
  }
  // Colour-mapped, two 24-bit entries: index 1 is the second, 2 the first past the map.
  std::string mapped = header(1, 1, 1, 8, 0x20);
  mapped[1] = 1;
  mapped[5] = 2;
  mapped[7] = 24;
  mapped += literal("\x00\x00\xFF\x00\xFF\x00");
  EXPECT_EQ(DrawingImageFile::decode(mapped + "\x01", "case.tga").pixels, std::vector{green});
  EXPECT_THROW(DrawingImageFile::decode(mapped + "\x02", "bad.tga"), DrawingImageError);
}

// Narrow channels widen by one rule in every format: each 5-bit value v of a 16-bit TGA and of
// a 16-bit (5-5-5) BMP reads as (v * 255 + 15) / 31, rounded to the nearest (24 is 197, 3 is 25).
TEST_F(ImageFiles, FiveBitChannelsWidenByRoundingInEveryFormat) {
  std::string tga(18, '\0');
  tga[2] = 2;    // true colour
  tga[12] = 32;  // 32 x 1
  tga[14] = 1;
  tga[16] = 16;
  tga[17] = 0x20;
  std::string bmp = bmpHeader(32, 1);
  bmp[28] = 16;
  std::vector<uint32_t> expected;
  for (uint32_t v = 0; v < 32; ++v) {
    const uint32_t word = v << 10 | v << 5 | v;
    for (std::string* file : {&tga, &bmp}) {
      file->push_back(static_cast<char>(word & 0xFF));
      file->push_back(static_cast<char>(word >> 8));
    }
    expected.push_back(0xFF000000u | ((v * 255 + 15) / 31) * 0x010101u);
  }
  EXPECT_EQ(DrawingImageFile::decode(tga, "five.tga").pixels, expected);
  EXPECT_EQ(DrawingImageFile::decode(bmp, "five.bmp").pixels, expected);
  EXPECT_EQ(expected[24], 0xFFC5C5C5u);
  EXPECT_EQ(expected[3], 0xFF191919u);
}

TEST_F(ImageFiles, NetpbmHeadersWithCommentsAndOtherMaximumValuesAreRead) {
  const uint32_t white = 0xFFFFFFFF;
  struct Case {
    std::string bytes;
    std::vector<uint32_t> pixels;
  };
  const std::vector<Case> cases = {
      {"P3\n# a comment\n2 1\n255\n255 0 0  0 0 255\n", {0xFFFF0000, 0xFF0000FF}},
      {"P3 2#comment straight after a number\n1 1\n1 0 1 0 0 0\n", {0xFFFF00FF, 0xFF000000}},
      {"P3\n1 1 15 15 7 0\n", {0xFFFF7700}},
      {literal("P6\n1 1\n# comment before the maximum\n127\n\x7F\x00\x40"), {0xFFFF0081}},
      {literal("P6 1 1 65535\n\xFF\xFF\x80\x00\x00\x01"), {0xFFFF8000}},
      // From 256 up, a sample takes two bytes, most significant first.
      {literal("P6 1 1 256\n\x01\x00\x00\x80\x00\x00"), {0xFFFF8000}},
      {literal("P6 2 1 255\n\x0A\x0B\x0C\x0D\x0E\x0F"), {0xFF0A0B0C, 0xFF0D0E0F}},
      // Bitmaps: 1 is black; plain ones with or without space between the digits; binary rows
      // padded to a whole byte (10 pixels take 2 bytes, the first pixel in the top bit).
      {"P1\n3 1\n1 0 1\n", {0xFF000000, 0xFFFFFFFF, 0xFF000000}},
      {"P1 3 1 011", {0xFFFFFFFF, 0xFF000000, 0xFF000000}},
      {literal("P4\n10 2\n\x80\x40\x00\xC0"),
       {0xFF000000, white, white, white, white, white, white, white, white,      0xFF000000,  //
        white,      white, white, white, white, white, white, white, 0xFF000000, 0xFF000000}},
      // Grey: three equal channels; 16 bits most significant byte first.
      {"P2\n2 1\n15\n15 5\n", {0xFFFFFFFF, 0xFF555555}},
      {literal("P5 2 1 65535\n\x80\x00\x00\xFF"), {0xFF808080, 0xFF010101}},
      {literal("P5 1 1 3\n\x02"), {0xFFAAAAAA}},
      // PAM: any tuple type; depth 2 and 4 carry alpha; comment lines in the header.
      {literal("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 2\nMAXVAL 255\nTUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n"
               "\x10\x20\x30\x40"),
       {0x20101010, 0x40303030}},
      {literal("P7\n# made by hand\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nENDHDR\n"
               "\x01\x02\x03\x04"),
       {0x04010203}},
      {literal("P7\nHEIGHT 1\nWIDTH 1\nMAXVAL 65535\nDEPTH 3\nTUPLTYPE RGB\nENDHDR\n"
               "\xFF\xFF\x80\x00\x00\x00"),
       {0xFFFF8000}},
      {literal("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 1\nMAXVAL 1\nTUPLTYPE BLACKANDWHITE\nENDHDR\n"
               "\x00\x01"),
       {0xFF000000, 0xFFFFFFFF}},
      // A tuple type is the rest of its line, whatever words it holds (as netpbm reads it).
      {literal("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nTUPLTYPE HEIGHT 2 DEPTH MAP\nENDHDR\n"
               "\x01\x02\x03\x04\x05\x06"),
       {0xFF010203, 0xFF040506}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 20));
    const DrawingImagePixels image = DrawingImageFile::decode(c.bytes, "case.ppm");
    EXPECT_EQ(image.pixels, c.pixels);
  }
}

// Bad input gets a DrawingImageError naming the file and the reason: never a crash, a hang or
// an allocation the file cannot back.
TEST_F(ImageFiles, BadFilesAreRefusedWithTheFileAndTheReason) {
  std::string validPng;
  {
    const DrawingFrame frame = randomFrame(16, 16, 3);
    ASSERT_TRUE(frame.savePNG(dir / "valid.png"));
    validPng = readFile(dir / "valid.png");
  }
  struct Case {
    std::string bytes;
    std::string reason;  // a part of the message
  };
  const std::vector<Case> cases = {
      {"", "not a Netpbm (P1 to P7), PNG, BMP, JPEG or TGA file"},
      {"PX\n1 1\n", "not a Netpbm (P1 to P7), PNG, BMP, JPEG or TGA file"},
      // Kinds known by their signature and not read say so.
      {"GIF89a", "GIF files are not read"},
      {literal("II*\0\x08\0\0\0"), "TIFF files are not read"},
      {literal("RIFF\x10\0\0\0WEBPVP8 "), "WebP files are not read"},
      {literal("RIFF\0\0\0\0WEBP"), "WebP files are not read"},
      {literal("RIFF\0\0\0\0WEB"), "not a Netpbm (P1 to P7), PNG, BMP, JPEG or TGA file"},
      {"PF\n1 1\n-1\n", "a PFM or Radiance HDR file holds linear light: read it with readLight"},
      {"#?RADIANCE\n\n-Y 1 +X 1\n", "holds linear light"},
      {"P7\nWIDTH 1\nHEIGHT 1\nDEPTH 5\nMAXVAL 255\nENDHDR\n12345", "PAM of depth 5 is not read"},
      {"P7\nWIDTH 1\nHEIGHT 1\nMAXVAL 255\nENDHDR\n123", "the PAM header has no DEPTH"},
      {"P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\n123", "the PAM header has no ENDHDR"},
      {"P7\nWIDTH 2\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nENDHDR\n123", "ends before the raster"},
      {"P7\nWIDTH 1\nHEIGHT 1\nDEPTH 1\nMAXVAL 70000\nENDHDR\n12", "not between 1 and 65535"},
      {"P1\n3 1\n1 0 2\n", "a bitmap sample is not 0 or 1"},
      {"P1\n3 1\n1 0", "ends before the raster"},
      {"P4\n9 2\n\xFF\xFF\xFF", "ends before the raster"},
      {"P5\n2 1\n100\n\x10\xFF", "above the maximum value"},
      {"P5\n2 1\n1000\n\x01\x02\x03", "ends before the raster"},
      {"P2\n2 1\n15\n3", "ends before the raster"},
      {"P6\n100000 100000\n255\n\x01\x02\x03", "too large"},
      // A side of the most pixels a frame may hold is no side too large: the raster is missing.
      {"P6\n2147483647 1\n255\n", "ends before the raster"},
      {"P6\n1 2147483647\n255\n", "ends before the raster"},
      {"P6\n2147483648 1\n255\n", "too large"},
      {"P6\n3000000000 1\n255\n", "too large"},
      {"P6\n99999999999999999999 1\n255\n", "too large"},
      // A header field is read up to 2^32 - 1; one past it is refused as it is read.
      {"P6\n4294967295 1\n255\n", "the image is too large (4294967295 x 1 pixels"},
      {"P6\n4294967296 1\n255\n", "the width is too large"},
      {"P6\n1 1\n4294967295\n", "maximum value is not between 1 and 65535"},
      {"P6\n1 1\n4294967296\n", "the maximum value is too large"},
      {"P6\n2 2\n255\n\x01\x02\x03", "ends before the raster"},
      {"P3\n2 2\n255\n1 2 3\n", "ends before the raster"},
      {"P6\n2 2\n0\n", "maximum value is not between 1 and 65535"},
      {"P6\n2 2\n70000\n", "maximum value is not between 1 and 65535"},
      {"P6\nwide 2\n255\n", "width is not a number"},
      {"P6\n2 -2\n255\n", "height is not a number"},
      {"P6\n2 2", "header ends before the maximum value"},
      {"P6\n0 2\n255\n", "no pixels"},
      {"P3\n1 1\n10\n1 2 11\n", "above the maximum value"},
      {"P3\n1 1\n255\n1 x 3\n", "sample is not a number"},
      {pngHeader(100000, 100000), "too large"},
      {pngHeader(40000, 40000) + chunk("IDAT", "x") + chunk("IEND", ""),
       "too small for the raster"},
      {validPng.substr(0, validPng.size() / 2), ""},
      // The image decodes before these faults are reached: only a check of every chunk through
      // the end chunk finds them.
      {validPng.substr(0, validPng.size() - 16) +
           static_cast<char>(validPng[validPng.size() - 16] ^ 1) +
           validPng.substr(validPng.size() - 15),
       "the checksum of chunk IDAT is wrong"},
      {validPng.substr(0, validPng.size() - 12), "the file ends before its end chunk (IEND)"},
      {validPng.substr(0, validPng.size() - 12) + chunk("tEXt", literal("a\0b")).substr(0, 11) +
           "xxxx" + validPng.substr(validPng.size() - 12),
       "the checksum of chunk tEXt is wrong"},
      {validPng.substr(0, 40), ""},
      {bmpHeader(60000, 60000), "too large"},
      {bmpHeader(1000, 1000), "ends before the raster"},
      {bmpHeader(-3, 0), "no pixels"},
      {bmpHeader(-3, 2), "no pixels"},
      {bmpHeader(2, 0), "no pixels"},
      {"BM\x01", "ends inside the BMP header"},
      // A true-colour TGA carrying a colour map whose entries have no size is not taken for one.
      {literal("\0\x01\x02\0\0\x01\0\0\0\0\0\0\x01\0\x01\0\x18\x20\x01\x02\x03"),
       "not a Netpbm (P1 to P7), PNG, BMP, JPEG or TGA file"},
      // A TGA whose colour map has no entries, and nothing after its header: no raster.
      {literal("\0\x01\x02\0\0\0\0\x18\0\0\0\0\x01\0\x01\0\x18\x20"), "ends before the raster"},
      // JPEG's three signature bytes alone: a JPEG file that stops there.
      {"\xFF\xD8\xFF", "JPEG datastream contains no image"},
      // A whole 12-byte core header, its last field ending the file: the raster is what is missing.
      {literal("BM\x1A\0\0\0\0\0\0\0\x1A\0\0\0\x0C\0\0\0\x01\0\x01\0\x01\0\x18\0"),
       "ends before the raster"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 24));
    const TempPath path = dir / "bad file";
    writeFile(path, c.bytes);
    try {
      DrawingFrame::read(path);
      ADD_FAILURE() << "read a bad file";
    } catch (const DrawingImageError& error) {
      EXPECT_EQ(std::string(error.what()).rfind(path.string() + ": ", 0), 0u) << error.what();
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
      EXPECT_GT(error.reason().size(), 3u);
    }
  }
  try {
    DrawingFrame::read(dir / "missing.png");
    ADD_FAILURE() << "read a missing file";
  } catch (const DrawingImageError& error) {
    EXPECT_EQ(std::string(error.what()),
              (dir / "missing.png").string() + ": No such file or directory");
  }
}

// BMP rows run bottom-up, or top-down when the height is negative; 24-bit rows are padded to a
// multiple of four bytes.
TEST_F(ImageFiles, BmpRowsInEitherOrder) {
  // Two rows of two pixels: the row written first in the file is blue then green, the second
  // red then white; each row is 6 bytes of BGR and 2 of padding.
  const std::string raster = literal(
      "\xFF\x00\x00\x00\xFF\x00\x00\x00"
      "\x00\x00\xFF\xFF\xFF\xFF\x00\x00");
  const std::vector<uint32_t> firstRowOnTop = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF};
  const std::vector<uint32_t> firstRowAtBottom = {0xFFFF0000, 0xFFFFFFFF, 0xFF0000FF, 0xFF00FF00};
  writeFile(dir / "top-down.bmp", bmpHeader(2, -2) + raster);
  writeFile(dir / "bottom-up.bmp", bmpHeader(2, 2) + raster);
  EXPECT_EQ(DrawingFrame::read(dir / "top-down.bmp").pixelBuffer, firstRowOnTop);
  EXPECT_EQ(DrawingFrame::read(dir / "bottom-up.bmp").pixelBuffer, firstRowAtBottom);
}

// What is not an image file at all: a directory, and an endless stream, which is refused once it
// has passed 256 MiB instead of filling the memory; imagediff ends with 2 on either.
TEST_F(ImageFiles, DirectoriesAndEndlessStreamsAreRefused) {
  struct Case {
    std::string path, reason;
  };
  std::vector<Case> cases = {{dir.path().string(), "is a directory"}};
#ifndef _WIN32
  cases.push_back({"/dev/zero", "not a regular file, and longer than 256 MiB"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      DrawingFrame::read(c.path);
      ADD_FAILURE() << "read " << c.path;
    } catch (const DrawingImageError& error) {
      EXPECT_EQ(std::string(error.what()), c.path + ": " + c.reason);
    }
    ASSERT_TRUE(DrawingFrame(2, 2).savePNG(dir / "small.png"));
    const ChildResult result = runChild({IMAGEDIFF_PATH, c.path, (dir / "small.png").string()});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.err, "imagediff: " + c.path + ": " + c.reason + "\n");
  }
}

#ifndef _WIN32
// A stream (here a named pipe) of exactly 256 MiB is read whole; one byte more is refused.
TEST_F(ImageFiles, AStreamIsReadUpTo256MiBAndNoFurther) {
  const std::string fifo = dir / "stream.ppm";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The reader stops reading once past the cap: the writer's last writes then fail (EPIPE).
  std::signal(SIGPIPE, SIG_IGN);
  constexpr size_t kCap = size_t{256} << 20;
  for (const size_t total : {kCap, kCap + 1}) {
    SCOPED_TRACE(total);
    // A 1 x 1 picture, then bytes the reader passes over, up to `total`.
    std::thread writer([&fifo, total] {
      std::FILE* out = std::fopen(fifo.c_str(), "wb");
      if (out == nullptr) return;
      const std::string head = "P6 1 1 255\n\x10\x20\x30";
      std::fwrite(head.data(), 1, head.size(), out);
      const std::vector<char> chunk(1 << 20, 0);
      for (size_t left = total - head.size(); left > 0;) {
        const size_t n = std::min(left, chunk.size());
        if (std::fwrite(chunk.data(), 1, n, out) != n) break;  // the reader stopped
        left -= n;
      }
      std::fclose(out);
    });
    try {
      const DrawingFrame frame = DrawingFrame::read(fifo);
      EXPECT_EQ(total, kCap);
      EXPECT_EQ(frame.pixelBuffer, std::vector<uint32_t>{0xFF102030u});
    } catch (const DrawingImageError& error) {
      EXPECT_EQ(total, kCap + 1) << error.what();
      EXPECT_EQ(error.reason(), "not a regular file, and longer than 256 MiB");
    }
    writer.join();
  }
}
#endif

// BMP variants SDL's reader refused or misread: channel masks in another order, 5-6-5 colours,
// a fourth byte that the header does not call alpha, run-length data with a move, and
// run-length data that runs past its row (refused).
TEST_F(ImageFiles, BmpMasksAlphaAndRunLengthData) {
  SKIP_WITHOUT_LINUX_TOOLS();
  // A BITMAPINFOHEADER (40 bytes) with compression, then the masks or the palette, then data.
  const auto bmp = [](int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                      const std::string& tables, const std::string& data) {
    std::string bytes = bmpHeader(width, height);
    auto put = [&bytes](size_t at, uint32_t value, size_t size) {
      for (size_t i = 0; i < size; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
    };
    put(10, static_cast<uint32_t>(54 + tables.size()), 4);
    put(28, bits, 2);
    put(30, compression, 4);
    return bytes + tables + data;
  };
  const auto le32 = [](uint32_t value) {
    return std::string{static_cast<char>(value), static_cast<char>(value >> 8),
                       static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
  };
  // The same file with an info header of `size` bytes: its fields after the first 40 are
  // `more`, and the data moves behind them.
  const auto withInfoSize = [](std::string bytes, uint32_t size, const std::string& more) {
    bytes.insert(54, more);
    for (size_t i = 0; i < 4; ++i) {
      bytes[14 + i] = static_cast<char>(size >> (8 * i));
      bytes[10 + i] = static_cast<char>((14 + size) >> (8 * i));
    }
    return bytes;
  };
  // Palette: 0 black, 1 red, 2 blue (blue, green, red, unused).
  const std::string palette = literal("\x00\x00\x00\x00\x00\x00\xFF\x00\xFF\x00\x00\x00");
  struct Case {
    std::string what, bytes;
    std::vector<uint32_t> pixels;
  };
  const std::vector<Case> cases = {
      {"32-bit, red in the lowest byte, with alpha",
       bmp(2, -1, 32, 6, le32(0xFF) + le32(0xFF00) + le32(0xFF0000) + le32(0xFF000000),
           literal("\x11\x22\x33\x80\xAA\xBB\xCC\xFF")),
       {0x80112233, 0xFFAABBCC}},
      // Colours in their packed places but a 4-bit alpha: widened, not copied as it is.
      {"32-bit, packed colours with a 4-bit alpha",
       bmp(2, -1, 32, 6, le32(0xFF0000) + le32(0xFF00) + le32(0xFF) + le32(0xF0000000),
           literal("\x30\x20\x10\x80\x33\x22\x11\xF0")),
       {0x88102030, 0xFF112233}},
      {"16-bit 5-6-5",
       bmp(2, -1, 16, 3, le32(0xF800) + le32(0x07E0) + le32(0x001F), literal("\x00\xF8\xE0\x07")),
       {0xFFFF0000, 0xFF00FF00}},
      {"32-bit without an alpha mask: the fourth byte is not alpha",
       bmp(1, 1, 32, 0, "", literal("\x30\x20\x10\x00")),
       {0xFF102030}},
      {"run-length: two red, a move of one, one blue, end",
       bmp(4, -1, 8, 1, palette, literal("\x02\x01\x00\x02\x01\x00\x01\x02\x00\x01")),
       {0xFFFF0000, 0xFFFF0000, 0x00000000, 0xFF0000FF}},
      // The least data run-length pixels can have: the end marker alone, for up to 510 pixels.
      {"run-length: nothing but the end",
       bmp(1, -1, 8, 1, palette, literal("\x00\x01")),
       {0x00000000}},
      {"run-length: a move right to the row's very end",
       bmp(2, -1, 8, 1, palette, literal("\x00\x02\x02\x00\x00\x01")),
       {0x00000000, 0x00000000}},
      // An absolute run of odd length is padded to a 16-bit boundary: the byte after its last
      // index is skipped, and the encoded run behind it still lands.
      {"run-length: an absolute run of three, its pad byte, one blue, end",
       bmp(4, -1, 8, 1, palette, literal("\x00\x03\x01\x02\x01\x00\x01\x02\x00\x01")),
       {0xFFFF0000, 0xFF0000FF, 0xFFFF0000, 0xFF0000FF}},
      // In 4-bit data an absolute run of three indices takes two bytes: no pad byte follows.
      {"run-length, 4 bits: an absolute run of three, one blue, end",
       bmp(4, -1, 4, 2, palette, literal("\x00\x03\x12\x10\x01\x20\x00\x01")),
       {0xFFFF0000, 0xFF0000FF, 0xFFFF0000, 0xFF0000FF}},
      // Runs of either kind may fill their row to its very end.
      {"run-length: an encoded run to the row's end",
       bmp(2, -1, 8, 1, palette, literal("\x02\x01\x00\x01")),
       {0xFFFF0000, 0xFFFF0000}},
      {"run-length: an absolute run to the row's end",
       bmp(3, -1, 8, 1, palette, literal("\x00\x03\x01\x02\x01\x00\x00\x01")),
       {0xFFFF0000, 0xFF0000FF, 0xFFFF0000}},
      // From the 56-byte header on, an alpha mask stands beside plain (uncompressed) colours.
      {"32-bit in a 56-byte header with an alpha mask",
       withInfoSize(bmp(2, -1, 32, 0, "", literal("\x30\x20\x10\x80\x33\x22\x11\xFF")), 56,
                    le32(0xFF0000) + le32(0xFF00) + le32(0xFF) + le32(0xFF000000)),
       {0x80102030, 0xFF112233}},
      {"32-bit in a 52-byte header: no alpha mask",
       withInfoSize(bmp(1, -1, 32, 0, "", literal("\x30\x20\x10\x80")), 52,
                    le32(0xFF0000) + le32(0xFF00) + le32(0xFF)),
       {0xFF102030}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DrawingImageFile::decode(c.bytes, "case.bmp").pixels, c.pixels);
  }
  // The palette holds three entries (as many as fit before the data), or as many as the header
  // says are used.
  std::string twoUsed = bmp(1, 1, 8, 0, palette, literal("\x02\x00\x00\x00"));
  twoUsed[46] = 2;
  struct Refused {
    std::string what, bytes, reason;
  };
  for (const Refused& c : std::vector<Refused>{
           {"a run past its row", bmp(2, 1, 8, 1, palette, literal("\x03\x01\x00\x01")),
            "runs past its row"},
           {"a run from inside its row past its end",
            bmp(2, 1, 8, 1, palette, literal("\x01\x01\x02\x01\x00\x01")), "runs past its row"},
           {"an absolute run past its row",
            bmp(2, 1, 8, 1, palette, literal("\x00\x03\x01\x01\x01\x00\x00\x01")),
            "runs past its row"},
           {"a move past the right edge",
            bmp(2, 2, 8, 1, palette, literal("\x00\x02\x03\x00\x00\x01")), "moves past the image"},
           {"a move past the top", bmp(2, 2, 8, 1, palette, literal("\x00\x02\x00\x03\x00\x01")),
            "moves past the image"},
           {"an index past the palette", bmp(1, 1, 8, 0, palette, literal("\x07\x00\x00\x00")),
            "past the palette"},
           {"the first index past the palette",
            bmp(1, 1, 8, 0, palette, literal("\x03\x00\x00\x00")), "past the palette"},
           {"the first index past the colours used", twoUsed, "past the palette"},
           // Two rows of 24-bit pixels take 16 bytes (8 a row, padded); the file holds 10.
           {"an uncompressed raster cut short", bmp(2, 2, 24, 0, "", std::string(10, 'x')),
            "ends before the raster"},
           {"run-length data without its end", bmp(2, 1, 8, 1, palette, literal("\x02\x01")),
            "ends before its end of image"},
           // Cut inside its last field, the colours used.
           {"an info header cut short", bmp(2, 1, 24, 0, "", "").substr(0, 48),
            "ends inside the BMP header"},
           {"a palette cut short", bmp(1, 1, 8, 0, palette, "").substr(0, 60),
            "ends inside the palette"}}) {
    SCOPED_TRACE(c.what);
    try {
      DrawingImageFile::decode(c.bytes, "bad.bmp");
      ADD_FAILURE() << "read a bad file";
    } catch (const DrawingImageError& error) {
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
    }
  }
  // Palette files from netpbm at 1, 4 and 8 bits read to their pixels, in the Windows form
  // (4-byte palette entries) and the OS/2 one (a 12-byte header, 3-byte entries): two colours for
  // 1 bit, seven for 4 and 8, so that an entry read from the wrong place shows.
  const std::array<uint32_t, 7> colours = {0xFFFFFFFF, 0xFF000000, 0xFFFF0000, 0xFF00FF00,
                                           0xFF0000FF, 0xFF123456, 0xFFFEDCBA};
  for (const std::string bits : {"1", "4", "8"}) {
    DrawingFrame few(13, 5);
    for (size_t i = 0; i < few.pixelBuffer.size(); ++i) {
      few.pixelBuffer[i] = colours[i * 5 % (bits == "1" ? 2 : colours.size())];
    }
    ASSERT_TRUE(few.savePPM(dir / "few.ppm"));
    for (const std::string form : {"-windows", "-os2"}) {
      SCOPED_TRACE(::testing::Message() << bits << " bits, " << form);
      convert({"ppmtobmp", form, "-bpp=" + bits, (dir / "few.ppm").string()}, dir / "few.bmp");
      if (form == "-os2") {
        ASSERT_EQ(readFile(dir / "few.bmp").substr(14, 1), "\x0C");  // the 12-byte header
      }
      EXPECT_EQ(DrawingFrame::read(dir / "few.bmp").pixelBuffer, few.pixelBuffer);
    }
  }
}

}  // namespace
