#include "framework/richtext/CRTFParser.h"

#include <cstring>
#include <utility>

#include "framework/richtext/detail/RtfCodePages.h"
#include "framework/richtext/detail/RtfReadShared.h"

using rtf_read::Dest;
using rtf_read::HexDigit;
using rtf_read::kModeBinary;
using rtf_read::kModeHex;
using rtf_read::kModeNormal;

gCStatus gCArrayCopyElement(CRTFParser::State& target, const CRTFParser::State& source) {
  gCString face;
  if (face.Assign(source.font.face) != 0) return kStatusNoMemory;
  target = CRTFParser::State();
  target.character = source.character;
  target.unicodeSkip = source.unicodeSkip;
  target.characterChanged = source.characterChanged;
  target.fontIsDefault = source.fontIsDefault;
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
  hasDefaultFont_ = false;
  defaultFont_ = defaultFontInForce_ = 0;
  defaultFontCount_ = -1;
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
    run.font = CharacterFont();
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
