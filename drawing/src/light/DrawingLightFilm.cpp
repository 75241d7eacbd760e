// Writing a light frame's sums and counts as a NumPy .npy film, and checking and reading one.

#include "DrawingLightFilm.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "DrawingError.h"
#include "DrawingImageError.h"
#include "DrawingImageSize.h"

namespace {

using Sum = DrawingLightFrame::Sum;

constexpr char kMagic[] = "\x93NUMPY";
// Given apart from the array, whose size also counts the terminating '\0'.
constexpr size_t kMagicBytes = 6;
// The records' fields, as numpy.save writes a structured array's descr.
constexpr const char* kFields[][2] = {
    {"red", "<f8"}, {"green", "<f8"}, {"blue", "<f8"}, {"weight", "<f8"}, {"samples", "<u4"}};
// Must say the same as kFields: encode writes this text, while isFilmFields checks a header
// against the table.
constexpr const char* kFieldsText =
    "[('red', '<f8'), ('green', '<f8'), ('blue', '<f8'), ('weight', '<f8'), ('samples', '<u4')]";
// Nested values deeper than this are no header numpy writes.
constexpr int kMaxDepth = 8;

// A pixel's four doubles, one after another, are its record's first 32 bytes, copied as they are:
// every machine the library is built for is little-endian, as the records are.
static_assert(sizeof(Sum) == 32, "a pixel's sums are four doubles without padding");
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "films are little-endian; a big-endian machine would swap each value's bytes"
#endif

// A header's little-endian length.
uint64_t loadBits(const char* from, int bytes) {
  // Puts the lowest byte first: 0xB6 0x00 gives 182. Without the cast to unsigned char, a byte
  // from 0x80 up could be sign-extended and set the higher bits as well.
  uint64_t bits = 0;
  for (int k = 0; k < bytes; ++k) {
    bits |= static_cast<uint64_t>(static_cast<unsigned char>(from[k])) << (8 * k);
  }
  return bits;
}

// A value of the Python literal a .npy header is: a dict, a list, a tuple, a string, True or
// False (a number 1 or 0, as in Python), or a whole number (past the largest size_t: kHuge).
struct Value {
  enum class Kind { dict, list, tuple, text, boolean, number } kind = Kind::number;
  static constexpr unsigned long long kHuge = std::numeric_limits<unsigned long long>::max();
  std::string text;
  unsigned long long number = 0;
  // Runs parallel to `items`: keys[i] names items[i].
  std::vector<std::string> keys;  // a dict's, one for each item
  std::vector<Value> items;
};

// Reads the header's literal; throws (malformed) on anything else.
class HeaderParser {
 public:
  // Keeps references, so both strings must outlive the parser. The values it returns own their
  // text and do not depend on it.
  HeaderParser(const std::string& text, const std::string& name) : text_(text), name_(name) {}

  // Parses one value and insists that nothing but white space follows, which lets through the
  // spaces and newline that pad a header.
  Value whole() {
    Value value = parse(0);
    skipSpace();
    if (at_ != text_.size()) fail("text after the header's dict");
    return value;
  }

 private:
  const std::string& text_;  // read up to its terminating '\0', which ends every scan below
  const std::string& name_;
  size_t at_ = 0;

  [[noreturn]] void fail(const std::string& what) const {
    DrawingImageError::reject(name_, "a damaged .npy header: " + what,
                              DrawingError::Code::malformed);
  }
  void skipSpace() {
    while (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\t' || text_[at_] == '\r') {
      ++at_;
    }
  }
  // Looks at the next character past any white space without consuming it; callers advance at_
  // themselves. The end of the text is an error here because a value or a closing bracket is still
  // due.
  char next() {
    skipSpace();
    if (at_ == text_.size()) fail("it ends inside a value");
    return text_[at_];
  }
  bool startsWith(const char* word) const {
    return text_.compare(at_, std::strlen(word), word) == 0;
  }

  // Items up to `close`, separated by commas, a comma after the last allowed.
  template <typename Item>
  void sequence(char close, Item item) {
    // at_ stands on the opening bracket, and ends just past the closing one. After a comma the
    // loop tests for `close` again, which is what allows "(2, 3,)". In "[,]" the comma reaches
    // parse as an item and is refused there.
    ++at_;
    while (next() != close) {
      item();
      if (next() == ',') {
        ++at_;
      } else if (next() != close) {
        fail(std::string("no ',' or '") + close + "' after an item");
      }
    }
    ++at_;
  }

  Value parse(int depth) {
    // Each nested value is one more recursive call, so this limit keeps a header of many brackets
    // from exhausting the stack. A film's own header goes to depth 3: dict, list, tuple, string.
    if (depth > kMaxDepth) fail("values nested too deeply");
    Value value;
    const char c = next();
    if (c == '{') {
      value.kind = Value::Kind::dict;
      sequence('}', [&] {
        const Value key = parse(depth + 1);
        if (key.kind != Value::Kind::text) fail("a key that is not a string");
        if (next() != ':') fail("no ':' after a key");
        ++at_;
        value.keys.push_back(key.text);
        value.items.push_back(parse(depth + 1));
      });
    } else if (c == '[' || c == '(') {
      value.kind = c == '[' ? Value::Kind::list : Value::Kind::tuple;
      sequence(c == '[' ? ']' : ')', [&] { value.items.push_back(parse(depth + 1)); });
    } else if (c == '\'' || c == '"') {
      value.kind = Value::Kind::text;
      // Looks for the same quote character that opened the string, so the other kind may stand
      // inside it.
      const size_t end = text_.find(c, at_ + 1);
      if (end == std::string::npos) fail("a string that does not end");
      value.text = text_.substr(at_ + 1, end - at_ - 1);
      // Escapes are not decoded. An escaped quote would have ended the search too early, but the
      // backslash before it is then part of the text and is refused here.
      if (value.text.find('\\') != std::string::npos) fail("a string with an escape");
      at_ = end + 1;
    } else if (startsWith("True") || startsWith("False")) {
      value.kind = Value::Kind::boolean;
      value.number = c == 'T' ? 1 : 0;
      at_ += value.number == 1 ? 4 : 5;
    } else if (c >= '0' && c <= '9') {
      value.kind = Value::Kind::number;
      while (text_[at_] >= '0' && text_[at_] <= '9') {
        const unsigned digit = static_cast<unsigned>(text_[at_++] - '0');
        // Tests before multiplying, so the number sticks at kHuge instead of wrapping to a small,
        // plausible size. With 64 bits, 1844674407370955161 followed by 5 is still exact, while
        // followed by 6 it becomes kHuge. Once there, further digits leave it there.
        value.number =
            value.number > (Value::kHuge - digit) / 10 ? Value::kHuge : value.number * 10 + digit;
      }
      if (text_[at_] == 'L') ++at_;  // as Python 2's numpy wrote sizes
    } else {
      fail(std::string("an unexpected '") + c + "'");
    }
    return value;
  }
};

// For headers that parse properly but describe some other array; hence the code `unsupported`,
// where the parser's own failures are `malformed`.
[[noreturn]] void notAFilm(const std::string& name, const std::string& why) {
  DrawingImageError::reject(name,
                            "a .npy file that is no film (" + why +
                                "; a film's are records of red, green, blue, weight ('<f8') "
                                "and samples ('<u4'), in C order, of 2 dimensions)",
                            DrawingError::Code::unsupported);
}

// Names, types and order must all be those of kFields, because decode copies each record by fixed
// offsets and does not look fields up by name. The count is checked first, so the loop can index
// both lists.
bool isFilmFields(const Value& descr) {
  if (descr.kind != Value::Kind::list || descr.items.size() != std::size(kFields)) return false;
  for (size_t i = 0; i < std::size(kFields); ++i) {
    const Value& field = descr.items[i];
    if (field.kind != Value::Kind::tuple || field.items.size() != 2 ||
        field.items[0].kind != Value::Kind::text || field.items[1].kind != Value::Kind::text ||
        field.items[0].text != kFields[i][0] || field.items[1].text != kFields[i][1]) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Hands `write` the header and then the records in chunks, stopping at the first false. Nothing is
// returned, so the caller has to note a failed write in its own callback. `sums` and `counts` must
// each hold width * height entries, row after row.
void DrawingLightFilm::encode(size_t width, size_t height, const Sum* sums, const uint32_t* counts,
                              const std::function<bool(const char*, size_t)>& write) {
  std::string header = std::string("{'descr': ") + kFieldsText +
                       ", 'fortran_order': False, 'shape': (" + std::to_string(height) + ", " +
                       std::to_string(width) + "), }";
  // Magic, version, a two-byte length, the dict, then spaces and a newline to 64 bytes' edge.
  const size_t unpadded = kMagicBytes + 4 + header.size() + 1;
  // For 640 x 480 the dict is 148 characters and `unpadded` is 159, so 33 spaces and the newline
  // bring the start of the pixels to byte 192. The outer remainder adds no spaces when the length
  // already fits.
  header.append((64 - unpadded % 64) % 64, ' ');
  header += '\n';
  std::string start(kMagic, kMagicBytes);
  start += '\x01';
  // Appended as a character; as a string literal it would count as empty and the minor version
  // would be lost.
  start += '\x00';
  // The length counts the padding and the newline, low byte first. Two bytes are enough: apart
  // from the two sizes and the padding, the dict's text is fixed, so it stays far below 65536.
  start += static_cast<char>(header.size() & 0xFF);
  start += static_cast<char>(header.size() >> 8);
  // The joined string is a temporary that lives until this call returns, so `write` must use the
  // bytes at once and not keep the pointer.
  if (!write((start + header).data(), start.size() + header.size())) return;

  constexpr size_t kChunkPixels = 8192;
  std::vector<char> chunk(kChunkPixels * kPixelBytes);
  const size_t pixels = width * height;
  for (size_t first = 0; first < pixels; first += kChunkPixels) {
    // The last chunk may be short: 640 x 480 is 307200 pixels, which makes 37 full chunks and one
    // of 4096. A frame without pixels writes the header alone.
    const size_t count = std::min(kChunkPixels, pixels - first);
    char* to = chunk.data();
    for (size_t i = first; i < first + count; ++i, to += kPixelBytes) {
      // Copied as bytes because records of 32 + 4 bytes follow one another without padding, so the
      // doubles of every second record are not aligned to 8.
      std::memcpy(to, &sums[i], 32);
      std::memcpy(to + 32, &counts[i], 4);
    }
    if (!write(chunk.data(), count * kPixelBytes)) return;
  }
}

// Checks everything about the file that decode relies on, and returns the frame's size and where
// its records start. Call it before decode, which makes no checks itself. Damage to the header is
// reported before the question of whether a sound header describes a film.
DrawingLightFilm::Layout DrawingLightFilm::layout(const std::string& bytes,
                                                  const std::string& name) {
  if (bytes.size() < kMagicBytes || bytes.compare(0, kMagicBytes, kMagic, kMagicBytes) != 0) {
    DrawingImageError::reject(name, "not a film (a NumPy .npy file)",
                              DrawingError::Code::unknownFormat);
  }
  if (bytes.size() < kMagicBytes + 2) {
    DrawingImageError::reject(name, "a .npy header that ends before its version");
  }
  const int major = static_cast<unsigned char>(bytes[kMagicBytes]);
  const int minor = static_cast<unsigned char>(bytes[kMagicBytes + 1]);
  if ((major != 1 && major != 2 && major != 3) || minor != 0) {
    DrawingImageError::reject(
        name, ".npy format " + std::to_string(major) + "." + std::to_string(minor) + " is not read",
        DrawingError::Code::unsupported);
  }
  // Version 1 stores the header's length in two bytes, 2 and 3 in four, so the dict starts at byte
  // 10 or 12.
  const size_t lengthBytes = major == 1 ? 2 : 4;
  const size_t headerAt = kMagicBytes + 2 + lengthBytes;
  if (bytes.size() < headerAt) {
    DrawingImageError::reject(name, "a .npy header that ends before its length");
  }
  const auto headerBytes =
      static_cast<size_t>(loadBits(bytes.data() + kMagicBytes + 2, static_cast<int>(lengthBytes)));
  // Compares with what is left of the file instead of adding to headerAt, so a huge length cannot
  // overflow the sum.
  if (headerBytes > bytes.size() - headerAt) {
    DrawingImageError::reject(
        name, "a .npy header longer than the file (" + std::to_string(headerBytes) + " bytes)");
  }
  const std::string text = bytes.substr(headerAt, headerBytes);
  // Must stay alive to the end of the function: `found` and the pointers taken from it point into
  // its items.
  const Value header = HeaderParser(text, name).whole();
  if (header.kind != Value::Kind::dict) {
    DrawingImageError::reject(name, "a .npy header that is no dict");
  }
  // descr, fortran_order and shape, each once and nothing else.
  constexpr const char* kKeys[3] = {"descr", "fortran_order", "shape"};
  const Value* found[3] = {nullptr, nullptr, nullptr};
  for (size_t i = 0; i < header.keys.size(); ++i) {
    const std::string& key = header.keys[i];
    size_t k = 0;
    while (k < 3 && key != kKeys[k]) ++k;
    // k is 3 for an unknown key, so it has to be tested before it indexes `found`. A slot already
    // filled means that the key came twice.
    if (k < 3 && found[k] == nullptr) {
      found[k] = &header.items[i];
      continue;
    }
    DrawingImageError::reject(
        name, "a .npy header with the key '" + key + "'" + (k == 3 ? "" : " twice"));
  }
  const Value* descr = found[0];
  const Value* fortran = found[1];
  const Value* shape = found[2];
  if (descr == nullptr || fortran == nullptr || shape == nullptr) {
    DrawingImageError::reject(name, "a .npy header without descr, fortran_order and shape");
  }
  // The kinds are settled first, as the code below reads the number and items without asking
  // again.
  if (fortran->kind != Value::Kind::boolean || shape->kind != Value::Kind::tuple) {
    DrawingImageError::reject(name, "a .npy header whose fortran_order or shape is of no kind");
  }
  for (const Value& dimension : shape->items) {
    if (dimension.kind != Value::Kind::number) {
      DrawingImageError::reject(name, "a .npy shape that is not whole numbers");
    }
  }
  if (!isFilmFields(*descr)) notAFilm(name, "its records are others");
  if (fortran->number == 1) notAFilm(name, "it is in Fortran order");
  if (shape->items.size() != 2) {
    notAFilm(name, "it has " + std::to_string(shape->items.size()) + " dimensions");
  }
  Layout layout;
  // The shape lists rows first, so height comes before width, as encode writes them.
  const unsigned long long height = shape->items[0].number, width = shape->items[1].number;
  // Sizes from the file go through this check while still unsigned long long, so a number held at
  // kHuge arrives as such, before the casts and the product below.
  DrawingImageSize::check(name, width, height);
  layout.width = static_cast<size_t>(width);
  layout.height = static_cast<size_t>(height);
  layout.pixelsAt = headerAt + headerBytes;
  const unsigned long long need = width * height * kPixelBytes;
  const unsigned long long have = bytes.size() - layout.pixelsAt;
  // The length must be exact: bytes left over after the last record are refused just like missing
  // ones.
  if (have != need) {
    DrawingImageError::reject(name, std::to_string(have) + " bytes of pixels where " +
                                        std::to_string(width) + " x " + std::to_string(height) +
                                        " need " + std::to_string(need) +
                                        (have < need ? " (truncated)" : ""));
  }
  return layout;
}

// The reverse of encode's copying. `data` must point at the first record, which is layout's
// pixelsAt, with `pixels` whole records behind it, and both outputs must have room for that many
// entries. Copying bytes means that `data` needs no alignment.
void DrawingLightFilm::decode(const char* data, size_t pixels, Sum* sums, uint32_t* counts) {
  for (size_t i = 0; i < pixels; ++i, data += kPixelBytes) {
    std::memcpy(&sums[i], data, 32);
    std::memcpy(&counts[i], data + 32, 4);
  }
}
