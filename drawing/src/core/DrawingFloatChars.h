#pragma once

// std::from_chars for float, where the standard library has it (libstdc++, MSVC's), and the same
// contract through strtof where it does not (libc++ before 17, as in the browser build): no
// leading space, "+" or "0x" taken, a value out of range refused, `ptr` just past the number.

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>
#include <system_error>

struct DrawingFloatChars {
  static std::from_chars_result parse(const char* first, const char* last, float& value) {
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 170000
    return parseWithStrtof(first, last, value);
#else
    return std::from_chars(first, last, value);
#endif
  }

  // The strtof route, on a terminated copy of the word (strtof reads the C locale's digits, which
  // a program that sets no locale keeps).
  static std::from_chars_result parseWithStrtof(const char* first, const char* last, float& value) {
    const auto refused = std::from_chars_result{first, std::errc::invalid_argument};
    if (first == last || *first == '+' || *first == ' ' || *first == '\t' || *first == '\n' ||
        *first == '\r' || *first == '\f' || *first == '\v')
      return refused;
    const char* digits = *first == '-' ? first + 1 : first;
    if (last - digits >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
      // from_chars reads "0x1p3" as the number 0 followed by other text
      value = *first == '-' ? -0.0f : 0.0f;
      return {digits + 1, std::errc()};
    }
    const std::string word(first, last);
    char* stop = nullptr;
    errno = 0;
    const float parsed = std::strtof(word.c_str(), &stop);
    if (stop == word.c_str()) return refused;
    const char* end = first + (stop - word.c_str());
    if (errno == ERANGE) return {end, std::errc::result_out_of_range};
    value = parsed;
    return {end, std::errc()};
  }
};
