// The model loader's one number rule, which a fast path for short decimals serves first: on
// every kind of word (short and long decimals, exponents, signs, what is no number), it decides
// exactly as std::from_chars does, bit for bit; so does the strtof route that stands in for
// from_chars where the standard library lacks it (the browser build). And the digit runs the face
// reader takes indices from, eight bytes at a time, against a plain reading.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "DrawingFloatChars.h"
#include "DrawingObjStatement.h"

namespace {

uint32_t bitsOf(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// What the rule must give: from_chars after an optional "+", the whole word, a finite value.
bool reference(const std::string& word, float& value) {
  const char* begin = word.data();
  const char* end = begin + word.size();
  const char* start = begin < end && *begin == '+' ? begin + 1 : begin;
  const auto [stop, error] = std::from_chars(start, end, value);
  return start != end && error == std::errc() && stop == end && std::isfinite(value);
}

void expectSameAsReference(const std::string& word) {
  // In a larger buffer, so that the eight-byte reads see what follows a word, as in a file.
  const std::string text = word + " 12345678/9";
  float expected = 0, actual = 0;
  const bool expectedOk = reference(word, expected);
  const bool actualOk =
      DrawingObjStatement::parseNumber(text.data(), text.data() + word.size(), actual);
  ASSERT_EQ(actualOk, expectedOk) << "'" << word << "'";
  if (expectedOk) {
    ASSERT_EQ(bitsOf(actual), bitsOf(expected))
        << "'" << word << "': " << actual << " instead of " << expected;
  }
}

TEST(ObjStatement, NumbersAreReadExactlyAsFromCharsReadsThem) {
  for (const char* word : {"0",         "-0",         "+0",
                           "-0.000000", "1",          "12.5",
                           "-0.707107", "0.1234567",  "1234567",
                           "12345678",  "0.00000001", "1e3",
                           "-1.5e-3",   "1.",         ".5",
                           "-.5",       "+.5",        "-",
                           "+",         ".",          "",
                           "1.2.3",     "1,5",        "0x10",
                           "inf",       "nan",        "1e39",
                           "--1",       "+-1",        "9999999",
                           "16777217",  "0.30000001", "3.4028235e38",
                           "7.0000001", "00000001.5"}) {
    SCOPED_TRACE(word);
    expectSameAsReference(word);
  }
  std::mt19937 random(7);
  std::uniform_real_distribution<double> value(-2000.0, 2000.0);
  std::uniform_int_distribution<int> decimals(0, 9);
  char buffer[64];
  for (int i = 0; i < 200000; ++i) {
    const double v = value(random) / std::pow(10.0, decimals(random) % 4);
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals(random), v);
    expectSameAsReference(buffer);
  }
}

// The strtof route against std::from_chars: result, end and value, on words alone and on words
// that text follows.
void expectStrtofAsFromChars(const std::string& word) {
  for (const std::string& text : {word, word + " 1", word + "e", word + "x7"}) {
    float expected = -7.0f, actual = -7.0f;
    const auto want = std::from_chars(text.data(), text.data() + text.size(), expected);
    const auto got =
        DrawingFloatChars::parseWithStrtof(text.data(), text.data() + text.size(), actual);
    ASSERT_EQ(static_cast<int>(got.ec), static_cast<int>(want.ec)) << "'" << text << "'";
    if (want.ec == std::errc::invalid_argument) continue;  // where it stops is unspecified
    ASSERT_EQ(got.ptr - text.data(), want.ptr - text.data()) << "'" << text << "'";
    if (want.ec != std::errc()) continue;
    if (std::isnan(expected)) {  // a NaN's payload is the library's own
      ASSERT_TRUE(std::isnan(actual)) << "'" << text << "'";
      continue;
    }
    ASSERT_EQ(bitsOf(actual), bitsOf(expected))
        << "'" << text << "': " << actual << " instead of " << expected;
  }
}

TEST(ObjStatement, TheStrtofRouteReadsNumbersAsFromCharsDoes) {
  for (const char* word :
       {"0",        "-0",   "+0",         "1",          "-12.5",
        ".5",       "-.5",  "1.",         "1e3",        "-1.5E-3",
        "1e",       "1e+",  "0x10",       "-0x1p3",     "0X",
        "inf",      "-INF", "infinity",   "nan",        "-nan",
        "nan(123)", "1e39", "-1e39",      "1e-50",      "3.4028235e38",
        "16777217", "-",    "+",          ".",          "",
        "e5",       "--1",  "0.30000001", "00000001.5", "123456789012345678901234567890"}) {
    SCOPED_TRACE(word);
    expectStrtofAsFromChars(word);
  }
  // strtof skips the C locale's white space before a number, which from_chars refuses: every one
  // of those characters, before a number, before a sign and alone.
  for (const char space : {' ', '\t', '\n', '\v', '\f', '\r'}) {
    for (const char* after : {"1", "-2.5", "+1", "inf", ""}) {
      SCOPED_TRACE(static_cast<int>(space));
      expectStrtofAsFromChars(std::string(1, space) + after);
    }
  }
  std::mt19937 random(13);
  std::uniform_real_distribution<double> value(-2000.0, 2000.0);
  std::uniform_int_distribution<int> decimals(0, 9);
  char buffer[64];
  for (int i = 0; i < 20000; ++i) {
    std::snprintf(buffer, sizeof buffer, i % 2 ? "%.*f" : "%.*e", decimals(random),
                  value(random) / std::pow(10.0, decimals(random)));
    expectStrtofAsFromChars(buffer);
  }
}

TEST(ObjStatement, DigitRunsAreReadAsOneDigitAtATimeReadsThem) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> length(0, 11), digit(0, 9), other(0, 255);
  for (int i = 0; i < 100000; ++i) {
    std::string text;
    const int digits = length(random);
    for (int d = 0; d < digits; ++d) text += static_cast<char>('0' + digit(random));
    char stop = static_cast<char>(other(random));
    while (stop >= '0' && stop <= '9') stop = static_cast<char>(other(random));
    text += stop;
    text += std::string(static_cast<size_t>(length(random)), '7');
    for (const size_t end : {text.size(), static_cast<size_t>(digits)}) {
      uint32_t value = 0;
      const int count = DrawingObjStatement::digitRun(text.data(), text.data() + end, value);
      int expectedCount = 0;
      uint32_t expected = 0;
      while (expectedCount < 8 && static_cast<size_t>(expectedCount) < end &&
             text[static_cast<size_t>(expectedCount)] >= '0' &&
             text[static_cast<size_t>(expectedCount)] <= '9') {
        expected =
            expected * 10 + static_cast<uint32_t>(text[static_cast<size_t>(expectedCount)] - '0');
        ++expectedCount;
      }
      ASSERT_EQ(count, expectedCount) << text;
      ASSERT_EQ(value, expected) << text;
    }
  }
}

}  // namespace
