#include "framework/richtext/CRTFParser.h"

#include <bit>
#include <cstring>
#include <utility>

#include "framework/richtext/detail/RtfCodePages.h"
#include "framework/richtext/detail/RtfKeywords.h"

namespace {

constexpr uint32_t kModeNormal = 0;
constexpr uint32_t kModeBinary = 1;
constexpr uint32_t kModeHex = 2;

constexpr uint32_t Dest(RtfDestination d) { return static_cast<uint32_t>(d); }

// Letters and digits of control words, as a table: every byte of a word is tested.
constexpr uint8_t kLetter = 1;
constexpr uint8_t kDigit = 2;
struct CharClasses {
  uint8_t of[256] = {};
  CharClasses() {
    for (int c = 'a'; c <= 'z'; ++c) of[c] = of[c - 'a' + 'A'] = kLetter;
    for (int c = '0'; c <= '9'; ++c) of[c] = kDigit;
  }
};
const CharClasses kClasses;

bool IsLetter(uint8_t c) { return kClasses.of[c] == kLetter; }

// 0x80 in each byte of a u64 that holds an ASCII letter. With the case folded and the top bit
// dropped every byte stays below 0x80, so the sums below never carry into the next byte.
constexpr uint64_t kEachByte = 0x0101010101010101ull;
constexpr uint64_t kHighBits = kEachByte * 0x80;
uint64_t LetterBytes(uint64_t bytes) {
  const uint64_t folded = (bytes | kEachByte * 0x20) & kEachByte * 0x7F;
  const uint64_t fromA = folded + kEachByte * (0x80 - 'a');    // top bit: at least 'a'
  const uint64_t toZ = kEachByte * (0x7F + 'z' + 1) - folded;  // top bit: at most 'z'
  return fromA & toZ & ~bytes & kHighBits;
}

// The same for the digits 0-9.
uint64_t DigitBytes(uint64_t bytes) {
  const uint64_t low = bytes & kEachByte * 0x7F;
  const uint64_t from0 = low + kEachByte * (0x80 - '0');
  const uint64_t to9 = kEachByte * (0x7F + '9' + 1) - low;
  return from0 & to9 & ~bytes & kHighBits;
}

// The value of the first `count` (1 to 7) bytes, all digits, of a little-endian u64: the
// digits move to the top and '0's fill in below, then pairs, fours and eights are combined
// by multiplication.
uint64_t EightDigitsValue(uint64_t bytes, int32_t count) {
  const uint32_t shift = static_cast<uint32_t>(8 * (8 - count));
  uint64_t v = (bytes << shift) | (kEachByte * '0' >> (64 - shift));
  v -= kEachByte * '0';
  v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFull;
  v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFull;
  return (v * 10000 + (v >> 32)) & 0xFFFFFFFFull;
}
bool IsDigit(uint8_t c) { return kClasses.of[c] == kDigit; }
bool IsLetter(char16_t c) { return c < 256 && IsLetter(static_cast<uint8_t>(c)); }
bool IsDigit(char16_t c) { return c < 256 && IsDigit(static_cast<uint8_t>(c)); }

// The bytes that end a stretch of plain text, as a table: the test runs for every byte. Bytes
// from 0x80 are letters of the font's code page and go through its decoding.
struct SpecialBytes {
  bool special[256] = {};
  SpecialBytes() {
    for (uint8_t byte : {'\\', '{', '}', '\r', '\n', '\0'}) special[byte] = true;
    for (uint32_t byte = 0x80; byte < 256; ++byte) special[byte] = true;
  }
};
const SpecialBytes kSpecialBytes;

bool IsSpecialByte(uint8_t byte) { return kSpecialBytes.special[byte]; }

int32_t HexDigit(char16_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Sizes outside this make the renderer ask for absurd glyphs.
float HeldSize(float size) {
  if (!(size >= 0.01f)) return 0.01f;
  return size > 2000.0f ? 2000.0f : size;
}

}  // namespace

gCStatus gCArrayCopyElement(CRTFParser::State& target, const CRTFParser::State& source) {
  gCString face;
  if (face.Assign(source.font.face) != 0) return kStatusNoMemory;
  target = CRTFParser::State();
  target.character = source.character;
  target.unicodeSkip = source.unicodeSkip;
  target.characterChanged = source.characterChanged;
  target.paragraph = source.paragraph;
  target.paragraphChanged = source.paragraphChanged;
  target.section = source.section;
  target.sectionChanged = source.sectionChanged;
  target.document = source.document;
  target.documentChanged = source.documentChanged;
  target.font.id = source.font.id;
  target.font.family = source.font.family;
  target.font.charset = source.font.charset;
  target.font.face = std::move(face);
  target.destination = source.destination;
  target.inputMode = source.inputMode;
  return 0;
}

CRTFParser::CRTFParser() = default;

CRTFParser::~CRTFParser() { delete codePages_; }

void CRTFParser::Reset() {
  depth_ = 0;
  skipUnknown_ = 0;
  binaryCount_ = 0;
  longParameter_ = 0;
  paragraphStart_ = 0;
  state_ = State();
  unicodeSkipLeft_ = 0;
  hexValue_ = hexDigits_ = 0;
  red_ = green_ = blue_ = 0;
  codePage_ = RtfCodePages::kDefaultCodePage;
  charsetFontCount_ = -1;
  pendingCount_ = 0;
  // Emptying arrays always answers 0.
  (void)colours_.RemoveAll();
  (void)saved_.RemoveAll();
  textCount_ = 0;
  textLength_ = 0;
  bufferPosition_ = bufferFill_ = 0;
}

gCStatus CRTFParser::Parse(gCStream* stream, CRichText* doc, int64_t length) {
  if (stream == nullptr || doc == nullptr) return kStatusBadParameter;
  Reset();
  doc->Clear();
  stream_ = stream;
  doc_ = doc;
  text8_ = stream->IsTextMode8() != 0;
  const int64_t position = stream->Tell();
  const int64_t streamLength = stream->GetLength();
  streamPosition_ = position > 0 ? static_cast<uint64_t>(position) : 0;
  inputEnd_ = streamLength > 0 ? static_cast<uint64_t>(streamLength) : 0;
  if (length > 0 && streamPosition_ + static_cast<uint64_t>(length) < inputEnd_) {
    inputEnd_ = streamPosition_ + static_cast<uint64_t>(length);
  }
  gCStatus status = Run();
  const gCStatus stored = FlushTextBuffer();
  if (status == 0 && stored != 0) status = stored;
  if (status == 0) {
    if (depth_ > 0) {
      // Each pop may still record a paragraph; nesting never exceeds kMaxDepth.
      while (depth_ > 0 && PopState() == 0) {
      }
      status = kStatusPastEnd;
    } else {
      status = Finish();
    }
  }
  // Every saved state goes, whatever the outcome; emptying always answers 0.
  (void)saved_.RemoveAll();
  (void)colours_.RemoveAll();
  stream_ = nullptr;
  doc_ = nullptr;
  return status;
}

gCStatus CRTFParser::ParseInto(gCStream* stream, CRichText* doc, int64_t length, int32_t position) {
  if (position == kReplace) return Parse(stream, doc, length);
  if (doc == nullptr) return kStatusBadParameter;
  CRichText inserted;
  const gCStatus status = Parse(stream, &inserted, length);
  if (status != 0) return status;
  return doc->InsertRichText(inserted, position);
}

gCStatus CRTFParser::Finish() {
  // Lost runs and records are not worth failing a read for: the text is all there.
  if (doc_->StyleCount() == 0) (void)doc_->InsertStyleAt(RtfDefaultCharacter(), 0);
  if (doc_->ParagraphCount() == 0) (void)doc_->InsertParagraphAt(RichTextParagraph(), 0);
  if (state_.characterChanged) {
    RichTextStyle run = state_.character;
    run.start = static_cast<int32_t>(textLength_);
    (void)doc_->AppendStyleRun(run, 1);
  }
  if (state_.paragraphChanged) {
    RichTextParagraph record = state_.paragraph;
    record.start = paragraphStart_;
    (void)doc_->AppendParagraph(record, 1);
  }
  return doc_->RenumberFonts();
}

gCStatus CRTFParser::Run() {
  char16_t c = 0;
  while (NextChar(c)) {
    gCStatus status = 0;
    if (state_.inputMode == kModeBinary) {
      if (ParseChar(c, true) != 0) return kStatusInvalidFile;
      continue;
    }
    if (unicodeSkipLeft_ > 0) {
      // What \u replaces: a character, a \'hh or a control word each count one; a brace ends
      // the replacement, so a group is never left unbalanced.
      if (c == 13 || c == 10) continue;
      if (c == '{' || c == '}') {
        unicodeSkipLeft_ = 0;
      } else {
        --unicodeSkipLeft_;
        if (c == '\\') {
          ControlWord word;
          if (ReadControlWord(word) != 0) return kStatusInvalidFile;
          char16_t digit = 0;
          if (!word.tooLong && std::strcmp(word.word, "'") == 0 &&
              (!NextChar(digit) || !NextChar(digit))) {
            return kStatusInvalidFile;
          }
        }
        continue;
      }
    }
    if (c == 13 || c == 10) continue;
    if (c == '\\') {
      bool taken = false;
      status = TakeHexByte(&taken);
      if (!taken) status = ParseKeyword();
    } else if (c == '{') {
      status = PushState();
    } else if (c == '}') {
      status = PopState();
      if (status == 0 && depth_ == 0) return 0;
    } else if (state_.inputMode == kModeHex) {
      const int32_t digit = HexDigit(c);
      if (digit < 0) return kStatusInvalidFile;
      hexValue_ = hexValue_ << 4 | static_cast<uint32_t>(digit);
      if (++hexDigits_ == 2) {
        state_.inputMode = kModeNormal;
        status = ParseCodePageByte(static_cast<uint8_t>(hexValue_));
      }
    } else if (text8_ && (c >= 0x80 || pendingCount_ > 0)) {
      // 8-bit text is in the code page of its font, like the bytes written as \'hh; a
      // pending lead byte takes the next byte as its second half.
      status = ParseRawByte(static_cast<uint8_t>(c));
    } else {
      status = ParseChar(c, true);
      if (status == 0) status = TakePlainText();
    }
    if (status != 0) return status == kStatusNoMemory ? kStatusNoMemory : kStatusInvalidFile;
  }
  return 0;
}

gCStatus CRTFParser::TakeHexByte(bool* taken) {
  // A letter outside ASCII is mostly written as \'hh: one whole in the buffer is decoded here,
  // without the keyword table and a round of the main loop for each digit. Anything else
  // (digits split by a line break, a bad digit, a group that ignores its text) takes the
  // general way.
  if (!text8_ || bufferFill_ - bufferPosition_ < 3 || buffer_[bufferPosition_] != '\'' ||
      state_.inputMode != kModeNormal ||
      (state_.destination != Dest(RtfDestination::kText) &&
       state_.destination != Dest(RtfDestination::kFontEntry))) {
    return 0;
  }
  const int32_t high = HexDigit(buffer_[bufferPosition_ + 1]);
  const int32_t low = HexDigit(buffer_[bufferPosition_ + 2]);
  if (high < 0 || low < 0) return 0;
  *taken = true;
  bufferPosition_ += 3;
  skipUnknown_ = 0;
  return ParseCodePageByte(static_cast<uint8_t>(high << 4 | low));
}

gCStatus CRTFParser::TakePlainText() {
  // Most of a document is letters between control words: while nothing but text can follow,
  // the bytes go straight from the input buffer to the text, as EmitChar would put them.
  if (!text8_ || state_.destination != Dest(RtfDestination::kText) ||
      state_.inputMode != kModeNormal || state_.characterChanged) {
    return 0;
  }
  for (;;) {
    if (textCount_ == kTextBlock) {
      const gCStatus status = FlushTextBuffer();
      if (status != 0) return status;
    }
    int32_t room = kTextBlock - textCount_;
    if (room > bufferFill_ - bufferPosition_) room = bufferFill_ - bufferPosition_;
    if (INT32_MAX - textLength_ < room) return kStatusNoMemory;
    const uint8_t* in = buffer_ + bufferPosition_;
    char16_t* out = text_ + textCount_;
    int32_t taken = 0;
    while (taken < room && !IsSpecialByte(in[taken])) {
      out[taken] = in[taken];
      ++taken;
    }
    bufferPosition_ += taken;
    textCount_ += taken;
    textLength_ += taken;
    if (taken < room || room == 0) return 0;
  }
}

bool CRTFParser::NextCharRefilling(char16_t& c) {
  const int32_t unit = text8_ ? 1 : 2;
  if (bufferFill_ - bufferPosition_ < unit) {
    // Keep a half unit; a give-back always follows the read of that very character, so it
    // never reaches before the buffer.
    const int32_t kept = bufferFill_ - bufferPosition_;
    if (kept > 0) std::memmove(buffer_, buffer_ + bufferPosition_, static_cast<size_t>(kept));
    bufferPosition_ = 0;
    bufferFill_ = kept;
    uint64_t room = static_cast<uint64_t>(kBufferSize - kept);
    const uint64_t left = inputEnd_ > streamPosition_ ? inputEnd_ - streamPosition_ : 0;
    if (room > left) room = left;
    uint64_t got = 0;
    if (room > 0 && stream_->ReadCounted(buffer_ + kept, room, &got) == 0) {
      streamPosition_ += got;
      bufferFill_ += static_cast<int32_t>(got);
    }
    if (bufferFill_ < unit) return false;
  }
  c = text8_ ? buffer_[bufferPosition_]
             : static_cast<char16_t>(buffer_[bufferPosition_] | buffer_[bufferPosition_ + 1] << 8);
  bufferPosition_ += unit;
  return true;
}

void CRTFParser::GiveBack() { bufferPosition_ -= text8_ ? 1 : 2; }

void CRTFParser::SetParameter(ControlWord& word, bool negative, uint64_t value) {
  // The digits were held to 2^31, which saturates either sign.
  if (negative) {
    word.parameter = value >= 0x80000000u ? INT32_MIN : -static_cast<int32_t>(value);
  } else {
    word.parameter = value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
  }
  longParameter_ = value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

bool CRTFParser::ReadControlWordInBuffer(ControlWord& word) {
  // Most words lie whole in the input buffer: scanned there with a pointer, without the
  // character-by-character refill checks. Any word that reaches the buffer's end is left to
  // the general reader.
  const uint8_t* const start = buffer_ + bufferPosition_;
  const uint8_t* const end = buffer_ + bufferFill_;
  if (!text8_ || end - start < 2 || !IsLetter(*start)) return false;
  const uint8_t* p = start;
  uint64_t prefix = 0;
  if (std::endian::native == std::endian::little && end - start > 8) {
    // Words are short and of every length: eight bytes tested at once spare a branch per
    // letter that the processor cannot foresee, and give the keyword table its prefix.
    uint64_t bytes = 0;
    std::memcpy(&bytes, start, 8);
    const uint64_t others = ~LetterBytes(bytes) & kHighBits;
    if (others != 0) {
      const int32_t letters = std::countr_zero(others) / 8;
      prefix = bytes & ((uint64_t{1} << (8 * letters)) - 1);
      p = start + letters;
    }
  }
  if (p == start) {
    while (p < end && IsLetter(*p)) ++p;
    prefix = RtfKeywordPrefix(reinterpret_cast<const char*>(start), static_cast<size_t>(p - start));
  }
  const int32_t letters = static_cast<int32_t>(p - start);
  if (p == end || letters > 31) return false;
  const bool negative = *p == '-';
  if (negative && ++p == end) return false;
  uint64_t value = 0;
  bool hasParameter = false;
  int32_t digits = -1;
  if (std::endian::native == std::endian::little && end - p > 8) {
    uint64_t bytes = 0;
    std::memcpy(&bytes, p, 8);
    const uint64_t others = ~DigitBytes(bytes) & kHighBits;
    if (others != 0) {
      digits = std::countr_zero(others) / 8;
      if (digits > 0) value = EightDigitsValue(bytes, digits);
      p += digits;
      hasParameter = digits > 0;
    }
  }
  if (digits < 0) {
    while (p < end && IsDigit(*p)) {
      hasParameter = true;
      value = value * 10 + static_cast<uint64_t>(*p - '0');
      if (value > 0x80000000u) value = 0x80000000u;  // enough to saturate either way
      ++p;
    }
  }
  if (p == end) return false;
  if (*p == ' ') ++p;  // the delimiting blank; any other delimiter stays for the next read
  bufferPosition_ = static_cast<int32_t>(p - buffer_);
  // A fixed eight bytes are one store; the buffer holds them, as the word's end lies beyond.
  if (letters <= 8 && end - start >= 8) {
    std::memcpy(word.word, start, 8);
  } else {
    std::memcpy(word.word, start, static_cast<size_t>(letters));
  }
  word.word[letters] = 0;
  word.length = letters;
  word.prefix = prefix;
  word.tooLong = false;
  word.hasParameter = hasParameter;
  SetParameter(word, negative, value);
  return true;
}

gCStatus CRTFParser::ReadControlWord(ControlWord& word) {
  if (ReadControlWordInBuffer(word)) return 0;
  // The letters gather in a local array: stores through the caller's record could alias the
  // input buffer's position, and would cost a reload for every letter.
  char name[32];
  int32_t letters = 0;
  char16_t c = 0;
  if (!NextChar(c)) return kStatusInvalidFile;
  if (!IsLetter(c)) {
    // A control symbol; a character outside ASCII names no row.
    word.word[0] = c < 128 ? static_cast<char>(c) : '\x7f';
    word.word[1] = 0;
    word.length = 1;
    word.prefix = RtfKeywordPrefix(word.word, 1);
    word.tooLong = false;
    word.hasParameter = false;
    word.parameter = 0;
    return 0;
  }
  while (IsLetter(c)) {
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
    if (value > 0x80000000u) value = 0x80000000u;  // enough to saturate either way
    if (!NextChar(c)) return kStatusInvalidFile;
  }
  if (c != ' ') GiveBack();
  word.tooLong = letters > 31;
  word.length = letters < 31 ? letters : 31;
  for (int32_t i = 0; i < word.length; ++i) word.word[i] = name[i];
  word.word[word.length] = 0;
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

gCStatus CRTFParser::TranslateKeyword(const ControlWord& word) {
  const RtfKeyword* row =
      word.tooLong ? nullptr
                   : FindRtfKeyword(word.word, static_cast<size_t>(word.length), word.prefix);
  const bool skipUnknown = skipUnknown_ != 0;
  skipUnknown_ = 0;
  if (row == nullptr) {
    if (skipUnknown) state_.destination = Dest(RtfDestination::kSkipped);
    return 0;
  }
  const bool skipped = state_.destination == Dest(RtfDestination::kSkipped);
  const int32_t value = row->passDefault || !word.hasParameter ? row->defaultValue : word.parameter;
  switch (row->kind) {
    case RtfKind::kCharacter:
      return ParseChar(row->index, false);
    case RtfKind::kDestination:
      if (skipped) return 0;
      state_.destination = row->index;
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
      if (skipped && row->index != static_cast<uint8_t>(RtfSpecial::kBinary)) return 0;
      return ApplySpecial(row->index, value);
  }
  return 0;
}

gCStatus CRTFParser::ApplyProperty(uint32_t property, int32_t value) {
  const auto which = static_cast<RtfProperty>(property);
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
      character.custom[special - static_cast<uint32_t>(RtfSpecial::kCustomA)] =
          static_cast<uint8_t>(value);
      state_.characterChanged = 1;
      break;
    case RtfSpecial::kFont:
      if (state_.destination == Dest(RtfDestination::kFontTable) ||
          state_.destination == Dest(RtfDestination::kFontEntry)) {
        state_.destination = Dest(RtfDestination::kFontEntry);
        state_.font.id = static_cast<uint32_t>(value);
        state_.font.family = 0;
        state_.font.charset = 0;
        state_.font.face.Free();
      } else {
        character.font = static_cast<uint32_t>(value);
        state_.characterChanged = 1;
      }
      break;
    case RtfSpecial::kFontSize:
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
      const int32_t start = character.start;
      character = RtfDefaultCharacter();
      character.start = start;
      state_.unicodeSkip = 1;
      state_.characterChanged = 1;
      break;
    }
    case RtfSpecial::kColour:
      if (value >= 0 && value < colours_.Count()) {
        character.colour = colours_[value];
        state_.characterChanged = 1;
      }
      break;
    case RtfSpecial::kUnicode: {
      const gCStatus status = ParseChar(static_cast<char16_t>(value & 0xFFFF), false);
      unicodeSkipLeft_ = state_.unicodeSkip;
      return status;
    }
    case RtfSpecial::kParagraphDefault: {
      const int32_t start = state_.paragraph.start;
      state_.paragraph = RichTextParagraph();
      state_.paragraph.start = start;
      state_.paragraphChanged = 1;
      break;
    }
    case RtfSpecial::kAnsiCodePage:
      codePage_ = static_cast<uint32_t>(value);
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
      hexValue_ = 0;
      hexDigits_ = 0;
      break;
    case RtfSpecial::kSkipUnknown:
      skipUnknown_ = 1;
      break;
  }
  return 0;
}

gCStatus CRTFParser::PushState() {
  if (depth_ >= kMaxDepth) return kStatusInvalidFile;
  if (saved_.Add(state_) != 0) return kStatusInvalidFile;
  ++depth_;
  state_.inputMode = kModeNormal;
  return 0;
}

gCStatus CRTFParser::PopState() {
  const int32_t count = saved_.Count();
  if (count == 0) return kStatusInvalidFile;
  if (state_.paragraphChanged) {
    // The paragraph being read, not the start of whichever record was appended last: that
    // one would be overwritten with this group's formatting.
    RichTextParagraph record = state_.paragraph;
    record.start = paragraphStart_;
    (void)doc_->AppendParagraph(record, 1);  // a lost record is not worth failing the read
  }
  state_ = std::move(saved_[count - 1]);
  saved_.RemoveAt(count - 1);
  state_.paragraphChanged = 0;
  state_.characterChanged = 1;
  --depth_;
  return 0;
}

gCStatus CRTFParser::ParseChar(char16_t c, bool raw) {
  if (state_.inputMode == kModeBinary && --binaryCount_ < 1) state_.inputMode = kModeNormal;
  if (raw) pendingCount_ = 0;  // a lead byte is completed only by the next \'hh
  switch (state_.destination) {
    case Dest(RtfDestination::kText):
      return EmitChar(c);
    case Dest(RtfDestination::kFontEntry):
      // Only a ";" of the input ends the entry; one written as \'3b belongs to the face.
      if (c == ';' && raw) {
        const gCStatus status = doc_->AddFont(state_.font);
        state_.font.face.Free();
        state_.font.id = 0;
        return status;
      }
      return state_.font.face.InsertChar(c, state_.font.face.GetLength());
    case Dest(RtfDestination::kColourTable):
      if (c == ';') {
        const gCStatus status =
            colours_.Add(0xFF000000u | (red_ & 255) << 16 | (green_ & 255) << 8 | (blue_ & 255));
        red_ = green_ = blue_ = 0;
        return status;
      }
      return 0;
    default:
      return 0;
  }
}

uint32_t CRTFParser::CurrentCodePage() {
  uint32_t charset = 0;
  if (state_.destination == Dest(RtfDestination::kFontEntry)) {
    charset = state_.font.charset;
  } else if (charsetFont_ == state_.character.font && charsetFontCount_ == doc_->FontCount()) {
    // Bytes come in long stretches under one font: its entry is looked up once.
    charset = fontCharset_;
  } else {
    for (const RichTextFontEntry& entry : doc_->FontTable()) {
      if (entry.id == state_.character.font) {
        charset = entry.charset;
        break;
      }
    }
    charsetFont_ = state_.character.font;
    charsetFontCount_ = doc_->FontCount();
    fontCharset_ = charset;
  }
  const uint32_t own = RtfCodePages::CodePageOfCharset(charset);
  return own != 0 ? own : codePage_;
}

gCStatus CRTFParser::ParseCodePageByte(uint8_t byte) {
  const uint32_t codePage = CurrentCodePage();
  char16_t units[RtfCodePages::kMaxUnits];
  int32_t count = 0;
  if (codePage == RtfCodePages::kDefaultCodePage) {
    pendingCount_ = 0;
    units[0] = Windows1252ToUnit(byte);
    count = 1;
  } else {
    if (codePages_ == nullptr) codePages_ = new RtfCodePages();
    if (codePages_ == nullptr) return kStatusNoMemory;
    if (pendingCount_ == 0 && codePages_->IsLeadByte(codePage, byte)) {
      pending_[pendingCount_++] = byte;
      return 0;
    }
    if (pendingCount_ >= RtfCodePages::kMaxUnits) pendingCount_ = 0;
    pending_[pendingCount_++] = byte;
    count = codePages_->Convert(codePage, pending_, pendingCount_, units);
    pendingCount_ = 0;
  }
  for (int32_t i = 0; i < count; ++i) {
    const gCStatus status = ParseChar(units[i], false);
    if (status != 0) return status;
  }
  return 0;
}

gCStatus CRTFParser::ParseRawByte(uint8_t byte) {
  const uint32_t destination = state_.destination;
  if (destination != Dest(RtfDestination::kText) &&
      destination != Dest(RtfDestination::kFontEntry)) {
    return ParseChar(byte, true);  // ignored there: not worth decoding
  }
  return ParseCodePageByte(byte);
}

gCStatus CRTFParser::EmitChar(char16_t c) {
  if (state_.characterChanged) {
    RichTextStyle run = state_.character;
    run.start = static_cast<int32_t>(textLength_);
    (void)doc_->AppendStyleRun(run, 1);  // a lost run is not worth failing the read
    state_.characterChanged = 0;
  }
  if (state_.paragraphChanged && (c == 10 || c == 0)) {
    RichTextParagraph record = state_.paragraph;
    record.start = paragraphStart_;
    (void)doc_->AppendParagraph(record, 1);
    state_.paragraphChanged = 0;
  }
  state_.sectionChanged = 0;
  state_.documentChanged = 0;
  if (c == 10) paragraphStart_ = static_cast<int32_t>(textLength_);
  if (c == 0) return 0;
  if (textLength_ >= INT32_MAX) return kStatusNoMemory;
  if (textCount_ == kTextBlock) {
    const gCStatus status = FlushTextBuffer();
    if (status != 0) return status;
  }
  text_[textCount_++] = c;
  ++textLength_;
  return 0;
}

gCStatus CRTFParser::FlushTextBuffer() {
  if (textCount_ == 0 || doc_ == nullptr) return 0;
  if (textLength_ == textCount_ && textCount_ == kTextBlock) {
    // A long text: RTF of ours holds about one character for every two bytes, so make room
    // for that at once rather than doubling up to it (a guess that fails costs nothing).
    const uint64_t input = (inputEnd_ - streamPosition_) / (text8_ ? 1u : 2u);
    const uint64_t guess = input / 2 + kTextBlock;
    if (guess < (uint64_t{1} << 30)) (void)doc_->ReserveText(static_cast<int64_t>(guess));
  }
  const gCStatus status = doc_->AppendUnits(text_, textCount_);
  textCount_ = 0;
  return status;
}
