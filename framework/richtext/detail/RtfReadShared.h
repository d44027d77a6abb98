#pragma once
// What the RTF reader's files share: input modes, destinations as stored, hex digits, and the
// control-word reader that the text loop inlines.
#include <cstdint>
#include <cstring>

#include "framework/richtext/CRTFParser.h"
#include "framework/richtext/detail/RtfKeywords.h"
#include "framework/richtext/detail/RtfScan.h"

namespace rtf_read {

constexpr uint32_t kModeNormal = 0;
constexpr uint32_t kModeBinary = 1;
constexpr uint32_t kModeHex = 2;

constexpr uint32_t Dest(RtfDestination d) { return static_cast<uint32_t>(d); }

inline int32_t HexDigit(char16_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace rtf_read

inline void CRTFParser::SetParameter(ControlWord& word, bool negative, uint64_t value) {
  // The digits were held to 2^31, which saturates either sign.
  if (negative) {
    word.parameter = value >= 0x80000000u ? INT32_MIN : -static_cast<int32_t>(value);
  } else {
    word.parameter = value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
  }
  longParameter_ = value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

// Inline: the text loop reads nearly every word through it, and the word stays in registers.
[[gnu::always_inline]] inline const uint8_t* CRTFParser::ReadControlWordAt(const uint8_t* start,
                                                                           const uint8_t* end,
                                                                           ControlWord& word) {
  // Most words are a few letters and a short number, whole in the input buffer: their parts
  // follow from one look at sixteen bytes. Longer words, and words near the buffer's end, take
  // the general reader.
  rtf_scan::WordShape shape;
  // The window, and eight bytes for the digits from inside it.
  if (end - start < 24 || !rtf_scan::ShapeOfWord(start, shape)) return nullptr;
  const uint32_t value =
      shape.digits > 0 ? rtf_scan::DigitsValue(start + shape.digitsAt, shape.digits) : 0;
  word.text = reinterpret_cast<const char*>(start);
  word.length = shape.letters;
  // The prefix is the word's first eight bytes as they lie: one load.
  uint64_t prefix = 0;
  std::memcpy(&prefix, start, 8);
  if (shape.letters < 8) prefix &= (uint64_t{1} << (8 * shape.letters)) - 1;
  word.prefix = prefix;
  word.tooLong = false;
  word.hasParameter = shape.digits > 0;
  SetParameter(word, shape.negative, value);
  return start + shape.next;
}
