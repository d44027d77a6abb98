/*
 * Draws a colour through an 8-bit mask and manages that mask and the frame list behind it.
 * Drawing, hit tests, shape masks and effects share one reader, ForEachMaskValue, so they work on
 * plain and compressed masks alike. A new mask arrives through SetImage, directly or from
 * ShowFrame and NextFrame; ReplaceMask then swaps the pointer and MaskSet resizes or invalidates
 * the widget. PrepareImage instead supplies a mask of the widget's own size, which RenderImage
 * fills. Ownership hangs on the pooled flag: a replaced mask or list is deleted only when it is
 * not pooled.
 */
#include "framework/widgets/classes/CMaskWidget.h"

#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/CRLE.h"
#include "framework/image/gCImageList.h"
#include "framework/image/ops/BlendModes.h"
#include "framework/image/ops/Resample.h"
#include "framework/widgets/CWidgetEffectBase.h"

namespace {

// Null is accepted, so callers can pass an unset mask_ or list_. A pooled object is left for its
// other users.
void DeleteMaskUnlessPooled(gCResourceObject* object) {
  if (object != nullptr && object->GetPooled() == 0) delete object;
}

IRect MaskArea(const CImageBase& mask) { return {0, 0, mask.GetWidth(), mask.GetHeight()}; }

// Calls visit(row, column, value) over the w x h block of the mask at (sx, sy), reading the
// run-length copy when compressed; false when its pixels do not lock.
template <typename Visit>
bool ForEachMaskValue(CImage8& mask, int32_t sx, int32_t sy, int32_t w, int32_t h, Visit&& visit) {
  if (mask.IsCompressed()) {
    const CRLE8* plane = mask.GetRunLengthCopy();
    for (int32_t y = 0; y < h; ++y) {
      // ReadNext runs on from the last position, and a block narrower than the mask ends before
      // the mask's row does, so each row needs its own seek.
      plane->SeekPixel(sx, sy + y);
      for (int32_t x = 0; x < w; ++x) visit(y, x, static_cast<uint32_t>(plane->ReadNext()));
    }
    return true;
  }
  CImNav8 source(&mask);
  if (!source.IsLocked()) return false;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* from = source.Row(sy + y) + sx;
    for (int32_t x = 0; x < w; ++x) visit(y, x, static_cast<uint32_t>(from[x]));
  }
  return true;
}

}  // namespace

CMaskWidget::CMaskWidget() : CMaskWidget(kMaskWidgetTypeTag) {}

CMaskWidget::CMaskWidget(WidgetTypeTag typeTag) : CCoWidget(typeTag) {}

CMaskWidget::~CMaskWidget() {
  DeleteMaskUnlessPooled(mask_);
  mask_ = nullptr;
  DeleteMaskUnlessPooled(list_);
  list_ = nullptr;
}

// ---- Drawing and hit tests ----

gCStatus CMaskWidget::DrawContent(const IRect& local, CImage* image, uint32_t opacity,
                                  BlendContext& blend) {
  if (opacity == 0) return 0;
  // With k one above the opacity, the shift by 8 below leaves alpha unchanged at full opacity,
  // where k is 256. At opacity 128, k is 129 and an alpha of 255 becomes 32895 >> 8 = 128.
  const uint32_t k = (opacity > 255 ? 255 : opacity) + 1;
  const uint32_t colour = Colour();
  // An opaque blit ignores the mask, the blend mode and any opacity above 0: the rectangle is
  // filled with alpha 255.
  if (GetOpaqueBlit() != 0) {
    CImNav nav(image, &local);
    if (!nav.IsLocked()) return kStatusNoMemory;
    const uint32_t opaque = colour | 0xFF000000u;
    nav.Fill(&opaque);
    return 0;
  }
  if (mask_ == nullptr) return CCoWidget::DrawContent(local, image, opacity, blend);
  // Clipping to the mask's area keeps the reads below within its rows and columns.
  const IRect inside = RectIntersection(local, MaskArea(*mask_));
  CImNav target(image, &inside);
  if (!target.IsLocked()) return kStatusNoMemory;
  if (RectIsEmpty(inside)) return 0;
  const IPoint origin = image->GetOrigin();
  const IRect& at = target.GetRect();
  const uint32_t mode = GetBlendMode();
  // Mode 0 and numbers beyond the table leave this null, which selects the branches without a
  // blend function.
  const BlendFunction function =
      mode != 0 && mode < kBlendModeCount ? GetBlendFunction(BlendMode{mode}) : nullptr;
  const uint32_t rgb = colour & 0x00FFFFFFu;
  const bool read =
      ForEachMaskValue(*mask_, at.left - origin.x, at.top - origin.y, target.GetWidth(),
                       target.GetHeight(), [&](int32_t y, int32_t x, uint32_t m) {
                         // The shift drops blue, so the product with at most 256 still fits 32
                         // bits, and the top byte is the scaled alpha. Mask 255 gives the colour's
                         // alpha itself; alpha 128 with mask 127 gives 64; mask 0 gives 0 and the
                         // pixel is skipped.
                         const uint32_t alpha = ((colour >> 8) * (m + 1)) >> 24;
                         const uint32_t a = (alpha * k) >> 8;
                         if (a == 0) return;
                         uint32_t& d = target.Row(y)[x];
                         if (function != nullptr) {
                           blend.MoveTo(at.left + x, at.top + y);
                           d = function(rgb | a << 24, d, blend);
                         } else if (a == 255) {
                           // The value 255 is reached only with alpha 255 and k 256, so the pixel
                           // is overwritten without mixing in what was there.
                           d = rgb | alpha << 24;
                         } else {
                           CurrentColourOver(blend, d, a, rgb | alpha << 24);
                         }
                       });
  return read ? kStatusOk : kStatusNoMemory;
}

// A threshold of 0 makes every point a hit, even without a mask. Otherwise the raw mask value
// decides, whatever the colour's alpha: with threshold 128, a value of 127 misses and 128 hits.
bool CMaskWidget::HitTest(IPoint local) {
  const uint32_t threshold = GetClickThreshold();
  if (threshold == 0) return true;
  if (mask_ == nullptr || local.x < 0 || local.y < 0 || local.x >= mask_->GetWidth() ||
      local.y >= mask_->GetHeight()) {
    return false;
  }
  uint32_t value = 0;
  const bool read = ForEachMaskValue(*mask_, local.x, local.y, 1, 1,
                                     [&](int32_t, int32_t, uint32_t m) { value = m; });
  return read && value >= threshold;
}

// Copies the raw mask values, not scaled by the colour's alpha, into the part of the given mask
// that this one covers; the rest keeps its values. A null, unallocated or compressed target is
// skipped with an ok status.
gCStatus CMaskWidget::DrawShapeMask(CImage8* mask) {
  if (mask == nullptr || !mask->IsAllocated() || mask->IsCompressed()) return 0;
  if (GetOpaqueBlit() != 0 || mask_ == nullptr) return CCoWidget::DrawShapeMask(mask);
  const IRect area = MaskArea(*mask_);
  CImNav8 nav(mask, &area);
  if (!nav.IsLocked()) return kStatusNoMemory;
  // With no overlap there is nothing to copy, and the coloured widget's shape is used instead.
  if (nav.GetWidth() <= 0 || nav.GetHeight() <= 0) return CCoWidget::DrawShapeMask(mask);
  const IPoint origin = mask->GetOrigin();
  const bool read = ForEachMaskValue(
      *mask_, nav.GetRect().left - origin.x, nav.GetRect().top - origin.y, nav.GetWidth(),
      nav.GetHeight(),
      [&](int32_t y, int32_t x, uint32_t m) { nav.Row(y)[x] = static_cast<uint8_t>(m); });
  return read ? kStatusOk : kStatusNoMemory;
}

// ---- Effects ----

gCStatus CMaskWidget::OnEffectChanged(CWidgetEffectBase* effect, uint32_t redraw) {
  if (effect == nullptr) return 0;
  // Invalidated once before the effect and its bounds change and again after, the second time with
  // the caller's redraw flag.
  Invalidate(0);
  if (mask_ != nullptr) {
    // The effect is built from a temporary picture with the widget's colour and the mask value as
    // alpha; the colour's own alpha is left out.
    CImage shape(mask_->GetWidth(), mask_->GetHeight());
    if (!shape.IsAllocated()) return kStatusNoMemory;
    bool read = false;
    {
      // The navigator lives only in this block, so it is gone before the effect reads the picture.
      CImNav nav(&shape);
      if (!nav.IsLocked()) return kStatusNoMemory;
      const uint32_t rgb = Colour() & 0x00FFFFFFu;
      read = ForEachMaskValue(
          *mask_, 0, 0, nav.GetWidth(), nav.GetHeight(),
          [&](int32_t y, int32_t x, uint32_t m) { nav.Row(y)[x] = rgb | m << 24; });
    }
    if (!read) return kStatusNoMemory;
    if (const gCStatus status = effect->RebuildFromImage(&shape)) return status;
  }
  UpdateEffectBounds();
  Invalidate(redraw);
  return 0;
}

// ---- The mask ----

void CMaskWidget::ReplaceMask(CImage8* mask) {
  // Setting the same pointer again must not delete the mask that is about to be kept.
  if (mask_ != mask) DeleteMaskUnlessPooled(mask_);
  mask_ = mask;
}

// The last step of SetImage: either the widget takes the mask's size, or its content is
// invalidated at the present size.
gCStatus CMaskWidget::MaskSet(uint32_t sizeToImage, uint32_t redraw) {
  if (sizeToImage != 0) return SizeToImage(redraw);
  if (IsVisible() != 0) InvalidateContent(0);
  if (redraw != 0) Update();
  return 0;
}

gCStatus CMaskWidget::SetImage(CImage8* mask, uint32_t sizeToImage, uint32_t redraw) {
  if (mask == nullptr || !mask->IsAllocated()) return kStatusBadParameter;
  // In copy mode the mask was made at the widget's size, so the request to resize is dropped.
  if (mask == mask_) return MaskSet(copyImage_ != 0 ? 0 : sizeToImage, redraw);
  if (copyImage_ == 0) {
    ReplaceMask(mask);
    return MaskSet(sizeToImage, redraw);
  }
  // The copy is made before the old mask goes, so a failure leaves the widget as it was.
  auto* copy = new CImage8(GetWidth(), GetHeight());
  if (copy == nullptr) return kStatusNoMemory;
  if (!copy->IsAllocated()) {
    delete copy;
    return kStatusNoMemory;
  }
  const gCStatus status = CopyImage(copy, mask, false);
  if (status != 0) {
    delete copy;
    return status;
  }
  // From here the copy is the widget's mask, and an unpooled source is deleted: the caller must
  // not use it after success.
  ReplaceMask(copy);
  DeleteMaskUnlessPooled(mask);
  return MaskSet(0, redraw);
}

gCStatus CMaskWidget::SizeToImage(uint32_t redraw) {
  if (mask_ == nullptr) return 0;
  // The qualified call goes straight to CWidget's version, past any override of SetSize.
  return CWidget::SetSize(mask_->GetWidth(), mask_->GetHeight(), redraw);
}

// Null is refused, so a list can be exchanged but not removed here. No frame of the new list is
// shown until ShowFrame or NextFrame is called.
gCStatus CMaskWidget::SetImageList(gCImageList8* list) {
  if (list == nullptr) return kStatusBadParameter;
  if (list == list_) return 0;
  if (list_ != nullptr && list_->GetPooled() == 0) {
    // The shown frame goes with its list: the widget must not keep pointing at it.
    for (const CImage8* frame : list_->Images()) {
      if (frame == mask_) mask_ = nullptr;
    }
    delete list_;
  }
  list_ = list;
  return 0;
}

// Holds the index to the list's range, so -1 gives frame 0. The list must be set and not empty,
// which ShowFrame checks first.
CImage8* CMaskWidget::FrameMask(int32_t index) const {
  const int32_t last = list_->Count() - 1;
  return list_->Images()[index < 0 ? 0 : (index > last ? last : index)];
}

gCStatus CMaskWidget::ShowFrame(int32_t index, uint32_t sizeToImage, uint32_t redraw) {
  if (list_ == nullptr || list_->Count() == 0 || index >= list_->Count()) {
    return kStatusBadParameter;
  }
  list_->SetCurrentIndex(index);
  return SetImage(FrameMask(index), sizeToImage, redraw);
}

gCStatus CMaskWidget::NextFrame(uint32_t sizeToImage, uint32_t redraw) {
  if (list_ == nullptr || list_->Count() < 2) return kStatusBadParameter;
  // Wraps round at the end: with 3 frames, frame 2 is followed by frame 0.
  const int32_t next = list_->GetCurrentIndex() + 1;
  return ShowFrame(next >= list_->Count() ? 0 : next, sizeToImage, redraw);
}

int32_t CMaskWidget::GetFrame() const { return list_ != nullptr ? list_->GetCurrentIndex() : 0; }

gCStatus CMaskWidget::RenderImage() {
  if (mask_ == nullptr) return 0;
  CImNav8 nav(mask_);
  if (!nav.IsLocked()) return kStatusNoMemory;
  nav.Fill(static_cast<uint8_t>(Colour() >> 24));
  return 0;
}

gCStatus CMaskWidget::CompressImage() {
  if (mask_ == nullptr || mask_->IsCompressed()) return 0;
  return mask_->Compress();
}

gCStatus CMaskWidget::DecompressImage() {
  if (mask_ == nullptr || !mask_->IsCompressed()) return 0;
  return mask_->Decompress();
}

bool CMaskWidget::IsImageCompressed() const { return mask_ != nullptr && mask_->IsCompressed(); }

gCStatus CMaskWidget::Refresh(uint32_t redraw) {
  // Effects are rebuilt before the widget is invalidated; the mask itself is not drawn again.
  if (const gCStatus status = RebuildEffects()) return status;
  Invalidate(redraw);
  return 0;
}

gCStatus CMaskWidget::PrepareImage() {
  const int32_t w = GetWidth();
  const int32_t h = GetHeight();
  if (w < 1 || h < 1) return 0;
  // A mask that already fits keeps its pixels; RenderImage runs only for a new or resized one.
  if (mask_ != nullptr && mask_->GetWidth() == w && mask_->GetHeight() == h) return 0;
  if (mask_ == nullptr || mask_->GetPooled() != 0) {
    // RenderImage draws the whole of it, so a pooled mask's pixels need not be copied.
    auto* mask = new CImage8(w, h);
    if (mask == nullptr || !mask->IsAllocated()) {
      delete mask;
      return kStatusNoMemory;
    }
    // The old pointer is null or pooled here, so it is overwritten with nothing to delete.
    mask_ = mask;
    return RenderImage();
  }
  if (const gCStatus status = mask_->Resize(w, h)) return status;
  return RenderImage();
}
