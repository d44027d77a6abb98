#pragma once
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
// The same, for a reader that hashed the word as it read it (RtfKeywordHashStep from
// kRtfKeywordHashStart over its characters).
const RtfKeyword* FindRtfKeyword(const char* word, size_t length, uint32_t hash);
constexpr uint32_t kRtfKeywordHashStart = 2166136261u;
inline uint32_t RtfKeywordHashStep(uint32_t hash, uint8_t c) { return (hash ^ c) * 16777619u; }
RtfPropertyInfo GetRtfPropertyInfo(RtfProperty property);
// The rows in order; null past the last.
const RtfKeyword* RtfKeywordRow(size_t index);
