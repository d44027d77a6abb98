/*
 * Turns the engine data of a text layer, a text of nested dictionaries, into rich text with style
 * runs, paragraphs and fonts. ParseEngineData resets the parser and runs a reader whose steps feed
 * one another: Refill loads the window, ReadChar decodes bytes in 8-bit or 16-bit mode, ReadToken
 * cuts lines, keys and brackets, and Handle acts on them. Section keys set the parser state,
 * opening a dictionary pushes it and closing one restores it; value keys count only in the state
 * they belong to. Styles, paragraphs and fonts are gathered in the parser and handed to the text
 * when the matching dictionary closes, so run lengths must come after the runs they describe.
 */
#include "framework/image/psd/PsdEngineData.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "framework/core/CMemBlockT.h"
#include "framework/core/gCStream.h"
#include "framework/image/psd/PsdTextLayer.h"
#include "framework/image/psd/detail/PsdBytes.h"

namespace {

// Parser states.
constexpr uint32_t kStateEngine = 1;
constexpr uint32_t kStateStyleRun = 2;
constexpr uint32_t kStateRunArray = 3;
constexpr uint32_t kStateStyleRunArray = 4;
constexpr uint32_t kStateParagraphRun = 5;
constexpr uint32_t kStateParagraphRunArray = 6;
constexpr uint32_t kStateStyleSheet = 7;
constexpr uint32_t kStateFontSet = 8;
constexpr uint32_t kStateFontEntry = 9;
constexpr uint32_t kStateFillColour = 10;
// Not a state: it tells Handle to choose one of the three run-array states from the current one.
constexpr uint32_t kSelectRunArray = 0xFFFFFFFFu;

enum class KeyKind { kSection, kSkipped, kValue };
enum Value : uint32_t {
  kValueText,
  kValueFont,
  kValueFontSize,
  kValueFauxBold,
  kValueFauxItalic,
  kValueUnderline,
  kValueColour,
  kValueRunLengths,
  kValueName,
  kValueScript,
  kValueFontType,
  kValueJustification,
};

struct Key {
  const char16_t* text;
  KeyKind kind;
  uint32_t value;  // the state a section sets, or the value a value key carries
};

// Since MatchKey wants a blank or the end after the key, /Font does not catch "/FontSize 12" and
// the order of entries is free. /Script and /FontType are recognised, but HandleValue stores
// nothing for them.
const Key kKeys[] = {
    {u"/EngineDict", KeyKind::kSection, kStateEngine},
    {u"/ResourceDict", KeyKind::kSection, kStateEngine},
    {u"/DocumentResources", KeyKind::kSkipped, 0},
    {u"/Text", KeyKind::kValue, kValueText},
    {u"/ParagraphRun", KeyKind::kSection, kStateParagraphRun},
    {u"/StyleRun", KeyKind::kSection, kStateStyleRun},
    {u"/RunArray", KeyKind::kSection, kSelectRunArray},
    {u"/StyleSheetData", KeyKind::kSection, kStateStyleSheet},
    {u"/Font", KeyKind::kValue, kValueFont},
    {u"/FontSize", KeyKind::kValue, kValueFontSize},
    {u"/FauxBold", KeyKind::kValue, kValueFauxBold},
    {u"/FauxItalic", KeyKind::kValue, kValueFauxItalic},
    {u"/Underline", KeyKind::kValue, kValueUnderline},
    {u"/FillColor", KeyKind::kSection, kStateFillColour},
    {u"/Values", KeyKind::kValue, kValueColour},
    {u"/RunLengthArray", KeyKind::kValue, kValueRunLengths},
    {u"/FontSet", KeyKind::kSection, kStateFontSet},
    {u"/Name", KeyKind::kValue, kValueName},
    {u"/Script", KeyKind::kValue, kValueScript},
    {u"/FontType", KeyKind::kValue, kValueFontType},
    {u"/Justification", KeyKind::kValue, kValueJustification},
    {u"/GridInfo", KeyKind::kSkipped, 0},
    {u"/Rendered", KeyKind::kSkipped, 0},
    {u"/StrokeColor", KeyKind::kSkipped, 0},
};

const char16_t kTrimmed[] = u"\t \n\r";

// The key's value when the token is that key: the token starts with it and the key is followed
// by the end of the token or a blank.
bool MatchKey(const gCString& token, const char16_t* key, gCString* value) {
  int64_t n = 0;
  while (key[n]) {
    if (token.CharAt(n) != key[n] || n >= token.GetLength()) return false;
    ++n;
  }
  if (n < token.GetLength() && token.CharAt(n) != u' ') return false;
  *value = token.MidToEnd(n);
  value->TrimSet(gCString(kTrimmed));
  return true;
}

gCString StripParentheses(const gCString& value) {
  const int64_t n = value.GetLength();
  if (n >= 2 && value.CharAt(0) == u'(' && value.CharAt(n - 1) == u')') return value.Mid(1, n - 2);
  return value;
}

// Locale-free: engine data writes reals with a point whatever the user's settings.
double ParseReal(const gCString& text) {
  // Only the first 63 characters count. A character outside ASCII becomes '?', which ends the
  // number, so "12" followed by one still gives 12.
  char ascii[64];
  const int64_t n = text.GetLength() < 63 ? text.GetLength() : 63;
  for (int64_t i = 0; i < n; ++i) {
    const char16_t c = text.CharAt(i);
    ascii[i] = c < 128 ? static_cast<char>(c) : '?';
  }
  double value = 0;
  const char* first = ascii + (n > 0 && ascii[0] == '+' ? 1 : 0);
  const auto result = std::from_chars(first, ascii + n, value);
  return result.ec == std::errc() && std::isfinite(value) ? value : 0.0;
}

// The numbers of an array value such as "[ 0.5 1 0 ]", split at blanks.
int32_t ParseNumbers(const gCString& value, double* out, int32_t capacity) {
  gCString inner = value;
  inner.TrimSet(gCString(u" []\t"));
  int32_t count = 0;
  int64_t start = 0;
  const int64_t length = inner.GetLength();
  // The loop runs one step past the last character to close the last number. Numbers beyond
  // `capacity` are counted but not stored, so a null buffer with capacity 0 just counts: "[ 1 0.5
  // 0 ]" returns 3.
  for (int64_t i = 0; i <= length; ++i) {
    if (i < length && inner.CharAt(i) != u' ') continue;
    if (i > start) {
      if (count < capacity) out[count] = ParseReal(inner.Mid(start, i - start));
      ++count;
    }
    start = i + 1;
  }
  return count;
}

uint32_t ToByte(double fraction) {
  const double scaled = std::floor(fraction * 255.0 + 0.5);
  // The negated test also sends NaN to 0. For 0.5 the scaled value is floor(128.0), so the byte is
  // 128.
  if (!(scaled > 0)) return 0;
  return scaled > 255 ? 255u : static_cast<uint32_t>(scaled);
}

// Works on a parser, stream and text owned by the caller; its progress is kept in the parser, so
// the reader itself holds only the three links.
class EngineDataReader {
 public:
  EngineDataReader(EngineDataParser* parser, gCStream* stream, CRichText* text)
      : p_(*parser), stream_(stream), text_(text) {}

  gCStatus Run() {
    gCString token;
    for (;;) {
      bool any = false;
      gCStatus status = ReadToken(&token, &any);
      if (status) return status;
      if (!any) return 0;
      // Blank lines give empty tokens. They must be passed before the stack test below, which
      // would otherwise end the parse ahead of the first "<<".
      if (token.IsEmpty()) continue;
      if ((status = Handle(token)) != 0) return status;
      if (p_.stack.Count() == 0) return 0;  // the outermost dictionary has closed
    }
  }

  void Refill() {
    const int32_t unread = p_.fill - p_.position;
    if (unread > 0 && p_.position > 0) std::memmove(p_.window, p_.window + p_.position, unread);
    p_.windowStart += static_cast<uint64_t>(p_.position);
    p_.position = 0;
    p_.fill = unread;
    const uint64_t at = p_.windowStart + static_cast<uint64_t>(p_.fill);
    if (at >= p_.end) return;
    uint64_t want = sizeof(p_.window) - static_cast<uint64_t>(p_.fill);
    if (want > p_.end - at) want = p_.end - at;
    if (PsdPosition(stream_) != at && stream_->Seek(at) != 0) return;
    uint64_t got = 0;
    (void)stream_->ReadCounted(p_.window + p_.fill, want,
                               &got);  // a failed read adds nothing: the parser sees the end
    p_.fill += static_cast<int32_t>(got);
  }

 private:
  bool NextByte(uint8_t* byte) {
    if (p_.position >= p_.fill) Refill();
    if (p_.position >= p_.fill) return false;
    *byte = p_.window[p_.position++];
    return true;
  }

  bool PeekByte(uint8_t* byte) {
    if (p_.position >= p_.fill) Refill();
    if (p_.position >= p_.fill) return false;
    *byte = p_.window[p_.position];
    return true;
  }

  // Steps back over bytes just read: in the window, or by reading the stream again.
  void GiveBack(int32_t count) {
    if (p_.position >= count) {
      p_.position -= count;
      return;
    }
    // The bytes wanted lie before the window, as when a "<<" straddles two fills: with windowStart
    // 1024, position 1 and count 2 the window is loaded again from 1023.
    const uint64_t at = p_.windowStart + static_cast<uint64_t>(p_.position) - count;
    if (stream_->Seek(at) != 0) return;
    p_.windowStart = at;
    p_.position = p_.fill = 0;
    Refill();
  }

  // One character; `*eightBit` tells whether it came in 8-bit mode.
  bool ReadChar(char16_t* c, bool* eightBit) {
    // Stands for the line end or blank that was read as the second byte of a pair together with
    // the closing parenthesis; it ends the token in ReadToken.
    if (p_.pendingReturn) {
      p_.pendingReturn = false;
      *c = u'\r';
      *eightBit = true;
      return true;
    }
    uint8_t b0 = 0, b1 = 0;
    while (p_.mode == EngineDataParser::Mode::k8Bit) {
      *eightBit = true;
      if (!NextByte(&b0)) return false;
      if (b0 != 0xFE && b0 != 0xFF) {
        *c = b0;
        return true;
      }
      // 0xFE or 0xFF takes the next byte with it. FE FF and FF FE are byte order marks that switch
      // the mode and yield no character themselves; another pair becomes one zero character.
      if (!NextByte(&b1)) b1 = 0;
      if (b0 == 0xFE && b1 == 0xFF) {
        p_.mode = EngineDataParser::Mode::kBigEndian;
      } else if (b0 == 0xFF && b1 == 0xFE) {
        p_.mode = EngineDataParser::Mode::kLittleEndian;
      } else {
        *c = 0;
        return true;
      }
    }
    *eightBit = false;
    if (!NextByte(&b0) || !NextByte(&b1)) return false;
    const bool big = p_.mode == EngineDataParser::Mode::kBigEndian;
    const char16_t unit = static_cast<char16_t>(big ? (b0 << 8 | b1) : (b1 << 8 | b0));
    uint8_t next = 0;
    // In big-endian text the bytes 00 5C 29 give one character, a parenthesis that does not close
    // the string.
    if (unit == u'\\') {  // an escaped byte, as it stands
      if (!NextByte(&next)) return false;
      *c = next;
    } else if (b0 == ')' && (b1 == '\n' || b1 == ' ')) {
      // The closing parenthesis is a single byte, so here it was paired with the blank or line end
      // after it; reading goes back to 8-bit mode.
      p_.mode = EngineDataParser::Mode::k8Bit;
      p_.pendingReturn = true;
      *c = u')';
    } else if ((unit & 0xFF) == ')' && PeekByte(&next) && next == '\n') {
      p_.mode = EngineDataParser::Mode::k8Bit;
      *c = u')';
    } else {
      *c = unit;
    }
    return true;
  }

  gCStatus Append(gCString* token, char16_t c) {
    const int64_t length = token->GetLength();
    if (length >= kEngineDataMaxToken) return kStatusInvalidFile;
    if (length + 1 >= token->GetCapacity() &&
        token->Reserve(token->GetCapacity() * 2 > length + 1 ? token->GetCapacity() * 2
                                                             : length + 1) != 0)
      return kStatusNoMemory;
    token->Buffer()[length] = c;
    token->SetLength(length + 1);
    return 0;
  }

  gCStatus ReadToken(gCString* token, bool* any) {
    token->SetLength(0);
    *any = false;
    bool previousEightBit = false;
    char16_t c = 0;
    bool eightBit = false;
    while (ReadChar(&c, &eightBit)) {
      *any = true;
      const int64_t length = token->GetLength();
      // Line ends count only in 8-bit mode, so those inside 16-bit text stay part of the token.
      if (eightBit && (c == u'\n' || c == u'\r')) break;
      if (eightBit && c == u'/' && length >= 2) {  // the next key begins
        GiveBack(1);
        break;
      }
      const gCStatus status = Append(token, c);
      if (status) return status;
      // previousEightBit is set only after a character was appended, so length - 1 is a valid
      // index here.
      if (eightBit && previousEightBit && (c == u'<' || c == u'>') &&
          token->CharAt(length - 1) == c) {
        // After one tab, the second '<' makes the token three long: it is cut back to the tab,
        // both brackets are given back and the next call reads "<<" alone.
        if (length + 1 == 2) break;
        token->SetLength(length - 1);  // "<<" and ">>" are tokens of their own
        GiveBack(2);
        break;
      }
      previousEightBit = eightBit;
    }
    token->TrimSet(gCString(kTrimmed));
    return 0;
  }

  gCStatus Open() {
    if (p_.stack.Count() >= kEngineDataMaxDepth) return kStatusInvalidFile;
    const gCStatus status = p_.stack.Add(p_.state);
    // The font set is a list of dictionaries, so each one opened there becomes an entry; Close
    // brings the font-set state back for the next.
    if (status == 0 && p_.state == kStateFontSet) p_.state = kStateFontEntry;
    return status;
  }

  gCStatus Close() {
    const int32_t depth = p_.stack.Count();
    if (depth == 0) return kStatusBadParameter;
    const uint32_t from = p_.state;
    p_.state = p_.stack[depth - 1];
    p_.stack.RemoveAt(depth - 1);
    gCStatus status = 0;
    // /StyleSheetData sets its state before its own dictionary opens, so that state is what the
    // first close restores. The second close, of the dictionary holding the key, goes from
    // kStateStyleSheet to kStateStyleRunArray and completes the run.
    if (p_.state == kStateStyleRunArray && from == kStateStyleSheet) {
      status = text_->AppendStyleRun(p_.style, 0);
      RichTextStyle fresh;
      fresh.start = p_.style.start;
      p_.style = fresh;
    } else if (p_.state == kStateParagraphRun &&
               (from == kStateRunArray || from == kStateParagraphRunArray)) {
      // One paragraph record covers the whole section: it is added as the section's dictionary
      // closes, with the last alignment set in it.
      status = text_->AppendParagraph(p_.paragraph, 0);
      p_.paragraph = RichTextParagraph();
    } else if (p_.state == kStateFontSet && from == kStateFontEntry) {
      p_.font.id = static_cast<uint32_t>(text_->FontCount());
      status = text_->AddFont(p_.font);
      p_.font.id = 0;
      p_.font.face.Free();
    }
    return status;
  }

  // Reads tokens up to the close of the dictionary that opens after a skipped key. A close
  // met before any open belongs to the enclosing dictionary and is handled as such.
  gCStatus SkipDictionary() {
    gCString token;
    int64_t depth = 0;
    for (;;) {
      bool any = false;
      const gCStatus status = ReadToken(&token, &any);
      // Nesting is counted here and not on the parser's stack, so skipped keys leave the state
      // alone and kEngineDataMaxDepth does not apply.
      if (status || !any) return status;
      if (token == u"<<") {
        ++depth;
      } else if (token == u">>") {
        if (depth == 0) return Close();
        if (--depth == 0) return 0;
      }
    }
  }

  gCStatus Handle(const gCString& token) {
    if (token == u"<<") return Open();
    if (token == u">>") return Close();
    gCString value;
    for (const Key& key : kKeys) {
      if (!MatchKey(token, key.text, &value)) continue;
      switch (key.kind) {
        case KeyKind::kSection:
          if (key.value != kSelectRunArray)
            p_.state = key.value;
          else if (p_.state == kStateStyleRun)
            p_.state = kStateStyleRunArray;
          else if (p_.state == kStateParagraphRun)
            p_.state = kStateParagraphRunArray;
          else
            p_.state = kStateRunArray;
          return 0;
        case KeyKind::kSkipped:
          return SkipDictionary();
        case KeyKind::kValue:
          return HandleValue(key.value, value);
      }
    }
    return 0;
  }

  gCStatus HandleValue(uint32_t which, const gCString& value) {
    const uint32_t state = p_.state;
    switch (which) {
      case kValueText:
        if (state != kStateEngine) return 0;
        text_->Clear();
        return text_->AppendText(StripParentheses(value));
      case kValueFont:
        if (state == kStateStyleSheet) p_.style.font = static_cast<uint32_t>(value.ToInt());
        return 0;
      case kValueFontSize:
        if (state == kStateStyleSheet) p_.style.size = static_cast<float>(ParseReal(value));
        return 0;
      case kValueFauxBold:
      case kValueFauxItalic:
      case kValueUnderline:
        if (state == kStateStyleSheet) {
          const uint8_t on = PsdTextContains(value, u"true") ? 1 : 0;
          (which == kValueFauxBold
               ? p_.style.bold
               : (which == kValueFauxItalic ? p_.style.italic : p_.style.underline)) = on;
        }
        return 0;
      case kValueColour:
        if (state == kStateFillColour) return SetColour(value);
        return 0;
      case kValueRunLengths:
        if (state == kStateStyleRunArray) return SetRunStarts(value);
        return 0;
      case kValueName:
        if (state == kStateFontEntry) return p_.font.face.Assign(StripParentheses(value));
        return 0;
      case kValueJustification:
        if (state == kStateParagraphRun || state == kStateParagraphRunArray) {
          const int32_t justification = value.ToInt();
          // Stored 1 and 2 change places, and other values leave the alignment as it was.
          if (justification == 0) p_.paragraph.alignment = 0;
          if (justification == 1) p_.paragraph.alignment = 2;
          if (justification == 2) p_.paragraph.alignment = 1;
        }
        return 0;
      default:
        return 0;
    }
  }

  gCStatus SetColour(const gCString& value) {
    double v[4] = {0, 0, 0, 0};
    const int32_t count = ParseNumbers(value, v, 4);
    // Three numbers are red, green and blue and become opaque; four or more start with alpha. "[ 1
    // 0 0 ]" and "[ 1 1 0 0 ]" both give 0xFFFF0000.
    if (count < 3) return 0;
    p_.style.colour =
        count == 3 ? 0xFF000000u | ToByte(v[0]) << 16 | ToByte(v[1]) << 8 | ToByte(v[2])
                   : ToByte(v[0]) << 24 | ToByte(v[1]) << 16 | ToByte(v[2]) << 8 | ToByte(v[3]);
    return 0;
  }

  gCStatus SetRunStarts(const gCString& value) {
    const int32_t runs = text_->StyleCount();
    // Lengths that do not match the number of runs are ignored, and the starts stay as they were.
    if (ParseNumbers(value, nullptr, 0) != runs) return 0;
    CMemBlockT<double> lengths;
    if (runs == 0) return 0;
    if (!lengths.SetSize(static_cast<uint64_t>(runs), 0)) return kStatusNoMemory;
    ParseNumbers(value, lengths.GetData(), runs);
    double start = 0;
    for (int32_t i = 0; i < runs; ++i) {
      // Each run starts where the lengths before it end: 5, 3 and 4 give 0, 5 and 8.
      text_->GetStyle(i)->start = static_cast<int32_t>(start);
      start += std::trunc(lengths.GetData()[i]);
      // Kept within int32_t because converting a double out of range would be undefined.
      start = start < INT32_MIN ? INT32_MIN : (start > INT32_MAX ? INT32_MAX : start);
    }
    return 0;
  }

  EngineDataParser& p_;
  gCStream* stream_;
  CRichText* text_;
};

}  // namespace

gCStatus ParseEngineData(EngineDataParser* parser, gCStream* stream, PsdTextLayerData* text,
                         int64_t length) {
  if (!parser || !stream || !text) return kStatusBadParameter;
  // A parser may be used again, so all it carried over is reset; the window bytes need no clearing
  // with fill at 0.
  parser->position = parser->fill = 0;
  (void)parser->stack.RemoveAll();  // always kStatusOk
  parser->state = 0;
  parser->style = RichTextStyle();
  parser->paragraph = RichTextParagraph();
  parser->font.id = 0;
  parser->font.face.Free();
  parser->mode = EngineDataParser::Mode::k8Bit;
  parser->pendingReturn = false;
  text->text.Clear();
  parser->windowStart = PsdPosition(stream);
  const uint64_t remaining = PsdRemaining(stream);
  parser->end = parser->windowStart + (length < 1 || static_cast<uint64_t>(length) > remaining
                                           ? remaining
                                           : static_cast<uint64_t>(length));
  EngineDataReader reader(parser, stream, &text->text);
  reader.Refill();
  gCStatus status = reader.Run();
  // Only a parse that ended without error is tidied; on failure the text keeps what had been
  // built.
  if (status == 0) status = text->text.PruneFonts();
  if (status == 0) status = text->text.TidyRuns();
  return status;
}
