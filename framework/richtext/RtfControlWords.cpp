/*
 * Reads RTF control words and carries them out. ReadControlWord fills a ControlWord, from the
 * buffer in one go where possible and otherwise character by character; TranslateKeyword finds its
 * row in the keyword table and acts on the kind: a character, a destination, a property or a
 * special action. Most results land in state_, along with flags that say which group of settings
 * changed. Others stay in parser fields for the input that follows, such as the input mode, the
 * binary count or skipUnknown_, which one word sets and the next one uses up.
 */
#include <cstring>

#include "framework/richtext/CRTFParser.h"
#include "framework/richtext/detail/RtfKeywords.h"
#include "framework/richtext/detail/RtfReadShared.h"

using rtf_read::Dest;
using rtf_read::kModeBinary;
using rtf_read::kModeHex;

namespace {

// Letters and digits of control words, as a table: every byte of a word is tested.
constexpr uint8_t kLetter = 1;
constexpr uint8_t kDigit = 2;
// Bytes that are neither set here stay 0, among them everything from 128 up, so the answer does
// not depend on the locale.
struct CharClasses {
  uint8_t of[256] = {};
  CharClasses() {
    for (int c = 'a'; c <= 'z'; ++c) of[c] = of[c - 'a' + 'A'] = kLetter;
    for (int c = '0'; c <= '9'; ++c) of[c] = kDigit;
  }
};
const CharClasses kClasses;

bool IsLetter(uint8_t c) { return kClasses.of[c] == kLetter; }

bool IsDigit(uint8_t c) { return kClasses.of[c] == kDigit; }
// The range test comes before the cast: U+0141 cut down to a byte would be 0x41 and pass for the
// letter A.
bool IsLetter(char16_t c) { return c < 256 && IsLetter(static_cast<uint8_t>(c)); }
bool IsDigit(char16_t c) { return c < 256 && IsDigit(static_cast<uint8_t>(c)); }

// Sizes outside this make the renderer ask for absurd glyphs.
float HeldSize(float size) {
  // Written as a negated comparison so that a NaN, which fails every comparison, ends at the lower
  // limit too.
  if (!(size >= 0.01f)) return 0.01f;
  return size > 2000.0f ? 2000.0f : size;
}

}  // namespace

// On false the read position has not moved, so ReadControlWord can start over at the same
// character.
bool CRTFParser::ReadControlWordInBuffer(ControlWord& word) {
  if (!text8_) return false;
  const uint8_t* const after =
      ReadControlWordAt(buffer_ + bufferPosition_, buffer_ + bufferFill_, word);
  if (after == nullptr) return false;
  bufferPosition_ = static_cast<int32_t>(after - buffer_);
  return true;
}

// Input that ends before the word is closed gives kStatusInvalidFile, even right after a complete
// name, since one character past the word is needed to see its end.
gCStatus CRTFParser::ReadControlWord(ControlWord& word) {
  if (ReadControlWordInBuffer(word)) return 0;
  // The letters gather in a local array: stores through the caller's record could alias the
  // input buffer's position, and would cost a reload for every letter.
  char name[32];
  int32_t letters = 0;
  char16_t c = 0;
  if (!NextChar(c)) return kStatusInvalidFile;
  // A symbol is exactly one character: it takes no parameter, and a space after it is left in the
  // input as text.
  if (!IsLetter(c)) {
    // A control symbol; a character outside ASCII names no row.
    word.word[0] = c < 128 ? static_cast<char>(c) : '\x7f';
    word.word[1] = 0;
    word.length = 1;
    word.text = word.word;
    word.prefix = RtfKeywordPrefix(word.word, 1);
    word.tooLong = false;
    word.hasParameter = false;
    word.parameter = 0;
    return 0;
  }
  while (IsLetter(c)) {
    // Letters past the 31st are counted but not stored, which keeps the array in bounds and lets
    // tooLong be set afterwards.
    if (letters < 31) name[letters] = static_cast<char>(c);
    ++letters;
    if (!NextChar(c)) return kStatusInvalidFile;
  }
  const bool negative = c == '-';
  if (negative && !NextChar(c)) return kStatusInvalidFile;
  uint64_t value = 0;
  bool hasParameter = false;
  while (IsDigit(c)) {
    hasParameter = true;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    // The cap is the magnitude of INT32_MIN, one more than INT32_MAX. Applied after every digit,
    // it also keeps a very long run of digits from wrapping the 64-bit value.
    if (value > 0x80000000u) value = 0x80000000u;  // enough to saturate either way
    if (!NextChar(c)) return kStatusInvalidFile;
  }
  // One space ends the word and belongs to it; any other character is the start of what follows.
  // After b1 and a space the text begins behind the space, while in b1 followed by a backslash the
  // backslash goes back.
  if (c != ' ') GiveBack();
  word.tooLong = letters > 31;
  word.length = letters < 31 ? letters : 31;
  for (int32_t i = 0; i < word.length; ++i) word.word[i] = name[i];
  word.word[word.length] = 0;
  word.text = word.word;
  word.prefix = RtfKeywordPrefix(word.word, static_cast<size_t>(word.length));
  word.hasParameter = hasParameter;
  SetParameter(word, negative, value);
  return 0;
}

gCStatus CRTFParser::ParseKeyword() {
  ControlWord word;
  const gCStatus status = ReadControlWord(word);
  if (status != 0) return status;
  return TranslateKeyword(word);
}

inline const RtfKeyword* CRTFParser::LookUpKeyword(const ControlWord& word) {
  // Only the first 31 letters were kept, and a name cut short must not match a row.
  if (word.tooLong) return nullptr;
  // Longer words can share a prefix and still differ, so they bypass the cache, which compares
  // prefixes only.
  if (word.length >= 8)
    return FindRtfKeyword(word.text, static_cast<size_t>(word.length), word.prefix);
  // A short word is all in its prefix (no letter is 0). A document uses a handful of words
  // over and over: the rows met last are kept by prefix, unknown words too.
  RecentKeyword& recent = recentKeywords_[(word.prefix * 0x9E3779B97F4A7C15ull) >> 60];
  // The top four bits of the product choose one of sixteen entries. Two words may fall on the same
  // entry, so the whole prefix is compared and a mismatch overwrites the entry.
  if (recent.prefix != word.prefix) {
    recent.prefix = word.prefix;
    recent.row = FindRtfKeyword(word.text, static_cast<size_t>(word.length), word.prefix);
  }
  return recent.row;
}

gCStatus CRTFParser::TranslateKeyword(const ControlWord& word) {
  const RtfKeyword* row = LookUpKeyword(word);
  const bool skipUnknown = skipUnknown_ != 0;
  // Cleared before the word is acted on, so the mark covers just the next word. When that word has
  // no row, the destination becomes kSkipped; when it has one, the mark is simply used up.
  skipUnknown_ = 0;
  if (row == nullptr) {
    if (skipUnknown) state_.destination = Dest(RtfDestination::kSkipped);
    return 0;
  }
  // Inside a skipped destination, destinations, properties and specials are ignored, while
  // characters still go to ParseChar.
  const bool skipped = state_.destination == Dest(RtfDestination::kSkipped);
  // When passDefault is set the row's own value wins over any parameter. Otherwise a written 0 is
  // passed as 0, and only a missing parameter gives defaultValue.
  const int32_t value = row->passDefault || !word.hasParameter ? row->defaultValue : word.parameter;
  switch (row->kind) {
    case RtfKind::kCharacter:
      return ParseChar(row->index, false);
    case RtfKind::kDestination:
      if (skipped) return 0;
      state_.destination = row->index;
      // A table starts from cleared fields, so its first entry inherits nothing from what was read
      // earlier.
      if (row->index == Dest(RtfDestination::kFontTable)) {
        state_.font.id = 0;
        state_.font.face.Free();
      } else if (row->index == Dest(RtfDestination::kColourTable)) {
        red_ = green_ = blue_ = 0;
      }
      return 0;
    case RtfKind::kProperty:
      return skipped ? kStatusOk : ApplyProperty(row->index, value);
    case RtfKind::kSpecial:
      // Binary data has to be stepped over even here: its bytes may look like braces or
      // backslashes and would be read as RTF.
      if (skipped && row->index != static_cast<uint8_t>(RtfSpecial::kBinary)) return 0;
      return ApplySpecial(row->index, value);
  }
  return 0;
}

gCStatus CRTFParser::ApplyProperty(uint32_t property, int32_t value) {
  const auto which = static_cast<RtfProperty>(property);
  // The flag is set whether or not the value differs from the old one. The colour parts set none,
  // as they only gather in red_, green_ and blue_.
  switch (GetRtfPropertyInfo(which).target) {
    case RtfTarget::kCharacter:
      state_.characterChanged = 1;
      break;
    case RtfTarget::kParagraph:
      state_.paragraphChanged = 1;
      break;
    case RtfTarget::kSection:
      state_.sectionChanged = 1;
      break;
    case RtfTarget::kDocument:
      state_.documentChanged = 1;
      break;
    case RtfTarget::kColour:
      break;
  }
  // Fields assigned from byte get the low eight bits, so -1 becomes 255; the indents, page sizes
  // and margins take the full value, sign included.
  const auto byte = static_cast<uint8_t>(value);
  RichTextParagraph& paragraph = state_.paragraph;
  SectionState& section = state_.section;
  DocumentState& document = state_.document;
  switch (which) {
    // The flags are 0 or 1 in a document, whatever the parameter said.
    case RtfProperty::kBold:
      state_.character.bold = byte != 0;
      break;
    case RtfProperty::kItalic:
      state_.character.italic = byte != 0;
      break;
    case RtfProperty::kUnderline:
      state_.character.underline = byte != 0;
      break;
    case RtfProperty::kUnicodeSkip:
      state_.unicodeSkip = byte;
      break;
    case RtfProperty::kLeftIndent:
      paragraph.leftIndent = value;
      break;
    case RtfProperty::kRightIndent:
      paragraph.rightIndent = value;
      break;
    case RtfProperty::kFirstIndent:
      paragraph.firstIndent = value;
      break;
    case RtfProperty::kAlignment:
      paragraph.alignment = byte;
      break;
    case RtfProperty::kColumns:
      section.columns = static_cast<uint32_t>(value);
      break;
    case RtfProperty::kBreakKind:
      section.breakKind = byte;
      break;
    case RtfProperty::kPageNumberX:
      section.pageNumberX = value;
      break;
    case RtfProperty::kPageNumberY:
      section.pageNumberY = value;
      break;
    case RtfProperty::kPageNumberFormat:
      section.pageNumberFormat = byte;
      break;
    case RtfProperty::kPaperWidth:
      document.paperWidth = value;
      break;
    case RtfProperty::kPaperHeight:
      document.paperHeight = value;
      break;
    case RtfProperty::kMarginLeft:
      document.marginLeft = value;
      break;
    case RtfProperty::kMarginRight:
      document.marginRight = value;
      break;
    case RtfProperty::kMarginTop:
      document.marginTop = value;
      break;
    case RtfProperty::kMarginBottom:
      document.marginBottom = value;
      break;
    case RtfProperty::kPageNumberStart:
      document.pageNumberStart = value;
      break;
    case RtfProperty::kFacingPages:
      document.facingPages = byte;
      break;
    case RtfProperty::kLandscape:
      document.landscape = byte;
      break;
    case RtfProperty::kRed:
      red_ = static_cast<uint32_t>(value);
      break;
    case RtfProperty::kGreen:
      green_ = static_cast<uint32_t>(value);
      break;
    case RtfProperty::kBlue:
      blue_ = static_cast<uint32_t>(value);
      break;
  }
  return 0;
}

gCStatus CRTFParser::ApplySpecial(uint32_t special, int32_t value) {
  const auto which = static_cast<RtfSpecial>(special);
  RichTextStyle& character = state_.character;
  switch (which) {
    case RtfSpecial::kCustomA:
    case RtfSpecial::kCustomB:
    case RtfSpecial::kCustomC:
    case RtfSpecial::kCustomD:
      // The index is the distance from kCustomA, so the four custom values must stay consecutive
      // and in this order in the enum.
      character.custom[special - static_cast<uint32_t>(RtfSpecial::kCustomA)] =
          static_cast<uint8_t>(value);
      state_.characterChanged = 1;
      break;
    case RtfSpecial::kFont:
      // The same word has two meanings: within the font table it opens a new entry, elsewhere it
      // selects a font for the text. Opening an entry clears family, charset and face, so the
      // words that describe a font must come after its number.
      if (state_.destination == Dest(RtfDestination::kFontTable) ||
          state_.destination == Dest(RtfDestination::kFontEntry)) {
        state_.destination = Dest(RtfDestination::kFontEntry);
        state_.font.id = static_cast<uint32_t>(value);
        state_.font.family = 0;
        state_.font.charset = 0;
        state_.font.face.Free();
      } else {
        character.font = static_cast<uint32_t>(value);
        state_.fontIsDefault = 0;
        state_.characterChanged = 1;
      }
      break;
    case RtfSpecial::kFontSize:
      // The parameter counts half points: 24 gives 12, while 0 or a negative number is held at
      // 0.01 and 5000 at 2000.
      character.size = HeldSize(static_cast<float>(value) * 0.5f);
      state_.characterChanged = 1;
      break;
    case RtfSpecial::kFontFamily:
      state_.font.family = static_cast<uint32_t>(value);
      break;
    case RtfSpecial::kCharset:
      state_.font.charset = static_cast<uint32_t>(value);
      break;
    case RtfSpecial::kPlain: {
      // start is a position in the text and not part of the formatting, so it is carried across
      // the reset.
      const int32_t start = character.start;
      character = RtfDefaultCharacter();
      character.start = start;
      state_.fontIsDefault = 1;
      state_.unicodeSkip = 1;
      state_.characterChanged = 1;
      break;
    }
    case RtfSpecial::kColour:
      // An index outside the colours read so far leaves the current colour and the changed flag
      // alone.
      if (value >= 0 && value < colours_.Count()) {
        character.colour = colours_[value];
        state_.characterChanged = 1;
      }
      break;
    case RtfSpecial::kUnicode: {
      // RTF writes units above 32767 as negative numbers; the mask brings them back, so -10179
      // becomes 55357 (0xD83D).
      const gCStatus status = ParseChar(static_cast<char16_t>(value & 0xFFFF), false);
      // Set after the character has gone through, so the count applies to the substitute
      // characters that follow it.
      unicodeSkipLeft_ = state_.unicodeSkip;
      return status;
    }
    case RtfSpecial::kParagraphDefault: {
      // As with kPlain, the position survives while the other paragraph settings return to their
      // defaults.
      const int32_t start = state_.paragraph.start;
      state_.paragraph = RichTextParagraph();
      state_.paragraph.start = start;
      state_.paragraphChanged = 1;
      break;
    }
    case RtfSpecial::kAnsiCodePage:
      codePage_ = static_cast<uint32_t>(value);
      // What was pending under the old code page is dropped, so it cannot be joined with bytes of
      // the new one.
      pendingCount_ = 0;
      break;
    case RtfSpecial::kBinary:
      // \bin0 would otherwise take the next character, whatever it is, as data.
      if (longParameter_ > 0) {
        state_.inputMode = kModeBinary;
        binaryCount_ = longParameter_;
      }
      break;
    case RtfSpecial::kHex:
      state_.inputMode = kModeHex;
      // Both start at zero so that digits left from an earlier sequence cannot leak into this one.
      hexValue_ = 0;
      hexDigits_ = 0;
      break;
    case RtfSpecial::kSkipUnknown:
      // Read and cleared by the next call of TranslateKeyword.
      skipUnknown_ = 1;
      break;
    case RtfSpecial::kDefaultFont:
      hasDefaultFont_ = true;
      defaultFont_ = static_cast<uint32_t>(value);
      defaultFontCount_ = -1;
      state_.characterChanged = 1;
      break;
    // The word has no effect, but because it has a row it counts as known, and a group marked for
    // skipping when unknown is still read.
    case RtfSpecial::kCharacterStyle:
      break;
  }
  return 0;
}
