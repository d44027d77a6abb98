#pragma once
// Sixteen bytes of RTF looked at together: where plain text ends, and the parts of a control
// word. The reader meets one of these at almost every byte; testing the bytes one by one costs
// a branch each that the processor cannot foresee in text of words of every length. SSE2, which
// both builds have; elsewhere the scans answer "not here" and the byte-wise reader takes over.
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rtf_scan {

#if defined(__SSE2__)
// Bit i set where byte i of the sixteen is a letter, digit, "-" or blank.
struct ByteClasses {
  uint32_t letters;
  uint32_t digits;
  uint32_t minus;
  uint32_t blanks;
};

inline ByteClasses Classify(const uint8_t* bytes) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  // x <= limit, unsigned, as min(x, limit) == x.
  const auto atMost = [](__m128i x, char limit) {
    return _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(limit)), x);
  };
  const __m128i fromA = _mm_sub_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
  const __m128i from0 = _mm_sub_epi8(v, _mm_set1_epi8('0'));
  return {static_cast<uint32_t>(_mm_movemask_epi8(atMost(fromA, 'z' - 'a'))),
          static_cast<uint32_t>(_mm_movemask_epi8(atMost(from0, 9))),
          static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('-')))),
          static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))))};
}

// Of sixteen bytes, how many come before the first that ends plain text (a backslash, a brace,
// CR, LF, NUL or a byte from 0x80); 16 when none does. Each byte is also stored as a UTF-16
// unit at `out`, all sixteen, so `out` needs room for sixteen.
inline int32_t CopyPlain16(const uint8_t* bytes, char16_t* out) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i zero = _mm_setzero_si128();
  const auto is = [&v](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
  const __m128i special =
      _mm_or_si128(_mm_or_si128(_mm_or_si128(is('\\'), is('{')), _mm_or_si128(is('}'), is('\r'))),
                   _mm_or_si128(_mm_or_si128(is('\n'), is('\0')), _mm_cmplt_epi8(v, zero)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(v, zero));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(v, zero));
  return std::countr_zero(static_cast<uint32_t>(_mm_movemask_epi8(special)) | 0x10000u);
}
#endif

// The shape of a control word whose letters start a window of sixteen bytes.
struct WordShape {
  int32_t letters;
  bool negative;
  int32_t digitsAt;  // where the digits start, after the "-" if any
  int32_t digits;
  int32_t next;  // where reading goes on: past the delimiter when it is a blank
};

// False when the word does not end inside the window or has eight digits or more.
inline bool ShapeOfWord(const uint8_t* bytes, WordShape& shape) {
#if defined(__SSE2__)
  const ByteClasses classes = Classify(bytes);
  // The masks hold 16 bits, so the counts stop at 16.
  const auto letters = static_cast<int32_t>(std::countr_zero(~classes.letters));
  const bool negative = (classes.minus >> letters & 1) != 0;
  const int32_t digitsAt = letters + (negative ? 1 : 0);
  const auto digits = static_cast<int32_t>(std::countr_zero(~(classes.digits >> digitsAt)));
  const int32_t delimiter = digitsAt + digits;
  if (letters == 0 || delimiter >= 16 || digits >= 8) return false;
  shape = {letters, negative, digitsAt, digits,
           delimiter + static_cast<int32_t>(classes.blanks >> delimiter & 1)};
  return true;
#else
  (void)bytes;
  (void)shape;
  return false;
#endif
}

// The value of `count` (1 to 7) digits at `bytes`, which must have eight bytes readable (on a
// little-endian machine, as ShapeOfWord's users are): the
// digits move to the top of a u64 with '0's below, then pairs, fours and eights are combined by
// multiplication.
inline uint32_t DigitsValue(const uint8_t* bytes, int32_t count) {
  constexpr uint64_t kZeros = 0x3030303030303030ull;
  uint64_t v = 0;
  std::memcpy(&v, bytes, 8);
  const auto shift = static_cast<uint32_t>(8 * (8 - count));
  v = ((v << shift) | (kZeros >> (64 - shift))) - kZeros;
  v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFull;
  v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFull;
  return static_cast<uint32_t>((v * 10000 + (v >> 32)) & 0xFFFFFFFFull);
}

}  // namespace rtf_scan
