// The drawing half of the text renderer: glyphs placed on a baseline and composited into the
// image, the underline, and the block operations that lay lines out in an image.
#include <ft2build.h>

#include <atomic>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include "framework/fonts/CTextRenderer.h"
#include "framework/fonts/detail/CoverageTarget.h"
#include "framework/fonts/detail/GlyphPass.h"
#include "framework/fonts/detail/GlyphRenderMemo.h"
#include "framework/image/CImage.h"
#include "framework/image/RealToInt.h"
#include "framework/shell/FontEngine.h"

using textrender::AdvanceMemo;
using textrender::CoverageTarget;
using textrender::GlyphPass;
using textrender::GlyphRenderMemo;
using textrender::RenderedGlyph;
using textrender::SnapX;
using textrender::SnapY;

namespace {

// Pens and baselines beyond this many 26.6 units cannot reach any image and would overflow
// FreeType's 32-bit positions in the 32-bit build.
constexpr int64_t kFarAway = int64_t{1} << 30;

// A glyph's pixels as they come: FreeType's grey or one-bit bitmap, or a cached image whose
// coverage is already mapped.
struct CoverageRows {
  const uint8_t* bytes = nullptr;
  int64_t pitch = 0;
  int32_t width = 0;
  int32_t rows = 0;
  bool mono = false;
  const uint8_t* gamma = nullptr;  // null: the bytes are coverage already

  uint32_t At(int32_t x, int32_t y) const {
    const uint8_t* row = bytes + y * pitch;
    if (mono) return (row[x >> 3] >> (7 - (x & 7))) & 1 ? 255u : 0u;
    return gamma ? gamma[row[x]] : row[x];
  }
};

enum class Placed { kDrawn, kEnd };

// Clipped to the image: rows above are skipped, the first row below ends the glyph; a glyph
// wholly left is skipped; one whose clipped left edge is at or past the right edge ends the line.
Placed CompositeGlyph(const CoverageTarget& target, const CoverageRows& glyph, int64_t left,
                      int64_t top) {
  if (left + glyph.width <= 0) return Placed::kDrawn;
  if ((left > 0 ? left : 0) >= target.Width()) return Placed::kEnd;
  const int32_t firstColumn = left < 0 ? static_cast<int32_t>(-left) : 0;
  const int64_t room = target.Width() - left;
  const int32_t endColumn = room < glyph.width ? static_cast<int32_t>(room) : glyph.width;
  for (int32_t r = 0; r < glyph.rows; ++r) {
    const int64_t y = top + r;
    if (y < 0) continue;
    if (y >= target.Height()) break;
    if (target.IsMask() && !glyph.mono) {
      // The common case, masks from grey coverage, without the per-pixel dispatch.
      uint8_t* out = target.Row(static_cast<int32_t>(y));
      const uint8_t* in = glyph.bytes + r * glyph.pitch;
      for (int32_t c = firstColumn; c < endColumn; ++c) {
        const uint8_t v = glyph.gamma ? glyph.gamma[in[c]] : in[c];
        uint8_t& pixel = out[left + c];
        if (v > pixel) pixel = v;
      }
      continue;
    }
    for (int32_t c = firstColumn; c < endColumn; ++c) {
      const uint32_t v = glyph.At(c, r);
      if (v) {
        target.Put(static_cast<int32_t>(left + c), static_cast<int32_t>(y), v,
                   glyph.mono && v == 255);
      }
    }
  }
  return Placed::kDrawn;
}

bool BitmapRows(const FT_Bitmap& bitmap, const uint8_t* gamma, CoverageRows* out) {
  if (bitmap.pitch < 0) return false;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
    return false;
  }
  out->bytes = bitmap.buffer;
  out->pitch = bitmap.pitch;
  out->width = static_cast<int32_t>(bitmap.width);
  out->rows = static_cast<int32_t>(bitmap.rows);
  out->mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
  out->gamma = gamma;
  return out->rows == 0 || out->bytes != nullptr;
}

// The loaded glyph of the face's slot as a bitmap with its origin at the pen and baseline.
// Null when it cannot be copied or rendered; the caller frees it with FT_Done_Glyph.
FT_BitmapGlyph RenderSlot(FT_Face face, int64_t penX, int64_t baseline) {
  FT_Glyph glyph = nullptr;
  if (FT_Get_Glyph(face->glyph, &glyph) != 0) return nullptr;
  FT_Vector origin{static_cast<FT_Pos>(penX), static_cast<FT_Pos>(baseline)};
  if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, &origin, 1) != 0) {
    FT_Done_Glyph(glyph);
    return nullptr;
  }
  return reinterpret_cast<FT_BitmapGlyph>(glyph);
}

// Fills a cache entry from the slot's glyph rendered at the pen: its offsets from the pen and
// baseline pixels, its advance and a coverage image. False when any of it fails.
bool FillEntry(FT_Face face, FT_UInt index, int64_t penX, int64_t baseline, const uint8_t* gamma,
               GlyphCacheEntry* entry) {
  if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) return false;
  FT_BitmapGlyph glyph = RenderSlot(face, penX, baseline);
  if (!glyph) return false;
  CoverageRows rows;
  bool ok = BitmapRows(glyph->bitmap, gamma, &rows);
  CImage8* image = nullptr;
  if (ok) {
    image = new CImage8(rows.width > 0 ? rows.width : 1, rows.rows > 0 ? rows.rows : 1);
    uint8_t* first = nullptr;
    ok = image && image->LockAll(&first) == 0 && first;
    for (int32_t y = 0; ok && y < rows.rows; ++y) {
      uint8_t* row = first + static_cast<int64_t>(y) * image->GetLockedStride();
      for (int32_t x = 0; x < rows.width; ++x) row[x] = static_cast<uint8_t>(rows.At(x, y));
    }
  }
  if (ok) {
    entry->top = glyph->top - static_cast<int32_t>((baseline + 31) >> 6);
    entry->left = glyph->left - static_cast<int32_t>((penX + 31) >> 6);
    entry->advance = static_cast<int32_t>(face->glyph->advance.x);
    entry->image = image;
  } else {
    delete image;
  }
  FT_Done_Glyph(reinterpret_cast<FT_Glyph>(glyph));
  return ok;
}

CoverageRows ImageRows(CImage8* image) {
  CoverageRows rows;
  uint8_t* first = nullptr;
  if (image->LockAll(&first) != 0 || !first) return rows;
  rows.bytes = first;
  rows.pitch = image->GetLockedStride();
  rows.width = image->GetWidth();
  rows.rows = image->GetHeight();
  return rows;
}

struct Underline {
  int64_t top = 0;        // 26.6 rows from the image's top
  int64_t thickness = 0;  // 26.6
};

// Rows and columns are clipped to the image: an underline below the last row, or a pen left of
// the image, writes nothing outside it.
void DrawUnderline(const CoverageTarget& target, const Underline& line, bool fractional,
                   int64_t penX, int64_t penAfter) {
  int64_t columnStart = penX >> 6;
  if (columnStart < 0) columnStart = 0;
  int64_t columnEnd = penAfter >> 6;
  if (columnEnd > target.Width() - 1) columnEnd = target.Width() - 1;
  const int64_t rowStart = line.top >> 6;
  const int64_t bottom = line.top + line.thickness;
  const int64_t rowEnd = (bottom >> 6) + (fractional && (bottom & 63) ? 1 : 0);
  for (int64_t row = rowStart; row < rowEnd; ++row) {
    uint32_t v = 255;
    if (fractional) {
      if (row == rowStart) v = static_cast<uint32_t>(255 - 4 * (line.top & 63));
      // Only a row the thickness covers in part is faded; whole rows stay solid.
      if (row == rowEnd - 1 && (line.thickness & 63)) {
        v = static_cast<uint32_t>(((line.thickness & 63) * 4 * (v + 1)) >> 8);
      }
    }
    if (row < 0 || row >= target.Height() || v == 0) continue;
    for (int64_t column = columnStart; column < columnEnd; ++column) {
      target.Put(static_cast<int32_t>(column), static_cast<int32_t>(row), v);
    }
  }
}

int64_t TextDrawingUnitCount(const char16_t* text) {
  int64_t n = 0;
  while (text[n]) ++n;
  return n;
}

bool TextDrawingEndsLine(char16_t c) { return c == u'\r' || c == u'\n'; }

bool TextDrawingIsTrimmed(char16_t c) {
  return c == u'\t' || c == u' ' || c == u'\n' || c == u'\r';
}

// The LF-separated lines of a text, each trimmed of tabs, blanks, CR and LF: [first, last).
class LineSpan {
 public:
  explicit LineSpan(const char16_t* text) : text_(text) {}
  bool Next() {
    if (done_) return false;
    int64_t end = start_;
    while (text_[end] && text_[end] != u'\n') ++end;
    first = start_;
    last = end;
    while (first < last && TextDrawingIsTrimmed(text_[first])) ++first;
    while (last > first && TextDrawingIsTrimmed(text_[last - 1])) --last;
    done_ = text_[end] == 0;
    start_ = end + 1;
    return true;
  }
  int64_t first = 0;
  int64_t last = 0;

 private:
  const char16_t* text_;
  int64_t start_ = 0;
  bool done_ = false;
};

std::atomic<bool> gGlyphRenderMemo{true};

// Sends the image's pixels back to its run-length copy when it had one; the lock is not counted.
void Release(CImageBase* image) { (void)image->UnlockAll(); }

}  // namespace

gCStatus CTextRenderer::DrawText(FT_Face face, const char16_t* text, CImageBase* image, float x,
                                 float y, int64_t count, uint32_t blend, int32_t justifyWidth) {
  if (!face || !image) return kStatusBadParameter;
  const int32_t height = image->GetHeight();
  const double scale = double(face->size->metrics.y_ppem) / double(face->units_per_EM);
  const double rawBaseline = double(RoundToInt64((double(height) - 1.0 - double(y)) * 64.0)) -
                             double(RoundToInt64(double(face->bbox.yMax) * scale * 64.0));
  if (!text || !text[0]) return 0;
  // A line that far above or below reaches no image row.
  if (!(rawBaseline > double(-kFarAway) && rawBaseline < double(kFarAway))) return 0;
  int64_t baseline = static_cast<int64_t>(rawBaseline);
  if (!fractionalVertical) baseline = SnapY(baseline);
  const int64_t whole = TextDrawingUnitCount(text);
  const int64_t length = count > 0 && count < whole ? count : whole;

  GlyphPass pass(face, font, fractionalAdvances, fractionalVertical, letterSpacing, advanceMemo_);
  const float share = FullJustifyShare(face, text, whole, justifyWidth);
  const int64_t ppem = face->size->metrics.x_ppem;

  Underline line;
  int64_t position = FT_MulFix(face->underline_position, face->size->metrics.y_scale) + baseline;
  if (!fractionalVertical) position = SnapY(position);
  line.top = (int64_t{height} - 1) * 64 - position;
  line.thickness = FT_MulFix(face->underline_thickness, face->size->metrics.y_scale);
  if (!fractionalVertical && line.thickness != 0) {
    line.thickness = SnapY(line.thickness);
    if (line.thickness < 64) line.thickness = 64;
  }

  if (image->IsCompressed() && image->Decompress() != 0) return kStatusNoMemory;
  uint8_t* first = nullptr;
  if (image->LockAll(&first) != 0 || !first) return kStatusNoMemory;
  const uint32_t depth = image->GetBitsPerPixel();
  if (depth != 8 && depth != 32) {
    Release(image);
    return 0;
  }
  const CoverageTarget target(first, image->GetLockedStride(), image->GetWidth(), height, depth,
                              colour, blend);
  const uint8_t* gamma = lightColour ? GetTextInverseGammaTable() : GetTextGammaTable();
  const int64_t baselineRow = (baseline + 31) >> 6;

  int64_t pen = 0;
  float extra = 0.0f;
  for (int64_t i = 0; i < length; ++i) {
    const char16_t c = text[i];
    // A character the face lacks is drawn as the face's missing-glyph box with the advance it
    // was measured with, so drawn text and measured edges agree.
    const FT_UInt index = pass.Begin(c, pen);
    // Blanks, and control characters the face lacks, keep their advance but leave no ink.
    const bool ink = c != u' ' && !(index == 0 && c < 0x20);
    if (share != 0.0f && c == u' ' && i > 0) extra += share;
    int64_t penX =
        RoundToInt64((double(extra) * 64.0 + double(pen)) * advanceScale + double(x) * 64.0);
    if (penX > kFarAway) break;  // every later glyph lies right of the image
    const bool visible = penX >= -kFarAway;
    Placed placed = Placed::kDrawn;
    if (pass.Cached(c)) {
      GlyphCacheEntry& entry = pass.Cache()->Entry(c);
      if (!visible) {
        // Far off the image: nothing to render, but the pen moves on as measured.
        int64_t advance = 0;
        if (pass.Advance(index, c, &advance)) pen += advance;
        pass.End(index, c);
        continue;
      }
      if (!entry.image && !FillEntry(face, index, penX, baseline, gamma, &entry)) {
        pass.End(index, c);
        continue;
      }
      pen += entry.advance;
      if (ink) {
        const CoverageRows rows = ImageRows(entry.image);
        placed = CompositeGlyph(target, rows, ((penX + 31) >> 6) + entry.left,
                                height - 1 - (baselineRow + entry.top));
      }
    } else {
      // A rendering kept in this operation stands for the load and the rendering, on whole
      // pixels, where it is the same bitmap.
      const RenderedGlyph* kept = renderMemo_ ? renderMemo_->Find(face, ppem, c) : nullptr;
      const int64_t keptX = fractionalAdvances ? penX : SnapX(penX);
      if (kept && ((keptX | baseline) & 63) == 0) {
        pen += kept->advance;
        penX = keptX;
        if (ink && visible) {
          CoverageRows rows;
          rows.bytes = kept->bytes;
          rows.pitch = kept->pitch;
          rows.width = kept->width;
          rows.rows = kept->rows;
          rows.mono = kept->mono;
          rows.gamma = gamma;
          placed = CompositeGlyph(target, rows, (penX >> 6) + kept->left,
                                  int64_t{height} - 1 - ((baseline >> 6) + kept->top));
        }
      } else {
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) {
          pass.End(index, c);
          continue;
        }
        pen += face->glyph->advance.x;
        if (!fractionalAdvances) penX = SnapX(penX);
        if (ink && visible) {
          FT_BitmapGlyph glyph = RenderSlot(face, penX, baseline);
          CoverageRows rows;
          if (!glyph || !BitmapRows(glyph->bitmap, gamma, &rows)) {
            // Nothing drawn, underline included; the advance stays.
            if (glyph) FT_Done_Glyph(reinterpret_cast<FT_Glyph>(glyph));
            pass.End(index, c);
            continue;
          }
          placed = CompositeGlyph(target, rows, glyph->left, int64_t{height} - 1 - glyph->top);
          if (renderMemo_ && ((penX | baseline) & 63) == 0) {
            RenderedGlyph shape;
            shape.pitch = rows.pitch;
            shape.width = rows.width;
            shape.rows = rows.rows;
            shape.mono = rows.mono;
            shape.left = glyph->left - static_cast<int32_t>(penX >> 6);
            shape.top = glyph->top - static_cast<int32_t>(baseline >> 6);
            shape.advance = static_cast<int32_t>(face->glyph->advance.x);
            (void)renderMemo_->Keep(face, ppem, c, rows.bytes, shape);
          }
          FT_Done_Glyph(reinterpret_cast<FT_Glyph>(glyph));
        }
      }
    }
    pass.End(index, c);
    if (placed == Placed::kEnd) break;
    if (underline && visible) {
      const int64_t penAfter =
          RoundToInt64((double(extra) * 64.0 + double(pen)) * advanceScale + double(x) * 64.0);
      DrawUnderline(target, line, fractionalVertical, penX, penAfter);
    }
  }
  Release(image);
  return 0;
}

gCStatus CTextRenderer::DrawWrapped(FT_Face face, const char16_t* text, CImageBase* image,
                                    bool centreOthers) {
  const float step = lineHeight * lineSpacing;
  const int32_t width = image->GetWidth();
  float y = yOffset;
  int64_t i = 0;
  while (text[i] != 0) {
    if (!TextDrawingEndsLine(text[i])) {
      const int32_t n = BreakUnits(face, text + i, width);
      // Nothing fits: no later pass would move on either.
      if (n == 0) break;
      if (y + step >= 0.0f) {
        gCStatus status = 0;
        const char16_t end = text[i + n];
        if (!centreOthers && justification == kFull && end != 0 && !TextDrawingEndsLine(end)) {
          // A line of a paragraph but its last, stretched to the width over its blanks.
          int64_t last = n;
          while (last > 0 && (text[i + last - 1] == u' ' || text[i + last - 1] == u'\t')) --last;
          gCString lineText;
          if (lineText.AssignN(text + i, last) != 0) return kStatusNoMemory;
          status = DrawText(face, lineText.Text(), image, xOffset, y, 0, 0, width);
        } else {
          float x = xOffset;
          if (justification == kRight || (justification != kLeft && centreOthers) ||
              justification == kCentre) {
            const float free = float(width - MeasureText(face, text + i, n));
            x += justification == kRight ? free : free * 0.5f;
          }
          status = DrawText(face, text + i, image, x, y, n, 0, 0);
        }
        if (status) return status;
      }
      i += n;
    }
    y += step;
    if (y > float(image->GetHeight())) break;
    if (TextDrawingEndsLine(text[i])) ++i;
  }
  return 0;
}

gCStatus CTextRenderer::DrawTextBlock(const gCString& text, CImageBase* image, uint32_t fit) {
  FT_Face face = nullptr;
  gCStatus status = LoadFace(&face);
  if (status) return status;
  if (!image) return 0;
  const AdvanceMemo memo(advanceMemo_);
  const GlyphRenderMemo renders(renderMemo_);
  const char16_t* units = text.Text();
  if (text.IsEmpty() || fit == 0) {
    image->Clear();
  } else if (!wordWrap) {
    int32_t widest = 0;
    int32_t used = 0;
    int32_t n = 0;
    for (LineSpan line(units); line.Next(); ++n) {
      if (line.last > line.first) {
        const int32_t w = MeasureText(face, units + line.first, int32_t(line.last - line.first));
        if (w > widest) widest = w;
        used = n + 1;
      }
    }
    status = image->Resize(widest, RoundToInt32((double(lineHeight) + 1.5) * used));
  } else {
    const int32_t width = image->GetWidth();
    status = image->Resize(width, MeasureHeight(face, units, width));
  }
  if (status) return status;
  if (wordWrap) return DrawWrapped(face, units, image, false);

  const float step = lineHeight * lineSpacing;
  const int32_t width = image->GetWidth();
  float y = yOffset;
  for (LineSpan line(units); line.Next();) {
    const int64_t length = line.last - line.first;
    if (length > 0 && y + step >= 0.0f) {
      const char16_t* start = units + line.first;
      if (justification == kFull) {
        // The blanks share what the line lacks of the width: the line on its own.
        gCString own;
        if (own.AssignN(start, length) != 0) return kStatusNoMemory;
        status = DrawText(face, own.Text(), image, xOffset, y, length, 0, width);
      } else {
        float x = xOffset;
        if (justification == kRight || justification == kCentre) {
          const float free = float(width - MeasureText(face, start, int32_t(length)));
          x += justification == kRight ? free : free * 0.5f;
        }
        status = DrawText(face, start, image, x, y, length, 0, 0);
      }
      if (status) return status;
    }
    y += step;
    if (y > float(image->GetHeight())) break;
  }
  return 0;
}

gCStatus CTextRenderer::DrawTextInto(const gCString& text, CImageBase* image) {
  FT_Face face = nullptr;
  const gCStatus status = LoadFace(&face);
  if (status) return status;
  if (!image || text.IsEmpty()) return 0;
  const AdvanceMemo memo(advanceMemo_);
  const GlyphRenderMemo renders(renderMemo_);
  if (wordWrap) return DrawWrapped(face, text.Text(), image, true);
  float x = xOffset;
  if (justification != kLeft) {
    const float free = float(image->GetWidth() - MeasureText(face, text.Text(), 0));
    x += justification == kRight ? free : free * 0.5f;
  }
  return DrawText(face, text.Text(), image, x, yOffset, 0, 0, 0);
}

gCStatus CTextRenderer::DrawString(const gCString& text, CImageBase* image, const float position[2],
                                   int32_t justifyWidth) {
  FT_Face face = nullptr;
  const gCStatus status = LoadFace(&face);
  if (status) return status;
  if (!image || text.IsEmpty() || wordWrap) return 0;
  float x = position[0] + xOffset;
  if (justification == kRight) {
    x -= float(MeasureText(face, text.Text(), 0));
  } else if (justification != kLeft) {
    x -= float(MeasureText(face, text.Text(), 0) / 2);
  }
  return DrawText(face, text.Text(), image, x, position[1] + yOffset, 0, 1, justifyWidth);
}

bool textrender::SetGlyphRenderMemo(bool allow) { return gGlyphRenderMemo.exchange(allow); }

bool textrender::GlyphRenderMemoAllowed() {
  return gGlyphRenderMemo.load(std::memory_order_relaxed);
}
