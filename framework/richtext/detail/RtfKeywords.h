#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

// The control words the RTF reader knows, and what each does. Words not in the table are
// ignored, or skip their group after "\*".
enum class RtfKind : uint8_t { kCharacter, kDestination, kProperty, kSpecial };

enum class RtfDestination : uint8_t { kText = 0, kFontTable, kFontEntry, kColourTable, kSkipped };

// Which state a property changes (and marks changed).
enum class RtfTarget : uint8_t { kCharacter, kParagraph, kSection, kDocument, kColour };

enum class RtfProperty : uint8_t {
  kBold,
  kItalic,
  kUnderline,
  kUnicodeSkip,
  kLeftIndent,
  kRightIndent,
  kFirstIndent,
  kAlignment,
  kColumns,
  kBreakKind,
  kPageNumberX,
  kPageNumberY,
  kPageNumberFormat,
  kPaperWidth,
  kPaperHeight,
  kMarginLeft,
  kMarginRight,
  kMarginTop,
  kMarginBottom,
  kPageNumberStart,
  kFacingPages,
  kLandscape,
  kRed,
  kGreen,
  kBlue,
};

enum class RtfSpecial : uint8_t {
  kCustomA,  // .. kCustomA + 3 for d
  kCustomB,
  kCustomC,
  kCustomD,
  kFont,
  kFontSize,
  kFontFamily,
  kCharset,
  kPlain,
  kColour,
  kUnicode,
  kParagraphDefault,
  kAnsiCodePage,
  kBinary,
  kHex,
  kSkipUnknown,
  kDefaultFont,
  // A character style's number: known, so "\*" keeps its group's text; the style's look is
  // not applied.
  kCharacterStyle,
};

struct RtfKeyword {
  const char* word;
  int32_t defaultValue;
  bool passDefault;  // the default is used even when the word carries a parameter
  RtfKind kind;
  // The character (a UTF-16 unit), destination, property or special, as the kind says.
  uint16_t index;
};

// Stored bytes are 8 bits or 32 bits wide.
struct RtfPropertyInfo {
  RtfTarget target;
  bool isByte;
};

// The row for an exact word (letters, or the one character of a control symbol); null when
// the table has none.
const RtfKeyword* FindRtfKeyword(const char* word);
const RtfKeyword* FindRtfKeyword(const char* word, size_t length);
// The same, for a reader that has the word's prefix (RtfKeywordPrefix) at hand already.
const RtfKeyword* FindRtfKeyword(const char* word, size_t length, uint64_t prefix);

// The first eight letters of a word as they lie in memory, read as one native u64 (the rest
// zero): a reader scanning a buffer gets them with one load. Together with the length they
// pick the word's slot.
constexpr uint64_t RtfKeywordPrefix(const char* word, size_t length) {
  uint64_t prefix = 0;
  for (size_t i = 0; i < length && i < 8; ++i) {
    const uint32_t shift = std::endian::native == std::endian::little
                               ? static_cast<uint32_t>(8 * i)
                               : static_cast<uint32_t>(56 - 8 * i);
    prefix |= static_cast<uint64_t>(static_cast<uint8_t>(word[i])) << shift;
  }
  return prefix;
}
constexpr uint32_t RtfKeywordHash(uint64_t prefix, size_t length) {
  return static_cast<uint32_t>((prefix * 0x9E3779B97F4A7C15ull) >> 40) ^
         static_cast<uint32_t>(length);
}
RtfPropertyInfo GetRtfPropertyInfo(RtfProperty property);
// The rows in order; null past the last.
const RtfKeyword* RtfKeywordRow(size_t index);
