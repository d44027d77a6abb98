// Composing the cached line images with the selection, the background and the shadow; the
// caret and its blink.
#include <algorithm>
#include <cmath>

#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/BlendModes.h"
#include "framework/image/ops/Blur.h"
#include "framework/textwidgets/CRichTextWidget.h"
#include "framework/textwidgets/detail/RichTextWidgetMath.h"

using richtextwidget::RoundToInt;

namespace {

// Caps the margin RebuildLineShadow puts round its work image: 256 * 2.2 gives 563 pixels on
// either side at most.
constexpr float kLargestBlur = 256.0f;

// One 8-bit channel; shift 0, 8 or 16 picks a colour byte.
uint32_t Channel(uint32_t c, int shift) { return (c >> shift) & 0xFFu; }

// The colour with its alpha scaled by k / 256 (k up to 256).
uint32_t ScaleAlpha(uint32_t colour, uint32_t k) {
  // Callers pass a 0..255 value plus one as k, so 255 becomes 256 and keeps the alpha whole, while
  // 0 becomes 1 and takes it to 0. Alpha 128 with k 128 gives 64. With k up to 256 the product
  // still fits 32 bits; a larger k would overflow.
  return (colour & 0x00FFFFFFu) | ((((colour >> 8) * k) >> 24) << 24);
}

// `a` over `b`.
uint32_t Over(uint32_t a, uint32_t b) {
  const uint32_t aa = a >> 24;
  if (aa == 0) return b;
  if (aa == 255) return a;
  const uint32_t ba = b >> 24;
  if (ba == 0) return a;
  uint32_t out = 0;
  // An opaque base stays opaque, so a plain move from d towards s is enough. The rounding term
  // follows the sign of s - d because the division truncates towards zero. With aa 128, s 255 over
  // d 0 gives 128, and s 0 over d 255 gives 127.
  if (ba == 255) {
    const int64_t w = int64_t{aa} * 257;  // alpha widened so that 255 reaches the source
    for (int shift = 0; shift <= 16; shift += 8) {
      const int64_t s = Channel(a, shift);
      const int64_t d = Channel(b, shift);
      const int64_t v = d + (((s - d) * w + (s >= d ? 32768 : -32768)) / 65536);
      out |= static_cast<uint32_t>(std::clamp<int64_t>(v, 0, 255)) << shift;
    }
    return out | 0xFF000000u;
  }
  // Both partly covering: alpha 1 - (1 - a)(1 - b), colours weighted by their coverage.
  const uint32_t under = ba * (255 - aa);  // b's share, scaled by 255
  // The combined alpha scaled by 255, kept unrounded as the divisor for the colours. Two alphas of
  // 128 give 32640 + 16256 = 48896, which rounds to 192. It cannot be zero here, since aa is at
  // least 1.
  const uint32_t alpha255 = aa * 255 + under;
  const uint32_t alpha = (alpha255 + 127) / 255;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t v =
        (Channel(a, shift) * aa * 255 + Channel(b, shift) * under + alpha255 / 2) / alpha255;
    out |= std::min(v, 255u) << shift;
  }
  return out | alpha << 24;
}

// Selected glyphs: colour flipped against the highlight, coverage kept.
uint32_t SelectedPixel(uint32_t p, uint32_t highlight) {
  // XOR with the inverted highlight: a black glyph on highlight 0000FF turns FFFF00, while under a
  // white highlight the colour stays as it was.
  return (p & 0xFF000000u) | ((p ^ ~highlight) & 0x00FFFFFFu);
}

bool HasPixels(const CImageBase* image) {
  return image != nullptr && image->IsAllocated() && image->GetWidth() > 0 &&
         image->GetHeight() > 0;
}

// Rectangles that do not meet give one with its edges crossed, so the result has to go through
// Empty before it is used.
IRect Intersect(const IRect& a, const IRect& b) {
  return IRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
}

bool Empty(const IRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// A half-open stretch of x in widget coordinates. One whose end is not past its start draws
// nothing.
struct Segment {
  int32_t from = 0;
  int32_t to = 0;
  bool selected = false;
};

}  // namespace

// ---- Drawing ----

gCStatus CRichTextWidget::DrawContent(const IRect& local, CImage* image, uint32_t opacity,
                                      BlendContext& blend) {
  // The order matters: shadows are brought up to date first, then the lines are composed with
  // their background, then the area below the text is filled, and the caret is inverted last, on
  // top of finished pixels.
  if (opacity == 0) return 0;
  // A shadow that cannot be rebuilt leaves the widget undrawn rather than half drawn.
  if (shadow_.dirty != 0 && RebuildShadowsIfDirty() != 0) return 0;
  if (lines_.Count() == 0) return DrawBackground(local, image, opacity, blend);
  const int32_t width = GetWidth();
  IRect clip = Intersect(local, IRect{0, 0, width, GetHeight()});
  if (HasPixels(backgroundMask_)) {
    clip = Intersect(clip, IRect{0, 0, backgroundMask_->GetWidth(), backgroundMask_->GetHeight()});
  }
  if (Empty(clip)) return 0;

  // LineAtY may answer below zero, so the first line is held at 0; the loop also checks the line
  // count, which covers a last line past the table.
  const int32_t firstLine = std::max(LineAtY(clip.top), 0);
  const int32_t lastLine = LineAtY(clip.bottom - 1);
  const int32_t minLine = std::min(caret_.line, anchor_.line);
  const int32_t maxLine = std::max(caret_.line, anchor_.line);
  // The selection shows only while the widget is active; otherwise its lines are drawn like the
  // rest.
  const bool ignoreSelection = !HasSelection() || IsActive() == 0;
  const uint32_t background = ScaleAlpha(Colour(), std::min(opacity, 255u) + 1);
  // The selection colour is laid over the faded background once, so a translucent selection lets
  // the widget's own colour through.
  const uint32_t highlight = Over(selectionColour_, background);
  const uint32_t shadowColour =
      ScaleAlpha(shadow_.colour, static_cast<uint32_t>(std::clamp(shadow_.opacity, 0, 255)) + 1);
  // Boundary x of a column. An empty table stands for a line start at 0; otherwise the column must
  // be a valid index.
  const auto boundary = [](const gCArray<int32_t>& xs, int32_t column) {
    return xs.Count() > 0 ? xs[column] : 0;
  };
  const IPoint origin = image->GetOrigin();
  CImNav8 maskNav(HasPixels(backgroundMask_) ? backgroundMask_ : nullptr);

  for (int32_t i = firstLine; i <= lastLine && i < lines_.Count(); ++i) {
    const RichTextLine& line = lines_[i];
    // Content coordinates to widget coordinates; the subtraction is done in 64 bits so that it
    // cannot wrap.
    const int32_t y = static_cast<int32_t>(int64_t{line.top} - scrollY_);
    const IRect band = Intersect(clip, IRect{0, y, width, y + static_cast<int32_t>(line.height)});
    if (Empty(band)) continue;
    CImNav text(line.textImage);
    if (!text.IsLocked()) continue;
    // The shadow mask is used only if it covers the whole text image. The row loop checks textRow
    // against the text's height alone, so a shorter mask would be read past its end.
    CImNav8 shadowNav(shadow_.on != 0 && HasPixels(line.shadowMask) &&
                              line.shadowMask->GetWidth() >= text.GetWidth() &&
                              line.shadowMask->GetHeight() >= text.GetHeight()
                          ? line.shadowMask
                          : nullptr);
    CImNav target(image, &band);
    if (!target.IsLocked()) continue;

    // Up to three stretches of the row, each selected or not.
    Segment segments[3];
    int32_t count = 0;
    if (ignoreSelection || i < minLine || i > maxLine) {
      segments[count++] = {band.left, band.right, false};
    } else if (i > minLine && i < maxLine) {
      segments[count++] = {band.left, band.right, true};
    } else if (minLine == maxLine) {
      // Both ends lie in the caret's line, so caretX_ serves for both; anchorX_ is needed only
      // when the anchor sits in another line.
      const int32_t x1 = boundary(caretX_, std::min(caret_.column, anchor_.column));
      const int32_t x2 = boundary(caretX_, std::max(caret_.column, anchor_.column));
      segments[count++] = {band.left, x1, false};
      segments[count++] = {x1, x2, true};
      segments[count++] = {x2, band.right, false};
    } else {
      const int32_t x =
          i == anchor_.line ? boundary(anchorX_, anchor_.column) : boundary(caretX_, caret_.column);
      // The upper line of the selection is selected to the right of x, the lower one to the left
      // of it.
      const bool startsSelection = i == minLine;
      segments[count++] = {band.left, x, !startsSelection};
      segments[count++] = {x, band.right, startsSelection};
    }

    // Taking the origin off turns the locked rectangle into widget coordinates, the ones the
    // segments, the band and the mask use.
    const int32_t left = target.GetRect().left - origin.x;
    const int32_t top = target.GetRect().top - origin.y;
    for (int32_t r = 0; r < target.GetHeight(); ++r) {
      const int32_t row = top + r;
      const int32_t textRow = row - y;
      if (textRow < 0 || textRow >= text.GetHeight()) continue;
      uint32_t* out = target.Row(r);
      const uint32_t* source = text.Row(textRow);
      const uint8_t* shade = shadowNav.IsLocked() ? shadowNav.Row(textRow) : nullptr;
      const uint8_t* mask =
          maskNav.IsLocked() && row < maskNav.GetHeight() ? maskNav.Row(row) : nullptr;
      for (int32_t s = 0; s < count; ++s) {
        // Boundaries can lie outside the clipped band. Clamping them to the locked area keeps
        // out[x - left] in range.
        const int32_t from = std::max(segments[s].from, left);
        const int32_t to = std::min(segments[s].to, left + target.GetWidth());
        for (int32_t x = from; x < to; ++x) {
          // Right of the text image the pixel is fully transparent, so the background or the
          // highlight fills the row to its end.
          uint32_t p = x >= 0 && x < text.GetWidth() ? source[x] : 0;
          if (shade != nullptr && x >= 0 && x < shadowNav.GetWidth()) {
            const uint32_t sc = ScaleAlpha(shadowColour, uint32_t{shade[x]} + 1);
            // The glyph goes over its shadow, and the pair is then treated as one pixel, so a
            // selected line flips the shadow's colour too.
            if ((sc >> 24) != 0) p = Over(p, sc);
          }
          uint32_t pixel = segments[s].selected ? Over(SelectedPixel(p, highlight), highlight)
                                                : Over(p, background);
          if (mask != nullptr) {
            // The mask scales the finished pixel's alpha, so text, shadow and background fade
            // together at a shaped edge. Beyond the mask's width the alpha becomes 0.
            pixel = x >= 0 && x < maskNav.GetWidth() ? ScaleAlpha(pixel, uint32_t{mask[x]} + 1)
                                                     : pixel & 0x00FFFFFFu;
          }
          CurrentPixelOver(blend, out[x - left], pixel);
        }
      }
    }
  }

  // Below the text only the background shows, never a stale line image.
  const int32_t below = GetContentHeight() - scrollY_;
  // With a content height of 300 and a scroll of 250 the text ends at y 50, and the rest starts
  // there or at the clip's top, whichever is lower on the screen.
  const IRect rest{clip.left, std::max(clip.top, below), clip.right, clip.bottom};
  if (!Empty(rest)) {
    const gCStatus status = DrawBackground(rest, image, opacity, blend);
    if (status != 0) return status;
  }

  // Level 0 is the one that shows the caret. The 50 set by ResetCaretBlink or on losing focus,
  // like other nonzero levels, hides it.
  if (!HasSelection() && caretEnabled_ != 0 && caretLevel_ == 0 && IsActive() != 0) {
    IRect caret;
    GetCaretRect(caret);
    // InvalidateCaret widens the rectangle in the same way. The two must stay alike, or a blink
    // would leave part of the old caret behind.
    caret.right += 1;
    caret.bottom += 1;
    caret = Intersect(caret, clip);
    if (!Empty(caret)) {
      CImNav target(image, &caret);
      for (int32_t r = 0; target.IsLocked() && r < target.GetHeight(); ++r) {
        uint32_t* row = target.Row(r);
        // Flips the colour bits and leaves alpha alone, so white becomes black and the caret needs
        // no colour of its own.
        for (int32_t x = 0; x < target.GetWidth(); ++x) row[x] ^= 0x00FFFFFFu;
      }
    }
  }
  return 0;
}

gCStatus CRichTextWidget::DrawBackground(const IRect& rect, CImage* target, uint32_t opacity,
                                         BlendContext& blend) {
  if (opacity == 0) return 0;
  IRect r = rect;
  const bool masked = HasPixels(backgroundMask_);
  // Cutting the area to the mask keeps the mask's row and column indices below within its bounds.
  if (masked) {
    r = Intersect(r, IRect{0, 0, backgroundMask_->GetWidth(), backgroundMask_->GetHeight()});
  }
  if (Empty(r)) return 0;
  CImNav nav(target, &r);
  if (!nav.IsLocked()) return kStatusNoMemory;
  const uint32_t colour = Colour();
  // Opacity + 1 as the alpha factor, as every coloured widget paints its colour.
  const uint32_t k = std::min(opacity, 255u) + 1;
  if (!masked) {
    // Without a mask a single colour serves for the whole area, so it is worked out once before
    // the loops.
    const uint32_t s = ScaleAlpha(colour, k);
    for (int32_t y = 0; y < nav.GetHeight(); ++y) {
      uint32_t* row = nav.Row(y);
      for (int32_t x = 0; x < nav.GetWidth(); ++x) CurrentPixelOver(blend, row[x], s);
    }
    return 0;
  }
  CImNav8 mask(backgroundMask_);
  if (!mask.IsLocked()) return kStatusNoMemory;
  const IPoint origin = target->GetOrigin();
  // Position of the locked area in widget coordinates, which are also the mask's.
  const int32_t left = nav.GetRect().left - origin.x;
  const int32_t top = nav.GetRect().top - origin.y;
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    uint32_t* row = nav.Row(y);
    const uint8_t* m = mask.Row(top + y);
    for (int32_t x = 0; x < nav.GetWidth(); ++x) {
      const uint32_t value = m[left + x];
      if (value == 0) continue;
      // Mask and opacity both count as value plus one, giving a divisor of 65536. A full mask at
      // full opacity gives 255 * 256 * 256 >> 16 = 255; a mask value of 127 gives 127.
      const uint32_t alpha = ((colour >> 24) * (value + 1) * k) >> 16;
      CurrentPixelOver(blend, row[x], (colour & 0x00FFFFFFu) | std::min(alpha, 255u) << 24);
    }
  }
  return 0;
}

// ---- Caret blink ----

void CRichTextWidget::InvalidateCaret(uint32_t redraw) {
  // Asks for a repaint of the caret's place alone. An empty caret rectangle, tested before the
  // widening, asks for nothing.
  IRect caret;
  GetCaretRect(caret);
  if (Empty(caret)) return;
  caret.right += 1;
  caret.bottom += 1;
  InvalidateLocalRect(caret, redraw);
}

gCStatus CRichTextWidget::ResetCaretBlink(uint32_t restart, uint32_t redraw) {
  // Handlers call this twice: with 0 before the caret moves, which hides it, and with 1
  // afterwards, which starts a fresh track. The visible level then comes from OnHeartbeat, not
  // from here.
  if (restart != 0) {
    blinkTrack_.emplace(0.0f, 100.0f, blinkPeriod_, 2.0f, 2u, 1u);
  } else {
    caretLevel_ = 50;
  }
  InvalidateCaret(redraw);
  return 0;
}

void CRichTextWidget::SetCaretBlinkPeriod(float ms) {
  blinkPeriod_ = ms;
  // Read before emplace, which destroys the old track; a stopped blink thus stays stopped under
  // the new period.
  const uint32_t running = blinkTrack_->running;
  blinkTrack_.emplace(0.0f, 100.0f, blinkPeriod_, 2.0f, 2u, running);
}

uint32_t CRichTextWidget::GetCaretBlinkPeriod() const {
  const float d = blinkTrack_->GetDuration();
  // Written as a negation so that a duration that is not a number also answers 0.
  if (!(d > 0.0f)) return 0;
  // The constant rounds to 2^32 as a float. Durations from there on are capped, since converting
  // them to uint32_t would be undefined.
  return d >= 4294967295.0f ? UINT32_MAX : static_cast<uint32_t>(d);
}

gCStatus CRichTextWidget::OnHeartbeat() {
  if (!FocusedOrFree()) return 0;
  const uint32_t before = heartbeatCount_++;
  CTimeTrack& track = *blinkTrack_;
  // The level is looked at when the track has a step due and, whatever the track says, on every
  // 16th beat, starting with the first.
  if (before % 16 != 0 && !track.StepDue()) return 0;
  const float value = track.running != 0 ? track.GetCurrentValue() : track.GetEnd();
  // A stopped track answers with its end value. The finite test protects the conversion to int;
  // 100 stands in and hides the caret.
  const int32_t level = std::isfinite(value) ? static_cast<int32_t>(value) : 100;
  // A repaint is asked for only when the level changes, so heartbeats in between cost no drawing.
  if (level != caretLevel_) {
    caretLevel_ = level;
    InvalidateCaret(1);
  }
  return 0;
}

// ---- Shadow ----

gCStatus CRichTextWidget::RebuildShadowsIfDirty() {
  if (shadow_.dirty == 0) return 0;
  shadow_.dirty = 0;
  for (int32_t i = 0; i < lines_.Count(); ++i) {
    const gCStatus status = RebuildLineShadow(i);
    if (status != 0) return status;
  }
  return 0;
}

gCStatus CRichTextWidget::RebuildLineShadow(int32_t index) {
  // Copies the alpha of this line and its neighbours into a larger 16-bit image, blurs that, and
  // keeps the middle part as the line's 8-bit mask. Colour and opacity are applied later, in
  // DrawContent.
  if (index < 0 || index >= lines_.Count()) return 0;
  RichTextLine& line = lines_[index];
  // The line owns its mask, so it is freed here, and the pointer is cleared to keep the drawing
  // from using it.
  if (shadow_.on == 0 || line.height == 0) {
    delete line.shadowMask;
    line.shadowMask = nullptr;
    return 0;
  }
  // The mask has the text image's size, so that the drawing's size check lets it through and
  // overhanging glyphs cast their shadow too.
  const int32_t width = line.textImage != nullptr ? line.textImage->GetWidth()
                                                  : std::max(GetWidth(), 0) + int32_t(line.height);
  const int32_t height = static_cast<int32_t>(line.height);
  if (line.shadowMask == nullptr) {
    line.shadowMask = new CImage8();
    if (line.shadowMask == nullptr) return kStatusNoMemory;
  }
  if (line.shadowMask->Resize(std::max(width, 1), std::max(height, 1)) != 0) {
    return kStatusNoMemory;
  }
  // Margin on all four sides, so that the blur can reach ink lying outside the mask. A blur of 10
  // gives 22 pixels, making the work image 44 wider and higher.
  const int32_t m = RoundToInt(double(shadow_.blur) * 2.2);
  const int64_t workWidth = int64_t{width} + 2 * int64_t{m};
  const int64_t workHeight = int64_t{height} + 2 * int64_t{m};
  // Checked in 64 bits before the sizes are narrowed; the factor 2 is the two bytes of a 16-bit
  // pixel.
  if (workWidth > INT32_MAX || workHeight > INT32_MAX ||
      uint64_t(workWidth) * uint64_t(workHeight) * 2 > kMaxImageBytes) {
    return kStatusNoMemory;
  }
  CImage16 work;
  if (work.Create(static_cast<int32_t>(workWidth), static_cast<int32_t>(workHeight)) != 0) {
    return kStatusNoMemory;
  }
  CImNav16 workNav(&work);
  if (!workNav.IsLocked()) return kStatusNoMemory;
  // The text images need not cover the whole work image, and what they leave out has to count as
  // no ink.
  workNav.Fill(uint16_t{0});
  // The mask's area grown by m, moved against the offset, in content coordinates.
  const int64_t areaLeft = -int64_t{m} - shadow_.offsetX;
  const int64_t areaTop = int64_t{line.top} - m - shadow_.offsetY;
  // The lines above and below take part because blur and offset carry their ink across the line
  // border.
  for (int32_t j = std::max(index - 1, 0); j <= index + 1 && j < lines_.Count(); ++j) {
    const RichTextLine& other = lines_[j];
    CImNav source(other.textImage);
    if (!source.IsLocked()) continue;
    const int64_t x0 = std::max<int64_t>(0, areaLeft);
    const int64_t x1 = std::min<int64_t>(source.GetWidth(), areaLeft + workWidth);
    const int64_t y0 = std::max<int64_t>(other.top, areaTop);
    const int64_t y1 =
        std::min<int64_t>(int64_t{other.top} + source.GetHeight(), areaTop + workHeight);
    for (int64_t y = y0; y < y1; ++y) {
      const uint32_t* from = source.Row(static_cast<int32_t>(y - other.top));
      uint16_t* to = workNav.Row(static_cast<int32_t>(y - areaTop));
      for (int64_t x = x0; x < x1; ++x) {
        // Times 257 spreads 0..255 over the full 16 bits, 255 becoming 65535; the shift by 8 at
        // the end brings back the same value where nothing was blurred.
        to[x - areaLeft] = static_cast<uint16_t>((from[x] >> 24) * 257);
      }
    }
  }
  // The work image is unlocked before the blur takes it, and locked anew to read the result.
  workNav.Release();
  // Zero means failure here, the reverse of the gCStatus calls around it.
  if (BlurImage16(&work, shadow_.blur) == 0) return kStatusNoMemory;
  CImNav16 blurred(&work);
  CImNav8 mask(line.shadowMask);
  if (!blurred.IsLocked() || !mask.IsLocked()) return kStatusNoMemory;
  for (int32_t y = 0; y < mask.GetHeight(); ++y) {
    const uint16_t* from = blurred.Row(y + m);
    uint8_t* to = mask.Row(y);
    for (int32_t x = 0; x < mask.GetWidth(); ++x) to[x] = static_cast<uint8_t>(from[x + m] >> 8);
  }
  return 0;
}

// Stores a setting and, if it changed, marks the shadows dirty. The rebuild waits for the next
// DrawContent, so several setters in a row cost one rebuild. The redraw is asked for even when the
// value stayed the same.
template <typename T>
gCStatus CRichTextWidget::StoreShadowSetting(T& field, T value, uint32_t redraw) {
  if (value != field) {
    field = value;
    shadow_.dirty = 1;
  }
  if (redraw != 0) Update();
  return 0;
}

gCStatus CRichTextWidget::SetShadowEnabled(uint32_t on, uint32_t redraw) {
  // Reduced to 0 or 1, so that switching on with another nonzero value does not count as a change.
  return StoreShadowSetting(shadow_.on, on != 0 ? 1u : 0u, redraw);
}

gCStatus CRichTextWidget::SetShadowOffset(IPoint offset, uint32_t redraw) {
  // The first half is stored without a redraw, so that the pair causes one update at most.
  const gCStatus status = StoreShadowSetting(shadow_.offsetX, offset.x, 0);
  return status != 0 ? status : StoreShadowSetting(shadow_.offsetY, offset.y, redraw);
}

gCStatus CRichTextWidget::SetShadowColour(uint32_t colour, uint32_t redraw) {
  return StoreShadowSetting(shadow_.colour, colour, redraw);
}

gCStatus CRichTextWidget::SetShadowOpacity(int32_t opacity, uint32_t redraw) {
  // Stored as given; DrawContent clamps it to 0..255 when it builds the shadow colour.
  return StoreShadowSetting(shadow_.opacity, opacity, redraw);
}

gCStatus CRichTextWidget::SetShadowBlur(float radius, uint32_t redraw) {
  // The work image grows with the radius: one that is no number, or absurd, must not size it.
  if (!std::isfinite(radius) || radius < 0.0f) return kStatusBadParameter;
  return StoreShadowSetting(shadow_.blur, std::min(radius, kLargestBlur), redraw);
}
