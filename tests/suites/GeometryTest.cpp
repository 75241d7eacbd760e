// The geometry value types: constructors, arithmetic and text forms.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iomanip>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "CanvasPoint.h"
#include "CanvasTriangle.h"
#include "Colour.h"
#include "ModelTriangle.h"
#include "TexturePoint.h"

namespace {

// Checks the texture point, canvas point, both triangles and the colour as plain values. One
// shared table pairs a writing function with the text it must give, and the text tests run that
// table over differently prepared streams to check characters, format state and flushing. The
// remaining tests cover arithmetic, constructor defaults, vertex access and ownership of the
// colour's name, mostly by exact comparison; some compare addresses or raw bits where equal values
// would not be proof enough.
struct TextCase {
  const char* what;
  std::function<void(std::ostream&)> write;
  std::string plain;   // with the stream in its initial state
  std::string fixed2;  // with std::fixed and precision 2
};

// The colour is taken by value and moved on, so a temporary can be passed in. Coordinates such as
// 1.5 and 0.25 are exact in binary, which lets callers compare them with plain equality.
ModelTriangle sampleModelTriangle(Colour colour = Colour()) {
  return ModelTriangle(glm::vec3(1, 2, 3), glm::vec3(1.5f, -2, 0.25f), glm::vec3(0, 0, 1),
                       std::move(colour));
}

// Works on its own copy and returns it. The values 7 and 8 differ from the -1, -1 a canvas point
// starts with, so a lost texture point shows up.
CanvasPoint withTexture(CanvasPoint point) {
  point.texturePoint = TexturePoint(7, 8);
  return point;
}

// The table is built on the first call and then shared by reference. Its functions keep no state,
// so each test can run them again on a stream of its own.
const std::vector<TextCase>& textCases() {
  static const std::vector<TextCase> cases = {
      {"default texture point", [](std::ostream& os) { os << TexturePoint(); }, "x: 0 y: 0",
       "x: 0.00 y: 0.00"},
      {"texture point", [](std::ostream& os) { os << TexturePoint(0.5f, -1); }, "x: 0.5 y: -1",
       "x: 0.50 y: -1.00"},
      {"six significant digits", [](std::ostream& os) { os << TexturePoint(1.0f / 3, 1e6f); },
       "x: 0.333333 y: 1e+06", "x: 0.33 y: 1000000.00"},
      {"texture points back to back",
       [](std::ostream& os) { os << TexturePoint(1, 2) << TexturePoint(3, 4); },
       "x: 1 y: 2x: 3 y: 4", "x: 1.00 y: 2.00x: 3.00 y: 4.00"},
      {"default canvas point", [](std::ostream& os) { os << CanvasPoint(); }, "(0, 0, 0) 0",
       "(0.00, 0.00, 0.00) 0.00"},
      {"canvas point x y", [](std::ostream& os) { os << CanvasPoint(3, 4); }, "(3, 4, 0) 1",
       "(3.00, 4.00, 0.00) 1.00"},
      {"canvas point x y depth", [](std::ostream& os) { os << CanvasPoint(3, 4, 5); },
       "(3, 4, 5) 1", "(3.00, 4.00, 5.00) 1.00"},
      {"canvas point with factor", [](std::ostream& os) { os << CanvasPoint(3, 4, 5, 0.5f); },
       "(3, 4, 5) 0.5", "(3.00, 4.00, 5.00) 0.50"},
      {"canvas point with a texture point",
       [](std::ostream& os) { os << withTexture(CanvasPoint(3, 4)); }, "(3, 4, 0) 1",
       "(3.00, 4.00, 0.00) 1.00"},
      {"canvas points back to back",
       [](std::ostream& os) { os << CanvasPoint(1, 2) << CanvasPoint(3, 4); },
       "(1, 2, 0) 1(3, 4, 0) 1", "(1.00, 2.00, 0.00) 1.00(3.00, 4.00, 0.00) 1.00"},
      {"default canvas triangle", [](std::ostream& os) { os << CanvasTriangle(); },
       "(0, 0, 0) 0(0, 0, 0) 0(0, 0, 0) 0",
       "(0.00, 0.00, 0.00) 0.00(0.00, 0.00, 0.00) 0.00(0.00, 0.00, 0.00) 0.00"},
      {"canvas triangle",
       [](std::ostream& os) {
         // The first vertex carries a texture point, yet the expected text has no trace of it:
         // only position, depth and factor are written.
         os << CanvasTriangle(withTexture(CanvasPoint(1, 2)), CanvasPoint(3, 4, 5),
                              CanvasPoint(6, 7, 8, 0.5f));
       },
       "(1, 2, 0) 1(3, 4, 5) 1(6, 7, 8) 0.5",
       "(1.00, 2.00, 0.00) 1.00(3.00, 4.00, 5.00) 1.00(6.00, 7.00, 8.00) 0.50"},
      {"default model triangle", [](std::ostream& os) { os << ModelTriangle(); },
       "(0, 0, 0)\n(0, 0, 0)\n(0, 0, 0)\n",
       "(0.00, 0.00, 0.00)\n(0.00, 0.00, 0.00)\n(0.00, 0.00, 0.00)\n"},
      {"model triangle", [](std::ostream& os) { os << sampleModelTriangle(); },
       "(1, 2, 3)\n(1.5, -2, 0.25)\n(0, 0, 1)\n",
       "(1.00, 2.00, 3.00)\n(1.50, -2.00, 0.25)\n(0.00, 0.00, 1.00)\n"},
      {"model triangle with colour and further members set",
       [](std::ostream& os) {
         // The colour and several further members are set to values other than their defaults, but
         // the text must equal that of the plain sample triangle, since only the vertices are
         // printed.
         ModelTriangle triangle = sampleModelTriangle(Colour("red", 255, 0, 0));
         triangle.texturePoints[1] = TexturePoint(0.5f, 0.5f);
         triangle.extraInteger = 9;
         triangle.extraWord1 = 1;
         triangle.extraByte2 = true;
         os << triangle;
       },
       "(1, 2, 3)\n(1.5, -2, 0.25)\n(0, 0, 1)\n",
       "(1.00, 2.00, 3.00)\n(1.50, -2.00, 0.25)\n(0.00, 0.00, 1.00)\n"},
      {"default colour", [](std::ostream& os) { os << Colour(); }, "[0, 0, 0]", "[0, 0, 0]"},
      {"named colour", [](std::ostream& os) { os << Colour("red", 255, 0, 0); }, "red [255, 0, 0]",
       "red [255, 0, 0]"},
  };
  return cases;
}

// A new stream for each case starts with the default format of six significant digits, so 1.0f / 3
// must come out as 0.333333 and no earlier case can affect the next.
TEST(TextForm, WritesExactlyTheGivenCharacters) {
  for (const TextCase& c : textCases()) {
    std::ostringstream os;
    c.write(os);
    EXPECT_EQ(os.str(), c.plain) << c.what;
  }
}

// The output must obey the caller's settings and must not change them. A precision of 2 differs
// from the default 6, so an operator that set or reset the precision would be noticed. Colour
// channels are integers, so their text is the same in both columns.
TEST(TextForm, FollowsTheStreamsFormatAndLeavesItAsItWas) {
  for (const TextCase& c : textCases()) {
    std::ostringstream os;
    os << std::fixed << std::setprecision(2);
    c.write(os);
    EXPECT_EQ(os.str(), c.fixed2) << c.what;
    // The mask picks out the fixed and scientific bits, leaving other flags out of the comparison.
    EXPECT_EQ(os.flags() & std::ios::floatfield, std::ios::fixed) << c.what;
    EXPECT_EQ(os.precision(), 2) << c.what;
  }
}

// Flushing a stream, as std::endl does, calls the buffer's virtual sync, so counting those calls
// reveals it. Model triangles matter most here because their text contains line ends.
TEST(TextForm, NeverFlushes) {
  struct CountingBuffer : std::stringbuf {
    int syncs = 0;
    int sync() override {
      ++syncs;
      return std::stringbuf::sync();
    }
  };
  for (const TextCase& c : textCases()) {
    CountingBuffer buffer;
    // A plain ostream is used because it can write into the counting buffer, whereas an
    // ostringstream brings its own.
    std::ostream os(&buffer);
    c.write(os);
    EXPECT_EQ(buffer.syncs, 0) << c.what;
  }
}

// Addresses are compared because chained output depends on getting the same stream object back.
TEST(TextForm, ReturnsTheStreamItWasGiven) {
  std::ostringstream os;
  EXPECT_EQ(&(os << TexturePoint()), &os);
  EXPECT_EQ(&(os << CanvasPoint()), &os);
  EXPECT_EQ(&(os << CanvasTriangle()), &os);
  EXPECT_EQ(&(os << ModelTriangle()), &os);
  EXPECT_EQ(&(os << Colour()), &os);
}

// Compares exactly, without a tolerance, so callers should expect values that floats hold exactly.
void expectPoint(const TexturePoint& p, float x, float y) {
  EXPECT_EQ(p.x, x);
  EXPECT_EQ(p.y, y);
}

TEST(TexturePointArithmetic, WorksComponentWise) {
  const TexturePoint a(1.5f, 2), b(0.5f, -2);
  expectPoint(a + b, 2, 0);
  expectPoint(a - b, 1, 4);
  expectPoint(a * 2, 3, 4);
  expectPoint(2 * a, 3, 4);
  expectPoint(a + a, 3, 4);  // NOLINT(misc-redundant-expression): the same object on both sides
  expectPoint(a - a, 0, 0);  // NOLINT(misc-redundant-expression)
  expectPoint(a, 1.5f, 2);   // operands unchanged
  expectPoint(b, 0.5f, -2);
}

// Copying the bytes gives the float's pattern without breaking aliasing rules. Unlike ==,
// comparing patterns tells 0 from -0 and lets identical NaNs match.
uint32_t bits(float value) {
  uint32_t word = 0;
  std::memcpy(&word, &value, sizeof word);
  return word;
}

// The values reach both ends of the float range: 3.4e38 * 7 overflows to infinity and 1e-30 *
// 1e-30 underflows to zero. The two operand orders must agree there too, down to the sign of a
// zero.
TEST(TexturePointArithmetic, ScalingFromEitherSideIsBitEqual) {
  const float values[] = {0.1f, -3.7f, 1e-30f, 3.4e38f, 0.333333f, 7.0f};
  for (const float x : values) {
    for (const float s : values) {
      const TexturePoint p(x, -x * 0.7f);
      const TexturePoint left = s * p, right = p * s;
      EXPECT_EQ(bits(left.x), bits(right.x)) << x << " * " << s;
      EXPECT_EQ(bits(left.y), bits(right.y)) << x << " * " << s;
    }
  }
}

// The factor is 0 only in the default form and becomes 1 once coordinates are given without one.
// The texture point starts at -1, -1 in all four forms, unlike a default TexturePoint, which is 0,
// 0.
TEST(CanvasPoint, ConstructorsSetTheDefaultsOfEachForm) {
  struct Case {
    CanvasPoint point;
    float x, y, depth, factor;
  };
  const Case cases[] = {{CanvasPoint(), 0, 0, 0, 0},
                        {CanvasPoint(3, 4), 3, 4, 0, 1},
                        {CanvasPoint(3, 4, 5), 3, 4, 5, 1},
                        {CanvasPoint(3, 4, 5, 0.5f), 3, 4, 5, 0.5f}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.point.x, c.x);
    EXPECT_EQ(c.point.y, c.y);
    EXPECT_EQ(c.point.depth, c.depth);
    EXPECT_EQ(c.point.factor, c.factor);
    expectPoint(c.point.texturePoint, -1, -1);
  }
}

TEST(CanvasTriangle, VerticesAreReachableByPositionAndName) {
  CanvasTriangle triangle(CanvasPoint(1, 2), CanvasPoint(3, 4), CanvasPoint(5, 6));
  // Equal addresses prove that the named accessor and the index reach the same vertex, not two
  // equal copies.
  EXPECT_EQ(&triangle.v0(), &triangle[0]);
  EXPECT_EQ(&triangle.v1(), &triangle[1]);
  EXPECT_EQ(&triangle.v2(), &triangle[2]);

  // One change goes through a name and one through an index; the printed triangle must show both.
  triangle.v2() = CanvasPoint(9, 9);
  triangle[0].depth = 7;
  std::ostringstream os;
  os << triangle;
  EXPECT_EQ(os.str(), "(1, 2, 7) 1(3, 4, 0) 1(9, 9, 0) 1");

  // On a const triangle, [] gives a copy by value, which cannot reach back into the triangle.
  const CanvasTriangle& constant = triangle;
  static_assert(std::is_same_v<decltype(constant[1]), CanvasPoint>, "a copy, by value");
  static_assert(std::is_same_v<decltype(triangle[1]), CanvasPoint&>, "a modifiable reference");
  EXPECT_EQ(constant[1].x, 3);
}

// Only the first vertex gets a texture point, so the second also shows that nothing spills over
// from its neighbour.
TEST(CanvasTriangle, KeepsEachPointWholeTexturePointIncluded) {
  const CanvasTriangle triangle(withTexture(CanvasPoint(1, 2)), CanvasPoint(), CanvasPoint());
  expectPoint(triangle[0].texturePoint, 7, 8);
  expectPoint(triangle[1].texturePoint, -1, -1);
}

// EXPECT_DEATH runs each statement in a child process and matches the message on its error output,
// so the test itself carries on. Both the modifiable and the const index operator need the check.
// GoogleTest runs suites whose names end in DeathTest before the others.
TEST(CanvasTriangleDeathTest, IndexBeyondTheThirdVertexStopsTheProgramInEveryBuild) {
  CanvasTriangle triangle;
  const CanvasTriangle& constant = triangle;
  EXPECT_DEATH(triangle[3], "vertices 0, 1 and 2");
  EXPECT_DEATH(constant[3], "vertices 0, 1 and 2");
}

void expectZero(const glm::vec3& v) {
  EXPECT_EQ(v.x, 0);
  EXPECT_EQ(v.y, 0);
  EXPECT_EQ(v.z, 0);
}

// Texture points in a model triangle start at 0, 0, not at the -1, -1 of a canvas point.
void expectDefaultFurtherMembers(const ModelTriangle& t) {
  for (const glm::vec3& v : t.extraVectors) expectZero(v);
  for (const TexturePoint& p : t.texturePoints) expectPoint(p, 0, 0);
  EXPECT_EQ(t.extraInteger, 0);
  expectZero(t.extraVector);
  EXPECT_EQ(t.extraWord1, 0u);
  EXPECT_EQ(t.extraWord2, 0u);
  EXPECT_FALSE(t.extraByte1);
  EXPECT_EQ(t.extraValue1, 0);
  EXPECT_EQ(t.extraValue2, 0);
  EXPECT_FALSE(t.extraByte2);
}

TEST(ModelTriangle, BothConstructorsZeroEverythingButVerticesAndColour) {
  // Placement into dirtied memory shows members the constructors leave unset.
  alignas(ModelTriangle) unsigned char memory[sizeof(ModelTriangle)];
  std::memset(memory, 0xA5, sizeof memory);
  // The empty assembly statement claims to read the memory. Without it the compiler could drop the
  // memset, because a new object is about to be constructed over those bytes.
  asm volatile("" : : "r"(memory) : "memory");  // keep the dirtying store
  const ModelTriangle* byDefault = new (memory) ModelTriangle();
  for (const glm::vec3& v : byDefault->vertices) expectZero(v);
  EXPECT_EQ(byDefault->colour.name, "");
  EXPECT_EQ(byDefault->colour.packed(), 0xFF000000u);
  expectDefaultFurtherMembers(*byDefault);
  // Placement new has no matching delete, so the destructor is called by hand, before the bytes
  // under the colour's string are overwritten.
  byDefault->~ModelTriangle();

  // The first object left zeros behind, so the memory has to be dirtied again for the second
  // constructor.
  std::memset(memory, 0xA5, sizeof memory);
  asm volatile("" : : "r"(memory) : "memory");  // keep the dirtying store
  // The helper returns a temporary that C++17 builds directly in this memory, so the constructor
  // taking vertices and a colour runs on the dirtied bytes.
  const ModelTriangle* valued =
      new (memory) ModelTriangle(sampleModelTriangle(Colour("c", 1, 2, 3)));
  EXPECT_EQ(valued->vertices[1], glm::vec3(1.5f, -2, 0.25f));
  EXPECT_EQ(valued->colour.name, "c");
  EXPECT_EQ(valued->colour.blue, 3);
  expectDefaultFurtherMembers(*valued);
  valued->~ModelTriangle();
}

TEST(ModelTriangle, KeepsNoLinkToItsArguments) {
  glm::vec3 a(1, 2, 3), b(4, 5, 6), c(7, 8, 9);
  Colour named("crimson", 220, 20, 60);  // not const: a wrongful move would empty it
  const ModelTriangle triangle(a, b, c, named);
  // Overwriting the originals would show through if the triangle held references to them.
  a = b = c = glm::vec3(0);
  EXPECT_EQ(triangle.vertices[0], glm::vec3(1, 2, 3));
  EXPECT_EQ(triangle.vertices[2], glm::vec3(7, 8, 9));
  EXPECT_EQ(named.name, "crimson");
  EXPECT_EQ(triangle.colour.name, "crimson");
}

TEST(ModelTriangle, TakesOverAMovedColoursNameWithoutCopyingIt) {
  // A name too long for the string's inline buffer lives on the heap; a move hands the same
  // buffer on, a copy would make a new one.
  Colour colour("a material name far too long for any inline string buffer", 1, 2, 3);
  // The address must be taken before the move, since afterwards the name belongs to the triangle.
  const char* buffer = colour.name.data();
  const ModelTriangle triangle(glm::vec3(0), glm::vec3(1), glm::vec3(2), std::move(colour));
  EXPECT_EQ(triangle.colour.name.data(), buffer);
  EXPECT_EQ(triangle.colour.name, "a material name far too long for any inline string buffer");
}

// Three different channel values fix the order as red, green, blue below an opaque alpha. Channels
// outside 0 to 255 are clamped when packed: 300 becomes 0xFF and -5 becomes 0x00, giving
// 0xFFFF00FF, whereas keeping only the low byte would turn 300 into 0x2C.
TEST(Colour, HoldsANameAndThreeChannelsAndPacksOpaquePixels) {
  static_assert(sizeof(Colour::red) + sizeof(Colour::green) + sizeof(Colour::blue) == 12,
                "three 32-bit channels");
  const Colour black;
  EXPECT_EQ(black.name, "");
  EXPECT_EQ(black.packed(), 0xFF000000u);
  EXPECT_EQ(Colour(0x12, 0x34, 0x56).packed(), 0xFF123456u);
  EXPECT_EQ(Colour("over", 300, -5, 255).packed(), 0xFFFF00FFu);
}

}  // namespace
