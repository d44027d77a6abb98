// Reads arbitrary bytes as RTF (8-bit and UTF-16). A document that reads keeps its invariants
// (ascending starts within the text, fonts numbered by index), writes back with every
// character's look intact, and a second write is the same bytes as the first.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "framework/core/gCMemFile.h"
#include "framework/richtext/CRTFParser.h"
#include "framework/richtext/CRichText.h"
#include "framework/richtext/RtfWriter.h"

namespace {

std::vector<uint8_t> Write(const CRichText& doc) {
  gCMemFile stream;
  CRTFParser parser;
  if (WriteRichTextAsRtf(&parser, &stream, &doc, 0, 0xFFFFFF) != 0) std::abort();
  return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize());
}

gCStatus Parse(const uint8_t* data, size_t size, bool eightBit, CRichText& doc) {
  gCMemFile stream;
  if (size > 0 && stream.WriteBytes(data, size) != 0) return 5;
  if (stream.Rewind() != 0) return 5;
  stream.SetTextMode8(eightBit ? 1 : 0);
  CRTFParser parser;
  return parser.Parse(&stream, &doc, 0);
}

void CheckInvariants(const CRichText& doc) {
  const int64_t length = doc.GetTextLength();
  const auto& runs = doc.StyleRuns();
  const auto& records = doc.ParagraphRecords();
  const auto& fonts = doc.FontTable();
  if (runs.Count() == 0 || runs[0].start != 0 || records.Count() == 0) std::abort();
  for (int32_t i = 0; i < runs.Count(); ++i) {
    if (runs[i].start > length || (i > 0 && runs[i].start <= runs[i - 1].start)) std::abort();
    if (runs[i].font >= static_cast<uint32_t>(fonts.Count())) std::abort();
    if (!(runs[i].size >= 0.01f && runs[i].size <= 2000.0f)) std::abort();
  }
  for (int32_t i = 0; i < records.Count(); ++i) {
    if (records[i].start < 0 || records[i].start > length) std::abort();
    if (i > 0 && records[i].start <= records[i - 1].start) std::abort();
  }
  for (int32_t i = 0; i < fonts.Count(); ++i) {
    if (fonts[i].id != static_cast<uint32_t>(i)) std::abort();
  }
}

// The style and face in force at each character (CR reads back as LF).
struct Look {
  char16_t unit;
  RichTextStyle style;
  const gCString* face;
};

std::vector<Look> Looks(const CRichText& doc) {
  std::vector<Look> out;
  const auto& runs = doc.StyleRuns();
  int32_t run = 0;
  for (int64_t i = 0; i < doc.GetTextLength(); ++i) {
    while (run + 1 < runs.Count() && runs[run + 1].start <= i) ++run;
    const char16_t unit = doc.GetText()[i];
    out.push_back({unit == 13 ? char16_t{10} : unit, runs[run],
                   &doc.FontTable()[static_cast<int32_t>(runs[run].font)].face});
  }
  return out;
}

void CheckSameLooks(const CRichText& a, const CRichText& b) {
  const std::vector<Look> x = Looks(a);
  const std::vector<Look> y = Looks(b);
  if (x.size() != y.size()) std::abort();
  for (size_t i = 0; i < x.size(); ++i) {
    // Fonts are compared by face: their numbering may differ.
    RichTextStyle style = y[i].style;
    style.font = x[i].style.font;
    if (x[i].unit != y[i].unit || !x[i].style.SameAttributes(style)) std::abort();
    if (!(*x[i].face == *y[i].face)) std::abort();
  }
}

CRichText SeedDocument() {
  CRichText doc;
  const char16_t* faces[] = {u"Arial", u"Odd}Face;\u00e9", u"\u30e1\u30a4\u30ea\u30aa"};
  for (uint32_t i = 0; i < 3; ++i) {
    RichTextFontEntry entry;
    entry.id = i;
    entry.family = i;
    (void)entry.face.Assign(faces[i]);  // a seed with a shorter table is still a seed
    (void)doc.AddFont(entry);
  }
  (void)doc.AppendText(gCString(u"Hello {world}\\\r\ncaf\u00e9 \u20ac\u0085 \u3042\nend\uac00"));
  const float sizes[] = {12.0f, 30.5f, 16.0f};
  const uint32_t colours[] = {0xFF000000u, 0xFFFF8000u, 0xFF0000FFu};
  for (int32_t i = 0; i < 6; ++i) {
    RichTextStyle run;
    run.start = i * 5;
    run.bold = static_cast<uint8_t>(i & 1);
    run.italic = static_cast<uint8_t>(i >> 1 & 1);
    run.underline = static_cast<uint8_t>(i == 3);
    run.font = static_cast<uint32_t>(i % 3);
    run.size = sizes[i % 3];
    run.colour = colours[i % 3];
    run.custom[i % 4] = static_cast<uint8_t>(40 * i);
    (void)doc.AddStyle(run);
  }
  const uint32_t alignments[] = {1, 3, 2};
  const int32_t starts[] = {0, 15, 27};
  for (int i = 0; i < 3; ++i) {
    RichTextParagraph record;
    record.start = starts[i];
    record.alignment = alignments[i];
    (void)doc.AddParagraph(record);
  }
  return doc;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const CRichText doc = SeedDocument();
  std::vector<uint8_t> bytes = Write(doc);
  WriteFuzzSeed("rtf", bytes);
  std::vector<uint8_t> wide;
  for (uint8_t byte : bytes) {
    wide.push_back(byte);
    wide.push_back(0);
  }
  WriteFuzzSeed("rtf-utf16", wide);
  const std::string nested =
      "{\\rtf1{\\fonttbl\\f0\\fcharset128 A;}\\f0\\'82\\'a0{\\*\\x{\\b}}\\bin3 {}}";
  WriteFuzzSeed("rtf-odd", std::vector<uint8_t>(nested.begin(), nested.end()));
  // Words of other writers: character styles, the default font, Mac and DOS character sets,
  // spaces and marks, and \u in both signs.
  const std::string others =
      "{\\rtf1\\mac\\deff1{\\fonttbl{\\f0 Caf\\'8e;}{\\f1\\fcharset204 Cyr;}}{\\*\\cs15 a\\'d1\xd1}"
      "\\pc\\'82\\pca\\'9b\\qmspace\\zwj\\zwnj\\ltrmark\\rtlmark\\u-10179?\\u55357?\\f0 b\\plain "
      "c}";
  WriteFuzzSeed("rtf-others", std::vector<uint8_t>(others.begin(), others.end()));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte picks 8-bit or UTF-16 reading, so both kinds of stream are explored.
  const bool eightBit = size == 0 || (data[0] & 1) == 0 || data[0] == '{';
  CRichText doc;
  if (Parse(data, size, eightBit, doc) != 0) return 0;
  CheckInvariants(doc);
  const std::vector<uint8_t> first = Write(doc);
  CRichText back;
  if (Parse(first.data(), first.size(), true, back) != 0) std::abort();
  CheckInvariants(back);
  CheckSameLooks(doc, back);
  const std::vector<uint8_t> second = Write(back);
  CRichText again;
  if (Parse(second.data(), second.size(), true, again) != 0) std::abort();
  if (Write(again) != second) std::abort();
  return 0;
}
