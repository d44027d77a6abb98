/*
 * Fills a widget's rectangle with one ARGB colour and keeps that colour and its blend mode.
 * DrawContent asks SourceColour for the colour at the current opacity, then runs a blend function,
 * blends a translucent colour or writes a solid one. The setters invalidate the content only on a
 * real change, and call Update whenever the caller asks for a redraw.
 */
#include "framework/widgets/CCoWidget.h"

#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/BlendModes.h"

// Derived classes pass their own type tag through the protected constructor instead.
CCoWidget::CCoWidget() : CCoWidget(kCoWidgetTypeTag) {}

CCoWidget::CCoWidget(WidgetTypeTag typeTag) : CWidget(typeTag) {}

CCoWidget::~CCoWidget() = default;

uint32_t CCoWidget::SourceColour(uint32_t opacity) const {
  // The top byte of the 32-bit product; opacity stays within 8 bits, so it cannot overflow.
  const uint32_t alpha =
      GetOpaqueBlit() != 0 ? 255u : ((colour_ >> 8) * ((opacity > 255 ? 255 : opacity) + 1)) >> 24;
  // For colour 0x80FF0000 at opacity 127 the product is 0x80FF00 * 128 = 0x407F8000, so alpha
  // becomes 0x40 and the result is 0x40FF0000. At 255 the factor is 256 and alpha stays unchanged.
  return (colour_ & 0x00FFFFFFu) | alpha << 24;
}

gCStatus CCoWidget::DrawContent(const IRect& local, CImage* image, uint32_t opacity,
                                BlendContext& blend) {
  // Has to be tested here: with opaque blit SourceColour answers alpha 255 even for opacity 0.
  if (opacity == 0) return 0;
  CImNav nav(image, &local);
  if (!nav.IsLocked()) return kStatusNoMemory;
  const uint32_t s = SourceColour(opacity);
  const IRect& at = nav.GetRect();
  // A mode that no function exists for draws as plain drawing.
  const BlendFunction mode = blendMode_ != 0 && blendMode_ < kBlendModeCount
                                 ? GetBlendFunction(BlendMode{blendMode_})
                                 : nullptr;
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    uint32_t* row = nav.Row(y);
    const int32_t w = nav.GetWidth();
    if (mode != nullptr) {
      blend.MoveTo(at.left, at.top + y);
      for (int32_t x = 0; x < w; ++x) row[x] = mode(s, row[x], blend);
    } else if (s >> 24 < 255) {
      // The code below reads row[0], so an empty row must be skipped.
      if (w <= 0) continue;
      // Interfaces are mostly flat: a pixel equal to the one before gets the same result.
      uint32_t before = row[0];
      CurrentPixelOver(blend, row[0], s);
      uint32_t after = row[0];
      for (int32_t x = 1; x < w; ++x) {
        // Compares with the pixel's value before blending, not with the result. This works because
        // the source colour is the same along the row.
        if (row[x] == before) {
          row[x] = after;
          continue;
        }
        before = row[x];
        CurrentPixelOver(blend, row[x], s);
        after = row[x];
      }
    } else {
      for (int32_t x = 0; x < w; ++x) row[x] = s;
    }
  }
  return 0;
}

// Neither the point nor the colour's alpha counts, so a fully transparent colour can still be hit.
bool CCoWidget::HitTest(IPoint) { return GetOpacity() >= GetClickThreshold(); }

gCStatus CCoWidget::DrawShapeMask(CImage8* mask) {
  if (mask == nullptr || !mask->IsAllocated() || mask->IsCompressed()) return 0;
  const IRect area{0, 0, GetWidth(), GetHeight()};
  CImNav8 nav(mask, &area);
  if (!nav.IsLocked()) return kStatusNoMemory;
  // The widget's opacity is not applied to the mask.
  nav.Fill(static_cast<uint8_t>(GetOpaqueBlit() != 0 ? 255u : colour_ >> 24));
  return 0;
}

gCStatus CCoWidget::SetColour(const uint32_t& colour, uint32_t redraw) {
  if (colour != colour_) {
    colour_ = colour;
    InvalidateContent(0);
  }
  if (redraw != 0) Update();
  return 0;
}

// Returns the caller's own variable, so writing through the result does not change the widget.
uint32_t& CCoWidget::GetColour(uint32_t& out) const {
  out = colour_;
  return out;
}

gCStatus CCoWidget::SetBlendMode(uint32_t mode, uint32_t redraw) {
  if (mode >= kBlendModeCount) return kStatusBadParameter;
  if (mode != blendMode_) {
    blendMode_ = mode;
    InvalidateContent(0);
  }
  if (redraw != 0) Update();
  return 0;
}
