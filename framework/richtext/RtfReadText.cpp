#include <cstring>

#include "framework/richtext/CRTFParser.h"
#include "framework/richtext/detail/RtfCodePages.h"
#include "framework/richtext/detail/RtfReadShared.h"

using rtf_read::Dest;
using rtf_read::HexDigit;
using rtf_read::kModeBinary;
using rtf_read::kModeNormal;

namespace {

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

}  // namespace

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

uint32_t CRTFParser::CharacterFont() {
  if (!state_.fontIsDefault || !hasDefaultFont_) return state_.character.font;
  if (defaultFontCount_ != doc_->FontCount()) {
    // A \deff naming no entry leaves the text to font 0, as without one.
    defaultFontInForce_ = 0;
    for (const RichTextFontEntry& entry : doc_->FontTable()) {
      if (entry.id == defaultFont_) {
        defaultFontInForce_ = defaultFont_;
        break;
      }
    }
    defaultFontCount_ = doc_->FontCount();
  }
  return defaultFontInForce_;
}

uint32_t CRTFParser::CurrentCodePage() {
  uint32_t own = 0;  // the code page of the charset in force; 0 for \ansicpg's
  if (state_.destination == Dest(RtfDestination::kFontEntry)) {
    own = RtfCodePages::CodePageOfCharset(state_.font.charset);
  } else if (const uint32_t font = CharacterFont();
             charsetFont_ == font && charsetFontCount_ == doc_->FontCount()) {
    // Bytes come in long stretches under one font: its entry is looked up once.
    own = fontCodePage_;
  } else {
    uint32_t charset = 0;
    for (const RichTextFontEntry& entry : doc_->FontTable()) {
      if (entry.id == font) {
        charset = entry.charset;
        break;
      }
    }
    own = RtfCodePages::CodePageOfCharset(charset);
    charsetFont_ = font;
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
    run.font = CharacterFont();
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
