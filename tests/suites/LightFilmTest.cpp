// Light films: a light frame's whole state saved and read back bit for bit, read and written by
// NumPy, added exactly (tiles) and within the stated rounding (passes), and every way a film
// file fails.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "ChildProcess.h"
#include "CoutCapture.h"
#include "DrawingError.h"
#include "DrawingImageError.h"
#include "DrawingLightFrame.h"
#include "DrawingUsageError.h"
#include "TempDir.h"
#include "TestFiles.h"

namespace {

using Sum = DrawingLightFrame::Sum;

uint64_t bitsOf(double v) {
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

bool sameBits(const Sum& a, const Sum& b) {
  return bitsOf(a.red) == bitsOf(b.red) && bitsOf(a.green) == bitsOf(b.green) &&
         bitsOf(a.blue) == bitsOf(b.blue) && bitsOf(a.weight) == bitsOf(b.weight);
}

// Whether two frames hold the same sums and counts, bit for bit; the first difference otherwise.
::testing::AssertionResult sameState(const DrawingLightFrame& a, const DrawingLightFrame& b) {
  if (a.width() != b.width() || a.height() != b.height()) {
    return ::testing::AssertionFailure() << "sizes differ";
  }
  for (size_t y = 0; y < a.height(); ++y) {
    for (size_t x = 0; x < a.width(); ++x) {
      if (!sameBits(a.sum(x, y), b.sum(x, y)) || a.samples(x, y) != b.samples(x, y)) {
        return ::testing::AssertionFailure() << "pixel " << x << "," << y << " differs";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// A frame whose pixels hold every kind of double a sum can be (infinities, NaN, -0, tiny and
// huge values) and counts up to the largest.
DrawingLightFrame awkwardFrame(int width, int height) {
  DrawingLightFrame light(width, height);
  std::mt19937_64 random(11);
  const double kinds[] = {0.0,
                          -0.0,
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::denorm_min(),
                          std::numeric_limits<double>::max(),
                          0.1};
  for (size_t y = 0; y < light.height(); ++y) {
    for (size_t x = 0; x < light.width(); ++x) {
      Sum sum;
      double* values[] = {&sum.red, &sum.green, &sum.blue, &sum.weight};
      for (double* value : values) {
        const uint64_t draw = random();
        if (draw % 4 == 0) {
          *value = kinds[draw / 4 % 8];
        } else {
          std::memcpy(value, &draw, sizeof draw);  // any bits at all
        }
      }
      const uint32_t counts[] = {0, 1, 7, UINT32_MAX, static_cast<uint32_t>(random())};
      light.addSum(x, y, sum, counts[random() % 5]);
    }
  }
  return light;
}

TEST(LightFilm, SavedAndReadBackBitForBit) {
  TempDir dir;
  const DrawingLightFrame light = awkwardFrame(37, 19);
  const std::string path = dir / "film.npy";
  ASSERT_TRUE(light.saveFilm(path));
  const DrawingLightFrame back = DrawingLightFrame::readFilm(path);
  EXPECT_TRUE(sameState(back, light));
  const std::string bytes = readFile(dir / "film.npy");
  EXPECT_EQ(light.encodeFilm(), bytes);
  EXPECT_TRUE(sameState(DrawingLightFrame::decodeFilm(bytes, "memory"), light));
  // The header numpy writes for such an array, padded to 64 bytes; then 36 bytes a pixel.
  const std::string header =
      "{'descr': [('red', '<f8'), ('green', '<f8'), ('blue', '<f8'), ('weight', '<f8'), "
      "('samples', '<u4')], 'fortran_order': False, 'shape': (19, 37), }";
  EXPECT_EQ(bytes.substr(0, 10), std::string("\x93NUMPY\x01\x00\xB6\x00", 10));
  EXPECT_EQ(bytes.substr(10, header.size()), header);
  EXPECT_EQ(bytes.size(), 192u + 37 * 19 * 36);
  EXPECT_EQ(bytes[191], '\n');
}

// NumPy reads our film (the fields by name, each value as we hold it) and writes it again to the
// same bytes; a film NumPy makes from nothing is read to its values.
TEST(LightFilm, NumpyReadsAndWritesFilms) {
  SKIP_WITHOUT_LINUX_TOOLS();
  TempDir dir;
  DrawingLightFrame light(3, 2);
  light.addSample(0, 0, glm::dvec3(0.1, 0.2, 0.3), 0.5);
  light.addSample(0, 0, glm::dvec3(1.0 / 3, 2.5, -0.0), 0.25);
  light.addSample(2, 1, glm::dvec3(1e300, 1e-300, 7), 3);
  ASSERT_TRUE(light.saveFilm(dir / "ours.npy"));
  const char* script =
      "import sys, numpy\n"
      "film = numpy.load(sys.argv[1])\n"
      "numpy.save(sys.argv[2], film)\n"
      "print(film.shape, film.dtype.names)\n"
      "for y, x in ((0, 0), (1, 2), (0, 1)):\n"
      "    p = film[y, x]\n"
      "    print(*[p[f].hex() for f in ('red', 'green', 'blue', 'weight')], p['samples'])\n"
      "made = numpy.zeros((2, 4), dtype=film.dtype)\n"
      "made['red'][1, 3] = 0.75\n"
      "made['weight'][1, 3] = 1.5\n"
      "made['samples'][1, 3] = 4000000000\n"
      "numpy.save(sys.argv[3], made)\n";
  const ChildResult run = runChild(
      {"/usr/bin/python3", "-c", script, dir / "ours.npy", dir / "again.npy", dir / "numpy.npy"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const auto hex = [](double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.13a", v);
    // Python writes every digit of a normal number as C's %.13a does, but 0 as 0x0.0p+0.
    return v == 0 ? std::string(std::signbit(v) ? "-0x0.0p+0" : "0x0.0p+0") : std::string(text);
  };
  std::string expected = "(2, 3) ('red', 'green', 'blue', 'weight', 'samples')\n";
  for (const auto& at : {std::pair<size_t, size_t>{0, 0}, {2, 1}, {1, 0}}) {
    const Sum sum = light.sum(at.first, at.second);
    expected += hex(sum.red) + " " + hex(sum.green) + " " + hex(sum.blue) + " " + hex(sum.weight) +
                " " + std::to_string(light.samples(at.first, at.second)) + "\n";
  }
  EXPECT_EQ(run.out, expected);
  EXPECT_EQ(readFile(dir / "again.npy"), readFile(dir / "ours.npy"));
  const DrawingLightFrame made = DrawingLightFrame::readFilm(dir / "numpy.npy");
  ASSERT_EQ(made.width(), 4u);
  ASSERT_EQ(made.height(), 2u);
  EXPECT_EQ(made.sum(3, 1).red, 0.75);
  EXPECT_EQ(made.sum(3, 1).weight, 1.5);
  EXPECT_EQ(made.samples(3, 1), 4000000000u);
  EXPECT_EQ(made.preciseMean(3, 1), glm::dvec3(0.5, 0, 0));
  EXPECT_EQ(made.samples(0, 0), 0u);
}

// A sample of this pixel and pass, from a generator of its own (as a tracer seeds one).
glm::dvec3 sampleOf(size_t x, size_t y, int pass) {
  std::mt19937_64 random((uint64_t(y) * 1000 + x) * 100 + uint64_t(pass));
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  return {unit(random), unit(random) * 3, -unit(random)};
}

// Distinct tiles, traced into frames of their own and added at their places (or as whole films
// of their own), give one run's sums bit for bit; passes in films of their own give all the
// passes within the rounding the guide states, and exactly when each film is one pass added in
// order.
TEST(LightFilm, FilmsAddToOneRunsSums) {
  const int w = 23, h = 17, passes = 6;
  DrawingLightFrame run(w, h);
  for (int pass = 0; pass < passes; ++pass) {
    for (size_t y = 0; y < size_t(h); ++y) {
      for (size_t x = 0; x < size_t(w); ++x) run.addSample(x, y, sampleOf(x, y, pass), 0.5);
    }
  }
  DrawingLightFrame byTiles(w, h), byFilms(w, h);
  for (size_t ty = 0; ty < size_t(h); ty += 8) {
    for (size_t tx = 0; tx < size_t(w); tx += 8) {
      DrawingLightFrame tile(8, 8), whole(w, h);
      for (size_t y = ty; y < std::min(ty + 8, size_t(h)); ++y) {
        for (size_t x = tx; x < std::min(tx + 8, size_t(w)); ++x) {
          for (int pass = 0; pass < passes; ++pass) {
            tile.addSample(x - tx, y - ty, sampleOf(x, y, pass), 0.5);
            whole.addSample(x, y, sampleOf(x, y, pass), 0.5);
          }
        }
      }
      byTiles.add(tile, tx, ty);
      byFilms.add(DrawingLightFrame::decodeFilm(whole.encodeFilm(), "tile"));
    }
  }
  EXPECT_TRUE(sameState(byTiles, run));
  EXPECT_TRUE(sameState(byFilms, run));

  // Passes, `perFilm` to a film: the films' sums are added once more each, so the sums of one
  // run and of the films differ by at most 2 (passes - 1) roundings of 2^-53 of the sum (samples
  // of one sign in each channel, as here).
  for (const int perFilm : {1, 2, 3}) {
    DrawingLightFrame byPasses(w, h);
    for (int first = 0; first < passes; first += perFilm) {
      DrawingLightFrame some(w, h);
      for (int pass = first; pass < first + perFilm; ++pass) {
        for (size_t y = 0; y < size_t(h); ++y) {
          for (size_t x = 0; x < size_t(w); ++x) some.addSample(x, y, sampleOf(x, y, pass), 0.5);
        }
      }
      byPasses.add(DrawingLightFrame::decodeFilm(some.encodeFilm(), "passes"));
    }
    if (perFilm == 1) {
      EXPECT_TRUE(sameState(byPasses, run));
    }
    const double bound = 2.0 * (passes - 1) * std::ldexp(1.0, -53);
    for (size_t y = 0; y < size_t(h); ++y) {
      for (size_t x = 0; x < size_t(w); ++x) {
        const Sum a = run.sum(x, y), b = byPasses.sum(x, y);
        const double pairs[4][2] = {
            {a.red, b.red}, {a.green, b.green}, {a.blue, b.blue}, {a.weight, b.weight}};
        for (const auto& pair : pairs) {
          EXPECT_LE(std::abs(pair[0] - pair[1]), bound * std::abs(pair[0])) << x << "," << y;
        }
        EXPECT_EQ(byPasses.samples(x, y), run.samples(x, y));
        EXPECT_EQ(b.weight, a.weight);  // weights of 0.5 sum exactly
      }
    }
  }
}

// An empty pixel takes another's sums bit for bit, -0 among them, and adding an empty pixel
// changes nothing; counts add up to the largest; a frame of another size is refused; a smaller
// frame is placed at its corner and cut at the edges.
TEST(LightFilm, AddingKeepsEverySumsBitsAndItsPlace) {
  const Sum negativeZero{-0.0, -0.0, -0.0, -0.0};
  DrawingLightFrame taken(2, 1);
  taken.addSum(0, 0, negativeZero, 1);
  DrawingLightFrame again(2, 1);
  again.add(taken);
  again.add(DrawingLightFrame(2, 1));
  again.add(DrawingLightFrame(1, 1), 1, 0);
  EXPECT_TRUE(sameBits(again.sum(0, 0), negativeZero));
  EXPECT_TRUE(sameBits(again.sum(1, 0), Sum()));
  again.addSum(0, 0, {2.5, -0.0, 0.0, 1}, 2);
  EXPECT_TRUE(sameBits(again.sum(0, 0), Sum{2.5, -0.0, -0.0, 1}));
  EXPECT_EQ(again.samples(0, 0), 3u);

  DrawingLightFrame full(1, 1), more(1, 1);
  full.addSum(0, 0, {1, 1, 1, 1}, UINT32_MAX - 2);
  more.addSum(0, 0, {1, 1, 1, 1}, 5);
  full.add(more);
  EXPECT_EQ(full.samples(0, 0), UINT32_MAX);
  EXPECT_EQ(full.sum(0, 0).red, 2.0);
  try {
    full.add(DrawingLightFrame(2, 1));
    ADD_FAILURE() << "no exception";
  } catch (const DrawingUsageError& error) {
    EXPECT_EQ(error.code(), DrawingError::Code::sizeMismatch);
    EXPECT_STREQ(error.what(), "DrawingLightFrame: adding a frame of 2 x 1 to one of 1 x 1");
  }

  DrawingLightFrame edge(3, 3), patch(2, 2);
  for (size_t i = 0; i < 4; ++i) patch.addSample(i % 2, i / 2, glm::dvec3(double(i + 1)));
  edge.add(patch, 1, 0);
  edge.add(patch, 2, 2);
  edge.add(patch, 3, 0);
  edge.add(patch, 0, 3);
  const double red[3][3] = {{0, 1, 2}, {0, 3, 4}, {0, 0, 1}};
  for (size_t y = 0; y < 3; ++y) {
    for (size_t x = 0; x < 3; ++x) {
      EXPECT_EQ(edge.sum(x, y).red, red[y][x]) << x << "," << y;
      EXPECT_EQ(edge.samples(x, y), red[y][x] > 0 ? 1u : 0u) << x << "," << y;
    }
  }
  // Cut at the right edge, nothing of it wraps onto the start of the next rows.
  DrawingLightFrame wrap(3, 3);
  wrap.add(patch, 2, 0);
  const double cut[3][3] = {{0, 0, 1}, {0, 0, 3}, {0, 0, 0}};
  for (size_t y = 0; y < 3; ++y) {
    for (size_t x = 0; x < 3; ++x) EXPECT_EQ(wrap.sum(x, y).red, cut[y][x]) << x << "," << y;
  }
}

// The film header of a given dict text, padded as numpy pads it, with `pixels` pixel bytes.
std::string filmWith(const std::string& dict, size_t pixelBytes, char major = 1) {
  std::string header = dict;
  const size_t lengthBytes = major == 1 ? 2 : 4;
  const size_t unpadded = 6 + 2 + lengthBytes + header.size() + 1;
  header.append((64 - unpadded % 64) % 64, ' ');
  header += '\n';
  std::string bytes = std::string("\x93NUMPY", 6) + major + '\0';
  for (size_t k = 0; k < lengthBytes; ++k) bytes += static_cast<char>(header.size() >> (8 * k));
  return bytes + header + std::string(pixelBytes, '\0');
}

const std::string kFields =
    "[('red', '<f8'), ('green', '<f8'), ('blue', '<f8'), ('weight', '<f8'), ('samples', '<u4')]";

std::string dictOf(const std::string& descr, const std::string& fortran, const std::string& shape) {
  return "{'descr': " + descr + ", 'fortran_order': " + fortran + ", 'shape': " + shape + ", }";
}

TEST(LightFilm, ReadsEveryHeaderNumpyWrites) {
  const struct {
    std::string dict;
    char major;
  } cases[] = {
      {dictOf(kFields, "False", "(2, 3)"), 1},
      {dictOf(kFields, "False", "(2, 3)"), 2},
      {dictOf(kFields, "False", "(2, 3)"), 3},
      // Other key orders, double quotes, no trailing comma, Python 2's long sizes.
      {"{\"shape\": (2L, 3L), \"fortran_order\": False, \"descr\": " + kFields + "}", 1},
      {"{ 'fortran_order' :False,'shape':( 2 ,3 ,),'descr':[('red','<f8'),('green','<f8'),"
       "('blue','<f8'),('weight','<f8'),('samples','<u4'),],}",
       1},
  };
  for (const auto& c : cases) {
    const DrawingLightFrame light =
        DrawingLightFrame::decodeFilm(filmWith(c.dict, 6 * 36, c.major), "f");
    EXPECT_EQ(light.width(), 3u) << c.dict;
    EXPECT_EQ(light.height(), 2u) << c.dict;
  }
}

TEST(LightFilm, DamagedAndForeignFilmsFailNamingTheReason) {
  using Code = DrawingError::Code;
  const std::string good = dictOf(kFields, "False", "(2, 3)");
  const struct {
    std::string bytes;
    Code code;
    std::string reason;
  } cases[] = {
      {"", Code::unknownFormat, "not a film (a NumPy .npy file)"},
      {"P6\n1 1\n255\n...", Code::unknownFormat, "not a film (a NumPy .npy file)"},
      {"\x93NUMPY", Code::malformed, "a .npy header that ends before its version"},
      {filmWith(good, 216).substr(0, 7), Code::malformed,
       "a .npy header that ends before its version"},
      {filmWith(good, 216).substr(0, 8), Code::malformed,  // the version, then nothing
       "a .npy header that ends before its length"},
      {filmWith(good, 216, 4), Code::unsupported, ".npy format 4.0 is not read"},
      {filmWith(good, 216).substr(0, 9), Code::malformed,
       "a .npy header that ends before its length"},
      {filmWith(good, 216).substr(0, 10), Code::malformed,  // the length, then nothing
       "a .npy header longer than the file (182 bytes)"},
      {filmWith(good, 0).substr(0, 60), Code::malformed,
       "a .npy header longer than the file (182 bytes)"},
      {filmWith(good, 215), Code::malformed,
       "215 bytes of pixels where 3 x 2 need 216 (truncated)"},
      {filmWith(good, 217), Code::malformed, "217 bytes of pixels where 3 x 2 need 216"},
      {filmWith(dictOf(kFields, "False", "(0, 3)"), 0), Code::malformed, "the image has no pixels"},
      {filmWith(dictOf(kFields, "False", "(65536, 65536)"), 0), Code::tooLarge,
       "the image is too large (65536 x 65536 pixels; at most 2147483647 pixels)"},
      {filmWith(dictOf(kFields, "False", "(99999999999999999999999, 1)"), 0), Code::tooLarge,
       "the image is too large"},
      // Read exactly up to the largest 64-bit number (one below it here), and said as it is.
      {filmWith(dictOf(kFields, "False", "(18446744073709551614, 1)"), 0), Code::tooLarge,
       "the image is too large (1 x 18446744073709551614 pixels"},
      {filmWith(dictOf("'<f8'", "False", "(2, 3)"), 48), Code::unsupported,
       "a .npy file that is no film (its records are others; a film's are records of red, green, "
       "blue, weight ('<f8') and samples ('<u4'), in C order, of 2 dimensions)"},
      {filmWith(dictOf(kFields, "True", "(2, 3)"), 216), Code::unsupported,
       "it is in Fortran order"},
      {filmWith(dictOf(kFields, "False", "(2, 3, 1)"), 216), Code::unsupported,
       "it has 3 dimensions"},
      {filmWith(dictOf(kFields, "False", "(2, 'a')"), 216), Code::malformed,
       "a .npy shape that is not whole numbers"},
      {filmWith(dictOf(kFields, "0", "(2, 3)"), 216), Code::malformed,
       "a .npy header whose fortran_order or shape is of no kind"},
      {filmWith("{'descr': " + kFields + ", 'shape': (2, 3)}", 216), Code::malformed,
       "a .npy header without descr, fortran_order and shape"},
      {filmWith(good + "x", 216), Code::malformed,
       "a damaged .npy header: text after the header's dict"},
      {filmWith("{'shape': (2, 3), 'shape': (2, 3)}", 216), Code::malformed,
       "a .npy header with the key 'shape' twice"},
      {filmWith("{'shape': (2, 3), 'extra': 1}", 216), Code::malformed,
       "a .npy header with the key 'extra'"},
      {filmWith("[1, 2]", 216), Code::malformed, "a .npy header that is no dict"},
      {filmWith("{'descr': [('red', '<f8'", 216), Code::malformed,
       "a damaged .npy header: it ends inside a value"},
      {filmWith("{'descr: 1}", 216), Code::malformed,
       "a damaged .npy header: a string that does not end"},
      {filmWith("{'de\\scr': 1}", 216), Code::malformed,
       "a damaged .npy header: a string with an escape"},
      {filmWith("{1: 1}", 216), Code::malformed,
       "a damaged .npy header: a key that is not a string"},
      {filmWith("{'a' 1}", 216), Code::malformed, "a damaged .npy header: no ':' after a key"},
      {filmWith("{'a': (1 2)}", 216), Code::malformed,
       "a damaged .npy header: no ',' or ')' after an item"},
      {filmWith("{'a': -1}", 216), Code::malformed, "a damaged .npy header: an unexpected '-'"},
      // Values 8 deep are read (the dict is depth 0), 9 deep are not.
      {filmWith("{'a': [[[[[[[1]]]]]]]}", 216), Code::malformed, "a .npy header with the key 'a'"},
      {filmWith("{'a': [[[[[[[[1]]]]]]]]}", 216), Code::malformed,
       "a damaged .npy header: values nested too deeply"},
      {filmWith("{'a': {'b': {'c': {'d': {'e': {'f': {'g': {'h': {'i': 1}}}}}}}}}", 216),
       Code::malformed, "a damaged .npy header: values nested too deeply"},
      {filmWith(dictOf("[('red', '<f4'), ('green', '<f8'), ('blue', '<f8'), ('weight', '<f8'), "
                       "('samples', '<u4')]",
                       "False", "(2, 3)"),
                216),
       Code::unsupported, "its records are others"},
      {filmWith(dictOf("[('red', '<f8'), ('green', '<f8'), ('blue', '<f8'), ('weight', '<f8'), "
                       "('count', '<u4')]",
                       "False", "(2, 3)"),
                216),
       Code::unsupported, "its records are others"},
      {filmWith(dictOf("[('red', '<f8'), ('green', '<f8'), ('blue', '<f8'), ('weight', '<f8'), "
                       "('samples', '<u4'), ('depth', '<f8')]",
                       "False", "(2, 3)"),
                216),
       Code::unsupported, "its records are others"},
      {filmWith(good, 216).substr(0, 191), Code::malformed,
       "a .npy header longer than the file (182 bytes)"},
  };
  for (const auto& c : cases) {
    try {
      DrawingLightFrame::decodeFilm(c.bytes, "film.npy");
      ADD_FAILURE() << "no exception for " << c.reason;
    } catch (const DrawingImageError& error) {
      EXPECT_EQ(error.code(), c.code) << c.reason;
      EXPECT_EQ(error.file(), "film.npy");
      EXPECT_NE(error.reason().find(c.reason), std::string::npos) << error.reason();
    }
  }
  TempDir dir;
  for (const std::string& path : {std::string(dir.path()), std::string(dir / "missing.npy")}) {
    try {
      DrawingLightFrame::readFilm(path);
      ADD_FAILURE() << "no exception for " << path;
    } catch (const DrawingImageError& error) {
      EXPECT_EQ(error.code(), Code::cannotRead) << path;
    }
  }
}

TEST(LightFilm, SavingFailsAsEverySaveDoes) {
  TempDir dir;
  EXPECT_FALSE(DrawingLightFrame().saveFilm(dir / "empty.npy"));
  EXPECT_EQ(DrawingError::lastFailure()->code(), DrawingError::Code::badArgument);
  EXPECT_FALSE(std::filesystem::exists(dir / "empty.npy"));
  EXPECT_EQ(DrawingLightFrame().encodeFilm(), "");
  const DrawingLightFrame light(4, 4);
  EXPECT_FALSE(light.saveFilm(dir / "no" / "such.npy"));
  EXPECT_EQ(DrawingError::lastFailure()->code(), DrawingError::Code::cannotWrite);
  if (kLinuxTools) {
    EXPECT_FALSE(DrawingLightFrame(300, 300).saveFilm("/dev/full"));
    EXPECT_EQ(DrawingError::lastFailure()->code(), DrawingError::Code::cannotWrite);
    EXPECT_NE(DrawingError::lastFailure()->reason().find("No space left on device"),
              std::string::npos);
  }
  EXPECT_TRUE(light.saveFilm(dir / "film.npy"));
  EXPECT_FALSE(DrawingError::lastFailure().has_value());
}

}  // namespace
