#pragma once
// Rich-text documents for the layout tests, built run by run.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/richtext/CRichText.h"

struct RunSpec {
  int32_t start = 0;
  uint32_t font = 0;
  float size = 16.0f;
  uint8_t bold = 0;
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint32_t colour = 0xFF000000u;
  uint32_t custom = 0;
};

// A document of the text with one font-table entry per face and the runs given (none: no
// runs at all), each paragraph record as (start, alignment).
inline CRichText MakeDoc(const std::u16string& text, const std::vector<std::u16string>& faces,
                         const std::vector<RunSpec>& runs,
                         const std::vector<std::pair<int32_t, uint32_t>>& paragraphs = {}) {
  CRichText doc;
  EXPECT_EQ(doc.AppendText(gCString(text.c_str())), 0u);
  for (size_t i = 0; i < faces.size(); ++i) {
    RichTextFontEntry entry;
    entry.id = static_cast<uint32_t>(i);
    entry.family = 1;
    EXPECT_EQ(entry.face.Assign(gCString(faces[i].c_str())), 0u);
    EXPECT_EQ(doc.AddFont(entry), 0u);
  }
  for (const RunSpec& spec : runs) {
    RichTextStyle run;
    run.start = spec.start;
    run.font = spec.font;
    run.size = spec.size;
    run.bold = spec.bold;
    run.italic = spec.italic;
    run.underline = spec.underline;
    run.colour = spec.colour;
    for (int b = 0; b < 4; ++b) run.custom[b] = static_cast<uint8_t>(spec.custom >> (8 * b));
    EXPECT_EQ(doc.AddStyle(run), 0u);
  }
  for (const auto& [start, alignment] : paragraphs) {
    RichTextParagraph record;
    record.start = start;
    record.alignment = alignment;
    EXPECT_EQ(doc.AddParagraph(record), 0u);
  }
  return doc;
}

inline CRichText MonoDoc(const std::u16string& text, float size = 16.0f) {
  return MakeDoc(text, {u"DejaVu Sans Mono"}, {{0, 0, size}});
}
