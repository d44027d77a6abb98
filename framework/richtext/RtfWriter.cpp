#include "framework/richtext/RtfWriter.h"

#include <cstring>
#include <utility>

#include "framework/core/PointRect.h"
#include "framework/core/gCStream.h"
#include "framework/richtext/CRTFParser.h"
#include "framework/richtext/CRichText.h"

namespace {

constexpr const char* kFamilyWords[] = {"\\fnil",    "\\fswiss",  "\\froman",
                                        "\\fmodern", "\\fscript", "\\fdecor"};
constexpr uint32_t kBlack = 0xFF000000u;

bool SameRgb(uint32_t a, uint32_t b) { return ((a ^ b) & 0xFFFFFFu) == 0; }

// The units written as themselves, as a table: the test runs for every character.
struct PlainUnits {
  bool plain[128] = {};
  PlainUnits() {
    for (int c = 1; c < 128; ++c)
      plain[c] = c != '\\' && c != '{' && c != '}' && c != 13 && c != 10;
  }
};
const PlainUnits kPlainUnits;

bool IsPlain(char16_t c) { return c < 0x80 && kPlainUnits.plain[c]; }

// The most bytes a unit of the text takes as RTF ("\u-32768?").
constexpr int32_t kLongestSpelling = 9;

// A unit below 256 as RTF: at most eight bytes ("\u252?", "\par" and CR LF); room for any.
struct UnitSpelling {
  char text[12];
  uint32_t length;
};

// "00" to "99".
struct DigitPairs {
  char of[200];
  DigitPairs() {
    for (int i = 0; i < 100; ++i) {
      of[2 * i] = static_cast<char>('0' + i / 10);
      of[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
  }
};
const DigitPairs kDigitPairs;

// "\u-", the unit - 65536 (a unit from 0x8000) and "?" at `out`; the length.
uint32_t SpellNegativeAt(uint32_t unit, char* out) {
  uint32_t magnitude = 0x10000 - unit;
  const uint32_t digits = magnitude >= 10000  ? 5
                          : magnitude >= 1000 ? 4
                          : magnitude >= 100  ? 3
                          : magnitude >= 10   ? 2
                                              : 1;
  out[0] = '\\';
  out[1] = 'u';
  out[2] = '-';
  char* digit = out + 3 + digits;
  *digit = '?';
  do {
    *--digit = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  return 4 + digits;
}

// \u, the unit (from 100) as a signed 16-bit number, as RTF reads it, and "?" at `out`, which
// has room for kLongestSpelling bytes; the length. Below 0x8000 the digits come in pairs from
// independent divisions, not one after another, and all five are stored right-aligned, the
// word's first bytes going over the leading ones.
uint32_t SpellUnicodeAt(uint32_t unit, char* out) {
  if (unit >= 0x8000) return SpellNegativeAt(unit, out);
  const uint32_t digits = unit >= 10000 ? 5 : unit >= 1000 ? 4 : 3;
  const uint32_t high = unit / 100 % 100;
  const uint32_t low = unit % 100;
  char* const last = out + 1 + digits;
  last[-4] = static_cast<char>('0' + unit / 10000);
  last[-3] = kDigitPairs.of[2 * high];
  last[-2] = kDigitPairs.of[2 * high + 1];
  last[-1] = kDigitPairs.of[2 * low];
  last[0] = kDigitPairs.of[2 * low + 1];
  last[1] = '?';
  out[0] = '\\';
  out[1] = 'u';
  return 3 + digits;
}

// Every unit below 256 spelt out once: the writer looks each one up.
struct UnitSpellings {
  UnitSpelling of[256];
  UnitSpellings() {
    static constexpr char kHex[] = "0123456789abcdef";
    for (uint32_t c = 0; c < 256; ++c) {
      UnitSpelling& spelling = of[c];
      spelling = {};
      if (c == 0) {
        // Nothing: a NUL is no character of the text.
      } else if (c == '\\' || c == '{' || c == '}') {
        spelling = {{'\\', static_cast<char>(c)}, 2};
      } else if (c == 13 || c == 10) {
        spelling = {{'\\', 'p', 'a', 'r', '\r', '\n'}, 6};
      } else if (c < 0x80) {
        spelling = {{static_cast<char>(c)}, 1};
      } else if (c >= 0xA0 && c < 0xFC) {
        // Below 0xA0 the 1252 page holds other letters than these units.
        spelling = {{'\\', '\'', kHex[c >> 4], kHex[c & 15]}, 4};
      } else {
        spelling.length = SpellUnicodeAt(c, spelling.text);
      }
    }
  }
};
const UnitSpellings kUnitSpellings;

class RtfOutput {
 public:
  explicit RtfOutput(CRTFParser* parser) : parser_(parser) {}

  // Literals by their known length: copied without a measure or a loop.
  template <size_t N>
  gCStatus Ascii(const char (&text)[N]) {
    return Bytes(text, N - 1);
  }
  gCStatus AsciiZ(const char* text) { return Bytes(text, std::strlen(text)); }
  gCStatus Bytes(const char* text, size_t count) {
    return parser_->WriteBytes(reinterpret_cast<const uint8_t*>(text), count);
  }
  // Words are literals: their length is known where they are written.
  template <size_t N>
  gCStatus Word(const char (&word)[N], int32_t value) {
    gCStatus status = Bytes(word, N - 1);
    if (status == 0 && value < 0) status = parser_->WriteByte('-');
    const uint32_t magnitude =
        value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    return status == 0 ? Digits(magnitude) : status;
  }
  template <size_t N>
  gCStatus WordU(const char (&word)[N], uint32_t value) {
    const gCStatus status = Bytes(word, N - 1);
    return status == 0 ? Digits(value) : status;
  }
  gCStatus LineBreak() { return Bytes("\r\n", 2); }

  gCStatus Hex(uint32_t byte) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const char text[4] = {'\\', '\'', kDigits[byte >> 4 & 15], kDigits[byte & 15]};
    return Bytes(text, 4);
  }
  // A unit from 128.
  gCStatus Unicode(char16_t unit) {
    char text[kLongestSpelling];
    return Bytes(text, SpellUnicodeAt(unit, text));
  }

  // A face name as text of the font table: what would end the entry or the table is written
  // in hex (braces and backslashes too: a control symbol in a face is dropped from the name by
  // some readers), and every unit from 128 is spelled out, so any face reads back whole.
  gCStatus Face(const gCString& face) {
    for (int64_t i = 0; i < face.GetLength(); ++i) {
      const char16_t c = face.CharAt(i);
      gCStatus status = 0;
      if (c == '\\' || c == '{' || c == '}' || c == ';' || c < 0x20 || (c >= 0xA0 && c <= 0xFF)) {
        status = Hex(c);
      } else if (c >= 0x80) {
        status = Unicode(c);
      } else {
        status = parser_->WriteByte(static_cast<uint8_t>(c));
      }
      if (status != 0) return status;
    }
    return 0;
  }

 private:
  // Decimal without printf: a document writes several numbers for every run.
  gCStatus Digits(uint32_t value) { return parser_->WriteDecimal(value); }

  CRTFParser* parser_;
};

// The colour table: black first, then each new colour in run order; alpha is not written, so
// colours that differ only in alpha share an entry. Found by a hash of the RGB: a document may
// hold a colour for every run.
class ColourTable {
 public:
  gCStatus Build(const CRichText& doc) {
    gCStatus status = Insert(kBlack);
    uint32_t previous = kBlack;
    for (const RichTextStyle& run : doc.StyleRuns()) {
      if (status != 0) return status;
      if (run.colour == previous) continue;
      previous = run.colour;
      status = Insert(run.colour);
    }
    return status;
  }
  // The entry of the colour's RGB; 0 (black) for one not in the table.
  int32_t IndexOf(uint32_t colour) const {
    const int32_t found = slots_.Count() > 0 ? slots_[Find(colour)] : 0;
    return found > 0 ? found - 1 : 0;
  }
  const gCArray<uint32_t>& Colours() const { return colours_; }

 private:
  static uint32_t Hash(uint32_t colour) { return (colour & 0xFFFFFFu) * 2654435761u; }
  // The slot holding the colour's RGB, or the empty slot where it would go.
  int32_t Find(uint32_t colour) const {
    const uint32_t mask = static_cast<uint32_t>(slots_.Count()) - 1;
    for (uint32_t at = Hash(colour) & mask;; at = (at + 1) & mask) {
      const int32_t entry = slots_[static_cast<int32_t>(at)];
      if (entry == 0 || SameRgb(colours_[entry - 1], colour)) return static_cast<int32_t>(at);
    }
  }
  gCStatus Insert(uint32_t colour) {
    // Kept at most half full, so a probe ends soon at an empty slot.
    if (2 * (colours_.Count() + 1) > slots_.Count()) {
      const gCStatus status = Rehash(slots_.Count() > 0 ? 2 * slots_.Count() : 16);
      if (status != 0) return status;
    }
    const int32_t at = Find(colour);
    if (slots_[at] != 0) return 0;
    const gCStatus status = colours_.Add(colour);
    if (status == 0) slots_[at] = colours_.Count();
    return status;
  }
  gCStatus Rehash(int32_t count) {
    gCArray<int32_t> slots;
    const gCStatus status = slots.InsertAt(count - 1, 0);  // count zeros
    if (status != 0) return status;
    slots_ = std::move(slots);
    for (int32_t i = 0; i < colours_.Count(); ++i) slots_[Find(colours_[i])] = i + 1;
    return 0;
  }

  gCArray<uint32_t> colours_;
  gCArray<int32_t> slots_;  // an entry's index + 1, 0 when empty; a power of two long
};

gCStatus WriteHeader(RtfOutput& out, const CRichText& doc, const gCArray<uint32_t>& colours) {
  gCStatus status = out.Ascii("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033\\deflangfe1033");
  const gCArray<RichTextFontEntry>& fonts = doc.FontTable();
  if (status == 0 && fonts.Count() > 0) {
    status = out.Ascii("{\\fonttbl");
    for (int32_t i = 0; i < fonts.Count() && status == 0; ++i) {
      const RichTextFontEntry& entry = fonts[i];
      status = out.WordU("{\\f", entry.id);
      if (status == 0)
        status = out.AsciiZ(entry.family < 6 ? kFamilyWords[entry.family] : "\\fnil");
      if (status == 0) status = out.Ascii("\\fcharset0 ");
      if (status == 0) status = out.Face(entry.face);
      if (status == 0) status = out.Ascii(";}");
      if (status == 0 && i % 8 == 7 && i != fonts.Count() - 1) status = out.LineBreak();
    }
    if (status == 0) status = out.Ascii("}");
  }
  if (status == 0 && colours.Count() >= 2) {
    status = out.Ascii("{\\colortbl;");
    for (int32_t i = 1; i < colours.Count() && status == 0; ++i) {
      const uint32_t colour = colours[i];
      status = out.WordU("\\red", colour >> 16 & 255);
      if (status == 0) status = out.WordU("\\green", colour >> 8 & 255);
      if (status == 0) status = out.WordU("\\blue", colour & 255);
      if (status == 0) status = out.Ascii(";");
      if (status == 0 && i % 8 == 7 && i != colours.Count() - 1) status = out.LineBreak();
    }
    if (status == 0) status = out.Ascii("}");
  }
  if (status == 0) status = out.LineBreak();
  if (status == 0) status = out.Ascii("{\\*\\generator QLMBogwit 1.0.0.0000;}");
  if (status == 0) status = out.Ascii("\\viewkind0\\uc1\\pard\\nowidctlpar");
  return status;
}

gCStatus WriteParagraph(RtfOutput& out, const RichTextParagraph& record) {
  gCStatus status = out.Ascii("\\uc1\\pard\\ltrpar");
  static constexpr const char* kAlignments[] = {"", "\\qc", "\\qr", "\\qj"};
  if (status == 0 && record.alignment < 4) status = out.AsciiZ(kAlignments[record.alignment]);
  return status;
}

// Only what differs from the current run. A return to RTF's default look is written as the
// resets it needs (\b0, \cf0, \fs24 ...), never \plain: a widely used reader then drops the
// formatting of the text before it too. The body starts from that look, as a reader does: a
// size other than 12 pt is always written (our own default of 16 pt included).
gCStatus WriteRun(RtfOutput& out, const RichTextStyle& run, const RichTextStyle& current,
                  const ColourTable& colours) {
  gCStatus status = 0;
  if (run.font != current.font) status = out.Word("\\f", static_cast<int32_t>(run.font));
  if (status == 0 && !(run.size == current.size)) {
    const double twice = static_cast<double>(run.size) * 2.0;
    status = out.Word("\\fs", SaturateToInt32(twice >= 0 ? twice + 0.5 : twice - 0.5));
  }
  if (status == 0 && run.bold != current.bold)
    status = run.bold ? out.Ascii("\\b") : out.Ascii("\\b0");
  if (status == 0 && run.italic != current.italic)
    status = run.italic ? out.Ascii("\\i") : out.Ascii("\\i0");
  if (status == 0 && run.underline != current.underline) {
    status = run.underline ? out.Ascii("\\ul") : out.Ascii("\\ulnone");
  }
  static constexpr char kCustomWords[4][9] = {"\\chcusta", "\\chcustb", "\\chcustc", "\\chcustd"};
  for (int i = 0; i < 4 && status == 0; ++i) {
    if (run.custom[i] != current.custom[i]) status = out.WordU(kCustomWords[i], run.custom[i]);
  }
  if (status == 0 && run.colour != current.colour) {
    status = out.Word("\\cf", colours.IndexOf(run.colour));
  }
  return status;
}

// Characters from .. to - 1 of the text, under one run and one paragraph record.
// `spacePending` says that a control word went last, so a letter or digit must not follow it.
gCStatus WriteCharacters(CRTFParser* parser, const char16_t* text, int32_t from, int32_t to,
                         bool& spacePending) {
  if (spacePending) {
    int32_t first = from;
    while (first < to && text[first] == 0) ++first;  // a NUL writes nothing
    if (first < to) {
      spacePending = false;
      if (IsPlain(text[first])) {
        const gCStatus status = parser->WriteByte(' ');
        if (status != 0) return status;
      }
    }
  }
  return parser->WriteTextUnits(text + from, to - from);
}

}  // namespace

void CRTFParser::SetOutput(gCStream* stream) {
  output_ = stream;
  bufferFill_ = 0;
}

gCStatus CRTFParser::FlushThenWrite(uint8_t byte) {
  const gCStatus status = FlushOutput();
  if (status != 0) return status;
  buffer_[bufferFill_++] = byte;
  return 0;
}

template <typename Unit>
gCStatus CRTFParser::WriteLowBytes(const Unit* units, size_t count) {
  while (count > 0) {
    if (bufferFill_ >= kBufferSize - 1) {
      const gCStatus status = FlushOutput();
      if (status != 0) return status;
    }
    size_t room = static_cast<size_t>(kBufferSize - 1 - bufferFill_);
    if (room > count) room = count;
    uint8_t* out = buffer_ + bufferFill_;
    for (size_t i = 0; i < room; ++i) out[i] = static_cast<uint8_t>(units[i]);
    bufferFill_ += static_cast<int32_t>(room);
    units += room;
    count -= room;
  }
  return 0;
}

gCStatus CRTFParser::WriteBytesInPieces(const uint8_t* bytes, size_t count) {
  return WriteLowBytes(bytes, count);
}

gCStatus CRTFParser::WriteDecimal(uint32_t value) {
  // Fonts, sizes and colour indices are mostly one or two digits.
  if (value < 100 && bufferFill_ + 2 <= kBufferSize - 1) {
    if (value < 10) {
      buffer_[bufferFill_++] = static_cast<uint8_t>('0' + value);
    } else {
      buffer_[bufferFill_] = static_cast<uint8_t>('0' + value / 10);
      buffer_[bufferFill_ + 1] = static_cast<uint8_t>('0' + value % 10);
      bufferFill_ += 2;
    }
    return 0;
  }
  int32_t count = 1;
  for (uint32_t rest = value; rest >= 10; rest /= 10) ++count;
  if (bufferFill_ + count > kBufferSize - 1) {
    // Across a send: byte by byte, so the buffer goes out at the same byte as ever.
    uint8_t text[10];
    for (int32_t i = count - 1; i >= 0; --i, value /= 10) {
      text[i] = static_cast<uint8_t>('0' + value % 10);
    }
    return WriteBytesInPieces(text, static_cast<size_t>(count));
  }
  // Straight into the buffer, from the last digit back.
  for (int32_t i = bufferFill_ + count - 1; i >= bufferFill_; --i, value /= 10) {
    buffer_[i] = static_cast<uint8_t>('0' + value % 10);
  }
  bufferFill_ += count;
  return 0;
}

gCStatus CRTFParser::WriteAscii(const char* text) {
  // Control words are a few letters: a plain loop beats measuring and copying them.
  for (; *text; ++text) {
    const gCStatus status = WriteByte(static_cast<uint8_t>(*text));
    if (status != 0) return status;
  }
  return 0;
}

gCStatus CRTFParser::WriteTextUnits(const char16_t* units, int32_t count) {
  // One unit after another, each spelt out whole into the buffer while nine bytes are free
  // below the send: no test of which kind of unit it is but "below 256". Spelt straight into
  // the buffer: bytes stored one by one and read back as one would wait for each other.
  uint8_t* out = buffer_ + bufferFill_;
  for (int32_t i = 0; i < count; ++i) {
    const char16_t c = units[i];
    if (out <= buffer_ + (kBufferSize - 1 - kLongestSpelling)) {
      if (c < 256) {
        const UnitSpelling& spelling = kUnitSpellings.of[c];
        std::memcpy(out, spelling.text, 8);
        out += spelling.length;
      } else {
        out += SpellUnicodeAt(c, reinterpret_cast<char*>(out));
      }
      continue;
    }
    // Near the send: the bytes go one by one, so the buffer goes out at the same byte as ever.
    UnitSpelling spelling = {};
    if (c < 256) {
      spelling = kUnitSpellings.of[c];
    } else {
      spelling.length = SpellUnicodeAt(c, spelling.text);
    }
    bufferFill_ = static_cast<int32_t>(out - buffer_);
    const gCStatus status =
        WriteBytes(reinterpret_cast<const uint8_t*>(spelling.text), spelling.length);
    if (status != 0) return status;
    out = buffer_ + bufferFill_;
  }
  bufferFill_ = static_cast<int32_t>(out - buffer_);
  return 0;
}

gCStatus CRTFParser::WriteText(const gCString& text) {
  return WriteLowBytes(text.Text(), static_cast<size_t>(text.GetLength()));
}

gCStatus CRTFParser::FlushOutput() {
  if (bufferFill_ == 0) return 0;
  if (output_ == nullptr) return kStatusBadParameter;
  const gCStatus status = output_->WriteBytes(buffer_, static_cast<uint64_t>(bufferFill_));
  bufferFill_ = 0;
  return status;
}

gCStatus WriteRichTextAsRtf(CRTFParser* parser, gCStream* stream, const CRichText* doc,
                            int32_t first, int32_t last) {
  if (parser == nullptr || stream == nullptr || doc == nullptr) return kStatusBadParameter;
  const int64_t length = doc->GetTextLength();
  if (length == 0) return 0;
  if (last > length - 1) last = static_cast<int32_t>(length - 1);
  if (last < 0) last = 0;
  if (first < 0) first = 0;
  if (first > last) return 0;

  ColourTable colours;
  gCStatus status = colours.Build(*doc);
  if (status != 0) return status;
  parser->SetOutput(stream);
  RtfOutput out(parser);
  status = WriteHeader(out, *doc, colours.Colours());

  const gCArray<RichTextStyle>& runs = doc->StyleRuns();
  const gCArray<RichTextParagraph>& records = doc->ParagraphRecords();
  const char16_t* text = doc->GetText();
  RichTextParagraph currentRecord;
  RichTextStyle currentRun = RtfDefaultCharacter();
  const RichTextStyle kOurDefault;
  // The header ends in a control word: a letter or digit right after it would join it.
  bool spacePending = true;
  int32_t nextRun = 0;
  int32_t nextRecord = 0;
  int32_t p = first;
  while (p <= last && status == 0) {
    // The records and runs that come into force here, if any.
    int32_t record = -1;
    while (nextRecord < records.Count() && records[nextRecord].start <= p) record = nextRecord++;
    int32_t run = -1;
    while (nextRun < runs.Count() && runs[nextRun].start <= p) run = nextRun++;

    const char16_t c = text[p];
    const bool lineBreak = c == 13 || c == 10;
    const bool newRecord = record >= 0 && !records[record].SameAttributes(currentRecord);
    // A record opens at its line break, and the reader gives the words it meets to the
    // paragraph that the next \par ends: so they follow this one's \par.
    const bool afterBreak = newRecord && lineBreak && p != first;
    if (newRecord && !afterBreak) {
      status = WriteParagraph(out, records[record]);
      currentRecord = records[record];
      spacePending = true;
    }
    // Text before the first run has its look; a document without runs has ours, which a
    // reader does not start from.
    const RichTextStyle* inForce = run >= 0 ? &runs[run] : nullptr;
    if (p == first && inForce == nullptr) inForce = runs.Count() > 0 ? &runs[0] : &kOurDefault;
    if (status == 0 && inForce != nullptr && !inForce->SameAttributes(currentRun)) {
      status = WriteRun(out, *inForce, currentRun, colours);
      currentRun = *inForce;
      spacePending = true;
    }
    if (status == 0 && afterBreak) {
      status = out.Bytes("\\par\r\n", 6);
      if (status == 0) status = WriteParagraph(out, records[record]);
      currentRecord = records[record];
      spacePending = true;
      ++p;
    }
    // Nothing changes before the next run or record starts.
    int32_t end = last + 1;
    if (nextRun < runs.Count() && runs[nextRun].start < end) end = runs[nextRun].start;
    if (nextRecord < records.Count() && records[nextRecord].start < end) {
      end = records[nextRecord].start;
    }
    if (status == 0) status = WriteCharacters(parser, text, p, end, spacePending);
    p = end;
  }
  if (status == 0) status = out.Ascii("}\r\n");
  const gCStatus flushed = parser->FlushOutput();
  if (status == 0) status = flushed;
  if (status == 0) status = stream->WriteUInt8(0);
  return status;
}
