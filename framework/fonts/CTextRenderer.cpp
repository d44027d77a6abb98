/*
 * Resolves a face by its name and style, then measures text, gives the pixel edges of its units
 * and finds where lines wrap. Measuring calls that take a gCString run LoadFace first, which sets
 * font and lineHeight, then pass the FT_Face to the calls that work on raw units. MeasureUnits and
 * PositionUnits walk the text with a GlyphPass, adding advances to a 26.6 pen; wrapping builds on
 * those positions, and wrapped height on the line count. A caller bringing its own face must have
 * run LoadFace before, since the walks use font too.
 */
#include "framework/fonts/CTextRenderer.h"

#include "framework/fonts/FontLookup.h"
#include "framework/fonts/detail/GlyphPass.h"
#include "framework/image/RealToInt.h"

using textrender::AdvanceMemo;
using textrender::GlyphPass;
using textrender::SnapX;

namespace {

constexpr int32_t kBreakChunk = 64;

bool IsTrimmed(char16_t c) { return c == u'\t' || c == u' ' || c == u'\n' || c == u'\r'; }
bool EndsLine(char16_t c) { return c == u'\r' || c == u'\n'; }

// The scan stops at the list's own NUL, so a NUL is not a break character. Neither is a tab,
// although measuring trims it.
bool IsBreakCharacter(char16_t c) {
  for (const char16_t* p = u" .,:;()_-+={[}]`~!@#$%^&*|\\<>/?"; *p; ++p) {
    if (*p == c) return true;
  }
  return false;
}

int64_t UnitCount(const char16_t* text) {
  int64_t n = 0;
  if (text) {
    while (text[n]) ++n;
  }
  return n;
}

}  // namespace

CTextRenderer::CTextRenderer() : faceName(u"Helvetica") {}

CTextRenderer& CTextRenderer::operator=(const CTextRenderer& other) {
  if (this == &other) return *this;
  // A name that cannot be copied leaves the old one: the next load fails or finds that face.
  (void)faceName.Assign(other.faceName);
  // Only the pointer is shared, with no ownership; LoadFace looks the font up again before it is
  // used.
  font = other.font;
  pixelSize = other.pixelSize;
  pointSize = other.pointSize;
  colour = other.colour;
  justification = other.justification;
  bold = other.bold;
  italic = other.italic;
  underline = other.underline;
  wordWrap = other.wordWrap;
  widthScale = other.widthScale;
  advanceScale = other.advanceScale;
  xOffset = other.xOffset;
  yOffset = other.yOffset;
  return *this;
}

void CTextRenderer::SetFontName(const gCString& name) {
  if (name.IsEmpty()) {
    faceName.SetLength(0);
    return;
  }
  (void)faceName.Assign(name);  // as in operator=
}

gCStatus CTextRenderer::LoadFace(FT_Face* face) {
  gCString name = faceName;
  if (bold) name = name.Concat(gCString(u" Bold"));
  if (italic) name = name.Concat(gCString(u" Italic"));
  gCStatus status = FindOrLoadFont(&font, name);
  // A family without the styled face falls back to the plain one, so bold or italic text is still
  // set, only without the style.
  if (status && (bold || italic)) status = FindOrLoadFont(&font, faceName);
  if (status) return status;
  status = pixelSize ? font->SetPixelSize(pixelSize, widthScale)
                     : font->SetCharSize(pointSize, widthScale);
  if (status) return status;
  FT_Face f = font->GetFace();
  const double metric = double(f->size->metrics.height) / 64.0;
  // The font's bounding box in pixels: 2400 units at 2048 per em and 16 pixels per em give 18.75.
  // The larger of this and the font's line metric becomes the line height, cut to 18 here unless
  // fractionalVertical is set.
  const double box =
      double(f->bbox.yMax - f->bbox.yMin) * f->size->metrics.y_ppem / double(f->units_per_EM);
  const double height = metric > box ? metric : box;
  lineHeight = static_cast<float>(fractionalVertical ? height : std::trunc(height));
  if (!f->charmap && f->num_charmaps > 0) (void)FT_Set_Charmap(f, f->charmaps[0]);  // best effort
  *face = f;
  return 0;
}

int32_t CTextRenderer::MeasureUnits(FT_Face face, const char16_t* text, int64_t length) {
  GlyphPass pass(face, font, fractionalAdvances, fractionalVertical, letterSpacing, advanceMemo_);
  int64_t pen = 0;
  for (int64_t i = 0; i < length; ++i) {
    const FT_UInt glyph = pass.Begin(text[i], pen);
    int64_t advance = 0;
    if (pass.Advance(glyph, text[i], &advance)) pen += advance;
    pass.End(glyph, text[i]);
  }
  // Scaling comes before rounding, so rounding errors do not add up per glyph. Adding 96 rounds to
  // the nearest pixel and adds one: 9.5 pixels are 608, and 704 >> 6 is 11.
  return static_cast<int32_t>((RoundToInt64(double(pen) * advanceScale) + 96) >> 6);
}

int32_t CTextRenderer::MeasureText(FT_Face face, const char16_t* text, int32_t max) {
  if (!face || !text || !text[0]) return 0;
  int64_t length = UnitCount(text);
  if (max > 0 && max < length) length = max;
  // Lines end at CR or LF (a CR LF pair leaves an empty line, which is skipped).
  int32_t widest = 0;
  for (int64_t start = 0; start < length;) {
    int64_t end = start;
    while (end < length && !EndsLine(text[end])) ++end;
    // Blanks and tabs at both ends of a line do not count towards its width, and a line of nothing
    // else is skipped.
    int64_t first = start, last = end;
    while (first < last && IsTrimmed(text[first])) ++first;
    while (last > first && IsTrimmed(text[last - 1])) --last;
    if (last > first) {
      const int32_t width = MeasureUnits(face, text + first, last - first);
      if (width > widest) widest = width;
    }
    start = end + 1;
  }
  return widest;
}

int32_t CTextRenderer::Measure(const gCString& text) {
  FT_Face face = nullptr;
  if (LoadFace(&face) != 0) return 0;
  return MeasureText(face, text.Text(), 0);
}

float CTextRenderer::FullJustifyShare(FT_Face face, const char16_t* text, int64_t length,
                                      int32_t justifyWidth) {
  if (justification != kFull || justifyWidth <= 0) return 0.0f;
  int64_t spaces = 0;
  for (int64_t i = 0; i < length; ++i) spaces += text[i] == u' ';
  // Besides avoiding a division by zero, this keeps an empty text from reaching MeasureText, where
  // a max of 0 means no limit.
  if (spaces == 0) return 0.0f;
  // The width of the text itself, as Measure gives it.
  const int32_t width = MeasureText(face, text, static_cast<int32_t>(length));
  // With justifyWidth 100, a width of 91 and 3 blanks, each gets 3 pixels. A text wider than
  // justifyWidth gives a negative share, which draws the words closer together.
  return static_cast<float>(double(justifyWidth - width) / double(spaces));
}

gCStatus CTextRenderer::PositionUnits(FT_Face face, const char16_t* text, int64_t length,
                                      int32_t* positions, int32_t justifyWidth) {
  // Nothing is written for an empty text, not even positions[0], so a caller that reads that entry
  // must set it first.
  if (!text || length <= 0) return 0;
  positions[0] = 0;
  const float share = FullJustifyShare(face, text, length, justifyWidth);
  GlyphPass pass(face, font, fractionalAdvances, fractionalVertical, letterSpacing, advanceMemo_);
  int64_t pen = 0;
  float extra = 0.0f;
  for (int64_t i = 0; i < length; ++i) {
    const FT_UInt glyph = pass.Begin(text[i], pen);
    int64_t advance = 0;
    // A glyph that cannot be loaded still takes its entry, with no width: callers index
    // these edges by unit.
    if (pass.Advance(glyph, text[i], &advance)) pen += advance;
    pass.End(glyph, text[i]);
    // Only the reported edge is snapped; the pen keeps its exact value, so snapping errors do not
    // build up along the line.
    const int64_t p = fractionalAdvances ? pen : SnapX(pen);
    // The share goes in ahead of a blank, moving that blank's left edge and all that follows. In
    // "a b c" with a share of 3, positions[1] and [2] move by 3, and [3] to [5] by 6. A blank at
    // the very start gets none.
    if (share != 0.0f && i + 1 < length && text[i + 1] == u' ') extra += share;
    const int64_t whole = (RoundToInt64(double(p) * advanceScale) + 96) >> 6;
    positions[i + 1] = static_cast<int32_t>(whole + RoundToInt32(double(extra) + xOffset));
  }
  return 0;
}

gCStatus CTextRenderer::GetCharPositions(FT_Face face, const char16_t* text, int32_t* positions,
                                         int32_t justifyWidth) {
  if (!face || !positions) return kStatusBadParameter;
  return PositionUnits(face, text, UnitCount(text), positions, justifyWidth);
}

gCStatus CTextRenderer::GetPositions(const gCString& text, int32_t* positions,
                                     int32_t justifyWidth) {
  FT_Face face = nullptr;
  const gCStatus status = LoadFace(&face);
  if (status) return status;
  return GetCharPositions(face, text.Text(), positions, justifyWidth);
}

// Works in chunks so that a long text is positioned only as far as the line reaches. `acc` holds
// the width of the chunks already passed, and lastBreak the unit after the latest break character,
// counted from the start of the text.
int32_t CTextRenderer::BreakUnits(FT_Face face, const char16_t* text, int32_t width) {
  const int64_t limit = int64_t{width} - 2;
  int32_t positions[kBreakChunk + 1];
  int64_t acc = 0;
  int64_t lastBreak = -1;
  for (int64_t start = 0;; start += kBreakChunk) {
    int32_t n = 0;
    while (n < kBreakChunk && text[start + n] && !EndsLine(text[start + n])) ++n;
    // PositionUnits leaves the array alone when n is 0, and positions[n] is read just below.
    positions[0] = 0;
    if (PositionUnits(face, text + start, n, positions, 0) != 0) return 0;
    if (acc + positions[n] >= limit) {
      for (int32_t i = 0; i < n; ++i) {
        // The width is tested before the break character is noted, so that character must fit as
        // well. For "ab cd" with edges 11, 21, 31, 41 and width 40, the limit is 38: the fourth
        // unit fails and the result is 3, just after the blank. "abcd" has no break and is cut at
        // 3.
        if (acc + positions[i + 1] >= limit) {
          return static_cast<int32_t>(lastBreak >= 0 ? lastBreak : start + i);
        }
        if (IsBreakCharacter(text[start + i])) lastBreak = start + i + 1;
      }
      // Only an empty chunk gets here: nothing of it is wanted.
      return static_cast<int32_t>(lastBreak >= 0 ? lastBreak : start + n);
    }
    // A short chunk ended at a CR, LF or NUL with everything fitting, so the whole line is taken,
    // without its end character.
    if (n < kBreakChunk) return static_cast<int32_t>(start + n);
    // The chunk fits entirely, so only its last break matters; if it has none, the one from an
    // earlier chunk stands.
    for (int32_t i = kBreakChunk - 1; i >= 0; --i) {
      if (IsBreakCharacter(text[start + i])) {
        lastBreak = start + i + 1;
        break;
      }
    }
    acc += positions[kBreakChunk];
  }
}

int32_t CTextRenderer::FindWordBreak(const gCString& text, int32_t width) {
  FT_Face face = nullptr;
  if (LoadFace(&face) != 0) return 0;
  return BreakUnits(face, text.Text(), width);
}

int32_t CTextRenderer::CountWrappedLines(FT_Face face, const char16_t* text, int32_t width) {
  int32_t lines = 1;
  int64_t i = 0;
  do {
    if (!EndsLine(text[i])) {
      const int32_t n = BreakUnits(face, text + i, width);
      i += n;
      // Where not one unit fits, counting further would never end.
      if (n == 0 || text[i] == 0) break;
    }
    ++lines;
    // Consumes one end character per line, so "a\nb" counts 2 lines while a CR LF pair adds two. A
    // wrapped line has none to consume.
    if (EndsLine(text[i])) ++i;
  } while (text[i] != 0);
  return lines;
}

int32_t CTextRenderer::MeasureHeight(FT_Face face, const char16_t* text, int32_t width) {
  // Uses the lineHeight left by the last LoadFace. lineSpacing plays no part here, only in the
  // wrapped height below.
  if (!wordWrap || !text || !text[0] || !face) return RoundToInt32(double(lineHeight) + 0.5);
  const int32_t lines = CountWrappedLines(face, text, width);
  return RoundToInt32(double(lineHeight) * lineSpacing * lines + 1.5);
}

int32_t CTextRenderer::GetHeight(const gCString& text, int32_t width) {
  FT_Face face = nullptr;
  const gCStatus status = LoadFace(&face);
  if (status) return static_cast<int32_t>(status);
  // Must outlive the measuring: each wrapped line starts a new walk over the text, and every walk
  // is handed advanceMemo_.
  const AdvanceMemo memo(advanceMemo_);
  return MeasureHeight(face, text.Text(), width);
}
