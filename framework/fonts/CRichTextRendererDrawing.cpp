// Drawing of the rich-text layout: segments go black on white into a scratch image, and the
// coverage found there is blended into the target in the run's colour.
#include <algorithm>
#include <cstdlib>

#include "framework/fonts/CRichTextRenderer.h"
#include "framework/fonts/detail/PixelSurface.h"
#include "framework/fonts/detail/RichTextFaces.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/RealToInt.h"

using richtext::GlyphImage;
using richtext::PixelSurface;
using richtext::SizedFace;
using richtext::UnitPlacement;

namespace {

// A scratch or segment this far from plausible is not drawn at all.
constexpr int32_t kLargestScratch = 30000;

uint32_t Channel(uint32_t pixel, int shift) { return (pixel >> shift) & 0xFFu; }
uint32_t ClampChannel(int64_t v) { return v < 0 ? 0u : (v > 255 ? 255u : uint32_t(v)); }

// Ink over the scratch's grey: grey × (255 − v) / 255.
void Ink(uint32_t& pixel, uint32_t v) {
  // Coverage 128 on white gives 255 - (255 × 128 + 127) / 255 = 127, and another 128 over that
  // gives 63, so overlapping shapes grow darker. Coverage 255 gives black whatever was there.
  const uint32_t grey = pixel & 0xFFu;
  const uint32_t left = grey - (grey * v + 127) / 255;
  pixel = 0xFF000000u | left * 0x010101u;
}

// The scratch pixels that took ink, as a rectangle of the scratch; empty while none did.
struct InkBounds {
  // Inverted limits let the first rectangle added replace them through min and max. The right and
  // bottom edges are exclusive.
  int64_t left = INT64_MAX;
  int64_t top = INT64_MAX;
  int64_t right = INT64_MIN;
  int64_t bottom = INT64_MIN;

  void Add(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    if (x0 >= x1 || y0 >= y1) return;
    left = std::min(left, x0);
    top = std::min(top, y0);
    right = std::max(right, x1);
    bottom = std::max(bottom, y1);
  }
  bool Empty() const { return left >= right; }
};

// Clips the glyph's box to the scratch. The box starts image.top rows above the baseline: baseline
// 12 and top 9 put its first row at y = 3, while top 14 would put it at -2, so drawing starts at y
// = 0 with the glyph's third row.
void InkGlyph(const CImNav& scratch, const GlyphImage& image, int64_t penX, int32_t baseline,
              InkBounds* bounds) {
  const int64_t x0 = std::max<int64_t>(penX + image.left, 0);
  const int64_t y0 = std::max<int64_t>(int64_t{baseline} - image.top, 0);
  const int64_t x1 = std::min<int64_t>(penX + image.left + image.width, scratch.GetWidth());
  const int64_t y1 =
      std::min<int64_t>(int64_t{baseline} - image.top + image.rows, scratch.GetHeight());
  for (int64_t y = y0; y < y1; ++y) {
    uint32_t* row = scratch.Row(static_cast<int32_t>(y));
    // Moved back by the box's left edge, so the scratch's x indexes the glyph row directly.
    const uint8_t* coverage =
        image.coverage + (y - (int64_t{baseline} - image.top)) * image.width - (penX + image.left);
    for (int64_t x = x0; x < x1; ++x) {
      if (coverage[x]) Ink(row[x], coverage[x]);
    }
  }
  // The whole clipped box is added, blank pixels included. The bounds may be too large but must
  // not miss ink, since blending and whitening look nowhere else.
  bounds->Add(x0, y0, x1, y1);
}

void InkUnderline(const CImNav& scratch, const SizedFace& face, int64_t from, int64_t to,
                  int32_t baseline, InkBounds* bounds) {
  // Centres the bar on the underline position: baseline 12, offset 2 and thickness 3 give rows 13
  // to 15.
  const int64_t top = int64_t{baseline} + face.underlineOffset - face.underlineThickness / 2;
  const int64_t y0 = std::max<int64_t>(top, 0);
  const int64_t y1 = std::min<int64_t>(top + face.underlineThickness, scratch.GetHeight());
  const int64_t x0 = std::max<int64_t>(from, 0);
  const int64_t x1 = std::min<int64_t>(to, scratch.GetWidth());
  for (int64_t y = y0; y < y1; ++y) {
    uint32_t* row = scratch.Row(static_cast<int32_t>(y));
    for (int64_t x = x0; x < x1; ++x) Ink(row[x], 255);
  }
  bounds->Add(x0, y0, x1, y1);
}

// An image that is not locked yields a surface without pixels, which Composite leaves alone.
PixelSurface SurfaceOf(const CImNav& nav) {
  if (!nav.IsLocked()) return PixelSurface{};
  return PixelSurface{nav.GetFirst(), nav.GetStride(), nav.GetWidth(), nav.GetHeight()};
}

// The part of a secondary image that lies under the target's rectangle of an image of
// `width` x `height`, cleared; none when the secondary image has another size.
PixelSurface SecondaryUnder(const CImNav& secondary, int32_t width, int32_t height,
                            const IRect& rect) {
  // Compares whole image sizes, because the rectangle's coordinates are applied to the secondary
  // image as they are. The part returned is then as large as the target surface, and Composite can
  // use the same row and column in both.
  if (!secondary.IsLocked() || secondary.GetWidth() != width || secondary.GetHeight() != height) {
    return PixelSurface{};
  }
  PixelSurface part{reinterpret_cast<uint8_t*>(secondary.Row(rect.top) + rect.left),
                    secondary.GetStride(), rect.right - rect.left, rect.bottom - rect.top};
  for (int32_t y = 0; y < part.height; ++y) std::fill_n(part.Row(y), part.width, 0u);
  return part;
}

// Byte 0 ends up lowest: the bytes 11, 22, 33, 44 in hexadecimal give 0x44332211.
uint32_t CustomColour(const RichTextStyle& run) {
  return uint32_t{run.custom[0]} | uint32_t{run.custom[1]} << 8 | uint32_t{run.custom[2]} << 16 |
         uint32_t{run.custom[3]} << 24;
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c < 0xDC00; }

// A kept scratch grows to this many pixels; a larger segment gets one of its own.
constexpr int64_t kKeptScratchPixels = int64_t{1} << 20;

bool FillWhite(CImage* image) {
  CImNav nav(image);
  if (!nav.IsLocked()) return false;
  const uint32_t white = 0xFFFFFFFFu;
  nav.Fill(&white);
  return true;
}

// A white scratch of at least width x height: the kept one, grown when it must be, or the
// temporary made to measure. Null when neither can be had.
CImage* WhiteScratch(CImage* kept, CImage* temporary, int32_t width, int32_t height) {
  if (kept && int64_t{width} * height <= kKeptScratchPixels) {
    // Handed out without clearing: this relies on DrawSegment whitening what it inked. The scratch
    // may be larger than asked, so the caller works through a rectangle of it.
    if (kept->GetWidth() >= width && kept->GetHeight() >= height && kept->IsAllocated()) {
      return kept;
    }
    int32_t w = std::max(kept->GetWidth(), width);
    int32_t h = std::max(kept->GetHeight(), height);
    // Growing both sides can pass the limit though the segment does not: a kept 2000 x 100 and a
    // wanted 100 x 2000 would make four million pixels. The scratch then takes the wanted size
    // alone.
    if (int64_t{w} * h > kKeptScratchPixels) {
      w = width;
      h = height;
    }
    if (kept->Create(w, h) == 0 && FillWhite(kept)) return kept;
    // Freed so that a scratch that was not whitened cannot pass the test above next time.
    kept->Free();
  }
  return temporary->Create(width, height) == 0 && FillWhite(temporary) ? temporary : nullptr;
}

// The coverage blend of a locked scratch over the surfaces. `ink`, when given, holds every
// scratch pixel that is not white: the pixels outside it would change nothing.
void Composite(const IRect& rect, const CImNav& from, const PixelSurface& to,
               const PixelSurface* second, uint32_t colour, uint32_t secondaryColour,
               const InkBounds* ink = nullptr) {
  // Clips in 64 bits to the rectangle, the target and the scratch at once. The secondary surface
  // gets no clipping of its own and must be as large as the target.
  int64_t left = std::max<int64_t>(rect.left, 0);
  int64_t top = std::max<int64_t>(rect.top, 0);
  int64_t right = std::min<int64_t>(
      {int64_t{rect.right}, int64_t{to.width}, int64_t{rect.left} + from.GetWidth()});
  int64_t bottom = std::min<int64_t>(
      {int64_t{rect.bottom}, int64_t{to.height}, int64_t{rect.top} + from.GetHeight()});
  // The bounds are in scratch coordinates and are moved by the rectangle's corner. They must not
  // be empty, as their initial extremes could overflow here; DrawSegment tests for that first.
  if (ink) {
    left = std::max(left, rect.left + ink->left);
    top = std::max(top, rect.top + ink->top);
    right = std::min(right, rect.left + ink->right);
    bottom = std::min(bottom, rect.top + ink->bottom);
  }
  if (!to.first || left >= right || top >= bottom) return;
  const bool useSecond = second && second->first;

  const uint32_t cRgb = colour & 0x00FFFFFFu;
  const uint32_t c2Rgb = secondaryColour & 0x00FFFFFFu;
  for (int64_t y = top; y < bottom; ++y) {
    const uint32_t* source = from.Row(static_cast<int32_t>(y - rect.top));
    uint32_t* row = to.Row(static_cast<int32_t>(y));
    uint32_t* row2 = useSecond ? second->Row(static_cast<int32_t>(y)) : nullptr;
    for (int64_t x = left; x < right; ++x) {
      const uint32_t s = source[x - rect.left];
      const uint32_t a = 255 - (Channel(s, 16) + Channel(s, 8) + Channel(s, 0)) / 3;
      if (a == 0) continue;
      uint32_t& d = row[x];
      const uint32_t da = d >> 24;
      // Full coverage stores the colour with its own top byte, which is why DrawSegment passes the
      // run's colour with that byte set to 255.
      if (a == 255) {
        d = colour;
      } else if (da == 0) {
        // Nothing visible was there to mix with: the colour goes in unthinned and the coverage
        // becomes the alpha.
        d = a << 24 | cRgb;
      } else if (da == 255) {
        // Stretches coverage to a scale of 256, so that the shift by 8 can divide: 128 becomes
        // 129. Black over 255 then gives 255 + ((-255 × 129 + 127) >> 8) = 127. The alpha stays
        // 255.
        const int64_t t = (int64_t{a} * 0x40807F) >> 22;
        uint32_t out = d & 0xFF000000u;
        for (int shift = 0; shift <= 16; shift += 8) {
          const int64_t dc = Channel(d, shift);
          const int64_t diff = int64_t{Channel(colour, shift)} - dc;
          out |= ClampChannel(dc + ((diff * t + 127) >> 8)) << shift;
        }
        d = out;
      } else {
        // Both alphas are widened to 16 bits, 255 becoming 65535, and joined as 1 - (1 - A)(1 -
        // D). Coverage 128 over alpha 128 gives R = 49280, stored as 192.
        const uint64_t A = uint64_t{a} * 257;
        const uint64_t D = uint64_t{da} * 257;
        const uint64_t R = 65535 - (((65535 - A) * (65535 - D)) >> 16);
        // With equal colours the alpha alone changes, so repeated blending cannot shift the colour
        // by rounding.
        if ((d & 0x00FFFFFFu) == cRgb) {
          d = uint32_t(R >> 8) << 24 | cRgb;
        } else {
          // The old colour's weight is what the coverage leaves of its alpha. Stored colours are
          // not multiplied by alpha, so the weighted sum is divided by R; scale does this as a
          // factor with 24 fraction bits. In the example above, black over 255 has w = 16383 and
          // scale = 341, giving 84. R cannot be 0, as neither alpha is.
          const uint64_t w = ((65535 - A) * D) >> 16;
          const uint64_t scale = 0x01010101u / R;
          uint32_t out = uint32_t(R >> 8) << 24;
          for (int shift = 0; shift <= 16; shift += 8) {
            const uint64_t mixed = (Channel(colour, shift) * A + Channel(d, shift) * w) * scale;
            out |= ClampChannel(int64_t(mixed >> 24)) << shift;
          }
          d = out;
        }
      }
      if (!row2) continue;
      uint32_t& e = row2[x];
      // Reaches 256 at coverage 255, so the full difference is then applied. Unlike the target,
      // the secondary image has no cases for its present alpha: its top byte is blended as a value
      // like the others.
      const int64_t t2 = (int64_t{a} * 0x810101) >> 23;
      uint32_t out = 0;
      if ((e & 0x00FFFFFFu) != c2Rgb) {
        for (int shift = 0; shift <= 24; shift += 8) {
          const int64_t ec = Channel(e, shift);
          const int64_t diff = int64_t{Channel(secondaryColour, shift)} - ec;
          // Held to a byte: a full step down would otherwise fall one below zero.
          out |= ClampChannel(ec + ((diff * t2) >> 8)) << shift;
        }
      } else {
        const int64_t ea = Channel(e, 24);
        const int64_t diff = int64_t{Channel(secondaryColour, 24)} - ea;
        out = (e & 0x00FFFFFFu) | ClampChannel(ea + ((diff * t2 + 127) >> 8)) << 24;
      }
      e = out;
    }
  }
}

}  // namespace

// Passes no ink bounds, so the whole clipped area is examined. A secondary image of another size
// is left out and the target is still drawn.
void CRichTextRenderer::CompositeCoverage(const IRect& rect, CImageBase* scratch,
                                          CImageBase* target, CImageBase* secondary,
                                          uint32_t colour, uint32_t secondaryColour) {
  if (!scratch || !target) return;
  CImNav from(scratch);
  CImNav to(target);
  if (!from.IsLocked() || !to.IsLocked()) return;
  const bool withSecondary = secondary && secondary->GetWidth() == target->GetWidth() &&
                             secondary->GetHeight() == target->GetHeight();
  CImNav second(withSecondary ? secondary : nullptr);
  const PixelSurface secondSurface = SurfaceOf(second);
  Composite(rect, from, SurfaceOf(to), &secondSurface, colour, secondaryColour);
}

bool CRichTextRenderer::DrawSegment(const CRichText& doc, const RichTextStyle& run,
                                    const RichTextRunFont& font, int32_t start, int32_t count,
                                    const RichTextExtent& extent, double x, const IPoint& at,
                                    int32_t height, int32_t baseline, bool kerning,
                                    const PixelSurface& target, const PixelSurface* secondary) {
  // Room for overhang: ten twips for every unit of size.
  const int32_t width = TwipsToPixels(RoundToInt32(double(extent.width) + double(run.size) * 10));
  const int32_t inkHeight = TwipsToPixels(RoundToInt32(extent.height));
  const int32_t w = std::abs(width);
  const int32_t h = std::abs(inkHeight);
  // False keeps the pen where it is. The failures further down return true, so the segments after
  // a skipped one still land in their places.
  if (w < 2 || w >= kLargestScratch || h <= 1 || h >= kLargestScratch || height <= 0 ||
      height >= kLargestScratch) {
    return false;
  }
  SizedFace* face = Select(font);
  if (!face) return true;
  UnitPlacement& placement = faces_->Placement();
  if (placement.Place(face, doc.GetText() + start, count, kerning, INT64_MAX) < 0) {
    return true;
  }
  CImage temporary;
  CImage* scratch = WhiteScratch(scratch_, &temporary, w + 1, height);
  if (!scratch) return true;
  const IRect area{0, 0, w + 1, height};
  // Limits inking to the part asked for, since the kept scratch may be larger, and so keeps ink
  // out of columns and rows that are not blended.
  CImNav ink(scratch, &area);
  if (!ink.IsLocked()) return true;

  // The segment starts on a whole pixel; what x has beyond it moves the glyphs within.
  const int32_t rounded = RoundToInt32(x);
  const int32_t xPixel = TwipsToPixels(rounded);
  const int32_t offset = TwipsToPixels(double(rounded) - double(xPixel) * kTwipsPerPixel);
  InkBounds bounds;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t glyph = placement.Glyph(i);
    if (glyph == UnitPlacement::kNotDrawn) continue;
    const int64_t pen = offset + placement.Pen(i);
    // Pens come from the placement, not from the images, so a glyph that has no image leaves its
    // neighbours in place.
    if (const GlyphImage* image = face->Image(glyph)) {
      InkGlyph(ink, *image, pen, baseline, &bounds);
    }
  }
  if (font.underline) {
    const int64_t end = offset + TwipsToPixels(extent.width);
    InkUnderline(ink, *face, offset, end, baseline, &bounds);
  }
  const int64_t left = int64_t{at.x} + xPixel;
  const int64_t scratchTop = at.y;
  const IRect rect{SaturateToInt32(double(left)), SaturateToInt32(double(scratchTop)),
                   SaturateToInt32(double(left + w + 1)),
                   SaturateToInt32(double(scratchTop + height))};
  if (!bounds.Empty()) {
    Composite(rect, ink, target, secondary, run.colour | 0xFF000000u, CustomColour(run), &bounds);
    // The ink must stay until it has been blended. A temporary ends with this call and needs no
    // whitening.
    if (scratch == scratch_) {
      for (int64_t y = bounds.top; y < bounds.bottom; ++y) {
        std::fill(ink.Row(static_cast<int32_t>(y)) + bounds.left,
                  ink.Row(static_cast<int32_t>(y)) + bounds.right, 0xFFFFFFFFu);
      }
    }
  }
  return true;
}

gCStatus CRichTextRenderer::DrawLine(const CRichText& doc, CImageBase* target, int32_t first,
                                     int32_t last, RichTextWalk* walk, float baselineY,
                                     CImageBase* secondary) {
  // The blend works on 32-bit pixels; for another format nothing is drawn and the result is still
  // 0.
  if (!target || target->GetBitsPerPixel() != 32) return 0;
  CImNav to(target);
  if (!to.IsLocked()) return 0;
  CImNav second(secondary);
  const PixelSurface under =
      SecondaryUnder(second, target->GetWidth(), target->GetHeight(), to.GetRect());
  return DrawLineOn(doc, SurfaceOf(to), target->GetOrigin(), &under, first, last, walk, baselineY);
}

gCStatus CRichTextRenderer::DrawLine(const CRichText& doc, CImNav* target, int32_t first,
                                     int32_t last, RichTextWalk* walk, float baselineY,
                                     CImageBase* secondary) {
  if (!target || !target->IsLocked() || target->GetBytesPerPixel() != 4) return 0;
  CImNav second(secondary);
  const PixelSurface under = SecondaryUnder(second, target->GetImage()->GetWidth(),
                                            target->GetImage()->GetHeight(), target->GetRect());
  // The surface already begins at the navigator's corner, so the origin is 0, 0 here.
  return DrawLineOn(doc, SurfaceOf(*target), IPoint{0, 0}, &under, first, last, walk, baselineY);
}

gCStatus CRichTextRenderer::DrawLineOn(const CRichText& doc, const PixelSurface& target,
                                       const IPoint& origin, const PixelSurface* secondary,
                                       int32_t first, int32_t last, RichTextWalk* walk,
                                       float baselineY) {
  const int64_t length = doc.GetTextLength();
  if (first < 0 || length == 0) return 0;
  if (last >= length) last = static_cast<int32_t>(length - 1);
  const float widthTwips = float(PixelsToTwips(target.width));
  const int32_t baseline = TwipsToPixels(baselineY);
  const char16_t* text = doc.GetText();
  const RichTextStyle fallback;
  double x = 0.0;
  for (int32_t position = first; position <= last;) {
    const int32_t segmentEnd = NextSegmentEnd(doc, position, last, walk);
    const RichTextStyle& run = walk->run ? *walk->run : fallback;
    RichTextRunFont font;
    // Written as a negation so that a NaN size is skipped too. The pen does not move for a skipped
    // run.
    if (!(run.size >= 1.0f) || CreateRunFont(walk->run, doc, &font) != 0) {
      position = segmentEnd + 1;
      continue;
    }
    int32_t count = segmentEnd - position + 1;
    int32_t breakIndex = -1;
    bool ended = false;
    RichTextExtent extent =
        FitRun(font, widthTwips - float(x), doc, position, &count, &breakIndex, &ended);
    if (count == 0) {
      // A later segment without room ends the line; the first one still draws its character.
      if (position != first) break;
      // As the line was measured: its one character that fits nowhere is drawn clipped.
      count = position < segmentEnd && IsHighSurrogate(text[position]) ? 2 : 1;
      extent = FitRun(font, 2.0e9f, doc, position, &count, &breakIndex, &ended);
      // The second fit cleared the flag, as it had room; without this the loop would go on past
      // the clipped character.
      ended = true;
    }
    // The scratch is as high as the target, so the baseline can be given in target rows. Kerning
    // is on here, as in GetCaretPositions.
    if (DrawSegment(doc, run, font, position, count, extent, x, origin, target.height, baseline,
                    true, target, secondary)) {
      x += extent.width;
    }
    position += count;
    if (ended) break;
  }
  return 0;
}

gCStatus CRichTextRenderer::DrawDocument(const CRichText& doc, CImageBase* target,
                                         CImageBase* secondary) {
  if (!target || target->GetBitsPerPixel() != 32) return 0;
  CImNav to(target);
  if (!to.IsLocked()) return 0;
  CImNav second(secondary);
  const PixelSurface surface = SurfaceOf(to);
  const PixelSurface under =
      SecondaryUnder(second, target->GetWidth(), target->GetHeight(), to.GetRect());
  const int64_t length = doc.GetTextLength();
  if (length == 0) return 0;
  const int32_t last = static_cast<int32_t>(length - 1);
  const RichTextStyle fallback;
  RichTextWalk walk;
  double top = 0.0;
  for (int32_t start = 0; start <= last;) {
    const int32_t topPixel = TwipsToPixels(RoundToInt32(top));
    if (topPixel >= target->GetHeight()) break;
    int32_t lineEnd = last;
    RichTextLineMetrics line;
    // Measuring works on a copy of the walk, so the drawing loop below starts from the same
    // records and then moves the walk along the line.
    if (MeasureLine(target->GetWidth(), doc, start, &lineEnd, walk, &line) != 0) break;
    if (lineEnd < start) lineEnd = start;
    const int32_t lineHeight = std::abs(TwipsToPixels(RoundToInt32(line.height)));
    const int32_t ascent = TwipsToPixels(RoundToInt32(line.ascent));
    double x = 0.0;
    for (int32_t position = start; position <= lineEnd;) {
      const int32_t segmentEnd = NextSegmentEnd(doc, position, lineEnd, &walk);
      const RichTextStyle& run = walk.run ? *walk.run : fallback;
      RichTextRunFont font;
      if (!(run.size >= 1.0f) || CreateRunFont(walk.run, doc, &font) != 0) {
        position = segmentEnd + 1;
        continue;
      }
      // The line was measured already: its characters are all drawn, each segment whole.
      int32_t count = segmentEnd - position + 1;
      int32_t breakIndex = -1;
      bool ended = false;
      // Called for the extent, not for a decision: without a real limit the count stays whole, and
      // a closing line break adds no width.
      const RichTextExtent extent =
          FitRun(font, 2.0e9f, doc, position, &count, &breakIndex, &ended);
      // The segments share the line's height and ascent, so smaller runs stand on the baseline of
      // the tallest.
      if (DrawSegment(doc, run, font, position, count, extent, x, IPoint{0, topPixel}, lineHeight,
                      ascent, false, surface, &under)) {
        x += extent.width;
      }
      position = segmentEnd + 1;
    }
    // Summed in twips and rounded anew for each line, so rounding does not build up down the
    // image.
    top += line.height;
    start = lineEnd + 1;
  }
  return 0;
}
