#include "content/stencils/CWidgetEffectFrisketShadow.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "content/stencils/ShadowBlur8.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/CRLE.h"
#include "framework/image/RealToInt.h"
#include "framework/image/ops/BlendModes.h"
#include "framework/image/ops/Blur.h"
#include "framework/widgets/CImWidget.h"

namespace {

// The rich-text widget shows its text through an image as the image widget does.
constexpr WidgetTypeTag kRichTextWidgetTypeTag = WidgetTag("rtwg");

CImWidget* ImageOwner(CWidget* owner) {
  if (owner == nullptr) return nullptr;
  const WidgetTypeTag tag = owner->GetTypeTag();
  if (tag != kImWidgetTypeTag && tag != kRichTextWidgetTypeTag) return nullptr;
  return dynamic_cast<CImWidget*>(owner);
}

// How far the blur reaches beyond the owner, in pixels.
int32_t Reach(float radius) { return std::max(0, TruncToInt32(static_cast<double>(radius) * 2.7)); }

gCStatus DrawNothing(void*, CWidget*, const IRect&, CImage*, uint32_t, BlendContext&) {
  return kStatusOk;
}

// The owner's pixel over black of alpha s: the over operator in 16-bit precision.
uint32_t OverShadow(uint32_t p, uint32_t s) {
  const uint32_t pa = p >> 24;
  const uint32_t ra = 255u - ((255u - pa) * (255u - s)) / 255u;
  if (ra == 0) return 0;
  uint32_t out = ra << 24;
  for (int shift : {16, 8, 0}) {
    const uint32_t c = (p >> shift) & 255u;
    out |= std::min(255u, c * pa / ra) << shift;
  }
  return out;
}

}  // namespace

CWidgetEffectFrisketShadow::CWidgetEffectFrisketShadow() {
  (void)CWidgetEffectBase::SetOpacity(180, 0);
}

CWidgetEffectFrisketShadow::~CWidgetEffectFrisketShadow() { delete mask_; }

gCStatus CWidgetEffectFrisketShadow::SetLifted(uint32_t lifted) {
  lifted = lifted != 0 ? 1 : 0;
  if (lifted == lifted_) return kStatusOk;
  lifted_ = lifted;
  return GetOwner() != nullptr ? GetOwner()->OnEffectChanged(this, 1) : kStatusOk;
}

gCStatus CWidgetEffectFrisketShadow::SetRestingOffset(IPoint offset) {
  return SetOffset(restingOffset_, offset, lifted_ == 0);
}

gCStatus CWidgetEffectFrisketShadow::SetLiftedOffset(IPoint offset) {
  return SetOffset(liftedOffset_, offset, lifted_ != 0);
}

gCStatus CWidgetEffectFrisketShadow::SetOffset(IPoint& field, IPoint offset, bool current) {
  const IPoint by{offset.x - field.x, offset.y - field.y};
  field = offset;
  if (!current) return kStatusOk;
  SetBounds(RectOffset(GetBounds(), by));
  return GetOwner() != nullptr ? GetOwner()->OnEffectChanged(this, 1) : kStatusOk;
}

gCStatus CWidgetEffectFrisketShadow::GetExtent(CImage* image) {
  CImWidget* owner = ImageOwner(GetOwner());
  if (image == nullptr || owner == nullptr) return kStatusOk;
  // From now on this effect draws the owner's image too.
  owner->SetDrawCallback(&DrawNothing, nullptr);
  IRect e;
  if (!OwnerRect(e)) return kStatusOk;
  const int32_t w = e.right;
  const int32_t h = e.bottom;
  const int32_t reach = Reach(lifted_ ? liftedRadius_ : restingRadius_);
  SetBounds({-reach, -reach, w + reach, h + reach});
  return lifted_ ? BuildLifted(*image, w, h, reach) : BuildResting(*image, w, h, reach);
}

gCStatus CWidgetEffectFrisketShadow::BuildResting(CImage& image, int32_t w, int32_t h,
                                                  int32_t reach) {
  const int64_t ew = int64_t{w} + 2 * int64_t{reach};
  const int64_t eh = int64_t{h} + 2 * int64_t{reach};
  if (ew > INT32_MAX || eh > INT32_MAX) return kStatusNoMemory;
  std::unique_ptr<CImage> work(new CImage(static_cast<int32_t>(ew), static_cast<int32_t>(eh)));
  if (!work || !work->IsAllocated()) return kStatusNoMemory;
  {
    CImNav out(work.get());
    CImNav in(&image);
    if (!out.IsLocked() || !in.IsLocked()) return kStatusNoMemory;
    out.Fill(0);
    const int32_t cw = std::min(in.GetWidth(), out.GetWidth() - reach);
    const int32_t ch = std::min(in.GetHeight(), out.GetHeight() - reach);
    for (int32_t y = 0; y < ch; ++y) {
      const uint32_t* src = in.Row(y);
      uint32_t* dst = out.Row(y + reach) + reach;
      for (int32_t x = 0; x < cw; ++x) dst[x] = (src[x] >> 24) * 0x101u;
    }
  }
  if (BlurImage32(work.get(), restingRadius_, 0) == 0) return kStatusNoMemory;
  if (mask_ == nullptr) mask_ = new CRLE8();
  if (mask_ == nullptr) return kStatusNoMemory;
  // The alpha now sits in the low bytes: the green one is coded.
  const gCStatus coded = mask_->Encode(work.get(), false);
  if (coded != kStatusOk) return coded;
  SetBounds(RectOffset(GetBounds(), restingOffset_));
  return kStatusOk;
}

gCStatus CWidgetEffectFrisketShadow::BuildLifted(CImage& image, int32_t w, int32_t h,
                                                 int32_t reach) {
  const IRect bounds = GetBounds();
  const int32_t mw = (bounds.right - bounds.left) / 4;
  const int32_t mh = (bounds.bottom - bounds.top) / 4;
  if (mask_ == nullptr) mask_ = new CRLE8();
  if (mask_ == nullptr) return kStatusNoMemory;
  if (mask_->IsCoded() || mask_->GetWidth() != mw || mask_->GetHeight() != mh ||
      mask_->GetData() == nullptr) {
    if (mask_->Allocate(mw, mh) != kStatusOk) return kStatusNoMemory;
  }
  uint8_t* plane = mask_->GetData();
  const size_t bytes = static_cast<size_t>(mw) * static_cast<size_t>(mh);
  if (plane != nullptr && bytes > 0) std::memset(plane, 0, bytes);
  if (image.GetWidth() < 3 || image.GetHeight() < 3) return kStatusOk;
  CImNav in(&image);
  if (!in.IsLocked()) return kStatusNoMemory;
  const IRect s = RectQuarter({reach, reach, w + reach, h + reach});
  // Past the image the owner counts as transparent.
  auto alpha = [&](int32_t x, int32_t y) -> uint32_t {
    return x < in.GetWidth() && y < in.GetHeight() ? in.Row(y)[x] >> 24 : 0u;
  };
  for (int32_t k = 0; k <= s.bottom - s.top - 2; ++k) {
    const int32_t my = s.top + k;
    if (my < 0 || my >= mh) continue;
    for (int32_t c = 0; c <= s.right - s.left - 2; ++c) {
      const int32_t mx = s.left + c;
      if (mx < 0 || mx >= mw) continue;
      uint32_t sum = 0;
      for (int32_t dy = 2; dy <= 5; ++dy)
        for (int32_t dx = 2; dx <= 5; ++dx) sum += alpha(4 * c + dx, 4 * k + dy);
      plane[static_cast<size_t>(my) * static_cast<size_t>(mw) + static_cast<size_t>(mx)] =
          static_cast<uint8_t>(sum >> 4);
    }
  }
  if (BlurMask8(*mask_, liftedRadius_ * 0.25f) == 0) return kStatusNoMemory;
  SetBounds(RectOffset(GetBounds(), liftedOffset_));
  return kStatusOk;
}

gCStatus CWidgetEffectFrisketShadow::Draw(const IRect& rect, CImage* target, uint32_t opacity,
                                          BlendContext& blend) {
  CImWidget* owner = ImageOwner(GetOwner());
  if (opacity == 0 || target == nullptr || owner == nullptr || mask_ == nullptr ||
      mask_->GetData() == nullptr || GetOpacity() == 0)
    return kStatusOk;
  CImage* ownerImage = owner->GetImage();
  if (ownerImage == nullptr || !ownerImage->IsAllocated()) return kStatusOk;
  if (lifted_ && mask_->IsCoded()) return kStatusBadParameter;
  CImNav source(ownerImage);
  if (!source.IsLocked()) return kStatusOk;
  CImNav nav(target, &rect);
  if (!nav.IsLocked()) return kStatusOk;
  // The rectangle that the navigator really covers, in the owner's frame.
  const IPoint origin = target->GetOrigin();
  const int32_t left = nav.GetRect().left - origin.x;
  const int32_t top = nav.GetRect().top - origin.y;
  const int32_t rr = Reach(restingRadius_);
  const int32_t lr = Reach(liftedRadius_);
  const uint32_t own = GetOpacity();
  const uint32_t factor = std::min<uint32_t>(255u, (opacity * 256u) / own);
  const uint32_t o = opacity + 1;
  const int32_t mw = mask_->GetWidth();
  const int32_t mh = mask_->GetHeight();
  const uint8_t* plane = mask_->GetData();

  auto put = [&](uint32_t& dst, int32_t x, int32_t y, uint32_t m) {
    blend.MoveTo(x, y);
    if (x >= 0 && y >= 0 && x < source.GetWidth() && y < source.GetHeight()) {
      const uint32_t s = (m * own) >> 8;
      uint32_t p = OverShadow(source.Row(y)[x], s);
      const uint32_t a = ((p >> 24) * (factor + 1)) >> 8;
      if (a != 0) CurrentPixelOver(blend, dst, (a << 24) | (p & 0x00FFFFFFu));
      return;
    }
    const uint32_t a = (m * o) >> 8;
    if (a != 0) CurrentColourOver(blend, dst, a, 0xFF000000u);
  };

  if (!lifted_) {
    const int32_t mx0 = left + rr - restingOffset_.x;
    const int32_t my0 = top + rr - restingOffset_.y;
    for (int32_t row = 0; row < nav.GetHeight(); ++row) {
      const int32_t my = my0 + row;
      if (my < 0 || my >= mh) continue;
      // Columns left of the mask have no shadow; the first inside is where reading starts.
      const int32_t first = std::max(0, -mx0);
      const int32_t last = std::min(nav.GetWidth(), mw - mx0);
      if (first >= last) continue;
      mask_->SeekPixel(mx0 + first, my);
      uint32_t* out = nav.Row(row);
      for (int32_t col = first; col < last; ++col)
        put(out[col], left + col, top + row, mask_->ReadNext());
    }
    return kStatusOk;
  }

  for (int32_t row = 0; row < nav.GetHeight(); ++row) {
    const int32_t py = (top + lr - liftedOffset_.y - 4 + row) * 64;
    if (py < 0) continue;
    const int32_t iy = py >> 8;
    if (iy >= mh - 1) break;
    const uint32_t fy = static_cast<uint32_t>(py) & 255u;
    const uint8_t* a0 = plane + static_cast<size_t>(iy) * static_cast<size_t>(mw);
    const uint8_t* a1 = a0 + mw;
    uint32_t* out = nav.Row(row);
    for (int32_t col = 0; col < nav.GetWidth(); ++col) {
      const int32_t px = (left + lr - liftedOffset_.x - 4 + col) * 64;
      if (px < 0) continue;
      const int32_t ix = px >> 8;
      if (ix >= mw - 1) break;
      const uint32_t fx = static_cast<uint32_t>(px) & 255u;
      const uint32_t t = (a0[ix] * (256u - fx) + a0[ix + 1] * fx + 127u) >> 8;
      const uint32_t b = (a1[ix] * (256u - fx) + a1[ix + 1] * fx + 127u) >> 8;
      const uint32_t m = (t * (256u - fy) + b * fy + 127u) >> 8;
      put(out[col], left + col, top + row, m);
    }
  }
  return kStatusOk;
}
