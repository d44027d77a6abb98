/*
 * Lights an image as if its alpha were a relief and keeps the result in the widget's own image.
 * Two flags drive the work: heightStale_ asks for a new blurred height plane, lightStale_ only for
 * new shading. DrawContent checks both and calls RenderImage, which runs PrepareHeight if needed
 * and then Relight; that shades at source size and passes the picture to ScaleInto. The height
 * plane has the size of the source, so both are indexed by the same x and y.
 */
#include "framework/widgets/classes/CShinyWidget.h"

#include <cmath>

#include "framework/core/Interpolation.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/Blur.h"

namespace {

// Round half away from zero into an i64 (16.16 positions of any sensible image fit).
int64_t RoundWide(float value) {
  const float r = std::round(value);
  // Written as a negated comparison so that NaN lands here too; casting NaN or an out-of-range
  // float to an integer is undefined.
  if (!(r > -9.2e18f)) return INT64_MIN / 2;
  if (r >= 9.2e18f) return INT64_MAX / 2;
  return static_cast<int64_t>(r);
}

int32_t RoundI32(float value) { return static_cast<int32_t>(std::round(value)); }

// 32-bit dot product, wrapping as the fixed-point shading is defined, then an arithmetic shift.
int32_t DotShift14(const int32_t* v, const ShinyNormal& n) {
  // Multiplied as unsigned because signed overflow is undefined. The shift takes out the normal's
  // scale of 16384, so a flat normal {0, 0, 16384} returns v[2] itself as long as the product fits
  // 32 bits.
  const uint32_t sum = static_cast<uint32_t>(v[0]) * static_cast<uint32_t>(n.x) +
                       static_cast<uint32_t>(v[1]) * static_cast<uint32_t>(n.y) +
                       static_cast<uint32_t>(v[2]) * static_cast<uint32_t>(n.z);
  return static_cast<int32_t>(sum) >> 14;
}

}  // namespace

// Normalises the vector (gx, gy, 5000) to length 16383; 25000000 is 5000 squared, so the root
// cannot be zero. The constant 5000 sets how strongly slopes tilt the normal: gx = 12000, gy = 0
// has length 13000 and gives {15123, 0, 6301}.
ShinyNormal ShinySlopeNormal(int32_t gx, int32_t gy) {
  if (gx == 0 && gy == 0) return {0, 0, 16384};
  const auto fx = static_cast<float>(gx), fy = static_cast<float>(gy);
  const float q = 16383.0f / std::sqrt(fx * fx + fy * fy + 25000000.0f);
  return {RoundI32(q * fx), RoundI32(q * fy), RoundI32(q * 5000.0f)};
}

CShinyWidget::CShinyWidget() : CImWidget(kShinyWidgetTypeTag) {}

CShinyWidget::~CShinyWidget() {
  // A pooled source is left alone because it is not this widget's to delete; the height plane is
  // always its own.
  if (source_ != nullptr && source_->GetPooled() == 0) delete source_;
  delete height_;
}

uint32_t CShinyWidget::OnBroadcast(uint32_t message, uint64_t, uint64_t) {
  // Only the shading goes stale, so the next drawing reuses the blurred heights. No redraw is
  // requested here.
  if (message == kRelightBroadcast) lightStale_ = 1;
  return 0;
}

void CShinyWidget::SetBlurRadius(float radius) {
  blurRadius_ = radius;
  heightStale_ = 1;
}

gCStatus CShinyWidget::SetSourceImage(CImage* image, uint32_t redraw) {
  if (image == nullptr) return kStatusBadParameter;
  // Passing the current image again skips the delete but still marks the heights stale, which is
  // how changed pixels are picked up. A new image is owned from here on, even if a later step
  // returns an error.
  if (image != source_) {
    if (source_ != nullptr && source_->GetPooled() == 0) delete source_;
    source_ = image;
  }
  if (height_ == nullptr) {
    height_ = new CImage();
    if (height_ == nullptr) return kStatusNoMemory;
  }
  if (const gCStatus status = height_->Resize(image->GetWidth(), image->GetHeight())) return status;
  if (image->IsCompressed()) {
    if (const gCStatus status = image->Decompress()) return status;
  }
  heightStale_ = 1;
  InvalidateContent(redraw);
  return 0;
}

gCStatus CShinyWidget::PrepareHeight() {
  {
    CImNav source(source_), plane(height_);
    if (!source.IsLocked() || !plane.IsLocked()) return kStatusNoMemory;
    for (int32_t y = 0; y < plane.GetHeight(); ++y) {
      const uint32_t* from = source.Row(y);
      uint32_t* to = plane.Row(y);
      // Multiplying by 257 spreads alpha 0..255 over 0..65535 exactly, giving the blur and the
      // slopes finer steps than 8 bits.
      for (int32_t x = 0; x < plane.GetWidth(); ++x) to[x] = (from[x] >> 24) * 257u;
    }
  }
  // The block above ends first so that its navigators are gone before the blur works on the same
  // plane.
  return BlurImage32(height_, blurRadius_, 0) == 0 ? kStatusNoMemory : kStatusOk;
}

gCStatus CShinyWidget::RenderImage() {
  CImage* image = GetImage();
  if (image == nullptr || !image->IsAllocated() || height_ == nullptr || !height_->IsAllocated() ||
      source_ == nullptr || !source_->IsAllocated()) {
    // Success with the flags untouched, so a later drawing tries again once the images are there.
    return 0;
  }
  if (heightStale_ != 0) {
    if (const gCStatus status = PrepareHeight()) return status;
    // Cleared before relighting: the heights are good even if Relight fails, and only the light
    // flag then stays up for a retry.
    heightStale_ = 0;
  }
  if (const gCStatus status = Relight()) return status;
  lightStale_ = 0;
  return 0;
}

gCStatus CShinyWidget::DrawContent(const IRect& local, CImage* image, uint32_t opacity,
                                   BlendContext& blend) {
  if (heightStale_ != 0 || lightStale_ != 0) {
    if (const gCStatus status = RenderImage()) return status;
  }
  return CImWidget::DrawContent(local, image, opacity, blend);
}

gCStatus CShinyWidget::CopyDefaultLights() {
  (void)lights_.RemoveAll();  // emptying cannot fail
  for (const CLight& light : DefaultLights()) {
    CLight copy;
    copy.Assign(light);
    const float* d = copy.Direction();
    // Swaps the first two components and negates both, so {1, 2, 3} becomes {-2, -1, 3}.
    const float turned[3] = {-d[1], -d[0], d[2]};
    (void)copy.SetDirection(turned);  // finite: the light's own
    if (const gCStatus status = lights_.Add(copy)) return status;
  }
  return 0;
}

// Works in fixed point with the 8-bit channel in bits 16 to 23. Ambient light comes first, then
// each active light adds a highlight and a diffuse part; whatever exceeds full scale is finally
// shared among the channels. The pixel's alpha passes through unchanged.
uint32_t CShinyWidget::ShadePixel(uint32_t pixel, const ShinyNormal& n) const {
  const uint32_t* ambient = AmbientIntegers();
  const uint32_t c0[3] = {(pixel >> 16) & 255u, (pixel >> 8) & 255u, pixel & 255u};
  // The sums carry 16 fraction bits and wrap as 32-bit unsigned values.
  uint32_t sum[3] = {ambient[0] * c0[0], ambient[1] * c0[1], ambient[2] * c0[2]};
  uint32_t tint[3] = {c0[0], c0[1], c0[2]};
  for (const CLight& light : lights_) {
    if (light.GetActive() == 0) continue;
    const uint32_t* l = light.PremultipliedColour();
    // The tint is carried from light to light, not reset, so the order of the lights affects the
    // result. A tint of 200 under a light value of 128 becomes 101.
    for (int i = 0; i < 3; ++i) tint[i] = ((tint[i] * l[i]) >> 8) + 1;
    const auto factor = static_cast<uint32_t>(light.SpecularFactor());
    if (factor != 0) {
      const int32_t d = DotShift14(light.HalfVector(), n);
      uint32_t s = 0;
      if (d > 0) {
        const auto ud = static_cast<uint32_t>(d);
        const uint32_t denominator =
            (65536u - ud) * static_cast<uint32_t>(light.SpecularExponent()) + ud;
        // A wrapped denominator of 0 adds no highlight rather than dividing by zero.
        s = denominator == 0 ? 0 : (factor * ud) / denominator;
      }
      if (s != 0) {
        // A metallic light's highlight takes the surface tint, any other keeps the light's own
        // colour.
        for (int i = 0; i < 3; ++i) sum[i] += s * (light.GetMetallic() != 0 ? tint[i] : l[i]);
      }
    }
    // Faces turned away are held at 0 instead of subtracting light. With t = 32767, a light value
    // of 128 and a tint of 100, the sum grows by 16384 * 100, which is 25 in the final channel.
    const int32_t t = DotShift14(light.DiffuseVector(), n);
    const uint32_t lit = static_cast<uint32_t>(t > 0 ? t : 0) + 1;
    for (int i = 0; i < 3; ++i) sum[i] += ((lit * l[i]) >> 8) * tint[i];
  }
  // Full scale needs only 24 bits. A sum with bit 28 set counts as out of range and becomes 0, and
  // this must happen before the total is tested for white.
  for (uint32_t& v : sum) {
    if ((v & 0x10000000u) != 0) v = 0;
  }
  uint32_t& r = sum[0];
  uint32_t& g = sum[1];
  uint32_t& b = sum[2];
  // At three full channels or more there is no room left to share the excess, so the pixel goes
  // straight to white.
  if (r + g + b >= 0x3000000u) return pixel | 0x00FFFFFFu;
  constexpr uint32_t kFull = 0xFFFFFFu;
  // Over-bright light bleeds towards white instead of being cut off: in 8-bit terms, red 319 stays
  // at 255 and hands 32 each to green and blue.
  if (r > kFull) {
    const uint32_t e = (r - kFull) >> 1;
    g += e;
    b += e;
    r = kFull;
  }
  if (b > kFull) {
    const uint32_t e = (b - kFull) >> 1;
    b = kFull;
    r += e;
    g += e;
    // Red may already be full from the step above; what it cannot hold goes to green, which is
    // checked next.
    if (r > kFull) {
      g += r - kFull;
      r = kFull;
    }
  }
  if (g > kFull) {
    const uint32_t e = (g - kFull) >> 1;
    g = kFull;
    r += e;
    b += e;
    if (r > kFull) {
      b += r - kFull;
      r = kFull;
    } else if (b > kFull) {
      r += b - kFull;
      b = kFull;
    }
  }
  // The last hand-over can push a channel past full again, so this clamp keeps it from spilling
  // into its neighbour's byte.
  for (uint32_t& v : sum) v = v > kFull ? kFull : v;
  return (pixel & 0xFF000000u) | (r >> 16) << 16 | (g >> 16) << 8 | (b >> 16);
}

gCStatus CShinyWidget::Relight() {
  if (!source_->IsAllocated() || !height_->IsAllocated()) return 0;
  // ScaleInto skips pixels without coverage, so the old picture has to be wiped first.
  GetImage()->Clear();
  if (const gCStatus status = CopyDefaultLights()) return status;
  CImage lit(height_->GetWidth(), height_->GetHeight());
  if (!lit.IsAllocated()) return kStatusNoMemory;
  {
    CImNav out(&lit), source(source_), plane(height_);
    if (!out.IsLocked() || !source.IsLocked() || !plane.IsLocked()) return kStatusNoMemory;
    const int32_t w = out.GetWidth(), h = out.GetHeight();
    // Coordinates are clamped to the plane, so a border pixel stands in for its missing neighbour.
    const auto at = [&](int32_t x, int32_t y) {
      x = x < 0 ? 0 : (x >= w ? w - 1 : x);
      y = y < 0 ? 0 : (y >= h ? h - 1 : y);
      return static_cast<int32_t>(plane.Row(y)[x]);
    };
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        const uint32_t p = source.Row(y)[x];
        if (p >> 24 == 0) {
          out.Row(y)[x] = 0;
          continue;
        }
        // The x slope is left minus right, the y slope below minus above, so the normal leans away
        // from rising ground. Heights of 20000 on the left and 8000 on the right give gx = 12000.
        const ShinyNormal n =
            ShinySlopeNormal(at(x - 1, y) - at(x + 1, y), at(x, y + 1) - at(x, y - 1));
        out.Row(y)[x] = ShadePixel(p, n);
      }
    }
  }
  return ScaleInto(lit);
}

gCStatus CShinyWidget::ScaleInto(CImage& lit) {
  CImage* image = GetImage();
  const auto w2 = static_cast<float>(image->GetWidth()),
             h2 = static_cast<float>(image->GetHeight());
  // The scale comes from the widths alone and keeps the proportions; height is centred and cut
  // where it does not fit. A 100x50 source in a 200x200 image has k = 2 and fills rows 48 to 151,
  // a margin of 2 included.
  const float k = w2 / static_cast<float>(source_->GetWidth());
  const float hw = static_cast<float>(source_->GetWidth()) * 0.5f * k;
  const float hh = static_cast<float>(source_->GetHeight()) * 0.5f * k;
  const IRect rect{static_cast<int32_t>(std::round(std::fmax(0.0f, w2 * 0.5f - hw - 2.0f))),
                   static_cast<int32_t>(std::round(std::fmax(0.0f, h2 * 0.5f - hh - 2.0f))),
                   static_cast<int32_t>(std::round(std::fmin(w2, w2 * 0.5f + hw + 2.0f))),
                   static_cast<int32_t>(std::round(std::fmin(h2, h2 * 0.5f + hh + 2.0f)))};
  if (rect.left >= rect.right || rect.top >= rect.bottom) return 0;
  const IPoint origin = image->GetOrigin();
  // The rectangle counts from the first pixel, so the origin is zeroed while the navigator is made
  // and put back before any return.
  image->SetOrigin({0, 0});
  CImNav target(image, &rect), source(&lit);
  image->SetOrigin(origin);
  if (!target.IsLocked() || !source.IsLocked()) return kStatusNoMemory;
  const int32_t wl = source.GetWidth(), hl = source.GetHeight();
  const float i = 1.0f / k;
  // Source pixels per target pixel in 16.16, used for both axes: k = 2 gives 32768. In the same
  // example u0 is -32768, half a pixel left of the first source column.
  const int64_t step = RoundWide(i * 65536.0f);
  const int64_t u0 = RoundWide(
      ((static_cast<float>(wl) * 0.5f - 0.5f) - (w2 * 0.5f - static_cast<float>(rect.left)) * i) *
      65536.0f);
  int64_t v = RoundWide(
      ((static_cast<float>(hl) * 0.5f - 0.5f) - (h2 * 0.5f - static_cast<float>(rect.top)) * i) *
      65536.0f);
  const auto pixel = [&](int64_t x, int64_t y) -> uint32_t {
    // Outside pixels read as transparent, which lets the picture's border fade out smoothly.
    if (x < 0 || y < 0 || x >= wl || y >= hl) return 0;
    return source.Row(static_cast<int32_t>(y))[x];
  };
  for (int32_t y = 0; y < target.GetHeight(); ++y, v += step) {
    int64_t u = u0;
    uint32_t* row = target.Row(y);
    for (int32_t x = 0; x < target.GetWidth(); ++x, u += step) {
      const int64_t iu = u >> 16, iv = v >> 16;
      // Position -1 is still allowed because its right or lower neighbour is the first source
      // pixel.
      if (iu < -1 || iu > wl - 1 || iv < -1 || iv > hl - 1) continue;
      const uint32_t c00 = pixel(iu, iv), c10 = pixel(iu + 1, iv);
      const uint32_t c01 = pixel(iu, iv + 1), c11 = pixel(iu + 1, iv + 1);
      if (((c00 | c10 | c01 | c11) >> 24) == 0) continue;
      // The top 8 of the 16 fraction bits are the blend weights; u = -32768 gives column -1 and
      // weight 128, halfway to column 0.
      row[x] = BilerpColour(c00, c10, c01, c11, static_cast<uint32_t>((u >> 8) & 255),
                            static_cast<uint32_t>((v >> 8) & 255));
    }
  }
  return 0;
}
