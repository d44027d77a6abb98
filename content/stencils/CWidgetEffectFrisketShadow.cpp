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

// 2^32 / a rounded up, for a = 1 to 255: a numerator below 2^16 times it, shifted down by 32,
// is the quotient exactly (the error stays below 2^-16, less than any fraction k / a), so the
// per-pixel division by the result alpha costs a multiply.
struct Reciprocals {
  uint64_t of[256];
  Reciprocals() {
    of[0] = 0;
    for (uint64_t a = 1; a < 256; ++a) of[a] = (uint64_t{1} << 32) / a + 1;
  }
};
const Reciprocals kReciprocals;

// The owner's pixel over black of alpha s: the over operator in 16-bit precision.
uint32_t OverShadow(uint32_t p, uint32_t s) {
  const uint32_t pa = p >> 24;
  // An opaque pixel, or no shadow under it, stays as it is; a clear one is the shadow alone.
  if (pa == 255 || s == 0) return p;
  if (pa == 0) return s << 24;
  const uint32_t ra = 255u - ((255u - pa) * (255u - s)) / 255u;
  const uint64_t r = kReciprocals.of[ra];
  uint32_t out = ra << 24;
  for (int shift : {16, 8, 0}) {
    const uint32_t c = (p >> shift) & 255u;
    out |= static_cast<uint32_t>((c * pa * r) >> 32) << shift;
  }
  return out;
}

// Lays a row of shadow values onto target pixels. An opaque result replaces the pixel,
// whatever the blend; only the rest goes through the blend.
struct RowLay {
  uint32_t own;     // the effect's opacity
  uint32_t factor;  // the widget's share of the drawing opacity
  uint32_t o;       // the drawing opacity + 1
  BlendContext& blend;

  void Shadow(uint32_t* out, const uint8_t* m, int32_t from, int32_t to, int32_t left,
              int32_t y) const {
    for (int32_t col = from; col < to; ++col) {
      const uint32_t a = (m[col] * o) >> 8;
      if (a == 0) continue;
      blend.MoveTo(left + col, y);
      CurrentColourOver(blend, out[col], a, 0xFF000000u);
    }
  }
  // `owner` is the owner's row from column `left`.
  void Owner(uint32_t* out, const uint8_t* m, const uint32_t* owner, int32_t from, int32_t to,
             int32_t left, int32_t y) const {
    for (int32_t col = from; col < to; ++col) {
      // The stencil's opaque body, most of its pixels, stays as it is at full strength: its
      // runs are copied whole.
      if (factor == 255 && owner[col] >= 0xFF000000u) {
        int32_t end = col + 1;
        while (end < to && owner[end] >= 0xFF000000u) ++end;
        std::memcpy(out + col, owner + col, static_cast<size_t>(end - col) * 4);
        col = end - 1;
        continue;
      }
      const uint32_t p = OverShadow(owner[col], (m[col] * own) >> 8);
      const uint32_t a = ((p >> 24) * (factor + 1)) >> 8;
      if (a == 255) {
        out[col] = p | 0xFF000000u;
      } else if (a != 0) {
        blend.MoveTo(left + col, y);
        CurrentPixelOver(blend, out[col], (a << 24) | (p & 0x00FFFFFFu));
      }
    }
  }
};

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
    // The block's four rows, when all lie inside the image.
    const bool rowsInside = 4 * k + 5 < in.GetHeight();
    for (int32_t c = 0; c <= s.right - s.left - 2; ++c) {
      const int32_t mx = s.left + c;
      if (mx < 0 || mx >= mw) continue;
      uint32_t sum = 0;
      if (rowsInside && 4 * c + 5 < in.GetWidth()) {
        for (int32_t dy = 2; dy <= 5; ++dy) {
          const uint32_t* row = in.Row(4 * k + dy) + 4 * c + 2;
          sum += (row[0] >> 24) + (row[1] >> 24) + (row[2] >> 24) + (row[3] >> 24);
        }
      } else {
        for (int32_t dy = 2; dy <= 5; ++dy)
          for (int32_t dx = 2; dx <= 5; ++dx) sum += alpha(4 * c + dx, 4 * k + dy);
      }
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

  // Each target row: first its shadow values for the columns the mask reaches, then the lay.
  std::unique_ptr<uint8_t[]> values(new (std::nothrow)
                                        uint8_t[static_cast<size_t>(nav.GetWidth()) + 1]);
  std::unique_ptr<uint32_t[]> between(new (std::nothrow)
                                          uint32_t[static_cast<size_t>(std::max(mw, 1))]);
  if (!values || !between) return kStatusNoMemory;
  const RowLay lay{own, factor, o, blend};
  for (int32_t row = 0; row < nav.GetHeight(); ++row) {
    const int32_t y = top + row;
    int32_t first = 0, last = 0;  // the columns with a shadow value
    if (!lifted_) {
      const int32_t mx0 = left + rr - restingOffset_.x;
      const int32_t my = top + rr - restingOffset_.y + row;
      if (my < 0 || my >= mh) continue;
      // Columns left of the mask have no shadow; the first inside is where reading starts.
      first = std::max(0, -mx0);
      last = std::min(nav.GetWidth(), mw - mx0);
      if (first >= last) continue;
      mask_->SeekPixel(mx0 + first, my);
      for (int32_t col = first; col < last; ++col)
        values[col] = static_cast<uint8_t>(mask_->ReadNext());
    } else {
      // The two mask rows are blended once into a row of their own; each pixel then takes one
      // horizontal step between two of its values.
      const int32_t py = (top + lr - liftedOffset_.y - 4 + row) * 64;
      if (py < 0) continue;
      const int32_t iy = py >> 8;
      if (iy >= mh - 1) break;
      const uint32_t fy = static_cast<uint32_t>(py) & 255u;
      const uint8_t* a0 = plane + static_cast<size_t>(iy) * static_cast<size_t>(mw);
      const uint8_t* a1 = a0 + mw;
      for (int32_t i = 0; i < mw; ++i) between[i] = (a0[i] * (256u - fy) + a1[i] * fy + 127u) >> 8;
      const int32_t base = left + lr - liftedOffset_.x - 4;
      first = std::max(0, -base);  // negative positions are skipped
      last = first;
      for (int32_t col = first; col < nav.GetWidth(); ++col, ++last) {
        const int32_t px = (base + col) * 64;
        const int32_t ix = px >> 8;
        if (ix >= mw - 1) break;
        const uint32_t fx = static_cast<uint32_t>(px) & 255u;
        values[col] =
            static_cast<uint8_t>((between[ix] * (256u - fx) + between[ix + 1] * fx + 127u) >> 8);
      }
      if (first >= last) continue;
    }
    // Where the row meets the owner's image its pixels go over the shadow; elsewhere the
    // shadow alone.
    uint32_t* out = nav.Row(row);
    int32_t inFirst = last, inLast = last;
    if (y >= 0 && y < source.GetHeight()) {
      inFirst = std::clamp(-left, first, last);
      inLast = std::clamp(source.GetWidth() - left, inFirst, last);
    }
    lay.Shadow(out, values.get(), first, inFirst, left, y);
    if (inFirst < inLast)
      lay.Owner(out, values.get(), source.Row(y) + left, inFirst, inLast, left, y);
    lay.Shadow(out, values.get(), inLast, last, left, y);
  }
  return kStatusOk;
}
