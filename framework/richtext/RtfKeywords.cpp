/*
 * Turns RTF control words into rows of a fixed table, each saying whether the word stands for a
 * character, opens a destination, sets a property or asks for a special action. A hash table laid
 * over the rows finds them; the compiler fills it, so lookups need no setup call and change no
 * state. The three lookup overloads all end in the one that takes a prefix, which walks the hash
 * slots until it meets the word or an empty slot. For a property row, GetRtfPropertyInfo then
 * tells which record the property belongs to. Returned rows point into the table itself, so
 * callers neither own nor free them.
 */
#include "framework/richtext/detail/RtfKeywords.h"

#include <cstring>

namespace {

// These three casts let enumerators of different types share the last column of a row. The cast is
// explicit, so an enumerator above 255 would lose its high bits without a warning.
constexpr uint8_t P(RtfProperty p) { return static_cast<uint8_t>(p); }
constexpr uint8_t S(RtfSpecial s) { return static_cast<uint8_t>(s); }
constexpr uint8_t D(RtfDestination d) { return static_cast<uint8_t>(d); }

// The kind decides how the last column is read: a character code for kChr, as 0x2014 for "emdash",
// and for the others an enumerator of the matching type. A row pairing kPrp with an S() value
// would still compile and mean the wrong thing.
constexpr RtfKind kChr = RtfKind::kCharacter;
constexpr RtfKind kDst = RtfKind::kDestination;
constexpr RtfKind kPrp = RtfKind::kProperty;
constexpr RtfKind kSpc = RtfKind::kSpecial;
// Marks groups such as "info" or "pict" whose text is not part of the document. ParseChar has
// cases only for text, font entries and the colour table, and drops characters that arrive under
// another destination.
constexpr uint8_t kSkip = D(RtfDestination::kSkipped);

// In strcmp order, so a reader finds a word at a glance.
constexpr RtfKeyword kKeywords[] = {
    {"\n", 0, false, kChr, 10},
    {"\r", 0, false, kChr, 10},
    {"'", 0, false, kSpc, S(RtfSpecial::kHex)},
    {"*", 0, false, kSpc, S(RtfSpecial::kSkipUnknown)},
    {"-", 0, false, kChr, 0x00AD},
    {"\\", 0, false, kChr, '\\'},
    {"_", 0, false, kChr, 0x2011},
    {"ansicpg", 1252, false, kSpc, S(RtfSpecial::kAnsiCodePage)},
    {"author", 0, false, kDst, kSkip},
    {"b", 1, false, kPrp, P(RtfProperty::kBold)},
    {"bin", 0, false, kSpc, S(RtfSpecial::kBinary)},
    {"blue", 0, false, kPrp, P(RtfProperty::kBlue)},
    {"bullet", 0, false, kChr, 0x2022},
    {"buptim", 0, false, kDst, kSkip},
    {"cell", 0, false, kChr, 9},
    {"cf", 0, false, kSpc, S(RtfSpecial::kColour)},
    {"chcusta", 0, false, kSpc, S(RtfSpecial::kCustomA)},
    {"chcustb", 0, false, kSpc, S(RtfSpecial::kCustomB)},
    {"chcustc", 0, false, kSpc, S(RtfSpecial::kCustomC)},
    {"chcustd", 0, false, kSpc, S(RtfSpecial::kCustomD)},
    {"colortbl", 0, false, kDst, D(RtfDestination::kColourTable)},
    {"cols", 1, false, kPrp, P(RtfProperty::kColumns)},
    {"comment", 0, false, kDst, kSkip},
    {"creatim", 0, false, kDst, kSkip},
    {"cs", 0, false, kSpc, S(RtfSpecial::kCharacterStyle)},
    {"deff", 0, false, kSpc, S(RtfSpecial::kDefaultFont)},
    {"doccomm", 0, false, kDst, kSkip},
    {"emdash", 0, false, kChr, 0x2014},
    {"emspace", 0, false, kChr, 0x2003},
    {"endash", 0, false, kChr, 0x2013},
    {"enspace", 0, false, kChr, 0x2002},
    {"f", 0, false, kSpc, S(RtfSpecial::kFont)},
    {"facingp", 1, true, kPrp, P(RtfProperty::kFacingPages)},
    {"fcharset", 0, false, kSpc, S(RtfSpecial::kCharset)},
    {"fdecor", 5, true, kSpc, S(RtfSpecial::kFontFamily)},
    {"fi", 0, false, kPrp, P(RtfProperty::kFirstIndent)},
    {"fmodern", 3, true, kSpc, S(RtfSpecial::kFontFamily)},
    {"fnil", 0, true, kSpc, S(RtfSpecial::kFontFamily)},
    {"fonttbl", 0, false, kDst, D(RtfDestination::kFontTable)},
    {"footer", 0, false, kDst, kSkip},
    {"footerf", 0, false, kDst, kSkip},
    {"footerl", 0, false, kDst, kSkip},
    {"footerr", 0, false, kDst, kSkip},
    {"footnote", 0, false, kDst, kSkip},
    {"froman", 2, true, kSpc, S(RtfSpecial::kFontFamily)},
    {"fs", 24, false, kSpc, S(RtfSpecial::kFontSize)},
    {"fscript", 4, true, kSpc, S(RtfSpecial::kFontFamily)},
    {"fswiss", 1, true, kSpc, S(RtfSpecial::kFontFamily)},
    {"ftncn", 0, false, kDst, kSkip},
    {"ftnsep", 0, false, kDst, kSkip},
    {"ftnsepc", 0, false, kDst, kSkip},
    {"green", 0, false, kPrp, P(RtfProperty::kGreen)},
    {"header", 0, false, kDst, kSkip},
    {"headerf", 0, false, kDst, kSkip},
    {"headerl", 0, false, kDst, kSkip},
    {"headerr", 0, false, kDst, kSkip},
    {"i", 1, false, kPrp, P(RtfProperty::kItalic)},
    {"info", 0, false, kDst, kSkip},
    {"keywords", 0, false, kDst, kSkip},
    {"landscape", 1, true, kPrp, P(RtfProperty::kLandscape)},
    {"ldblquote", 0, false, kChr, 0x201C},
    {"li", 0, false, kPrp, P(RtfProperty::kLeftIndent)},
    {"line", 0, false, kChr, 13},
    {"lquote", 0, false, kChr, 0x2018},
    {"ltrmark", 0, false, kChr, 0x200E},
    // The document's character set by name: Mac Roman, code page 437 or 850.
    {"mac", 10000, true, kSpc, S(RtfSpecial::kAnsiCodePage)},
    {"margb", 1440, false, kPrp, P(RtfProperty::kMarginBottom)},
    {"margl", 1800, false, kPrp, P(RtfProperty::kMarginLeft)},
    {"margr", 1800, false, kPrp, P(RtfProperty::kMarginRight)},
    {"margt", 1440, false, kPrp, P(RtfProperty::kMarginTop)},
    {"operator", 0, false, kDst, kSkip},
    {"page", 0, false, kChr, 10},
    {"paperh", 15480, false, kPrp, P(RtfProperty::kPaperHeight)},
    {"paperw", 12240, false, kPrp, P(RtfProperty::kPaperWidth)},
    {"par", 0, false, kChr, 10},
    {"pard", 0, false, kSpc, S(RtfSpecial::kParagraphDefault)},
    {"pc", 437, true, kSpc, S(RtfSpecial::kAnsiCodePage)},
    {"pca", 850, true, kSpc, S(RtfSpecial::kAnsiCodePage)},
    {"pgndec", 0, true, kPrp, P(RtfProperty::kPageNumberFormat)},
    {"pgnlcltr", 4, true, kPrp, P(RtfProperty::kPageNumberFormat)},
    {"pgnlcrm", 2, true, kPrp, P(RtfProperty::kPageNumberFormat)},
    {"pgnstart", 1, true, kPrp, P(RtfProperty::kPageNumberStart)},
    {"pgnucltr", 3, true, kPrp, P(RtfProperty::kPageNumberFormat)},
    {"pgnucrm", 1, true, kPrp, P(RtfProperty::kPageNumberFormat)},
    {"pgnx", 0, false, kPrp, P(RtfProperty::kPageNumberX)},
    {"pgny", 0, false, kPrp, P(RtfProperty::kPageNumberY)},
    {"pict", 0, false, kDst, kSkip},
    {"plain", 0, false, kSpc, S(RtfSpecial::kPlain)},
    {"printim", 0, false, kDst, kSkip},
    {"private1", 0, false, kDst, kSkip},
    {"qc", 1, true, kPrp, P(RtfProperty::kAlignment)},
    {"qd", 3, true, kPrp, P(RtfProperty::kAlignment)},
    {"qj", 3, true, kPrp, P(RtfProperty::kAlignment)},
    {"ql", 0, true, kPrp, P(RtfProperty::kAlignment)},
    {"qmspace", 0, false, kChr, 0x2005},
    {"qr", 2, true, kPrp, P(RtfProperty::kAlignment)},
    {"rdblquote", 0, false, kChr, 0x201D},
    {"red", 0, false, kPrp, P(RtfProperty::kRed)},
    {"revtim", 0, false, kDst, kSkip},
    {"ri", 0, false, kPrp, P(RtfProperty::kRightIndent)},
    {"row", 0, false, kChr, 10},
    {"rquote", 0, false, kChr, 0x2019},
    {"rtlmark", 0, false, kChr, 0x200F},
    {"rxe", 0, false, kDst, kSkip},
    {"sbkcol", 1, true, kPrp, P(RtfProperty::kBreakKind)},
    {"sbkeven", 2, true, kPrp, P(RtfProperty::kBreakKind)},
    {"sbknone", 0, true, kPrp, P(RtfProperty::kBreakKind)},
    {"sbkodd", 3, true, kPrp, P(RtfProperty::kBreakKind)},
    {"sbkpage", 4, true, kPrp, P(RtfProperty::kBreakKind)},
    {"sect", 0, false, kChr, 10},
    {"stylesheet", 0, false, kDst, kSkip},
    {"subject", 0, false, kDst, kSkip},
    {"tab", 0, false, kChr, 9},
    {"tc", 0, false, kDst, kSkip},
    {"title", 0, false, kDst, kSkip},
    {"txe", 0, false, kDst, kSkip},
    {"u", 63, false, kSpc, S(RtfSpecial::kUnicode)},
    {"uc", 1, false, kPrp, P(RtfProperty::kUnicodeSkip)},
    {"ul", 1, false, kPrp, P(RtfProperty::kUnderline)},
    {"uld", 1, false, kPrp, P(RtfProperty::kUnderline)},
    {"uldash", 1, false, kPrp, P(RtfProperty::kUnderline)},
    {"uldashd", 1, false, kPrp, P(RtfProperty::kUnderline)},
    {"uldashdd", 1, false, kPrp, P(RtfProperty::kUnderline)},
    {"uldb", 1, false, kPrp, P(RtfProperty::kUnderline)},
    {"ulhwave", 1, false, kPrp, P(RtfProperty::kUnderline)},
    {"ulldash", 1, false, kPrp, P(RtfProperty::kUnderline)},
    {"ulnone", 0, true, kPrp, P(RtfProperty::kUnderline)},
    {"ulth", 1, false, kPrp, P(RtfProperty::kUnderline)},
    {"ulthd", 1, false, kPrp, P(RtfProperty::kUnderline)},
    {"ulthdash", 1, false, kPrp, P(RtfProperty::kUnderline)},
    {"ulthdashd", 1, false, kPrp, P(RtfProperty::kUnderline)},
    {"ulthdashdd", 1, false, kPrp, P(RtfProperty::kUnderline)},
    {"ulthldash", 1, false, kPrp, P(RtfProperty::kUnderline)},
    {"ululdbwave", 1, false, kPrp, P(RtfProperty::kUnderline)},
    {"ulw", 1, false, kPrp, P(RtfProperty::kUnderline)},
    {"ulwave", 1, false, kPrp, P(RtfProperty::kUnderline)},
    {"xe", 0, false, kDst, kSkip},
    {"zwj", 0, false, kChr, 0x200D},
    {"zwnj", 0, false, kChr, 0x200C},
    {"{", 0, false, kChr, '{'},
    {"}", 0, false, kChr, '}'},
    {"~", 0, false, kChr, 0x00A0},
};

}  // namespace

namespace {

// Taken from the array, so a new row also enlarges the arrays of KeywordHash that hold one element
// per row.
constexpr size_t kKeywordCount = sizeof(kKeywords) / sizeof(kKeywords[0]);
// The mask kHashSlots - 1 picks a slot only because this is a power of two. It must also stay
// above the number of rows: a search for an unknown word stops only at an empty slot.
constexpr uint32_t kHashSlots = 512;  // a power of two, well over twice the rows

// std::strlen is not constexpr, and the table is built in a constant expression.
constexpr size_t Length(const char* word) {
  size_t n = 0;
  while (word[n]) ++n;
  return n;
}

// Every control word of the input is looked up: an open-addressed table answers with one
// comparison where a bisection of the rows needs seven. Built by the compiler.
struct KeywordHash {
  // Holds the index of a row in kKeywords, or -1 for an empty slot.
  int16_t slots[kHashSlots] = {};
  // Lengths and prefixes are indexed by row, not by slot, so a probe can reject a row without
  // touching its text. A byte is enough for the length: the longest words, such as "stylesheet",
  // have 10 letters.
  uint8_t lengths[kKeywordCount] = {};
  uint64_t prefixes[kKeywordCount] = {};
  constexpr KeywordHash() {
    // Zero is a real row index, so the zeroed slots must become -1 before the first insertion;
    // otherwise the probe below would find no free slot.
    for (int16_t& slot : slots) slot = -1;
    for (size_t i = 0; i < kKeywordCount; ++i) {
      const size_t length = Length(kKeywords[i].word);
      lengths[i] = static_cast<uint8_t>(length);
      prefixes[i] = RtfKeywordPrefix(kKeywords[i].word, length);
      // The mask keeps the low nine bits: a hash of 1000 starts at slot 1000 & 511 = 488. If that
      // is taken, the probe moves one slot on, and from 511 back to 0. Were a word listed twice,
      // the later row would land further along the same path and never be found.
      uint32_t at = RtfKeywordHash(prefixes[i], length) & (kHashSlots - 1);
      while (slots[at] >= 0) at = (at + 1) & (kHashSlots - 1);
      slots[at] = static_cast<int16_t>(i);
    }
  }
};
// Being constexpr, it is ready before any constructor of a static object runs, so lookups work
// even during start-up. It also requires RtfKeywordPrefix and RtfKeywordHash to stay constexpr.
constexpr KeywordHash kTable;

}  // namespace

const RtfKeyword* FindRtfKeyword(const char* word, size_t length) {
  return FindRtfKeyword(word, length, RtfKeywordPrefix(word, length));
}

// For a caller that already has the prefix. It must be what RtfKeywordPrefix gives for this word
// and length, because the first eight characters are compared through it alone; a wrong one means
// a miss or a false match. The word needs no terminator here, since at most its length is read.
const RtfKeyword* FindRtfKeyword(const char* word, size_t length, uint64_t prefix) {
  for (uint32_t at = RtfKeywordHash(prefix, length) & (kHashSlots - 1);;
       at = (at + 1) & (kHashSlots - 1)) {
    const int16_t index = kTable.slots[at];
    // Insertion takes the first free slot on the same path, so a word in the table would have been
    // met before this gap. An empty word ends here too, as no row has length 0.
    if (index < 0) return nullptr;
    // The length must be compared as well: "ulthdash", "ulthdashd" and "ulthdashdd" share their
    // first eight letters and differ only after them. Equal lengths also keep the comparison below
    // inside both words.
    if (kTable.lengths[index] != length || kTable.prefixes[index] != prefix) continue;
    // Up to eight characters the prefix has settled the match, and the test on length keeps length
    // - 8 from wrapping round to a huge size. For "stylesheet" only the last two letters, "et",
    // are left to compare.
    if (length <= 8 || std::memcmp(kKeywords[index].word + 8, word + 8, length - 8) == 0) {
      return &kKeywords[index];
    }
  }
}

// The word must be a terminated string and not null, as strlen reads it to its end.
const RtfKeyword* FindRtfKeyword(const char* word) {
  return FindRtfKeyword(word, std::strlen(word));
}

// Gives the record a property belongs to and a flag that can differ within one record: alignment
// and left indent both go to the paragraph, but only alignment has it set.
RtfPropertyInfo GetRtfPropertyInfo(RtfProperty property) {
  switch (property) {
    case RtfProperty::kBold:
    case RtfProperty::kItalic:
    case RtfProperty::kUnderline:
    case RtfProperty::kUnicodeSkip:
      return {RtfTarget::kCharacter, true};
    case RtfProperty::kLeftIndent:
    case RtfProperty::kRightIndent:
    case RtfProperty::kFirstIndent:
      return {RtfTarget::kParagraph, false};
    case RtfProperty::kAlignment:
      return {RtfTarget::kParagraph, true};
    case RtfProperty::kColumns:
    case RtfProperty::kPageNumberX:
    case RtfProperty::kPageNumberY:
      return {RtfTarget::kSection, false};
    case RtfProperty::kBreakKind:
    case RtfProperty::kPageNumberFormat:
      return {RtfTarget::kSection, true};
    case RtfProperty::kFacingPages:
    case RtfProperty::kLandscape:
      return {RtfTarget::kDocument, true};
    // Colour parts belong to no run or paragraph: ParseChar packs red, green and blue into one
    // entry at each ";" of the colour table.
    case RtfProperty::kRed:
    case RtfProperty::kGreen:
    case RtfProperty::kBlue:
      return {RtfTarget::kColour, false};
    // Margins, paper size and the starting page number end here. So does a new property given no
    // case of its own, and the compiler may not warn of it because a default exists.
    default:
      return {RtfTarget::kDocument, false};
  }
}

// Lets a caller walk the rows from 0 until null without knowing their number. The index counts
// rows in table order and has nothing to do with hash slots.
const RtfKeyword* RtfKeywordRow(size_t index) {
  return index < kKeywordCount ? &kKeywords[index] : nullptr;
}
