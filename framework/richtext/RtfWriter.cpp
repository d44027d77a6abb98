#include "framework/richtext/RtfWriter.h"

#include <cstring>

#include "framework/core/PointRect.h"
#include "framework/core/gCStream.h"
#include "framework/richtext/CRTFParser.h"
#include "framework/richtext/CRichText.h"

namespace {

constexpr const char* kFamilyWords[] = {"\\fnil",    "\\fswiss",  "\\froman",
                                        "\\fmodern", "\\fscript", "\\fdecor"};
constexpr uint32_t kBlack = 0xFF000000u;

bool SameRgb(uint32_t a, uint32_t b) { return ((a ^ b) & 0xFFFFFFu) == 0; }

// A character written as itself.
bool IsPlain(char16_t c) {
  return c < 0x80 && c != 0 && c != '\\' && c != '{' && c != '}' && c != 13 && c != 10;
}

class RtfOutput {
 public:
  explicit RtfOutput(CRTFParser* parser) : parser_(parser) {}

  gCStatus Ascii(const char* text) { return parser_->WriteAscii(text); }
  gCStatus Word(const char* word, int32_t value) {
    gCStatus status = Ascii(word);
    if (status == 0 && value < 0) status = parser_->WriteByte('-');
    const uint32_t magnitude =
        value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    return status == 0 ? Digits(magnitude) : status;
  }
  gCStatus WordU(const char* word, uint32_t value) {
    const gCStatus status = Ascii(word);
    return status == 0 ? Digits(value) : status;
  }
  gCStatus LineBreak() { return Ascii("\r\n"); }

  gCStatus Hex(uint32_t byte) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const char text[5] = {'\\', '\'', kDigits[byte >> 4 & 15], kDigits[byte & 15], 0};
    return Ascii(text);
  }
  gCStatus Unicode(char16_t unit) {
    gCStatus status = Ascii("\\u");
    if (status == 0) status = Digits(unit);
    return status == 0 ? parser_->WriteByte('?') : status;
  }

  // A face name as text of the font table: what would end the entry or the table is escaped,
  // and every unit from 128 is spelled out, so any face reads back whole.
  gCStatus Face(const gCString& face) {
    for (int64_t i = 0; i < face.GetLength(); ++i) {
      const char16_t c = face.CharAt(i);
      gCStatus status = 0;
      if (c == '\\' || c == '{' || c == '}') {
        const char escaped[3] = {'\\', static_cast<char>(c), 0};
        status = Ascii(escaped);
      } else if (c == ';' || c < 0x20 || (c >= 0xA0 && c <= 0xFF)) {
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
  gCStatus Digits(uint32_t value) {
    char text[12];
    int32_t n = 0;
    do {
      text[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (n > 0) {
      const gCStatus status = parser_->WriteByte(static_cast<uint8_t>(text[--n]));
      if (status != 0) return status;
    }
    return 0;
  }

  CRTFParser* parser_;
};

// The colour table: black first, then each new colour in run order; alpha is not written, so
// colours that differ only in alpha share an entry.
gCStatus BuildColours(const CRichText& doc, gCArray<uint32_t>& colours) {
  gCStatus status = colours.Add(kBlack);
  uint32_t previous = kBlack;
  for (const RichTextStyle& run : doc.StyleRuns()) {
    if (status != 0) return status;
    if (run.colour == previous) continue;
    previous = run.colour;
    bool known = false;
    for (uint32_t colour : colours) known = known || SameRgb(colour, run.colour);
    if (!known) status = colours.Add(run.colour);
  }
  return status;
}

int32_t ColourIndex(const gCArray<uint32_t>& colours, uint32_t colour) {
  for (int32_t i = 0; i < colours.Count(); ++i) {
    if (SameRgb(colours[i], colour)) return i;
  }
  return 0;
}

gCStatus WriteHeader(RtfOutput& out, const CRichText& doc, const gCArray<uint32_t>& colours) {
  gCStatus status = out.Ascii("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033\\deflangfe1033");
  const gCArray<RichTextFontEntry>& fonts = doc.FontTable();
  if (status == 0 && fonts.Count() > 0) {
    status = out.Ascii("{\\fonttbl");
    for (int32_t i = 0; i < fonts.Count() && status == 0; ++i) {
      const RichTextFontEntry& entry = fonts[i];
      status = out.WordU("{\\f", entry.id);
      if (status == 0) status = out.Ascii(entry.family < 6 ? kFamilyWords[entry.family] : "\\fnil");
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
  if (status == 0 && record.alignment < 4) status = out.Ascii(kAlignments[record.alignment]);
  return status;
}

// Only what differs from the current run, or \plain for RTF's default look. The body starts
// from that look too, as a reader does: a size other than 12 pt is always written (our own
// default of 16 pt included).
gCStatus WriteRun(RtfOutput& out, const RichTextStyle& run, const RichTextStyle& current,
                  const gCArray<uint32_t>& colours) {
  if (run.SameAttributes(RtfDefaultCharacter())) return out.Ascii("\\plain");
  gCStatus status = 0;
  if (run.font != current.font) status = out.Word("\\f", static_cast<int32_t>(run.font));
  if (status == 0 && !(run.size == current.size)) {
    const double twice = static_cast<double>(run.size) * 2.0;
    status = out.Word("\\fs", SaturateToInt32(twice >= 0 ? twice + 0.5 : twice - 0.5));
  }
  if (status == 0 && run.bold != current.bold) status = out.Ascii(run.bold ? "\\b" : "\\b0");
  if (status == 0 && run.italic != current.italic) status = out.Ascii(run.italic ? "\\i" : "\\i0");
  if (status == 0 && run.underline != current.underline) {
    status = out.Ascii(run.underline ? "\\ul" : "\\ulnone");
  }
  static constexpr const char* kCustomWords[] = {"\\chcusta", "\\chcustb", "\\chcustc",
                                                 "\\chcustd"};
  for (int i = 0; i < 4 && status == 0; ++i) {
    if (run.custom[i] != current.custom[i]) status = out.WordU(kCustomWords[i], run.custom[i]);
  }
  if (status == 0 && run.colour != current.colour) {
    status = out.Word("\\cf", ColourIndex(colours, run.colour));
  }
  return status;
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

gCStatus CRTFParser::WriteBytes(const uint8_t* bytes, size_t count) {
  while (count > 0) {
    if (bufferFill_ >= kBufferSize - 1) {
      const gCStatus status = FlushOutput();
      if (status != 0) return status;
    }
    size_t room = static_cast<size_t>(kBufferSize - 1 - bufferFill_);
    if (room > count) room = count;
    std::memcpy(buffer_ + bufferFill_, bytes, room);
    bufferFill_ += static_cast<int32_t>(room);
    bytes += room;
    count -= room;
  }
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

gCStatus CRTFParser::WriteText(const gCString& text) {
  for (int64_t i = 0; i < text.GetLength(); ++i) {
    const gCStatus status = WriteByte(static_cast<uint8_t>(text.CharAt(i)));
    if (status != 0) return status;
  }
  return 0;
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

  gCArray<uint32_t> colours;
  gCStatus status = BuildColours(*doc, colours);
  if (status != 0) return status;
  parser->SetOutput(stream);
  RtfOutput out(parser);
  status = WriteHeader(out, *doc, colours);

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
  for (int32_t p = first; p <= last && status == 0; ++p) {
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
    if (status != 0) break;
    if (IsPlain(c)) {
      // The letters up to the next run or record go out in one piece.
      int32_t end = last + 1;
      if (nextRun < runs.Count() && runs[nextRun].start < end) end = runs[nextRun].start;
      if (nextRecord < records.Count() && records[nextRecord].start < end) {
        end = records[nextRecord].start;
      }
      uint8_t stretch[256];
      int32_t count = 0;
      if (spacePending) stretch[count++] = ' ';
      spacePending = false;
      int32_t q = p;
      for (; q < end && count < static_cast<int32_t>(sizeof(stretch)) && IsPlain(text[q]); ++q) {
        stretch[count++] = static_cast<uint8_t>(text[q]);
      }
      status = parser->WriteBytes(stretch, static_cast<size_t>(count));
      p = q - 1;  // the loop steps on to q
      continue;
    }
    if (c == '\\' || c == '{' || c == '}') {
      const char escaped[3] = {'\\', static_cast<char>(c), 0};
      status = out.Ascii(escaped);
      spacePending = false;
    } else if (lineBreak) {
      status = out.Ascii("\\par\r\n");
      spacePending = false;
    } else if (c == 0) {
      // Nothing: a NUL is no character of the text.
    } else if (c >= 0xA0 && c < 0xFC) {
      // Below 0xA0 the 1252 page holds other letters than these units.
      status = out.Hex(c);
      spacePending = false;
    } else {
      status = out.Unicode(c);
      spacePending = false;
    }
    if (status == 0 && afterBreak) {
      status = WriteParagraph(out, records[record]);
      currentRecord = records[record];
      spacePending = true;
    }
  }
  if (status == 0) status = out.Ascii("}\r\n");
  const gCStatus flushed = parser->FlushOutput();
  if (status == 0) status = flushed;
  if (status == 0) status = stream->WriteUInt8(0);
  return status;
}
