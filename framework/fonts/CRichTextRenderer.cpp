/*
 * Turns a rich-text document into line breaks, sizes and caret positions. NextSegmentEnd cuts the
 * text into stretches of one style, CreateRunFont and Select turn that style into a sized face,
 * and FitRun places the units against the width still free. MeasureLine repeats these steps until
 * a line is full and MeasureText adds up the lines; GetCaretPositions uses the same segments and
 * faces but sets no width limit. The RichTextWalk carries record indices from call to call, so
 * lines are best taken in text order.
 */
#include "framework/fonts/CRichTextRenderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "framework/fonts/detail/RichTextFaces.h"
#include "framework/fonts/gCFont.h"
#include "framework/image/CImage.h"
#include "framework/image/RealToInt.h"

using richtext::SizedFace;
using richtext::SizedFaceKey;
using richtext::UnitPlacement;

namespace {

constexpr int32_t kLargestEm = 65535;

bool IsLineBreak(char16_t c) { return c == u'\r' || c == u'\n'; }

bool IsBreakOpportunity(char16_t c) {
  if (c < 33) return true;
  for (const char16_t* p = u".,:;()_-+={[}]`~!@#$%^&*|\\<>/?"; *p; ++p) {
    if (*p == c) return true;
  }
  return false;
}

// Rounds towards minus infinity for a positive b. With b = 15, -5 gives -((5 + 14) / 15) = -1, so
// a width already overrun leaves a negative limit instead of 0 pixels, which a zero-width unit
// would still fit.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

int32_t Saturate(int64_t v) {
  return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v));
}

uint16_t BigEndian16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// The hinting a face's 'gasp' table asks for at this size: 4 keeps normal hinting, 5 light.
uint32_t GaspQuality(FT_Face face, float size) {
  FT_ULong length = 0;
  if (FT_Load_Sfnt_Table(face, TTAG_gasp, 0, nullptr, &length) != 0 || length == 0) return 4;
  if (length > 999) return 5;
  uint8_t table[999];
  if (FT_Load_Sfnt_Table(face, TTAG_gasp, 0, table, &length) != 0 || length < 4) return 4;
  const uint32_t ranges = BigEndian16(table + 2);
  for (uint32_t k = 0; k < ranges && 4 + 4 * (k + 1) <= length; ++k) {
    const uint8_t* range = table + 4 + 4 * k;
    // Ranges are stored by rising upper bound, so the first one reaching the size applies: with
    // bounds 8, 20 and 65535, size 12 takes the second.
    if (float(BigEndian16(range)) >= size) {
      const uint16_t behaviour = BigEndian16(range + 2);
      // Bit 0 asks for grid-fitting and bit 1 for grey smoothing: 0 and 2 leave grid-fitting out
      // and give 4, while 1 and 3 give 5.
      return behaviour == 0 || behaviour == 2 ? 4 : 5;
    }
  }
  return 4;
}

// The record in force at `position`, starting from the carried index; moving back is only for
// a walk that was carried past the position.
template <typename Record>
int32_t StepTo(const gCArray<Record>& records, int32_t index, int32_t position) {
  const int32_t count = records.Count();
  if (count == 0) return 0;
  // Brings a carried index into range before it is used. With starts 0, 5 and 9, position 7 then
  // moves index 0 to 1 and stops, as 9 lies beyond it.
  index = index < 0 ? 0 : (index >= count ? count - 1 : index);
  while (index > 0 && records[index].start > position) --index;
  while (index + 1 < count && records[index + 1].start <= position) ++index;
  return index;
}

}  // namespace

int32_t PixelsToTwips(double pixels) { return RoundToInt32(pixels * kTwipsPerPixel); }
int32_t TwipsToPixels(double twips) { return RoundToInt32(twips / kTwipsPerPixel); }

CRichTextRenderer::CRichTextRenderer()
    : faces_(new richtext::RichTextFaces), scratch_(new CImage) {}

CRichTextRenderer::~CRichTextRenderer() {
  delete faces_;
  delete scratch_;
}

int32_t CRichTextRenderer::OpenFontFileCount() const {
  return faces_ ? faces_->OpenFileCount() : 0;
}

// Gives null when no font was resolved. Underline and heightTwips stay out of the key because they
// do not change the glyphs.
SizedFace* CRichTextRenderer::Select(const RichTextRunFont& font) {
  if (!faces_ || !font.font) return nullptr;
  return faces_->Sized(SizedFaceKey{font.font, font.em, font.quality, font.embolden, font.oblique});
}

gCStatus CRichTextRenderer::CreateRunFont(const RichTextStyle* run, const CRichText& doc,
                                          RichTextRunFont* font) {
  if (!faces_) return kStatusNoMemory;
  const RichTextStyle fallback;
  const RichTextStyle& style = run ? *run : fallback;
  // An empty table stands for its default entry, the document's default face.
  const gCArray<RichTextFontEntry>& table = doc.FontTable();
  const gCString* face = &doc.GetDefaultFace();
  uint32_t family = 0;
  if (table.Count() > 0) {
    face = nullptr;
    if (style.font < static_cast<uint32_t>(table.Count())) {
      const RichTextFontEntry& entry = table[static_cast<int32_t>(style.font)];
      family = entry.family;
      if (!entry.face.IsEmpty()) face = &entry.face;
    }
  }
  // Declared outside the branch because face may point to it until Resolve has run.
  gCString calibri;
  if (!face || face->IsEmpty()) {
    if (calibri.Assign(gCString(u"Calibri")) != 0) return kStatusNoMemory;
    face = &calibri;
  }

  *font = RichTextRunFont{};
  // The character height, as the size in pixels goes through twentieths and twips.
  const int64_t h = RoundToInt32(double(style.size) * 20.0);
  // Size 11 gives h = 220 and 165 twips, thus an em of 11. Size 10.5 gives h = 210 and 157 twips
  // after truncation, thus 10, where rounding the size directly would give 11.
  font->heightTwips = Saturate(h * kTwipsPerPixel / 20);
  int32_t em = std::abs(TwipsToPixels(font->heightTwips));
  font->em = em < 1 ? 1 : (em > kLargestEm ? kLargestEm : em);
  font->underline = style.underline != 0;
  const gCStatus status = faces_->Resolve(*face, style.bold != 0, style.italic != 0, family,
                                          &font->font, &font->embolden, &font->oblique);
  if (status) return status;
  if (style.size <= 16.0f) font->quality = GaspQuality(font->font->GetFace(), style.size);
  return 0;
}

RichTextExtent CRichTextRenderer::FitRun(const RichTextRunFont& font, float available,
                                         const CRichText& doc, int32_t start, int32_t* count,
                                         int32_t* breakIndex, bool* lineEnded) {
  *lineEnded = false;
  RichTextExtent extent;
  // The caller's count changes only when the line breaks inside the stretch. A bad range, a
  // missing face or a failed placement returns with it untouched and lineEnded false.
  const int32_t n = *count;
  if (n <= 0 || start < 0 || int64_t{start} + n > doc.GetTextLength()) return extent;
  const char16_t* text = doc.GetText() + start;
  const bool endsWithBreak = IsLineBreak(text[n - 1]);
  const int32_t measured = endsWithBreak ? n - 1 : n;
  SizedFace* face = Select(font);
  if (!face) return extent;
  // Set before the line-break test, so a line holding nothing but its break still has a height.
  extent.height = float((face->ascent - face->descent) * kTwipsPerPixel);

  if (IsLineBreak(text[0])) {
    *breakIndex = start;
    *lineEnded = true;
    return extent;
  }
  // Whole pixels fit while their twips do not pass the available width, truncated.
  const int64_t limit = FloorDiv(TruncToInt32(available), kTwipsPerPixel);
  UnitPlacement& placement = faces_->Placement();
  // The false switches kerning off, as DrawDocument does, so its glyphs land where they were
  // measured. Placing stops with the unit that passes the limit, and that unit is counted in the
  // result.
  const int32_t placed = placement.Place(face, text, measured, false, limit);
  if (placed < 0) return extent;
  // The count alone does not settle it: the last unit can itself be the one that passed the limit.
  const bool allFit = placed == measured && placement.Pen(placed) <= limit;
  if (allFit) {
    extent.width = float(placement.Pen(measured) * kTwipsPerPixel);
    if (endsWithBreak) {
      *breakIndex = start + n - 1;
      *lineEnded = true;
    }
    return extent;
  }
  // The unit that passed the limit is out, and with it the first half of its pair.
  const bool pairOut = placed >= 2 && text[placed - 1] >= 0xDC00 && text[placed - 1] < 0xE000 &&
                       text[placed - 2] >= 0xD800 && text[placed - 2] < 0xDC00;
  const int32_t fit = placed - (pairOut ? 2 : 1);
  int32_t kept = -1;
  // The search starts at the first unit that did not fit, so a blank or punctuation mark there
  // stays on this line and hangs over the edge. In "hello world" fit = 5 gives kept = 6, and fit =
  // 8 runs back to the same blank.
  for (int32_t i = fit; i >= 0; --i) {
    if (IsBreakOpportunity(text[i])) {
      kept = i + 1;
      break;
    }
  }
  *lineEnded = true;
  // Without a break opportunity the word itself is cut. The result is 0 when not even the first
  // unit fits; breakIndex then becomes start - 1, the end of the segment before.
  if (kept < 0) kept = fit;
  *count = kept;
  *breakIndex = start + kept - 1;
  extent.width = float(placement.Pen(kept) * kTwipsPerPixel);
  return extent;
}

int32_t CRichTextRenderer::NextSegmentEnd(const CRichText& doc, int32_t position, int32_t bound,
                                          RichTextWalk* walk) {
  int32_t end = bound;
  const gCArray<RichTextStyle>& runs = doc.StyleRuns();
  walk->runIndex = StepTo(runs, walk->runIndex, position);
  // Points into the document's own records, so a walk must not be used after they change.
  walk->run = runs.Count() > 0 ? &runs[walk->runIndex] : nullptr;
  if (walk->runIndex + 1 < runs.Count()) {
    end = std::min(end, runs[walk->runIndex + 1].start - 1);
  }
  const gCArray<RichTextParagraph>& records = doc.ParagraphRecords();
  walk->paragraphIndex = StepTo(records, walk->paragraphIndex, position);
  walk->paragraph = records.Count() > 0 ? &records[walk->paragraphIndex] : nullptr;
  if (walk->paragraphIndex + 1 < records.Count()) {
    end = std::min(end, records[walk->paragraphIndex + 1].start - 1);
  }
  const int64_t length = doc.GetTextLength();
  const char16_t* text = doc.GetText();
  // A line break closes its segment and belongs to it. FitRun relies on this: it looks for a break
  // at the first and last unit of a stretch and nowhere between.
  for (int64_t i = position < 0 ? 0 : position; i <= end && i < length; ++i) {
    if (IsLineBreak(text[i])) {
      end = static_cast<int32_t>(i);
      break;
    }
  }
  // Even with a bound before the position a segment has one character, so the callers' loops move
  // on.
  return end < position ? position : end;
}

gCStatus CRichTextRenderer::MeasureLine(int32_t maxWidth, const CRichText& doc, int32_t start,
                                        int32_t* lineEnd, const RichTextWalk& walk,
                                        RichTextLineMetrics* metrics) {
  *metrics = RichTextLineMetrics{};
  RichTextWalk here = walk;
  const int64_t length = doc.GetTextLength();
  if (start < 0 || start >= length) return 0;
  const int32_t lastChar = static_cast<int32_t>(length - 1);
  const int32_t bound = *lineEnd < lastChar ? *lineEnd : lastChar;
  const float maxTwips = float(PixelsToTwips(maxWidth));
  const char16_t* text = doc.GetText();
  int32_t breakIndex = -1;
  bool ended = false;
  for (int32_t position = start; !ended && position <= bound;) {
    const int32_t segmentEnd = NextSegmentEnd(doc, position, bound, &here);
    RichTextRunFont font;
    gCStatus status = CreateRunFont(here.run, doc, &font);
    if (status) return status;
    SizedFace* face = Select(font);
    if (!face) return kStatusCreateFailed;
    const float height = float((face->ascent - face->descent) * kTwipsPerPixel);
    if (height > metrics->height) {
      metrics->height = height;
      metrics->ascent = float(face->ascent * kTwipsPerPixel);
    }
    int32_t count = segmentEnd - position + 1;
    RichTextExtent extent =
        FitRun(font, maxTwips - metrics->width, doc, position, &count, &breakIndex, &ended);
    if (count == 0 && position == start) {
      // Not even one character fits and nothing breaks: the line takes one anyway, or the
      // next line would start where this one did.
      count =
          position + 1 <= segmentEnd && text[position] >= 0xD800 && text[position] < 0xDC00 ? 2 : 1;
      // The second fit clears the flag it is given, since the character now fits. Handing it a
      // throwaway leaves ended true from the first fit, and the loop stops after this character.
      bool unused = false;
      int32_t ignored = -1;
      extent = FitRun(font, 2.0e9f, doc, position, &count, &ignored, &unused);
      breakIndex = position + count - 1;
    }
    metrics->width += extent.width;
    position += count;
    if (ended) *lineEnd = breakIndex;
  }
  // Added after the fitting, so it takes no room from the characters, yet the result may exceed
  // maxWidth. A height of 240 twips adds 60, which is 4 pixels.
  metrics->width += metrics->height * 0.25f;
  return 0;
}

gCStatus CRichTextRenderer::MeasureText(const CRichText& doc, int32_t maxWidth, IPoint* size) {
  *size = IPoint{0, 0};
  const int64_t length = doc.GetTextLength();
  if (length <= 0) return 0;
  const int32_t last = static_cast<int32_t>(length - 1);
  RichTextWalk walk;
  int64_t height = 0;
  int32_t widest = 0;
  const auto add = [&](int32_t start, int32_t* lineEnd) -> gCStatus {
    RichTextLineMetrics metrics;
    const gCStatus status = MeasureLine(maxWidth, doc, start, lineEnd, walk, &metrics);
    if (status) return status;
    // On to the run and record in force at the line's end, for the next line.
    (void)NextSegmentEnd(doc, *lineEnd, *lineEnd, &walk);
    widest = std::max(widest, TwipsToPixels(RoundToInt32(metrics.width)));
    height += std::abs(TwipsToPixels(RoundToInt32(metrics.height)));
    return 0;
  };
  for (int32_t start = 0; start <= last;) {
    int32_t lineEnd = last;
    const gCStatus status = add(start, &lineEnd);
    if (status) return status;
    start = (lineEnd < start ? start : lineEnd) + 1;
  }
  // The break was measured as the end of its own line; measuring from it again yields the empty
  // line after it, in the break's font. "ab\n" is measured from 0 to 2 and then from 2 to 2.
  if (IsLineBreak(doc.GetText()[last])) {
    int32_t lineEnd = last;
    const gCStatus status = add(last, &lineEnd);
    if (status) return status;
  }
  *size = IPoint{widest + 1, Saturate(height)};
  return 0;
}

gCStatus CRichTextRenderer::GetCaretPositions(const CRichText& doc, int32_t lineStart,
                                              gCArray<int32_t>* positions, int32_t leftOffset,
                                              int32_t available, int32_t* lineHeight,
                                              RichTextWalk* walk) {
  const int32_t slots = positions->Count();
  *lineHeight = 0;
  if (!faces_) return kStatusNoMemory;
  if (slots <= 0) return 0;
  const int64_t length = doc.GetTextLength();
  const int32_t textLast = static_cast<int32_t>(length - 1);
  const int64_t wanted = int64_t{lineStart} + slots - 1;
  const int32_t last = wanted < textLast ? static_cast<int32_t>(wanted) : textLast;
  const int32_t measured = lineStart >= 0 && last >= lineStart ? last - lineStart + 1 : 0;
  const char16_t* text = doc.GetText();

  // Twips first, as the line is laid out; pixels at the end.
  int64_t x = 0;
  int64_t height = 0;
  uint32_t alignment = 0;
  UnitPlacement& placement = faces_->Placement();
  for (int32_t position = lineStart; position <= last && measured > 0;) {
    const int32_t segmentEnd = NextSegmentEnd(doc, position, last, walk);
    if (position == lineStart && walk->paragraph) alignment = walk->paragraph->alignment;
    RichTextRunFont font;
    gCStatus status = CreateRunFont(walk->run, doc, &font);
    if (status) return status;
    SizedFace* face = Select(font);
    if (!face) return kStatusCreateFailed;
    const int32_t count = segmentEnd - position + 1;
    if (placement.Place(face, text + position, count, true, INT64_MAX) < 0) {
      return kStatusNoMemory;
    }
    for (int32_t i = 0; i < count; ++i) {
      (*positions)[position - lineStart + i] = Saturate(x + placement.Pen(i) * kTwipsPerPixel);
    }
    x += placement.Pen(count) * kTwipsPerPixel;
    height = std::max<int64_t>(height, (face->ascent - face->descent) * kTwipsPerPixel);
    position = segmentEnd + 1;
  }
  if (measured == 0) {
    // An empty line is as high as the font in force where it starts.
    RichTextWalk here = *walk;
    (void)NextSegmentEnd(doc, lineStart, lineStart, &here);  // only moves the walk
    RichTextRunFont font;
    SizedFace* face = CreateRunFont(here.run, doc, &font) == 0 ? Select(font) : nullptr;
    if (face) height = (face->ascent - face->descent) * kTwipsPerPixel;
    if (here.paragraph) alignment = here.paragraph->alignment;
  }

  int32_t filled = measured;
  int32_t end = 0;
  // At the end of a text without a final break the caret can stand behind the last character, so
  // end is the pen after it: "abc" with 4 slots gets x in the fourth. Elsewhere end is the left
  // edge of the last character, as with the break of "abc\n".
  if (measured > 0 && last == textLast && !IsLineBreak(text[last])) {
    end = Saturate(x);
    if (filled < slots) (*positions)[filled++] = end;
  } else if (measured > 0) {
    end = (*positions)[measured - 1];
  }
  for (int32_t i = filled; i < slots; ++i) (*positions)[i] = end;

  const int32_t endPixels = TwipsToPixels(end);
  *lineHeight = std::abs(TwipsToPixels(double(height)));
  // Half of the free room goes to the left: with available 200, an offset of 10 and a line of 50
  // pixels, 10 + (200 - 50 - 10) / 2 = 80. Right alignment drops the given offset and yields 150.
  if (alignment == 1) {
    leftOffset = Saturate(int64_t{leftOffset} + (int64_t{available} - endPixels - leftOffset) / 2);
  } else if (alignment == 2) {
    leftOffset = Saturate(int64_t{available} - endPixels);
  }
  // Equal neighbours (the second unit of a pair, zero advances) share the gap to the next
  // different position evenly.
  for (int32_t i = 0; i < filled;) {
    int32_t next = i + 1;
    while (next < filled && (*positions)[next] == (*positions)[i]) ++next;
    const int32_t k = next - i - 1;
    // Equal positions at the end have no later one to spread towards and stay as they are.
    if (k > 0 && next < filled) {
      const int64_t from = (*positions)[i];
      const int64_t gap = int64_t{(*positions)[next]} - from;
      // Positions 0, 0, 150 become 0, 75, 150: one extra slot cuts the gap in two.
      for (int32_t j = 1; j <= k; ++j) (*positions)[i + j] = Saturate(from + j * gap / (k + 1));
    }
    i = next;
  }
  // Rounding follows the spreading and works on positions counted from the line's start, so errors
  // do not add up along the line.
  for (int32_t i = 0; i < slots; ++i) {
    (*positions)[i] = Saturate(int64_t{TwipsToPixels((*positions)[i])} + leftOffset);
  }
  return 0;
}
