#include "framework/widgets/effects/CWidgetEffectShadow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "framework/image/CRLE.h"
#include "framework/image/ops/BlendModes.h"
#include "framework/image/ops/Blur.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/detail/EffectShapes.h"
#include "framework/widgets/detail/ShadowRuns.h"

using effect_math::ClampReach;
using effect_math::ReachOf;

CWidgetEffectShadow::CWidgetEffectShadow() { (void)CWidgetEffectBase::SetOpacity(200, 0); }

CWidgetEffectShadow::~CWidgetEffectShadow() {
  delete shape_;
  delete ancestorMask_;
}

gCStatus CWidgetEffectShadow::OnAreaChanged(CWidget*, const IRect&) { return 0; }

gCStatus CWidgetEffectShadow::SetOffset(IPoint offset, uint32_t redraw) {
  offset_ = {ClampReach(offset.x), ClampReach(offset.y)};
  return GetOwner() != nullptr ? GetOwner()->OnEffectChanged(this, redraw) : kStatusOk;
}

gCStatus CWidgetEffectShadow::AddAncestorId(uint32_t id, uint32_t redraw) {
  const gCStatus status = ancestorIds_.Add(id);
  if (status != 0) return status;
  if (GetOwner() != nullptr) GetOwner()->Invalidate(redraw);
  return 0;
}

void CWidgetEffectShadow::RemoveAncestorId(uint32_t id, uint32_t redraw) {
  for (int32_t i = ancestorIds_.Count() - 1; i >= 0; --i) {
    if (ancestorIds_[i] == id) ancestorIds_.RemoveAt(i);
  }
  if (GetOwner() != nullptr) GetOwner()->Invalidate(redraw);
}

uint32_t CWidgetEffectShadow::GetAncestorId(int32_t index) const {
  return ancestorIds_.Count() > 0 ? ancestorIds_[index] : 0u;
}

gCStatus CWidgetEffectShadow::BuildKernels(int32_t width, int32_t height) {
  if (width < 1 || height < 1) return 0;
  if (horizontal_.SetSize(static_cast<uint64_t>(width), 0) == 0 ||
      vertical_.SetSize(static_cast<uint64_t>(height), 0) == 0) {
    return kStatusNoMemory;
  }
  const float s = radius_ * 3.5f;
  const float step = 3.5f / std::max(0.5f, s);
  // Past any table length the count no longer matters; held there so the conversion is defined.
  const float rounded = std::round(s);
  const int64_t n = rounded <= 0.0f ? 0 : (rounded >= 2147483647.0f ? INT32_MAX : int64_t(rounded));
  auto fill = [&](float* table, int32_t size) {
    const int64_t m = std::min<int64_t>((int64_t{size} + 1) / 2, n);
    for (int64_t i = m; i < size - m; ++i) table[i] = 1.0f;
    for (int64_t i = 0; i < m; ++i) {
      // The exponent in double: a float square of t near 3.5 would cost several units in the
      // last place of the factor.
      const double t = static_cast<double>(static_cast<float>(i) * step);
      const auto f = static_cast<float>(std::exp(-0.5 * (t * t)));
      table[m - 1 - i] = f;
      table[size - m + i] = f;
    }
  };
  fill(horizontal_.GetData(), width);
  fill(vertical_.GetData(), height);
  return 0;
}

gCStatus CWidgetEffectShadow::RebuildAncestorMask(CImage* work, int32_t g, int32_t w, int32_t h) {
  if (suppressed_ == 0 && ancestorIds_.Count() == 0) {
    delete ancestorMask_;
    ancestorMask_ = nullptr;
    return 0;
  }
  if (ancestorMask_ == nullptr) ancestorMask_ = new CRLE8();
  if (ancestorMask_ == nullptr) return kStatusNoMemory;
  gCStatus status = 0;
  if (work != nullptr) {
    // The widget's part of the work image, whose values are alpha x 257: the high byte is the
    // alpha again.
    const IRect part{g, g, g + w, g + h};
    CImNav nav(work, &part);
    status = nav.IsLocked() ? ancestorMask_->EncodeNav(nav, false) : kStatusNoMemory;
  } else {
    std::unique_ptr<CImage8> full(effect_shapes::NewImage8(w, h));
    if (full == nullptr) return kStatusNoMemory;
    CImNav8 nav(full.get());
    nav.Fill(255);
    status = ancestorMask_->EncodeNav8(nav);
  }
  if (status != 0) return status;
  IRect content = GetOwner() != nullptr ? GetOwner()->GetContentBounds() : IRect{};
  return OnAreaChanged(GetOwner(), content);
}

void CWidgetEffectShadow::FinishBounds(const IRect& owner, const IRect& grown) {
  builtOffset_ = offset_;
  builtExtent_ = RectOffset(grown, offset_);
  SetBounds(clipToWidget_ != 0 ? RectIntersection(builtExtent_, owner) : builtExtent_);
}

gCStatus CWidgetEffectShadow::BeginRebuild(const IRect& owner, int32_t& g, IRect& grown) {
  if (!ReachOf(radius_, g)) return kStatusBadParameter;
  const int64_t w = int64_t{owner.right} + 2 * int64_t{g};
  const int64_t h = int64_t{owner.bottom} + 2 * int64_t{g};
  // The extent is drawn like an image of that size, and held to the same limit.
  if (!effect_math::WorkImageFits(w, h)) return kStatusNoMemory;
  grown = {-g, -g, owner.right + g, owner.bottom + g};
  SetBounds(grown);
  builtExtent_ = IRect{};
  return 0;
}

gCStatus CWidgetEffectShadow::Rebuild() {
  IRect r;
  if (!OwnerRect(r)) return 0;
  int32_t g = 0;
  IRect grown;
  gCStatus status = BeginRebuild(r, g, grown);
  if (status != 0) return status;
  const int32_t w = grown.right - grown.left;
  const int32_t h = grown.bottom - grown.top;
  status = RebuildAncestorMask(nullptr, g, r.right, r.bottom);
  if (status != 0) return status;
  delete shape_;
  shape_ = nullptr;
  builtShapeValid_ = false;
  status = BuildKernels(w, h);
  if (status != 0) return status;
  builtReach_ = g;
  FinishBounds(r, grown);
  return 0;
}

gCStatus CWidgetEffectShadow::RebuildFromImage(CImage* image) {
  if (!effect_shapes::ShapedRebuild(*this, image)) return Rebuild();
  IRect r;
  if (!OwnerRect(r)) return 0;
  int32_t g = 0;
  IRect grown;
  gCStatus status = BeginRebuild(r, g, grown);
  if (status != 0) return status;
  const int32_t w = grown.right - grown.left;
  const int32_t h = grown.bottom - grown.top;
  // The owner's alpha over its rectangle; past the image's own size the widget counts as
  // transparent.
  CMemBlockT<uint8_t> shapeAlpha;
  const uint64_t area = uint64_t(r.right) * uint64_t(r.bottom);
  if (area > 0 && shapeAlpha.SetSize(area, 0) == 0) return kStatusNoMemory;
  {
    effect_shapes::AlphaReader alpha(image);
    if (!alpha.IsLocked()) return kStatusNoMemory;
    for (int32_t y = 0; y < r.bottom; ++y) {
      alpha.ReadRow(y, r.right, shapeAlpha.GetData() + int64_t{y} * r.right);
    }
  }
  // A pane's frame is drawn afresh at every opening, the same picture as before: blurring it
  // again was a quarter of opening a dialog. The plane depends on nothing else here (an
  // ancestor mask always rebuilds).
  const bool plain = suppressed_ == 0 && ancestorIds_.Count() == 0;
  if (plain && shape_ != nullptr && builtShapeValid_ && builtReach_ == g &&
      builtShapeSize_ == IPoint{r.right, r.bottom} && builtShapeRadius_ == radius_ &&
      builtShapeOutside_ == outsideOnly_ && (outsideOnly_ == 0 || builtShapeOffset_ == offset_) &&
      (area == 0 || std::memcmp(builtShapeAlpha_.GetData(), shapeAlpha.GetData(),
                                static_cast<size_t>(area)) == 0)) {
    status = RebuildAncestorMask(nullptr, g, r.right, r.bottom);
    if (status != 0) return status;
    FinishBounds(r, grown);
    return 0;
  }
  builtShapeValid_ = false;
  std::unique_ptr<CImage> work(effect_shapes::NewImage32(w, h));
  if (work == nullptr) return kStatusNoMemory;
  auto alphaAt = [&](int32_t x, int32_t y) -> uint32_t {
    return shapeAlpha.GetData()[int64_t{y} * r.right + x];
  };
  // The alpha as 16-bit values in the low half of each work pixel, g pixels in.
  {
    CImNav nav(work.get());
    if (!nav.IsLocked()) return kStatusNoMemory;
    for (int32_t y = 0; y < r.bottom; ++y) {
      uint32_t* row = nav.Row(y + g) + g;
      for (int32_t x = 0; x < r.right; ++x) row[x] = alphaAt(x, y) * 257u;
    }
  }
  status = RebuildAncestorMask(work.get(), g, r.right, r.bottom);
  if (status != 0) return status;
  if (BlurImage32(work.get(), radius_, 0) == 0) return kStatusNoMemory;
  if (outsideOnly_ != 0) {
    CImNav nav(work.get());
    if (!nav.IsLocked()) return kStatusNoMemory;
    // Work pixels that land on the widget once the shadow is offset keep only what shows
    // through the widget's own transparency.
    for (int32_t y = 0; y < r.bottom; ++y) {
      const int64_t wy = int64_t{y} + g - offset_.y;
      if (wy < 0 || wy >= h) continue;
      uint32_t* row = nav.Row(static_cast<int32_t>(wy));
      for (int32_t x = 0; x < r.right; ++x) {
        const int64_t wx = int64_t{x} + g - offset_.x;
        if (wx < 0 || wx >= w) continue;
        uint32_t& p = row[wx];
        const uint32_t v = p & 0xFFFFu;
        p = (p & 0xFFFF0000u) | (((256u - alphaAt(x, y)) * v) >> 8);
      }
    }
  }
  if (shape_ == nullptr) shape_ = new CRLE8();
  if (shape_ == nullptr) return kStatusNoMemory;
  // The green byte is the high byte of the blurred 16-bit value.
  status = shape_->Encode(work.get(), false);
  if (status != 0) return status;
  builtReach_ = g;
  FinishBounds(r, grown);
  // Without room for the copy the next rebuild blurs again; nothing else is lost.
  if (plain && (area == 0 || builtShapeAlpha_.SetSize(area, 0) != 0)) {
    if (area > 0) {
      std::memcpy(builtShapeAlpha_.GetData(), shapeAlpha.GetData(), static_cast<size_t>(area));
    }
    builtShapeSize_ = {r.right, r.bottom};
    builtShapeRadius_ = radius_;
    builtShapeOutside_ = outsideOnly_;
    builtShapeOffset_ = offset_;
    builtShapeValid_ = true;
  }
  return 0;
}

CWidgetEffectShadow::Weights CWidgetEffectShadow::GetWeights() const {
  Weights weights;
  if (shape_ != nullptr) {
    weights.shape = shape_;
  } else {
    weights.horizontal = horizontal_.GetData();
    weights.vertical = vertical_.GetData();
  }
  return weights;
}

gCStatus CWidgetEffectShadow::Draw(const IRect& rect, CImage* target, uint32_t opacity,
                                   BlendContext& blend) {
  if (opacity == 0 || suppressed_ != 0) return 0;
  // Light-source effects are the only ones a shadow with ancestors draws for, and no effect
  // here is one: such a shadow shows nothing.
  if (ancestorIds_.Count() > 0) return 0;
  return DrawShadow(rect, target, opacity, nullptr, blend);
}

gCStatus CWidgetEffectShadow::DrawShadow(const IRect& rect, CImage* target, uint32_t opacity,
                                         CImage8* mask, BlendContext& blend) {
  if (opacity == 0) return 0;
  const uint32_t k = (opacity > 255 ? 255 : opacity) + 1;
  const uint32_t c = colour_;
  const Weights weights = GetWeights();
  IRect area = rect;
  std::unique_ptr<CImNav8> maskNav;
  IPoint maskOrigin{0, 0};
  if (mask != nullptr) {
    maskOrigin = mask->GetOrigin();
    const IRect maskRect{-maskOrigin.x, -maskOrigin.y, mask->GetWidth() - maskOrigin.x,
                         mask->GetHeight() - maskOrigin.y};
    area = RectIntersection(area, maskRect);
    if (RectIsEmpty(area)) return 0;
    maskNav = std::make_unique<CImNav8>(mask);
    if (!maskNav->IsLocked()) return 0;
  }
  auto maskAt = [&](int32_t x, int32_t y) -> uint32_t {
    return maskNav->Row(y + maskOrigin.y)[x + maskOrigin.x];
  };
  const bool outside = outsideOnly_ != 0 && weights.shape == nullptr;
  // A target that does not lock ends the drawing quietly.
  (void)ForEachRun(area, target, outside,
                   [&](uint32_t* row, int32_t x0, int32_t y, int32_t n, int32_t col, int32_t line) {
                     if (weights.shape != nullptr) {
                       weights.shape->SeekPixel(col, line);
                       for (int32_t i = 0; i < n; ++i) {
                         const uint32_t v = weights.shape->ReadNext();
                         const uint32_t a = mask != nullptr
                                                ? ((v + 1) * maskAt(x0 + i, y) * k) >> 16
                                                : (k * v) >> 8;
                         CurrentColourOver(blend, row[i], a, c);
                       }
                       return;
                     }
                     const float vertical = weights.vertical[line];
                     for (int32_t i = 0; i < n; ++i) {
                       float a = static_cast<float>(k) * weights.horizontal[col + i] * vertical;
                       if (mask != nullptr) {
                         a = a / 255.0f * static_cast<float>(maskAt(x0 + i, y));
                       }
                       const uint32_t alpha =
                           static_cast<uint32_t>(std::clamp(effect_math::RoundHalfAway(a), 0, 255));
                       CurrentPixelOver(blend, row[i], effect_math::WithAlpha(c, alpha));
                     }
                   });
  return 0;
}
