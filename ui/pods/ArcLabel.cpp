/*
 * Draws label text into 8-bit images and bends such an image along an arc. The two render
 * functions measure the text, get a cleared image from NewMask and let the renderer draw into it;
 * the caller owns the result and must delete it. DrawArcLabel works backwards from the target: for
 * each mask pixel it finds the radius and angle around the arc's centre, turns them into a place
 * in the flat text and samples there, so the bent text has no holes.
 */
#include "ui/pods/ArcLabel.h"

#include <cmath>
#include <memory>

#include "framework/core/gCString.h"
#include "framework/fonts/CTextRenderer.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

namespace {

constexpr float kQuarterPi = 0.78539816339744830962f;
// The arc's centre lies this far beyond the mask's bottom-right corner, in both directions.
constexpr int32_t kCentreBeyond = 9;

// 16.16 fixed point, the form SampleBilinear is given: 1.5 becomes 98304.
int32_t ToFixed(float v) { return static_cast<int32_t>(std::lround(v * 65536.0f)); }

CImage8* NewMask(int32_t w, int32_t h) {
  auto* image = new CImage8(w, h);
  if (image == nullptr) return nullptr;
  if (!image->IsAllocated()) {
    delete image;
    return nullptr;
  }
  CImNav8 nav(image);
  nav.Fill(0);
  return image;
}

}  // namespace

gCStatus DrawArcLabel(CImage8* mask, CImage8* text, const ArcBand& band) {
  // The negated comparisons refuse a NaN in the band as well, and they keep the divisions by the
  // band's width and span below from dividing by zero.
  if (mask == nullptr || text == nullptr || text->GetWidth() <= 0 || text->GetHeight() <= 0 ||
      !(band.outer > band.inner) || !(band.span > 0.0f))
    return kStatusBadParameter;
  if (mask->IsCompressed() && mask->Decompress() != 0) return kStatusNoMemory;
  uint8_t* first = nullptr;
  if (mask->LockAll(&first) != 0 || first == nullptr) return kStatusNoMemory;
  uint8_t* textFirst = nullptr;
  if (text->LockAll(&textFirst) != 0 || textFirst == nullptr) {
    (void)mask->UnlockAll();
    return kStatusNoMemory;
  }
  const CImNav8 source(text);
  const auto wt = static_cast<float>(text->GetWidth());
  const auto ht = static_cast<float>(text->GetHeight());
  const int32_t w = mask->GetWidth();
  const int32_t h = mask->GetHeight();
  const float inner2 = band.inner * band.inner;
  const float outer2 = band.outer * band.outer;
  const int64_t stride = mask->GetStride();
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = first + y * stride;
    // With 60 rows the last one gives 10 and the first 69; dx and dy are thus positive and the
    // angle stays within a quarter turn.
    const auto dy = static_cast<float>(h - y + kCentreBeyond);
    for (int32_t x = 0; x < w; ++x) {
      const auto dx = static_cast<float>(w - x + kCentreBeyond);
      const float r2 = dx * dx + dy * dy;
      row[x] = 0;
      if (r2 < inner2 || r2 > outer2) continue;
      const float t = std::atan2(dy, dx) - kQuarterPi;
      if (!(t > -band.span && t < band.span)) continue;
      const float r = std::sqrt(r2);
      // The text starts at -span and ends at +span: with wt 200, t = 0 samples column 100. In v
      // the outer radius gives 0, the text's top, and the inner radius gives ht.
      const float u = (t / (2.0f * band.span) + 0.5f) * wt;
      const float v = ht - (r - band.inner) / (band.outer - band.inner) * ht;
      row[x] = source.SampleBilinear(ToFixed(u), ToFixed(v));
    }
  }
  (void)text->UnlockAll();
  (void)mask->UnlockAll();
  return kStatusOk;
}

CImage8* RenderLabelLine(CTextRenderer& renderer, const gCString& line) {
  const int32_t width = renderer.Measure(line);
  if (width <= 0) return nullptr;
  const auto height = static_cast<int32_t>(std::lround(renderer.lineHeight));
  std::unique_ptr<CImage8> image(NewMask(width, height > 0 ? height : 1));
  if (!image) return nullptr;
  const float at[2] = {0.0f, 0.0f};
  if (renderer.DrawString(line, image.get(), at, 0) != kStatusOk) return nullptr;
  return image.release();
}

CImage8* RenderLabelLines(CTextRenderer& renderer, const gCString& first, const gCString& second) {
  const int32_t w0 = renderer.Measure(first);
  const int32_t w1 = renderer.Measure(second);
  const int32_t wt = w0 > w1 ? w0 : w1;
  if (wt <= 0) return nullptr;
  const auto ht = static_cast<int32_t>(std::lround(renderer.lineHeight * 2.0f));
  std::unique_ptr<CImage8> image(NewMask(wt, ht > 0 ? ht : 1));
  if (!image) return nullptr;
  const float top[2] = {static_cast<float>((wt - w0) / 2), 0.0f};
  const float bottom[2] = {static_cast<float>((wt - w1) / 2), static_cast<float>(ht / 2)};
  if (renderer.DrawString(first, image.get(), top, 0) != kStatusOk ||
      renderer.DrawString(second, image.get(), bottom, 0) != kStatusOk)
    return nullptr;
  return image.release();
}
