// The digits and unit labels every ruler draws, rendered once and placed by resampling.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <memory>
#include <new>

#include "content/stencils/CFrisketWidget.h"
#include "content/stencils/detail/RulerGlyphCache.h"
#include "framework/core/gCResourceObject.h"
#include "framework/fonts/CTextRenderer.h"
#include "framework/fonts/FontLookup.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/RealToInt.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CResourcePool.h"

namespace {

// The ruler's font resource; without it the glyphs come from the face the toolkit's texts use.
constexpr uint32_t kRulerFontId = 100200;
constexpr char16_t kRulerFallbackFace[] = u"DejaVu Sans";
constexpr uint32_t kDigitSize = 10;
constexpr uint32_t kLabelSize = 12;
constexpr int32_t kDigitPadding = 2;
// Unit labels by units: pixels, inches, millimetres, centimetres.
constexpr uint32_t kUnitLabelStrings[] = {3000000271u, 3000000268u, 3000000270u, 3000000269u};

// Shared by every ruler and filled in a fixed order, which the lookups rely on: digits at 0 to 9,
// the point at 10, then the unit labels in the order of kUnitLabelStrings. Only the first
// gGlyphCount entries count as built.
std::array<CImage8*, kRulerGlyphEntries> gGlyphs{};
int32_t gGlyphCount = 0;

gCString RulerFace() { return FontResourceFace(kRulerFontId, kRulerFallbackFace); }

// Appends one rendered text to the table. The count moves only on success, so a failure leaves no
// empty entry and the image is freed by its unique_ptr.
gCStatus RenderEntry(CTextRenderer& renderer, const gCString& text) {
  std::unique_ptr<CImage8> image(new CImage8());
  if (!image) return kStatusNoMemory;
  const gCStatus status = renderer.DrawTextBlock(text, image.get(), 1);
  if (status != kStatusOk) return status;
  gGlyphs[static_cast<size_t>(gGlyphCount++)] = image.release();
  return kStatusOk;
}

// The first and one past the last row holding ink; an empty glyph keeps every row.
void InkRows(CImage8& glyph, int32_t& top, int32_t& bottom) {
  CImNav8 nav(&glyph);
  // With these starting values a glyph without ink ends with top not below bottom, which the test
  // after the loop catches. Ink in rows 3 to 9 of 12 gives 3 and 10.
  top = nav.GetHeight();
  bottom = 0;
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    for (int32_t x = 0; x < nav.GetWidth(); ++x) {
      if (nav.Row(y)[x] == 0) continue;
      top = std::min(top, y);
      bottom = y + 1;
      break;
    }
  }
  if (top >= bottom) {
    top = 0;
    bottom = nav.GetHeight();
  }
}

// Keeps rows [top, bottom) of an entry, so a glyph is as tall as its ink and numbers and labels
// sit where their ink is measured from.
gCStatus CutRows(int32_t entry, int32_t top, int32_t bottom) {
  // A reference to the table's slot, so the new image assigned at the end replaces the old one
  // there.
  CImage8*& glyph = gGlyphs[static_cast<size_t>(entry)];
  if (top <= 0 && bottom >= glyph->GetHeight()) return kStatusOk;
  std::unique_ptr<CImage8> cut(new CImage8());
  if (!cut || cut->Create(glyph->GetWidth(), bottom - top) != kStatusOk) return kStatusNoMemory;
  {
    // The inner scope ends both navigators before the old image is deleted.
    CImNav8 from(glyph);
    CImNav8 to(cut.get());
    if (!from.IsLocked() || !to.IsLocked()) return kStatusNoMemory;
    for (int32_t y = top; y < bottom; ++y)
      std::copy_n(from.Row(y), from.GetWidth(), to.Row(y - top));
  }
  delete glyph;
  glyph = cut.release();
  return kStatusOk;
}

// Glyph coverage at a 16.16 position, bilinear, 0 outside the glyph.
uint32_t SampleCoverage(const CImNav8& glyph, int64_t fx, int64_t fy) {
  // The shift rounds down for negative positions too: -0.25 is -16384, which gives pixel -1 and a
  // fraction of 192/256, so pixel 0 gets three quarters of the weight.
  const int64_t x0 = fx >> 16;
  const int64_t y0 = fy >> 16;
  const auto ax = static_cast<uint32_t>((fx >> 8) & 255);
  const auto ay = static_cast<uint32_t>((fy >> 8) & 255);
  auto at = [&](int64_t x, int64_t y) -> uint32_t {
    if (x < 0 || y < 0 || x >= glyph.GetWidth() || y >= glyph.GetHeight()) return 0;
    return glyph.Row(static_cast<int32_t>(y))[x];
  };
  const uint32_t top = at(x0, y0) * (256 - ax) + at(x0 + 1, y0) * ax;
  const uint32_t bottom = at(x0, y0 + 1) * (256 - ax) + at(x0 + 1, y0 + 1) * ax;
  // The four weights add up to 65536 and 32768 rounds to nearest, so full coverage on all four
  // pixels stays 255.
  return (top * (256 - ay) + bottom * ay + 32768) >> 16;
}

void Darken(uint32_t& pixel, uint32_t coverage) {
  // Needed for more than speed: the black test below would otherwise turn a clear pixel outside
  // the ink into opaque black.
  if (coverage == 0) return;
  uint32_t out = pixel & 0xFF000000u;
  for (int shift : {16, 8, 0}) {
    const uint32_t c = (pixel >> shift) & 255u;
    // A channel of 200 under coverage 128 loses 100 and ends at 100; full coverage takes it to 0.
    out |= (c - (c * coverage + 127) / 255) << shift;
  }
  // Black drawn onto a clear pixel must show.
  if ((out & 0x00FFFFFFu) == 0) out = 0xFF000000u;
  pixel = out;
}

}  // namespace

int32_t RulerGlyphCount() { return gGlyphCount; }

CImage8* RulerGlyph(int32_t entry) {
  return entry >= 0 && entry < gGlyphCount ? gGlyphs[static_cast<size_t>(entry)] : nullptr;
}

// Rebuilds the whole table, so pointers got from RulerGlyph before are no longer valid. A
// rendering that fails up to the first label leaves at most 11 entries, and DrawRuler then builds
// again at the next drawing.
gCStatus CFrisketWidget::BuildRulerGlyphs() {
  FreeRulerGlyphs();
  CTextRenderer renderer;
  renderer.faceName = RulerFace();
  renderer.pixelSize = kDigitSize;
  char16_t digit[2] = {u'0', 0};
  for (char16_t d = u'0'; d <= u'9'; ++d) {
    digit[0] = d;
    const gCStatus status = RenderEntry(renderer, gCString(digit));
    if (status != kStatusOk) return status;
  }
  gCStatus status = RenderEntry(renderer, gCString(u"."));
  if (status != kStatusOk) return status;
  int32_t top = INT32_MAX, bottom = 0;
  // The digits share one top and bottom, so cutting does not shift them against each other. The
  // point is not measured but is cut to the same rows below, which keeps it at its height beside
  // the digits.
  for (int32_t i = 0; i < kRulerDotGlyph; ++i) {
    int32_t t = 0, b = 0;
    InkRows(*gGlyphs[static_cast<size_t>(i)], t, b);
    top = std::min(top, t);
    bottom = std::max(bottom, b);
  }
  // Two clear rows above and below the digits' ink: numbers and labels are placed by the digit
  // height, and the labels then clear the numbers.
  top -= kDigitPadding;
  bottom += kDigitPadding;
  for (int32_t i = 0; i <= kRulerDotGlyph; ++i) {
    CImage8* glyph = gGlyphs[static_cast<size_t>(i)];
    status = CutRows(i, std::max(top, 0), std::min(bottom, glyph->GetHeight()));
    if (status != kStatusOk) return status;
  }
  renderer.pixelSize = kLabelSize;
  for (uint32_t id : kUnitLabelStrings) {
    gCString label;
    GetAppString(&label, id, 0);
    status = RenderEntry(renderer, label);
    if (status != kStatusOk) return status;
    int32_t t = 0, b = 0;
    // Labels are cut to their own ink, without padding; gGlyphCount - 1 is the entry just added.
    InkRows(*gGlyphs[static_cast<size_t>(gGlyphCount - 1)], t, b);
    status = CutRows(gGlyphCount - 1, t, b);
    if (status != kStatusOk) return status;
  }
  return kStatusOk;
}

void CFrisketWidget::FreeRulerGlyphs() {
  for (int32_t i = 0; i < gGlyphCount; ++i) {
    CImage8*& glyph = gGlyphs[static_cast<size_t>(i)];
    // A glyph the pool took over is the pool's to free.
    if (glyph != nullptr && glyph->GetPooled() == 0) delete glyph;
    glyph = nullptr;
  }
  gGlyphCount = 0;
}

// Collects the glyphs and their total width first, then sets them side by side about the centre.
// Widths 6, 3 and 6 start 7.5 before it, with glyph centres at -4.5, 0 and 4.5. The direction must
// have length 1, or the spacing no longer fits the widths. Characters other than digits and the
// point take no room.
gCStatus CFrisketWidget::DrawRulerNumber(CImage& target, const gCString& text, const FPoint& centre,
                                         const FPoint& direction, uint32_t colour) {
  std::array<CImage8*, 32> glyphs{};
  size_t count = 0;
  float total = 0;
  for (int64_t i = 0; i < text.GetLength() && count < glyphs.size(); ++i) {
    const char16_t c = text.CharAt(i);
    int32_t entry = -1;
    if (c >= u'0' && c <= u'9')
      entry = c - u'0';
    else if (c == u'.')
      entry = 10;
    else
      continue;
    CImage8* glyph = RulerGlyph(entry);
    // Checked while collecting, so a missing glyph fails the call before anything is drawn.
    if (glyph == nullptr || !glyph->IsAllocated()) return kStatusBadParameter;
    glyphs[count++] = glyph;
    total += static_cast<float>(glyph->GetWidth());
  }
  FPoint start{centre.x - direction.x * total / 2, centre.y - direction.y * total / 2};
  for (size_t i = 0; i < count; ++i) {
    const auto w = static_cast<float>(glyphs[i]->GetWidth());
    DrawRulerGlyph(target, colour, *glyphs[i],
                   {start.x + direction.x * w / 2, start.y + direction.y * w / 2}, direction);
    start = {start.x + direction.x * w, start.y + direction.y * w};
  }
  return kStatusOk;
}

void CFrisketWidget::DrawRulerGlyph(CImage& target, uint32_t colour, CImage8& glyph,
                                    const FPoint& centre, const FPoint& direction) {
  (void)colour;  // glyphs darken what lies under them
  if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(direction.x) ||
      !std::isfinite(direction.y))
    return;
  CImNav nav(&target);
  CImNav8 src(&glyph);
  if (!nav.IsLocked() || !src.IsLocked()) return;
  const int32_t gw = src.GetWidth();
  const int32_t gh = src.GetHeight();
  if (gw <= 0 || gh <= 0) return;
  if (direction.x == 1.0f && direction.y == 0.0f) {
    // Upright: pixel for pixel, no resampling.
    const int32_t left = RoundToInt32(centre.x - static_cast<float>(gw) / 2);
    const int32_t top = RoundToInt32(centre.y - static_cast<float>(gh) / 2);
    for (int32_t y = 0; y < gh; ++y) {
      const int32_t ty = top + y;
      if (ty < 0 || ty >= nav.GetHeight()) continue;
      for (int32_t x = 0; x < gw; ++x) {
        const int32_t tx = left + x;
        if (tx >= 0 && tx < nav.GetWidth()) Darken(nav.Row(ty)[tx], src.Row(y)[x]);
      }
    }
    return;
  }
  const double c = direction.x;
  const double s = direction.y;
  const double hw = gw / 2.0;
  const double hh = gh / 2.0;
  // Half the size of the turned glyph's bounding box, plus 2 pixels to spare for the bilinear
  // edge. A 10 by 6 glyph at a quarter turn gives 3 + 2 = 5 across and 5 + 2 = 7 down.
  const double ex = std::fabs(hw * c) + std::fabs(hh * s) + 2;
  const double ey = std::fabs(hw * s) + std::fabs(hh * c) + 2;
  const int32_t x0 = std::max(0, static_cast<int32_t>(std::floor(centre.x - ex)));
  const int32_t y0 = std::max(0, static_cast<int32_t>(std::floor(centre.y - ey)));
  const int32_t x1 = std::min(nav.GetWidth(), static_cast<int32_t>(std::ceil(centre.x + ex)));
  const int32_t y1 = std::min(nav.GetHeight(), static_cast<int32_t>(std::ceil(centre.y + ey)));
  for (int32_t y = y0; y < y1; ++y) {
    uint32_t* row = nav.Row(y);
    for (int32_t x = x0; x < x1; ++x) {
      // The pixel centre turned back into the glyph's frame, whose pixel centres sit at +0.5.
      const double dx = x + 0.5 - centre.x;
      const double dy = y + 0.5 - centre.y;
      // At the centre of a glyph 10 wide, u is 5 - 0.5 = 4.5, halfway between columns 4 and 5 as
      // SampleCoverage counts them.
      const double u = dx * c + dy * s + hw - 0.5;
      const double v = -dx * s + dy * c + hh - 0.5;
      const auto fx = static_cast<int64_t>(std::floor(u * 65536.0));
      const auto fy = static_cast<int64_t>(std::floor(v * 65536.0));
      Darken(row[x], SampleCoverage(src, fx, fy));
    }
  }
}
