/*
 * Draws one frame of a transition between a before and an after picture, as a fade, a spin or a
 * noise warp; phase 0 belongs to the before picture and phase 1 to the after one. Each look
 * returns 0 without drawing when there is no image or neither picture, treats a lone picture
 * separately, and finishes with FrameDrawn. The rectangle given to FrameDrawn comes back through
 * the widget, and the spin uses it to clear its last frame. Pixel access sits in inner blocks so
 * that the navigators are gone before FrameDrawn is called.
 */
#include <cmath>
#include <numbers>

#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/ImageDraw.h"
#include "framework/widgets/CRegion.h"
#include "framework/widgets/classes/CTransitionWidget.h"
#include "framework/widgets/detail/PixelMix.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// round(f x 255) held to a level.
uint32_t Level(float f) {
  // Clamped before the cast, so slight overshoots cannot wrap: 0.5 gives 127.5 and so 128, 1.01
  // gives 255.
  const float v = std::round(f * 255.0f);
  return v <= 0.0f ? 0u : (v >= 255.0f ? 255u : static_cast<uint32_t>(v));
}

IRect Moved(const CImage& picture, IPoint offset) {
  return {offset.x, offset.y, offset.x + picture.GetWidth(), offset.y + picture.GetHeight()};
}

IRect UnionArea(const IRect& a, const IRect& b) {
  // An empty rectangle must not stretch the result: joining {0,0,0,0} with {50,50,60,60} by
  // corners alone would give {0,0,60,60}.
  if (RectIsEmpty(a)) return b;
  if (RectIsEmpty(b)) return a;
  return {a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
          a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}

// The picture's pixel under an image pixel, or false where the picture has none.
bool PixelOf(const CImNav& picture, IPoint offset, int32_t x, int32_t y, uint32_t& out) {
  // With an offset of 10, image column 12 is picture column 2, and column 9 gives -1, which the
  // picture does not have. On false the output is left untouched.
  const int32_t px = x - offset.x, py = y - offset.y;
  if (px < 0 || py < 0 || px >= picture.GetWidth() || py >= picture.GetHeight()) return false;
  out = picture.Row(py)[px];
  return true;
}

// One picture turned and scaled about the image's centre; nothing for a scale that covers no
// pixel (the ends of a spin), which the drawing would refuse.
gCStatus SpinOne(CImage* image, CImage* picture, float angle, float scale, float cx, float cy,
                 bool over, IRect& drawn) {
  // Emptied first, so a picture that is skipped adds nothing to the area its caller reports.
  drawn = {0, 0, 0, 0};
  // The negated comparison also catches a scale that is not a number.
  if (!(scale >= 1.0f / 65536.0f)) return 0;
  return over ? DrawImageBilinear(image, picture, angle, scale, cx, cy, &drawn)
              : DrawImageTransformed(image, picture, angle, scale, cx, cy, &drawn, false);
}

// Eases from 0 to 1 with no slope at either end, for u from 0 to 1: 0.25 gives 2.5 x 0.0625 =
// 0.156 and 0.5 gives 0.5.
float Smoothstep(float u) { return (3.0f - 2.0f * u) * u * u; }

}  // namespace

gCStatus TransitionFade(void*, CTransitionWidget* widget, float p) {
  CImage* image = widget->GetImage();
  CImage* before = widget->GetBefore();
  CImage* after = widget->GetAfter();
  if (image == nullptr || (before == nullptr && after == nullptr)) return 0;
  const IRect bounds{0, 0, image->GetWidth(), image->GetHeight()};
  if (before == nullptr || after == nullptr) {
    CImage* picture = before != nullptr ? before : after;
    const IPoint offset = before != nullptr ? widget->GetBeforeOffset() : widget->GetAfterOffset();
    // A lone before picture fades out and a lone after picture fades in: at phase 0.25 the levels
    // are 191 and 64.
    const uint32_t a = Level(before != nullptr ? 1.0f - p : p);
    const IRect area = RectIntersection(Moved(*picture, offset), bounds);
    if (RectIsEmpty(area)) return 0;
    {
      CImNav out(image, &area), source(picture);
      if (!out.IsLocked() || !source.IsLocked()) return kStatusNoMemory;
      for (int32_t y = 0; y < out.GetHeight(); ++y) {
        // Row 0 of the navigator is row area.top of the image, so the offset has to be taken off
        // again. With a vertical offset of -5 and the area starting at 0, the first row drawn is
        // picture row 5.
        const uint32_t* from = source.Row(area.top + y - offset.y) + (area.left - offset.x);
        uint32_t* to = out.Row(y);
        for (int32_t x = 0; x < out.GetWidth(); ++x) to[x] = pixelmix::Fade(from[x], a);
      }
    }
    widget->FrameDrawn(area);
    return 0;
  }
  const IPoint bo = widget->GetBeforeOffset(), ao = widget->GetAfterOffset();
  const IRect area = RectIntersection(UnionArea(Moved(*before, bo), Moved(*after, ao)), bounds);
  if (RectIsEmpty(area)) return 0;
  // The before picture's weight; the after picture gets 255 - k, so the two always add up to 255.
  // Phase 0.25 gives 191 and 64.
  const uint32_t k = Level(1.0f - p);
  {
    CImNav out(image, &area), b(before), a(after);
    if (!out.IsLocked() || !b.IsLocked() || !a.IsLocked()) return kStatusNoMemory;
    for (int32_t y = 0; y < out.GetHeight(); ++y) {
      uint32_t* to = out.Row(y);
      for (int32_t x = 0; x < out.GetWidth(); ++x) {
        uint32_t pb = 0, pa = 0;
        const bool hasB = PixelOf(b, bo, area.left + x, area.top + y, pb);
        const bool hasA = PixelOf(a, ao, area.left + x, area.top + y, pa);
        if (hasB && hasA) {
          to[x] = pixelmix::CrossFade(pb, pa, 255u - k);
        } else if (hasB) {
          to[x] = pixelmix::Fade(pb, k);
        } else if (hasA) {
          to[x] = pixelmix::Fade(pa, 255u - k);
        } else {
          // The joined rectangle can hold corners that neither picture covers; they are written as
          // transparent so that no old pixels stay there.
          to[x] = 0;
        }
      }
    }
  }
  widget->FrameDrawn(area);
  return 0;
}

gCStatus TransitionSpin(void*, CTransitionWidget* widget, float p) {
  CImage* image = widget->GetImage();
  CImage* before = widget->GetBefore();
  CImage* after = widget->GetAfter();
  if (image == nullptr || (before == nullptr && after == nullptr)) return 0;
  // The pictures move from frame to frame, so what the last one drew is cleared first. The clip
  // keeps the rectangle inside the image, whose size may differ from that frame's.
  const IRect previous =
      RectIntersection(widget->GetDirtyRect(), IRect{0, 0, image->GetWidth(), image->GetHeight()});
  if (!RectIsEmpty(previous)) {
    CImNav nav(image, &previous);
    if (!nav.IsLocked()) return kStatusNoMemory;
    const uint32_t clear = 0;
    nav.Fill(&clear);
  }
  IRect area{0, 0, 0, 0};
  if (before == nullptr || after == nullptr) {
    CImage* picture = before != nullptr ? before : after;
    // How far the picture is from its full, upright state. At phase 0.25 a before picture has q =
    // 0.25, half a turn at scale 0.75; an after picture has q = 0.75, one and a half turns at
    // scale 0.25.
    const float q = before != nullptr ? p : 1.0f - p;
    if (const gCStatus status =
            SpinOne(image, picture, q * 4.0f * kPi, 1.0f - q, 0.5f, 0.5f, false, area)) {
      return status;
    }
    widget->FrameDrawn(area);
    return 0;
  }
  // Distance of the pictures from the centre: 0 at both ends, 0.5 at phases 0.25 and 0.75, and 1
  // at the middle, so they start and end in place.
  const float s = p < 0.5f ? Smoothstep(2.0f * p) : 1.0f - Smoothstep(2.0f * (p - 0.5f));
  const float theta = 3.0f * kPi * p;
  // The two centres lie opposite each other around the middle. At phase 0.5 theta is 1.5 pi, so dx
  // is about 0 and dy is -0.25, which puts the before picture at (0.5, 0.75) and the after one at
  // (0.5, 0.25).
  const float dx = 0.25f * s * std::cos(theta), dy = 0.25f * s * std::sin(theta);
  IRect drawnBefore, drawnAfter;
  // Wrapped in lambdas because the drawing order is chosen below.
  const auto drawBefore = [&] {
    return SpinOne(image, before, 4.0f * kPi * p, 1.0f - p, 0.5f - dx, 0.5f - dy, true,
                   drawnBefore);
  };
  const auto drawAfter = [&] {
    return SpinOne(image, after, 4.0f * kPi * (1.0f - p), p, 0.5f + dx, 0.5f + dy, true,
                   drawnAfter);
  };
  // The picture going away stays on top for the first half.
  const bool beforeOnTop = p < 0.5f;
  // The lower picture is drawn first, as the second one goes over it. From phase 0.5 on, the after
  // picture is on top.
  if (const gCStatus status = beforeOnTop ? drawAfter() : drawBefore()) return status;
  if (const gCStatus status = beforeOnTop ? drawBefore() : drawAfter()) return status;
  widget->FrameDrawn(UnionArea(drawnBefore, drawnAfter));
  return 0;
}

gCStatus TransitionNoiseWarp(void*, CTransitionWidget* widget, float p) {
  CImage* image = widget->GetImage();
  CImage* before = widget->GetBefore();
  CImage* after = widget->GetAfter();
  if (image == nullptr || (before == nullptr && after == nullptr)) return 0;
  // Done on every frame, so the grain changes each time, and before the navigator on the field is
  // opened, since refilling may resize it.
  if (const gCStatus status = widget->RefillNoiseField()) return status;
  const int32_t w = image->GetWidth(), h = image->GetHeight();
  {
    CImNav out(image);
    CImNav16 field(widget->GetNoiseField());
    CImNav b(before), a(after);
    // A missing picture is no failure: its navigator counts only when there is a picture behind
    // it.
    if (!out.IsLocked() || !field.IsLocked() || (before != nullptr && !b.IsLocked()) ||
        (after != nullptr && !a.IsLocked())) {
      return kStatusNoMemory;
    }
    const auto n = [&](int32_t x, int32_t y) { return static_cast<int64_t>(field.Row(y)[x]); };
    // The displaced sample of a picture at an inner pixel.
    const auto sample = [&](const CImNav& picture, IPoint offset, int32_t x, int32_t y,
                            int64_t strength) {
      // Positions have 16 fraction bits, so 65536 is one pixel. The difference between the
      // neighbours' noise shifts the sample: a difference of 8 at strength 1000 adds 8000, about
      // an eighth of a pixel. Four neighbours are read, which is why the loops leave out the
      // outermost pixels.
      const int64_t sx =
          (static_cast<int64_t>(x - offset.x) << 16) + (n(x - 1, y) - n(x + 1, y)) * strength;
      const int64_t sy =
          (static_cast<int64_t>(y - offset.y) << 16) + (n(x, y - 1) - n(x, y + 1)) * strength;
      return SampleBilinearWide(picture, sx, sy);
    };
    const auto strengthOf = [](float f, int shift) {
      // The shift sets how far the warp reaches: full strength is 11384 for a lone picture (shift
      // 2) and 5692 for each of two (shift 3).
      return static_cast<int64_t>(std::round(f * 45536.0f)) >> shift;
    };
    const auto roundInt = [](float f) { return static_cast<int64_t>(std::round(f)); };
    const auto clampLevel = [](int64_t v) {
      return static_cast<uint32_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    };
    if (before == nullptr || after == nullptr) {
      const bool isBefore = before != nullptr;
      const CImNav& picture = isBefore ? b : a;
      const IPoint offset = isBefore ? widget->GetBeforeOffset() : widget->GetAfterOffset();
      // How much of the picture is left, from 1 for whole to 0 for gone; displacement grows as it
      // falls.
      const float v = isBefore ? 1.0f - p : p;
      const int64_t strength = strengthOf(1.0f - v, 2);
      // Runs from 0 at v = 0.8 to 256 at v = 0, and is 128 at 0.4. Above 0.8 it is negative, so
      // the loop does not use it there.
      const int64_t grow = roundInt((1.0f - v / 0.8f) * 256.0f);
      const uint32_t late = clampLevel(roundInt(v * 255.0f * 5.0f));
      for (int32_t y = 1; y < h - 1; ++y) {
        for (int32_t x = 1; x < w - 1; ++x) {
          uint32_t c = sample(picture, offset, x, y, strength);
          // Noise makes pixels vanish unevenly: with grow at 128, a noise value of 16384 takes 128
          // off and leaves level 127, while a value of 0 leaves the pixel whole. Fully transparent
          // samples have nothing to fade.
          if (c >> 24 != 0 && v < 0.8f)
            c = pixelmix::Fade(c, clampLevel(255 - ((n(x, y) * grow) >> 14)));
          // Pixels with little noise would survive the step above, so the last fifth fades
          // everything evenly to nothing: v = 0.04 gives level 51.
          if (c >> 24 != 0 && v < 0.2f) c = pixelmix::Fade(c, late);
          out.Row(y)[x] = c;
        }
      }
    } else {
      const IPoint bo = widget->GetBeforeOffset(), ao = widget->GetAfterOffset();
      // The before picture gets more distorted as the phase rises and the after picture settles,
      // with no displacement left at phase 1.
      const int64_t sb = strengthOf(p, 3), sa = strengthOf(1.0f - p, 3);
      const int64_t grow = roundInt((1.0f - (1.0f - p) / 0.8f) * 256.0f);
      const int64_t tail = roundInt((1.0f - p) * 255.0f * 5.0f);
      for (int32_t y = 1; y < h - 1; ++y) {
        for (int32_t x = 1; x < w - 1; ++x) {
          const uint32_t pb = sample(b, bo, x, y, sb);
          // The first fifth shows the before picture alone; leaving here also keeps the negative
          // grow of these phases out of the mix.
          if (p < 0.2f) {
            out.Row(y)[x] = pb;
            continue;
          }
          const uint32_t pa = sample(a, ao, x, y, sa);
          // The before picture's weight at this pixel, held to 0 to 255 because the noise term can
          // push it outside.
          int64_t m0 = clampLevel(255 - ((n(x, y) * grow) >> 14));
          // Brings the remaining weight down to 0 at phase 1, where the after picture stands
          // alone. At phase 0.92 the tail is 102, so a weight of 200 becomes 20400 >> 8 = 79.
          if (p > 0.8f) m0 = clampLevel((m0 * tail) >> 8);
          out.Row(y)[x] = pixelmix::CrossFade(pb, pa, 255u - static_cast<uint32_t>(m0));
        }
      }
    }
  }
  widget->FrameDrawn({0, 0, w, h});
  return 0;
}
