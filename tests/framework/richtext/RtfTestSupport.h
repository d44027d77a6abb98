#pragma once
// Shared helpers of the rich-text tests: RTF text in and out of documents, and a document's
// characters with the style and alignment in force at each.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/gCMemFile.h"
#include "framework/richtext/CRTFParser.h"
#include "framework/richtext/CRichText.h"
#include "framework/richtext/RtfWriter.h"

namespace rtftest {

inline std::u16string Text(const CRichText& doc) {
  return std::u16string(doc.GetText(), static_cast<size_t>(doc.GetTextLength()));
}

// Parses 8-bit RTF; the status is returned through `status`.
inline gCStatus Parse(const std::string& rtf, CRichText& doc) {
  gCMemFile stream;
  if (!rtf.empty() && stream.WriteBytes(rtf.data(), rtf.size()) != 0) return 99;
  if (stream.Rewind() != 0) return 98;
  stream.SetTextMode8(1);
  CRTFParser parser;
  return parser.Parse(&stream, &doc, 0);
}

// The bytes the writer gives for the range (the whole text by default).
inline std::string Write(const CRichText& doc, int32_t first = 0, int32_t last = 0xFFFFFF,
                         gCStatus* status = nullptr) {
  gCMemFile stream;
  CRTFParser parser;
  const gCStatus result = WriteRichTextAsRtf(&parser, &stream, &doc, first, last);
  if (status) *status = result;
  return std::string(reinterpret_cast<const char*>(stream.GetData()),
                     static_cast<size_t>(stream.GetSize()));
}

// A stretch of text and its look; a document is built of such pieces, one run each.
struct Piece {
  std::u16string text;
  RichTextStyle style;
};

// The pieces' text and runs, over a font table of the faces given (ids 0, 1, ...).
inline CRichText DocOfPieces(const std::vector<Piece>& pieces,
                             const std::vector<std::u16string>& faces) {
  CRichText doc;
  for (size_t i = 0; i < faces.size(); ++i) {
    RichTextFontEntry entry;
    entry.id = static_cast<uint32_t>(i);
    if (entry.face.Assign(faces[i].c_str()) != 0 || doc.AddFont(entry) != 0) return CRichText();
  }
  int32_t start = 0;
  for (const Piece& piece : pieces) {
    RichTextStyle run = piece.style;
    run.start = start;
    if (doc.AppendUnits(piece.text.data(), static_cast<int64_t>(piece.text.size())) != 0 ||
        doc.AddStyle(run) != 0) {
      return CRichText();
    }
    start += static_cast<int32_t>(piece.text.size());
  }
  return doc;
}

// Documents that other readers used to misread from our writer: returns to RTF's default look
// after formatted text, and faces holding braces and backslashes.
struct WriterFixture {
  const char* name;
  std::vector<Piece> pieces;
  std::vector<std::u16string> faces;
};

inline std::vector<WriterFixture> WriterFixtures() {
  const RichTextStyle plain = RtfDefaultCharacter();
  RichTextStyle bold = plain;
  bold.bold = 1;
  RichTextStyle red = plain;
  red.colour = 0xFFFF0000u;
  RichTextStyle everything = plain;
  everything.font = 1;
  everything.size = 20.0f;
  everything.bold = everything.italic = everything.underline = 1;
  everything.custom[2] = 7;
  everything.colour = 0xFF00A000u;
  RichTextStyle braced = plain;
  braced.font = 1;
  RichTextStyle slashed = plain;
  slashed.font = 2;
  return {
      {"bold, then red, then the default look",
       {{u"bold", bold}, {u" world", red}, {u"!", plain}},
       {u"Arial"}},
      {"every attribute back to the default look",
       {{u"x", everything}, {u"y", plain}, {u"z", everything}},
       {u"Alpha", u"Beta"}},
      {"faces with braces and backslashes",
       {{u"a", plain}, {u"b", braced}, {u"c", slashed}},
       {u"Plain", u"Brace{d} Face", u"Back\\slash;}{"}},
  };
}

// What a character looks like, independent of font numbering.
struct CharLook {
  char16_t unit = 0;
  uint8_t bold = 0, underline = 0, italic = 0;
  std::u16string face;
  float size = 16.0f;
  uint32_t colour = 0xFF000000u;
  uint8_t custom[4] = {0, 0, 0, 0};
  uint32_t alignment = 0;

  bool operator==(const CharLook& o) const {
    return unit == o.unit && bold == o.bold && underline == o.underline && italic == o.italic &&
           face == o.face && size == o.size && colour == o.colour && custom[0] == o.custom[0] &&
           custom[1] == o.custom[1] && custom[2] == o.custom[2] && custom[3] == o.custom[3] &&
           alignment == o.alignment;
  }
};

// Style of the run in force (the first run before it), face by name, alignment of the record in
// force (0 before the first).
inline std::vector<CharLook> Looks(const CRichText& doc) {
  std::vector<CharLook> out;
  const auto& runs = doc.StyleRuns();
  const auto& records = doc.ParagraphRecords();
  const auto& fonts = doc.FontTable();
  int32_t run = -1;
  int32_t record = -1;
  for (int64_t i = 0; i < doc.GetTextLength(); ++i) {
    while (run + 1 < runs.Count() && runs[run + 1].start <= i) ++run;
    while (record + 1 < records.Count() && records[record + 1].start <= i) ++record;
    CharLook look;
    look.unit = doc.GetText()[i];
    if (runs.Count() > 0) {
      const RichTextStyle& s = runs[run < 0 ? 0 : run];
      look.bold = s.bold;
      look.underline = s.underline;
      look.italic = s.italic;
      look.size = s.size;
      look.colour = s.colour;
      for (int k = 0; k < 4; ++k) look.custom[k] = s.custom[k];
      int32_t font = -1;
      for (int32_t f = 0; f < fonts.Count() && font < 0; ++f) {
        if (fonts[f].id == s.font) font = f;
      }
      look.face = font < 0 ? std::u16string(doc.GetDefaultFace().Text())
                           : std::u16string(fonts[font].face.Text());
    } else {
      look.face = std::u16string(doc.GetDefaultFace().Text());
    }
    look.alignment = record < 0 ? 0 : records[record].alignment;
    out.push_back(look);
  }
  return out;
}

}  // namespace rtftest
