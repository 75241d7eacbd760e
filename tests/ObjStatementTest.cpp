// The model loader's one number rule, which a fast path for short decimals serves first: on
// every kind of word (short and long decimals, exponents, signs, what is no number), it decides
// exactly as std::from_chars does, bit for bit. And the digit runs the face reader takes indices
// from, eight bytes at a time, against a plain reading.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "DrawingObjStatement.h"

namespace {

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
    uint32_t a = 0, b = 0;
    std::memcpy(&a, &actual, 4);
    std::memcpy(&b, &expected, 4);
    ASSERT_EQ(a, b) << "'" << word << "': " << actual << " instead of " << expected;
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
