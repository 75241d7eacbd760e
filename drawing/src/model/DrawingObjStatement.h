#pragma once

// One statement of an OBJ or MTL file: its keyword and the words after it, read from a line with
// the comment removed, and the one rule for numbers both files use (a float, "+" allowed, nothing
// else in the word, finite). A malformed statement throws DrawingModelError naming the file and
// line.

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "DrawingFloatChars.h"

class DrawingObjStatement {
 public:
  // `words` is storage the caller reuses from line to line, so reading a line allocates nothing.
  DrawingObjStatement(std::string_view line, const std::string& file, size_t number,
                      std::vector<std::string_view>& words);

  // Calls `each` with every statement of `text`, a whole file, in order.
  template <typename Each>
  static void forEach(std::string_view text, const std::string& file, Each each);

  // The number rule: true and `value` when the word from `begin` to `end` is a number.
  static bool parseNumber(const char* begin, const char* end, float& value) {
    // from_chars takes no sign "+"; OBJ writers seldom write one, but it is a number.
    const char* start = begin < end && *begin == '+' ? begin + 1 : begin;
    if (shortDecimal(start, end, value)) return true;
    const auto [stop, error] = DrawingFloatChars::parse(start, end, value);
    return start != end && error == std::errc() && stop == end && std::isfinite(value);
  }
  // The reason a word that is not a number is refused.
  static std::string notANumber(std::string_view word);

  bool empty() const { return words_.empty(); }
  std::string_view keyword() const { return words_[0]; }
  size_t arguments() const { return words_.size() - 1; }
  std::string_view argument(size_t i) const { return words_[i + 1]; }
  // The rest of the line after the keyword, for names that may contain spaces.
  std::string rest() const { return restFrom(0); }
  // The words from argument `first` on, joined by single spaces.
  std::string restFrom(size_t first) const;

  float number(size_t i) const;
  void needArguments(size_t least) const;
  [[noreturn]] void reject(const std::string& reason) const;
  std::string where() const { return file_ + ":" + std::to_string(number_); }
  size_t line() const { return number_; }

 public:
  // The common case, as exporters write numbers ("-0.707107", "12.5"): a sign, at most 7 digits
  // around a point, read from the start of [at, end): where it stops (the first character that
  // is not part of it), and `value`; nullptr, with nothing decided, when the text does not start
  // so. Both the digits as an integer and the power of ten are exact floats, so one division
  // gives the correctly rounded value, as from_chars would.
  static const char* shortDecimalFrom(const char* at, const char* end, float& value) {
    const bool negative = at < end && *at == '-';
    if (negative) ++at;
    uint32_t whole = 0, fraction = 0;
    const int wholeDigits = digitRun(at, end, whole);
    at += wholeDigits;
    int fractionDigits = 0;
    if (at < end && *at == '.') {
      ++at;
      fractionDigits = digitRun(at, end, fraction);
      at += fractionDigits;
    }
    const int digits = wholeDigits + fractionDigits;
    if (digits == 0 || digits > 7) return nullptr;
    // Up to 10^8, for every count digitRun can give.
    static constexpr uint32_t kPowers[] = {1,      10,      100,      1000,     10000,
                                           100000, 1000000, 10000000, 100000000};
    const float magnitude = static_cast<float>(whole * kPowers[fractionDigits] + fraction) /
                            static_cast<float>(kPowers[fractionDigits]);
    value = negative ? -magnitude : magnitude;
    return at;
  }

 private:
  // The common case when it is the whole word from `at` to `end`.
  static bool shortDecimal(const char* at, const char* end, float& value) {
    float read = 0;
    if (shortDecimalFrom(at, end, read) != end) return false;
    value = read;
    return true;
  }

 public:
  // The digits at the start of [at, end), at most 8 of them: how many, and their value; 8 means
  // more may follow. Eight bytes at a time where the text allows: each byte less '0', the first
  // that is no digit found by its high bit, the digits before it combined pairwise by
  // multiplication.
  static int digitRun(const char* at, const char* end, uint32_t& value) {
#if defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (end - at >= 8) {
      uint64_t bytes = 0;
      std::memcpy(&bytes, at, 8);
      uint64_t values = bytes - 0x3030303030303030ull;
      // Borrows and carries run only towards later bytes: the first byte that is no digit, and
      // every digit before it, are read exactly.
      const uint64_t notDigits =
          ((values + 0x7676767676767676ull) | values) & 0x8080808080808080ull;
      const int count = notDigits == 0 ? 8 : __builtin_ctzll(notDigits) / 8;
      if (count == 0) {
        value = 0;
        return 0;
      }
      values <<= 8 * (8 - count);  // the digits to the top, zeros before them
      values = values * 10 + (values >> 8);
      values = (((values & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
                (((values >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
               32;
      value = static_cast<uint32_t>(values);
      return count;
    }
#endif
    int count = 0;
    value = 0;
    for (; at < end && count < 8 && static_cast<unsigned>(*at - '0') < 10; ++at, ++count) {
      value = value * 10 + static_cast<uint32_t>(*at - '0');
    }
    return count;
  }

 private:
  const std::string& file_;
  size_t number_;
  std::vector<std::string_view>& words_;
};

template <typename Each>
void DrawingObjStatement::forEach(std::string_view text, const std::string& file, Each each) {
  size_t number = 0;
  std::vector<std::string_view> words;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++number;
    const DrawingObjStatement statement(line, file, number, words);
    if (!statement.empty()) each(statement);
    start = end + 1;
  }
}
