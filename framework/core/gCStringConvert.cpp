// 8-bit conversions: Windows-1252 for the program's own 8-bit text, whatever the locale, and
// UTF-8 for the OS boundary.
#include <cstring>

#include "framework/core/AllocHooks.h"
#include "framework/core/gCString.h"

namespace {
// Windows-1252 0x80 to 0x9F. The five bytes the code page leaves undefined map to the C1
// controls of the same value, as the system conversion does, so every byte round-trips.
constexpr char16_t k1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t AnsiToUnit(unsigned char b) {
  return (b >= 0x80 && b < 0xA0) ? k1252High[b - 0x80] : static_cast<char16_t>(b);
}

// The byte for a code unit, or 0 when Windows-1252 has no such character.
unsigned char UnitToAnsi(char16_t u) {
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<unsigned char>(u);
  for (int i = 0; i < 32; ++i)
    if (k1252High[i] == u) return static_cast<unsigned char>(0x80 + i);
  return 0;
}

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// A stray byte of a file name is carried as U+DC80 to U+DCFF, a lone low surrogate that no
// valid UTF-8 decodes to, and becomes that byte again on the way out.
constexpr char16_t kEscapeBase = 0xDC00;

// Length of the valid UTF-8 sequence at p (n bytes left), or 0 when the byte must be escaped.
// Overlong forms, encoded surrogates and values past U+10FFFF are invalid.
int Utf8Sequence(const unsigned char* p, int64_t n, uint32_t& cp) {
  unsigned char b = p[0];
  if (b < 0x80) {
    cp = b;
    return 1;
  }
  int len;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    cp = b & 0x0F;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    cp = b & 0x07;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (n < len) return 0;
  for (int i = 1; i < len; ++i) {
    unsigned char c = p[i];
    if (c < (i == 1 ? lo : 0x80) || c > (i == 1 ? hi : 0xBF)) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  return len;
}

// Walks the UTF-8 text and calls emit for each code unit; returns the number of units.
template <typename Emit>
int64_t DecodeUtf8(const unsigned char* p, int64_t n, Emit emit) {
  int64_t units = 0;
  for (int64_t i = 0; i < n;) {
    uint32_t cp = 0;
    int len = Utf8Sequence(p + i, n - i, cp);
    if (len == 0) {
      emit(static_cast<char16_t>(kEscapeBase + p[i]));
      ++units;
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      emit(static_cast<char16_t>(0xD800 + (cp >> 10)));
      emit(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
      units += 2;
    } else {
      emit(static_cast<char16_t>(cp));
      ++units;
    }
    i += len;
  }
  return units;
}

// Room for `capacity` bytes and the zero, or null.
char* AllocateBytes(uint64_t capacity) { return static_cast<char*>(gCAlloc(capacity + 1)); }
}  // namespace

gCByteString::gCByteString(gCByteString&& other) noexcept
    : data_(other.data_), size_(other.size_), failed_(other.failed_) {
  other.data_ = nullptr;
  other.size_ = 0;
}

gCByteString& gCByteString::operator=(gCByteString&& other) noexcept {
  if (this != &other) {
    gCFree(data_);
    data_ = other.data_;
    size_ = other.size_;
    failed_ = other.failed_;
    other.data_ = nullptr;
    other.size_ = 0;
  }
  return *this;
}

gCByteString::~gCByteString() { gCFree(data_); }

gCByteString gCByteString::Adopt(char* data, uint64_t size) {
  gCByteString s;
  s.data_ = data;
  s.size_ = size;
  return s;
}

gCByteString gCByteString::Failure() {
  gCByteString s;
  s.failed_ = true;
  return s;
}

char16_t Windows1252ToUnit(uint8_t byte) { return AnsiToUnit(byte); }

gCStatus gCString::AssignAnsi(const char* text) { return AssignAnsiN(text, -1); }

gCStatus gCString::AssignAnsiN(const char* text, int64_t count) {
  if (text && count < 0) count = static_cast<int64_t>(std::strlen(text));
  if (!text || count <= 0) {
    Empty();
    return 0;
  }
  if (!Grow(count)) return 5;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  for (int64_t i = 0; i < count; ++i) buffer_[i] = AnsiToUnit(bytes[i]);
  length_ = count;
  buffer_[length_] = 0;
  return 0;
}

gCByteString gCString::ToAnsi() const {
  // One byte per character at most: a surrogate pair becomes a single '?'.
  char* out = AllocateBytes(static_cast<uint64_t>(length_));
  if (!out) return gCByteString::Failure();
  int64_t n = 0;
  for (int64_t i = 0; i < length_; ++i) {
    char16_t u = buffer_[i];
    if (IsHigh(u) && i + 1 < length_ && IsLow(buffer_[i + 1])) ++i;
    unsigned char b = UnitToAnsi(u);
    out[n++] = static_cast<char>((b || u == 0) ? b : '?');
  }
  out[n] = 0;
  return gCByteString::Adopt(out, static_cast<uint64_t>(n));
}

gCStatus gCString::AssignUtf8(const char* text, int64_t count) {
  if (text && count < 0) count = static_cast<int64_t>(std::strlen(text));
  if (!text || count <= 0) {
    Empty();
    return 0;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  int64_t units = DecodeUtf8(bytes, count, [](char16_t) {});
  if (!Grow(units)) return 5;
  int64_t n = 0;
  DecodeUtf8(bytes, count, [&](char16_t u) { buffer_[n++] = u; });
  length_ = n;
  buffer_[length_] = 0;
  return 0;
}

gCByteString gCString::ToUtf8() const {
  char* out = AllocateBytes(static_cast<uint64_t>(length_) * 3);
  if (!out) return gCByteString::Failure();
  auto* p = reinterpret_cast<unsigned char*>(out);
  int64_t n = 0;
  for (int64_t i = 0; i < length_; ++i) {
    uint32_t cp = buffer_[i];
    if (IsHigh(buffer_[i]) && i + 1 < length_ && IsLow(buffer_[i + 1])) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (buffer_[++i] - 0xDC00u);
    } else if (cp >= 0xDC80 && cp <= 0xDCFF) {
      p[n++] = static_cast<unsigned char>(cp - kEscapeBase);
      continue;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      p[n++] = '?';  // a lone surrogate that no decoded name produces
      continue;
    }
    if (cp < 0x80) {
      p[n++] = static_cast<unsigned char>(cp);
    } else if (cp < 0x800) {
      p[n++] = static_cast<unsigned char>(0xC0 | (cp >> 6));
      p[n++] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      p[n++] = static_cast<unsigned char>(0xE0 | (cp >> 12));
      p[n++] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
      p[n++] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    } else {
      p[n++] = static_cast<unsigned char>(0xF0 | (cp >> 18));
      p[n++] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
      p[n++] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
      p[n++] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    }
  }
  out[n] = 0;
  return gCByteString::Adopt(out, static_cast<uint64_t>(n));
}

bool gCString::HasNul() const {
  for (int64_t i = 0; i < length_; ++i)
    if (buffer_[i] == 0) return true;
  return false;
}

gCByteString gCString::ToFileName() const { return HasNul() ? gCByteString::Failure() : ToUtf8(); }
