#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framework/core/gCArray.h"
#include "framework/core/gCBaseObject.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCStream.h"
#include "framework/core/gCString.h"
#include "framework/richtext/CRichText.h"

class RtfCodePages;
struct RtfKeyword;

// RTF's character formatting before any word sets it, and what \plain returns to: 12 pt,
// where a new document of ours starts at 16.
constexpr float kRtfDefaultSize = 12.0f;
inline RichTextStyle RtfDefaultCharacter() {
  RichTextStyle style;
  style.size = kRtfDefaultSize;
  return style;
}

// Reads Rich Text Format into a CRichText: a keyword table drives character output,
// destinations (font table, colour table, skipped groups), properties and specials; each group
// saves and restores the whole state. Only character formatting, paragraph alignment and
// indents, fonts and colours reach the document. The same object buffers the RTF writer's
// output (RtfWriter.h).
class CRTFParser : public gCBaseObject {
 public:
  // ParseInto's position for "in place of the document's content".
  static constexpr int32_t kReplace = -1;
  static constexpr int32_t kBufferSize = 1024;
  // Deeper nesting is refused (kStatusInvalidFile): each open group holds a saved state.
  static constexpr int32_t kMaxDepth = 1000;

  CRTFParser();
  virtual ~CRTFParser();
  CRTFParser(const CRTFParser&) = delete;
  CRTFParser& operator=(const CRTFParser&) = delete;

  // Reads from the stream's position to its end, or `length` bytes when length > 0, into the
  // document, which is cleared first. A stream in 8-bit mode gives a character per byte, else
  // a UTF-16LE unit per two bytes. kStatusOk; kStatusInvalidFile for malformed input (or nesting
  // deeper than kMaxDepth); kStatusPastEnd when groups are still open at the end; kStatusNoMemory
  // when the text cannot be stored.
  gCStatus Parse(gCStream* stream, CRichText* doc, int64_t length);
  // Parses into a new document and inserts it at `position` (only after a parse that answered
  // kStatusOk); kReplace parses as Parse does.
  gCStatus ParseInto(gCStream* stream, CRichText* doc, int64_t length, int32_t position);

  // The writer's side: the 8-bit output goes through the 1024-byte buffer to this stream.
  void SetOutput(gCStream* stream);
  // The low byte of each unit; ASCII text as it stands.
  gCStatus WriteText(const gCString& text);
  // Units of the text as the body writes them: ASCII as it stands, \\ \{ \} escaped, CR and
  // LF as \par and a line break, NUL as nothing, 0xA0 to 0xFB as \'hh, the rest as \uN? (N
  // signed: from 0x8000, the unit - 65536).
  gCStatus WriteTextUnits(const char16_t* units, int32_t count);
  gCStatus WriteAscii(const char* text);
  // The number in decimal, without padding.
  gCStatus WriteDecimal(uint32_t value);
  gCStatus WriteBytes(const uint8_t* bytes, size_t count) {
    // What fits below the 1023 bytes that send the buffer out goes in at once.
    if (count <= static_cast<size_t>(kBufferSize - 1 - bufferFill_)) {
      std::memcpy(buffer_ + bufferFill_, bytes, count);
      bufferFill_ += static_cast<int32_t>(count);
      return 0;
    }
    return WriteBytesInPieces(bytes, count);
  }
  gCStatus WriteByte(uint8_t byte) {
    if (bufferFill_ >= kBufferSize - 1) return FlushThenWrite(byte);
    buffer_[bufferFill_++] = byte;
    return 0;
  }
  gCStatus FlushOutput();

  struct SectionState {
    uint32_t columns = 1;
    uint8_t breakKind = 0;
    int32_t pageNumberX = 0;
    int32_t pageNumberY = 0;
    uint8_t pageNumberFormat = 0;
  };
  struct DocumentState {
    int32_t paperWidth = 12240;
    int32_t paperHeight = 15480;
    int32_t marginLeft = 1800;
    int32_t marginTop = 1440;
    int32_t marginRight = 1800;
    int32_t marginBottom = 1440;
    int32_t pageNumberStart = 1;
    uint8_t facingPages = 0;
    uint8_t landscape = 0;
  };
  // Everything a group saves and restores.
  struct State {
    RichTextStyle character = RtfDefaultCharacter();
    uint8_t unicodeSkip = 1;
    uint32_t characterChanged = 1;
    RichTextParagraph paragraph;
    uint32_t paragraphChanged = 1;
    SectionState section;
    uint32_t sectionChanged = 1;
    DocumentState document;
    uint32_t documentChanged = 1;
    // No \f since the start or the last \plain: the document's default font (\deff) applies.
    uint8_t fontIsDefault = 1;
    RichTextFontEntry font;
    uint32_t destination = 0;
    uint32_t inputMode = 0;
  };

 private:
  struct ControlWord {
    char word[32];     // the letters, when they could not be read in place
    const char* text;  // the letters: in `word` or in the input buffer
    int32_t length;
    uint64_t prefix;  // RtfKeywordPrefix of the word, for the keyword table
    bool tooLong;
    bool hasParameter;
    int32_t parameter;
  };

  void Reset();
  gCStatus Run();
  gCStatus Finish();
  bool NextChar(char16_t& c) {
    if (text8_ && bufferPosition_ < bufferFill_) {
      c = buffer_[bufferPosition_++];
      return true;
    }
    return NextCharRefilling(c);
  }
  bool NextCharRefilling(char16_t& c);
  gCStatus FlushThenWrite(uint8_t byte);
  gCStatus WriteBytesInPieces(const uint8_t* bytes, size_t count);
  // The low byte of each unit, a buffer's room at a time.
  template <typename Unit>
  gCStatus WriteLowBytes(const Unit* units, size_t count);
  void GiveBack();
  gCStatus ReadControlWord(ControlWord& word);
  bool ReadControlWordInBuffer(ControlWord& word);
  // A word whose letters start at `start`, read in place; null when the general reader must.
  const uint8_t* ReadControlWordAt(const uint8_t* start, const uint8_t* end, ControlWord& word);
  void SetParameter(ControlWord& word, bool negative, uint64_t value);
  gCStatus ParseKeyword();
  const RtfKeyword* LookUpKeyword(const ControlWord& word);
  gCStatus TranslateKeyword(const ControlWord& word);
  gCStatus ApplyProperty(uint32_t property, int32_t value);
  gCStatus ApplySpecial(uint32_t special, int32_t value);
  gCStatus PushState();
  gCStatus PopState();
  gCStatus ParseChar(char16_t c, bool raw);
  gCStatus ParseCodePageByte(uint8_t byte);
  gCStatus ParseRawByte(uint8_t byte);
  gCStatus EmitChar(char16_t c);
  gCStatus EmitCharInFull(char16_t c);
  // Text and the common control words, straight from an 8-bit input buffer.
  gCStatus TakeText();
  // Plain text from p on; p is left on the first byte that is not.
  gCStatus CopyPlainText(const uint8_t*& p, const uint8_t* end);
  // Decodes a \'hh that lies whole in the buffer; `taken` false leaves it to ParseKeyword.
  gCStatus TakeHexByte(bool* taken);
  gCStatus FlushTextBuffer();
  uint32_t CurrentCodePage();
  // The font of the character state: its own, or the \deff font while that names an entry.
  uint32_t CharacterFont();

  // Reading.
  int32_t depth_ = 0;
  uint32_t skipUnknown_ = 0;
  int32_t binaryCount_ = 0;
  int32_t longParameter_ = 0;
  int32_t paragraphStart_ = 0;
  State state_;
  // Characters still to drop after \u.
  uint32_t unicodeSkipLeft_ = 0;
  uint32_t hexValue_ = 0;
  uint32_t hexDigits_ = 0;
  uint32_t red_ = 0;
  uint32_t green_ = 0;
  uint32_t blue_ = 0;
  uint32_t codePage_ = 1252;
  // The code page of the charset of the font last looked up (0 for none), while the font
  // table keeps its size.
  uint32_t charsetFont_ = 0;
  int32_t charsetFontCount_ = -1;
  uint32_t fontCodePage_ = 0;
  // \deff's font, if any; whether it names an entry is known for a font table of the size kept.
  bool hasDefaultFont_ = false;
  uint32_t defaultFont_ = 0;
  uint32_t defaultFontInForce_ = 0;
  int32_t defaultFontCount_ = -1;
  uint8_t pending_[4] = {};
  int32_t pendingCount_ = 0;
  gCArray<uint32_t> colours_;
  gCArray<State> saved_;
  // Rows of short words met lately, by a hash of the prefix; prefix 0 is an empty slot.
  struct RecentKeyword {
    uint64_t prefix = 0;
    const RtfKeyword* row = nullptr;
  };
  RecentKeyword recentKeywords_[16];
  RtfCodePages* codePages_ = nullptr;
  gCStream* stream_ = nullptr;
  CRichText* doc_ = nullptr;
  bool text8_ = true;
  uint64_t streamPosition_ = 0;
  uint64_t inputEnd_ = 0;
  // The text is collected here and appended to the document in blocks.
  static constexpr int32_t kTextBlock = 4096;
  // The plain-text copy stores this many units at a time.
  static constexpr int32_t kPlainStep = 16;
  char16_t text_[kTextBlock];
  int32_t textCount_ = 0;
  int64_t textLength_ = 0;

  // Input or output.
  uint8_t buffer_[kBufferSize];
  int32_t bufferPosition_ = 0;
  int32_t bufferFill_ = 0;
  gCStream* output_ = nullptr;
};

gCStatus gCArrayCopyElement(CRTFParser::State& target, const CRTFParser::State& source);
