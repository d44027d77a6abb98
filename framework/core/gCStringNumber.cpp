// Number parsing and number texts. These texts are stored in settings, string tables and
// recorded scripts, so they never depend on the locale and keep their exact historic form:
// "%g" exponents have at least three digits and hexadecimal texts have eleven code units.
#include <charconv>
#include <cmath>

#include "framework/core/PointRect.h"
#include "framework/core/gCString.h"

namespace {
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsHexLetter(char16_t c) { return (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }
bool IsBlank(char16_t c) { return c == u'\t' || c == u' ' || c == u'\n' || c == u'\r'; }

// Widens the exponent of a printf-style text to at least three digits ("1e+06" -> "1e+006").
// `out` must have room for one more character per missing digit.
int WidenExponent(char* out, int n) {
  int e = 0;
  while (e < n && out[e] != 'e') ++e;
  if (e == n) return n;
  int digits = n - (e + 2);
  for (; digits < 3; ++digits, ++n) {
    for (int i = n; i > e + 2; --i) out[i] = out[i - 1];
    out[e + 2] = '0';
  }
  return n;
}

// These texts round an exact decimal tie away from zero (0.125 to two places is "0.13"), where
// to_chars rounds it to even. A float widened to a double has a finite decimal expansion, so a
// tie shows exactly: the first digit dropped is 5 and every later one 0. Such a value is moved
// one double step away from zero, past the tie; with a float's few bits, nothing else rounds
// differently.
bool TieAt(const char* end, const char* firstDropped) {
  if (firstDropped >= end || *firstDropped != '5') return false;
  for (const char* c = firstDropped + 1; c < end && *c != 'e'; ++c)
    if (*c != '0') return false;
  return true;
}

double PastTie(double value) { return std::nextafter(value, value < 0 ? -HUGE_VAL : HUGE_VAL); }

// A float's exact expansion has at most 112 significant digits and ends by the 149th place.
constexpr int kExactDigits = 150;

// The value to hand to a "%.<places>f" form.
double TiesAwayFixed(double value, int places) {
  if (!std::isfinite(value) || places >= kExactDigits - 1) return value;
  char exact[kExactDigits + 48];
  const auto r =
      std::to_chars(exact, exact + sizeof exact, value, std::chars_format::fixed, kExactDigits - 1);
  const char* point = exact;
  while (point < r.ptr && *point != '.') ++point;
  return TieAt(r.ptr, point + 1 + places) ? PastTie(value) : value;
}

// The value to hand to a six-digit "%g" form: the seventh significant digit decides.
double TiesAwayG(double value) {
  if (!std::isfinite(value)) return value;
  char exact[kExactDigits + 16];
  const auto r = std::to_chars(exact, exact + sizeof exact, value, std::chars_format::scientific,
                               kExactDigits);
  const char* first = exact + (exact[0] == '-' ? 1 : 0);
  // d.ddddd: the sixth digit after the point is the seventh significant one.
  return TieAt(r.ptr, first + 7) ? PastTie(value) : value;
}

// "%g" of a 32-bit real widened to 64 bits, in the C locale. Returns the text's length.
int FormatG(char* out, int size, float value) {
  auto r = std::to_chars(out, out + size - 3, TiesAwayG(static_cast<double>(value)),
                         std::chars_format::general, 6);
  return WidenExponent(out, static_cast<int>(r.ptr - out));
}

gCString AsciiToString(const char* text, int n, int64_t reserve) {
  gCString s;
  if (s.Reserve(reserve) != 0 || s.Reserve(n) != 0) return s;
  for (int i = 0; i < n; ++i) s.Buffer()[i] = static_cast<char16_t>(text[i]);
  s.SetLength(n);
  return s;
}

// Numbers are formatted into a fresh string of capacity 32, room enough for any of them.
constexpr int64_t kNumberReserve = 30;

gCString Joined(const gCString& a, const gCString& b) {
  return a.Concat(gCString(u", ")).Concat(b);
}
}  // namespace

int32_t gCString::ToInt() const {
  if (!buffer_) return 0;
  int64_t first = 0;
  int64_t end = length_;
  while (first < end && IsBlank(buffer_[first])) ++first;
  while (end > first && IsBlank(buffer_[end - 1])) --end;
  if (first == end) return 0;
  bool negative = false;
  int64_t start = first;
  for (int64_t i = first; i < end; ++i)
    if (buffer_[i] == u'-') {
      negative = true;
      start = i + 1;
      break;
    }
  uint32_t base = 10;
  for (int64_t i = first; i < end; ++i)
    if (buffer_[i] == u'x' || buffer_[i] == u'X') {
      base = 16;
      start = i + 1;
      break;
    }
  // Base 16 reads the text upper-cased; base 10 accepts "A" to "F" too but not lower case.
  uint32_t value = 0;
  for (int64_t i = start; i < end; ++i) {
    char16_t c = buffer_[i];
    if (base == 16 && c >= u'a' && c <= u'z') c -= 32;
    uint32_t digit;
    if (IsDigit(c))
      digit = c - u'0';
    else if (c >= u'A' && c <= u'F')
      digit = c - u'A' + 10;
    else
      break;
    value = value * base + digit;
  }
  return static_cast<int32_t>(negative ? 0u - value : value);
}

bool gCString::IsNumber() const {
  if (!buffer_ || length_ == 0) return false;
  if (!IsDigit(buffer_[0]) && buffer_[0] != u'-') return false;
  bool hex = false;
  for (int64_t i = 1; i < length_; ++i) {
    char16_t c = buffer_[i];
    if (c == u'x' || c == u'X') {
      if (hex) return false;
      hex = true;
    } else if (!IsDigit(c) && !(hex && IsHexLetter(c))) {
      return false;
    }
  }
  return true;
}

bool gCString::IsReal() const {
  if (!buffer_ || length_ == 0) return false;
  int64_t dot = 0;
  while (dot < length_ && buffer_[dot] != u'.') ++dot;
  if (dot == length_) return IsNumber();
  for (int64_t i = 1; i < dot; ++i)
    if (buffer_[i] == u'-') return false;
  int64_t e = dot + 1;
  for (; e < length_ && buffer_[e] != u'e'; ++e)
    if (!IsDigit(buffer_[e])) return false;
  for (int64_t i = e + 2; i < length_; ++i)
    if (buffer_[i] == u'-') return false;
  return true;
}

gCStatus gCString::FromFloat(float value, uint32_t decimals) {
  char text[256];
  int n;
  if (decimals == 0xFFFFFFFFu) {
    n = FormatG(text, sizeof text, value);
  } else {
    // A float's exact decimal expansion ends by the 149th place; more places would only be
    // zeros, so the bounded buffer stops there.
    int places = decimals > 149 ? 149 : static_cast<int>(decimals);
    auto r =
        std::to_chars(text, text + sizeof text, TiesAwayFixed(static_cast<double>(value), places),
                      std::chars_format::fixed, places);
    n = r.ec == std::errc() ? static_cast<int>(r.ptr - text) : 0;
  }
  text[n] = 0;
  return AssignAnsiN(text, n);
}

gCString gCString::FromInt(int32_t value) {
  char text[16];
  auto r = std::to_chars(text, text + sizeof text, value);
  return AsciiToString(text, static_cast<int>(r.ptr - text), kNumberReserve);
}

gCString gCString::FromUInt(uint32_t value) {
  char text[16];
  auto r = std::to_chars(text, text + sizeof text, value);
  return AsciiToString(text, static_cast<int>(r.ptr - text), kNumberReserve);
}

gCString gCString::FromReal(float value) {
  char text[40];
  int n = FormatG(text, sizeof text, value);
  return AsciiToString(text, n, kNumberReserve);
}

gCString gCString::FromHex(uint32_t value) {
  char text[11] = {'0', 'x', '0'};
  for (int i = 0; i < 8; ++i) {
    uint32_t nibble = (value >> (28 - 4 * i)) & 0xF;
    text[3 + i] = static_cast<char>(nibble < 10 ? 48 + nibble : 55 + nibble);
  }
  return AsciiToString(text, 11, 11);
}

gCString gCString::FromReal3(float a, float b, float c) {
  return Joined(Joined(FromReal(a), FromReal(b)), FromReal(c));
}

// The copy comes first, so running out of memory later still leaves the first part.
gCString gCString::ConcatUInt(uint32_t value) const {
  gCString result(*this);
  (void)result.Insert(FromUInt(value), result.length_);  // the copy made first is kept
  return result;
}

gCString gCString::ConcatReal(float value) const {
  gCString result(*this);
  (void)result.Insert(FromReal(value), result.length_);
  return result;
}

gCString gCString::FromIPoint(const IPoint& point) {
  return Joined(FromInt(point.x), FromInt(point.y));
}

gCString gCString::FromFPoint(const FPoint& point) {
  return Joined(FromReal(point.x), FromReal(point.y));
}

gCString gCString::FromFRect(const FRect& rect) {
  return Joined(FromFPoint({rect.left, rect.top}), FromFPoint({rect.right, rect.bottom}));
}
