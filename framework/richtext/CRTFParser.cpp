#include "framework/richtext/CRTFParser.h"

#include <cstring>
#include <utility>

#include "framework/richtext/detail/RtfCodePages.h"
#include "framework/richtext/detail/RtfKeywords.h"
#include "framework/richtext/detail/RtfScan.h"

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
  // Emptying arrays always answers kStatusOk.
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
  // Every saved state goes, whatever the outcome; emptying always answers kStatusOk.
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
  for (;;) {
    gCStatus status = TakeText();
    if (status != 0) return status == kStatusNoMemory ? kStatusNoMemory : kStatusInvalidFile;
    if (!NextChar(c)) break;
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
          if (!word.tooLong && word.length == 1 && word.text[0] == '\'' &&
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

gCStatus CRTFParser::TakeText() {
  // Most of a document is letters and a few kinds of control word between them: while the
  // text destination reads them, they are taken here straight from the input buffer, without
  // a round of the main loop for each character. Anything else is left to the main loop,
  // with the buffer on it.
  if (!text8_) return 0;
  const uint8_t* p = buffer_ + bufferPosition_;
  const uint8_t* const end = buffer_ + bufferFill_;
  gCStatus status = 0;
  while (p < end && status == 0 && state_.destination == Dest(RtfDestination::kText) &&
         state_.inputMode == kModeNormal && pendingCount_ == 0 && skipUnknown_ == 0) {
    const uint8_t c = *p;
    if (unicodeSkipLeft_ > 0) {
      // What \u replaces, when it is a plain character.
      if (c == '\\' || c == '{' || c == '}') break;
      if (c != 13 && c != 10) --unicodeSkipLeft_;
      ++p;
      continue;
    }
    if (!IsSpecialByte(c)) {
#if defined(__SSE2__)
      // Most stretches are a word or two: one look at sixteen bytes takes them here.
      if (end - p >= kPlainStep && textCount_ <= kTextBlock - kPlainStep &&
          textLength_ < INT32_MAX - kTextBlock &&
          (state_.characterChanged | state_.sectionChanged | state_.documentChanged) == 0) {
        const int32_t plain = rtf_scan::CopyPlain16(p, text_ + textCount_);
        p += plain;
        textCount_ += plain;
        textLength_ += plain;
        continue;
      }
#endif
      const uint8_t* const from = p;
      status = CopyPlainText(p, end);
      if (status == 0 && p == from) {
        // A run is due, or the text is near its limit: EmitChar sees to both.
        ++p;
        status = EmitChar(c);
      }
      continue;
    }
    if (c == 13 || c == 10) {
      ++p;
      continue;
    }
    if (c != '\\' || end - p < 2) break;
    const uint8_t next = p[1];
    if (next == '\\' || next == '{' || next == '}') {
      p += 2;
      status = EmitChar(next);
      continue;
    }
    if (next == '\'' && end - p >= 4) {
      const int32_t high = HexDigit(p[2]);
      const int32_t low = HexDigit(p[3]);
      if ((high | low) >= 0) {
        // A letter outside ASCII, as \'hh: decoded here without the keyword table, and in
        // the page that needs no converter, without the general decoding.
        p += 4;
        const auto byte = static_cast<uint8_t>(high << 4 | low);
        status = CurrentCodePage() == RtfCodePages::kDefaultCodePage
                     ? EmitChar(Windows1252ToUnit(byte))
                     : ParseCodePageByte(byte);
        continue;
      }
    }
    ControlWord word;
    const uint8_t* const after = ReadControlWordAt(p + 1, end, word);
    if (after == nullptr) break;  // the main loop reads it from its backslash
    p = after;
    if (word.length == 1 && word.text[0] == 'u' && word.hasParameter) {
      // \u with its number, as the keyword table would act on it: the most frequent word.
      status = EmitChar(static_cast<char16_t>(word.parameter & 0xFFFF));
      uint32_t skip = state_.unicodeSkip;
      while (skip > 0 && p < end && *p != '\\' && *p != '{' && *p != '}') {
        if (*p != 13 && *p != 10) --skip;
        ++p;
      }
      unicodeSkipLeft_ = skip;
    } else {
      status = TranslateKeyword(word);
    }
  }
  bufferPosition_ = static_cast<int32_t>(p - buffer_);
  return status;
}

gCStatus CRTFParser::CopyPlainText(const uint8_t*& p, const uint8_t* end) {
  // The bytes go straight from the input buffer to the text, as EmitChar would put them,
  // sixteen at a time where the scan is available.
  if ((state_.characterChanged | state_.sectionChanged | state_.documentChanged) != 0) return 0;
  const uint8_t* in = p;
  for (;;) {
    // Near the limit of the text, EmitChar takes the characters one by one and says when.
    if (INT32_MAX - textLength_ < kTextBlock) break;
    if (textCount_ > kTextBlock - kPlainStep) {
      const gCStatus status = FlushTextBuffer();
      if (status != 0) {
        p = in;
        return status;
      }
    }
    const uint8_t* const begin = in;
    char16_t* out = text_ + textCount_;
    bool stopped = false;
#if defined(__SSE2__)
    char16_t* const outLast = text_ + kTextBlock - kPlainStep;
    while (end - in >= 16 && out <= outLast) {
      const int32_t plain = rtf_scan::CopyPlain16(in, out);
      in += plain;
      out += plain;
      if (plain < 16) {
        stopped = true;
        break;
      }
    }
#endif
    while (!stopped && in < end && out < text_ + kTextBlock) {
      if (IsSpecialByte(*in)) {
        stopped = true;
        break;
      }
      *out++ = *in++;
    }
    const auto taken = static_cast<int32_t>(in - begin);
    textCount_ += taken;
    textLength_ += taken;
    if (stopped || in == end) break;
  }
  p = in;
  return 0;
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

bool CRTFParser::ReadControlWordInBuffer(ControlWord& word) {
  if (!text8_) return false;
  const uint8_t* const after =
      ReadControlWordAt(buffer_ + bufferPosition_, buffer_ + bufferFill_, word);
  if (after == nullptr) return false;
  bufferPosition_ = static_cast<int32_t>(after - buffer_);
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
    word.text = word.word;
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
  if (word.tooLong) return nullptr;
  if (word.length >= 8)
    return FindRtfKeyword(word.text, static_cast<size_t>(word.length), word.prefix);
  // A short word is all in its prefix (no letter is 0). A document uses a handful of words
  // over and over: the rows met last are kept by prefix, unknown words too.
  RecentKeyword& recent = recentKeywords_[(word.prefix * 0x9E3779B97F4A7C15ull) >> 60];
  if (recent.prefix != word.prefix) {
    recent.prefix = word.prefix;
    recent.row = FindRtfKeyword(word.text, static_cast<size_t>(word.length), word.prefix);
  }
  return recent.row;
}

gCStatus CRTFParser::TranslateKeyword(const ControlWord& word) {
  const RtfKeyword* row = LookUpKeyword(word);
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
  uint32_t own = 0;  // the code page of the charset in force; 0 for \ansicpg's
  if (state_.destination == Dest(RtfDestination::kFontEntry)) {
    own = RtfCodePages::CodePageOfCharset(state_.font.charset);
  } else if (charsetFont_ == state_.character.font && charsetFontCount_ == doc_->FontCount()) {
    // Bytes come in long stretches under one font: its entry is looked up once.
    own = fontCodePage_;
  } else {
    uint32_t charset = 0;
    for (const RichTextFontEntry& entry : doc_->FontTable()) {
      if (entry.id == state_.character.font) {
        charset = entry.charset;
        break;
      }
    }
    own = RtfCodePages::CodePageOfCharset(charset);
    charsetFont_ = state_.character.font;
    charsetFontCount_ = doc_->FontCount();
    fontCodePage_ = own;
  }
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

inline gCStatus CRTFParser::EmitChar(char16_t c) {
  // Most characters start nothing and end nothing: they only join the text.
  if ((state_.characterChanged | state_.sectionChanged | state_.documentChanged) == 0 && c != 10 &&
      c != 0 && textCount_ < kTextBlock && textLength_ < INT32_MAX) {
    text_[textCount_++] = c;
    ++textLength_;
    return 0;
  }
  return EmitCharInFull(c);
}

gCStatus CRTFParser::EmitCharInFull(char16_t c) {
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
  if (textLength_ == textCount_ && textCount_ > kTextBlock - kPlainStep) {
    // The first block, full (as far as the plain-text copy fills it): a long text. RTF of ours
    // holds about one character for every two bytes, so make room for that at once rather
    // than doubling up to it (a guess that fails costs nothing).
    const uint64_t input = (inputEnd_ - streamPosition_) / (text8_ ? 1u : 2u);
    const uint64_t guess = input / 2 + kTextBlock;
    if (guess < (uint64_t{1} << 30)) (void)doc_->ReserveText(static_cast<int64_t>(guess));
  }
  const gCStatus status = doc_->AppendUnits(text_, textCount_);
  textCount_ = 0;
  return status;
}
