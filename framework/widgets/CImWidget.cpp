/*
 * Shows a 32-bit image, or one frame of an image list, and keeps it sized, painted and
 * hit-testable. Pictures handed in go through SetImage, which ShowFrame and NextFrame also end in;
 * ReplaceImage settles who deletes the old one and ImageSet sizes or repaints the widget.
 * PrepareImage instead makes or resizes an image and has RenderImage paint it. Drawing, shape
 * masks and hit tests accept plain and run-length compressed images alike. image_ may point at a
 * frame of list_, so the two pointers must be changed with each other in mind.
 */
#include "framework/widgets/CImWidget.h"

#include <cmath>
#include <cstring>

#include "framework/core/PointRect.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/CRLE.h"
#include "framework/image/PixelCopy.h"
#include "framework/image/gCImageList.h"
#include "framework/image/ops/BlendModes.h"
#include "framework/image/ops/Resample.h"
#include "framework/widgets/CWidgetEffectBase.h"
#include "framework/widgets/detail/PixelMix.h"

namespace {

void DeleteUnlessPooled(gCResourceObject* object) {
  // Pooled objects are shared and stay alive here; the widget just drops its pointer to them.
  if (object != nullptr && object->GetPooled() == 0) delete object;
}

IRect ImageArea(const CImageBase& image) { return {0, 0, image.GetWidth(), image.GetHeight()}; }

using pixelmix::CrossFade;

// Calls visit(row, column, pixel) over the w x h block of the image at (sx, sy), reading the
// run-length copy when the image is compressed; false when its pixels do not lock.
template <typename Visit>
bool ForEachPixel(CImage& image, int32_t sx, int32_t sy, int32_t w, int32_t h, Visit&& visit) {
  // The block is not clipped here, so callers must pass one that lies inside the image. Both
  // branches visit row by row and left to right, an order DrawContent relies on to look up each
  // target row once.
  if (image.IsCompressed()) {
    const CRLE* plane = image.GetRunLengthCopy();
    for (int32_t y = 0; y < h; ++y) {
      // One seek per row is enough, because ReadNext then steps through the row's pixels in order.
      plane->SeekPixel(sx, sy + y);
      for (int32_t x = 0; x < w; ++x) visit(y, x, plane->ReadNext());
    }
    return true;
  }
  CImNav source(&image);
  if (!source.IsLocked()) return false;
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t* from = source.Row(sy + y) + sx;
    for (int32_t x = 0; x < w; ++x) visit(y, x, from[x]);
  }
  return true;
}

}  // namespace

CImWidget::CImWidget() : CImWidget(kImWidgetTypeTag) {}

CImWidget::CImWidget(WidgetTypeTag typeTag) : CCoWidget(typeTag) {}

CImWidget::~CImWidget() {
  DeleteUnlessPooled(image_);
  image_ = nullptr;
  DeleteUnlessPooled(list_);
  list_ = nullptr;
}

gCStatus CImWidget::SetSize(int32_t width, int32_t height, uint32_t redraw) {
  const gCStatus status = CWidget::SetSize(width, height, redraw);
  if (status != 0) return status;
  return GetParent() == nullptr ? PrepareImage() : kStatusOk;
}

// ---- Drawing ----

gCStatus CImWidget::DrawContent(const IRect& local, CImage* image, uint32_t opacity,
                                BlendContext& blend) {
  if (opacity == 0) return 0;
  if (image_ == nullptr) return CCoWidget::DrawContent(local, image, opacity, blend);
  // Adding 1 makes full opacity an exact 256, so the shift by 8 loses nothing: alpha 255 gives 255
  // * 256 >> 8 = 255. At opacity 128, k is 129 and alpha 255 becomes 255 * 129 >> 8 = 128.
  const uint32_t k = (opacity > 255 ? 255 : opacity) + 1;
  const IRect inside = RectIntersection(local, ImageArea(*image_));
  CImNav target(image, &inside);
  if (!target.IsLocked()) return kStatusNoMemory;
  if (RectIsEmpty(inside)) return 0;
  const IPoint origin = image->GetOrigin();
  // The locked rectangle is in surface coordinates; taking off the origin turns its corner into
  // the image pixel to start reading from. With origin (100, 50) and a locked left edge of 110,
  // reading starts at column 10.
  const int32_t sx = target.GetRect().left - origin.x;
  const int32_t sy = target.GetRect().top - origin.y;
  const int32_t w = target.GetWidth();
  const bool opaque = GetOpaqueBlit() != 0;
  const int32_t h = target.GetHeight();
  if (opaque && !image_->IsCompressed()) {
    // Opaque rows are copied whole.
    CImNav source(image_);
    if (!source.IsLocked()) return kStatusNoMemory;
    for (int32_t y = 0; y < h; ++y) {
      std::memcpy(target.Row(y), source.Row(sy + y) + sx, static_cast<size_t>(w) * 4);
    }
    return 0;
  }
  // The row is looked up once a row: unoptimised, the lookup per pixel cost as much as the blend.
  uint32_t* row = nullptr;
  // No row has index -1, so the first pixel visited always fetches its target row.
  int32_t rowY = -1;
  const bool read = ForEachPixel(*image_, sx, sy, w, h, [&](int32_t y, int32_t x, uint32_t p) {
    if (y != rowY) {
      row = target.Row(y);
      rowY = y;
    }
    uint32_t& d = row[x];
    // In opaque mode the source alpha and the opacity are both ignored, so compressed pixels are
    // stored unchanged, just as the memcpy path above stores plain ones.
    const uint32_t a = opaque ? 255u : ((p >> 24) * k) >> 8;
    // Transparent source pixels are skipped, opaque ones stored without blending.
    if (a == 255) {
      d = p;
    } else if (a != 0) {
      CurrentColourOver(blend, d, a, p);
    }
  });
  return read ? kStatusOk : kStatusNoMemory;
}

gCStatus CImWidget::DrawShapeMask(CImage8* mask) {
  if (mask == nullptr || !mask->IsAllocated() || mask->IsCompressed()) return 0;
  // An opaque widget covers its whole rectangle whatever the pixel alphas say, so the coloured
  // widget's mask is the right one for it.
  if (GetOpaqueBlit() != 0 || image_ == nullptr) return CCoWidget::DrawShapeMask(mask);
  const IRect area = ImageArea(*image_);
  CImNav8 nav(mask, &area);
  if (!nav.IsLocked()) return kStatusNoMemory;
  if (nav.GetWidth() <= 0 || nav.GetHeight() <= 0) return CCoWidget::DrawShapeMask(mask);
  const IPoint origin = mask->GetOrigin();
  const int32_t sx = nav.GetRect().left - origin.x;
  const int32_t sy = nav.GetRect().top - origin.y;
  // Mask bytes are overwritten with the image's alpha, not combined with it; bytes outside the
  // image area keep what they had.
  const bool read = ForEachPixel(
      *image_, sx, sy, nav.GetWidth(), nav.GetHeight(),
      [&](int32_t y, int32_t x, uint32_t p) { nav.Row(y)[x] = static_cast<uint8_t>(p >> 24); });
  return read ? kStatusOk : kStatusNoMemory;
}

// ---- Hit tests ----

bool CImWidget::AlphaAt(IPoint point, uint32_t& alpha) const {
  // Reads a block of one pixel. The caller must have checked that image_ is set and the point lies
  // inside it, as HitTest does.
  return ForEachPixel(*image_, point.x, point.y, 1, 1,
                      [&](int32_t, int32_t, uint32_t p) { alpha = p >> 24; });
}

bool CImWidget::HitTest(IPoint local) {
  const uint32_t threshold = GetClickThreshold();
  // This comes before the image checks, so with threshold 0 a point hits even without an image or
  // outside it.
  if (threshold == 0) return true;
  if (image_ == nullptr) return false;
  if (local.x < 0 || local.y < 0 || local.x >= image_->GetWidth() ||
      local.y >= image_->GetHeight()) {
    return false;
  }
  uint32_t alpha = 0;
  // A pixel that cannot be read counts as a miss. With threshold 128, alpha 127 misses and alpha
  // 128 hits.
  return AlphaAt(local, alpha) && alpha >= threshold;
}

bool CImWidget::HitTestHover(IPoint local) {
  if (HitTest(local)) return true;
  const int32_t w = GetWidth(), h = GetHeight();
  // Whether the half-line from the point's neighbour to the edge meets the shape.
  auto meets = [&](int32_t dx, int32_t dy) {
    // The walk starts one step away from the point, which HitTest has already missed, and is
    // bounded by the widget's size. Steps that fall outside a smaller image simply miss.
    for (IPoint q{local.x + dx, local.y + dy}; q.x >= 0 && q.y >= 0 && q.x < w && q.y < h;
         q = {q.x + dx, q.y + dy}) {
      if (HitTest(q)) return true;
    }
    return false;
  };
  // Row, column, down-right diagonal, down-left diagonal.
  constexpr IPoint kLines[4] = {{1, 0}, {0, 1}, {1, 1}, {-1, 1}};
  for (const IPoint& d : kLines) {
    // Both half-lines must hit. For a ring with solid pixels at x = 2 and x = 9 in row 5, the
    // point (5, 5) finds 9 going right and 2 going left, so it counts as inside. A point beside
    // the ring finds pixels on one side of the row only, and the other lines have to decide.
    if (meets(d.x, d.y) && meets(-d.x, -d.y)) return true;
  }
  return false;
}

// ---- The image ----

void CImWidget::ReplaceImage(CImage* image) {
  // Setting the same pointer again must not delete it, since it is stored again right below.
  if (image_ != image) DeleteUnlessPooled(image_);
  image_ = image;
}

gCStatus CImWidget::ImageSet(uint32_t sizeToImage, uint32_t redraw) {
  // When sizing to the image, the redraw request travels with the size change; otherwise the
  // content is invalidated here and Update runs on request.
  if (sizeToImage != 0) return SizeToImage(redraw);
  if (IsVisible() != 0) InvalidateContent(0);
  if (redraw != 0) Update();
  return 0;
}

gCStatus CImWidget::SetImage(CImage* image, uint32_t sizeToImage, uint32_t redraw) {
  if (image == nullptr || !image->IsAllocated()) return kStatusBadParameter;
  // The widget's own image again: deleting it first would leave the widget pointing at it.
  if (image == image_) return ImageSet(copyImage_ != 0 ? 0 : sizeToImage, redraw);
  if (copyImage_ == 0) {
    ReplaceImage(image);
    return ImageSet(sizeToImage, redraw);
  }
  // The copy is made before the old image goes, so a failure leaves the widget as it was.
  auto* copy = new CImage(GetWidth(), GetHeight());
  if (copy == nullptr) return kStatusNoMemory;
  if (!copy->IsAllocated()) {
    delete copy;
    return kStatusNoMemory;
  }
  const gCStatus status = CopyImage(copy, image, false);
  if (status != 0) {
    delete copy;
    return status;
  }
  ReplaceImage(copy);
  // Ownership passed to the widget with the call, and the copy has taken the image's place, so the
  // original goes unless pooled. This waits until nothing can fail any more, because on failure
  // the caller still owns it.
  DeleteUnlessPooled(image);
  return ImageSet(0, redraw);
}

gCStatus CImWidget::SizeToImage(uint32_t redraw) {
  if (image_ == nullptr) return 0;
  // Naming CWidget::SetSize skips this class's override and the PrepareImage call in it; the image
  // already has the size being set.
  return CWidget::SetSize(image_->GetWidth(), image_->GetHeight(), redraw);
}

gCStatus CImWidget::SetImageList(gCImageList* list) {
  if (list == nullptr) return kStatusBadParameter;
  if (list == list_) return 0;
  // A pooled list survives the change, so a frame of it that is being shown may stay in image_.
  if (list_ != nullptr && list_->GetPooled() == 0) {
    // The shown frame goes with its list: the widget must not keep pointing at it.
    for (const CImage* frame : list_->Images()) {
      if (frame == image_) image_ = nullptr;
    }
    delete list_;
  }
  list_ = list;
  return 0;
}

CImage* CImWidget::FrameImage(int32_t index) const {
  // Needs a list with at least one frame, which ShowFrame and BlendFrames check first. With 3
  // frames, index -2 gives frame 0 and index 5 gives frame 2.
  const int32_t last = list_->Count() - 1;
  return list_->Images()[index < 0 ? 0 : (index > last ? last : index)];
}

gCStatus CImWidget::ShowFrame(int32_t index, uint32_t sizeToImage, uint32_t redraw) {
  // A list without frames has no frame to clamp a negative index to.
  if (list_ == nullptr || list_->Count() == 0 || index >= list_->Count()) {
    return kStatusBadParameter;
  }
  frame_ = index;
  list_->SetCurrentIndex(index);
  return SetImage(FrameImage(index), sizeToImage, redraw);
}

gCStatus CImWidget::NextFrame(uint32_t sizeToImage, uint32_t redraw) {
  if (list_ == nullptr || list_->Count() < 2) return kStatusBadParameter;
  // Steps from the list's current index, not from frame_, and wraps: with 4 frames, index 3 leads
  // to 4, which becomes 0.
  const int32_t next = list_->GetCurrentIndex() + 1;
  return ShowFrame(next >= list_->Count() ? 0 : next, sizeToImage, redraw);
}

int32_t CImWidget::GetFrame() const { return list_ != nullptr ? frame_ : 0; }

gCStatus CImWidget::RenderImage() {
  if (image_ == nullptr) return 0;
  CImNav nav(image_);
  if (!nav.IsLocked()) return kStatusNoMemory;
  const uint32_t opaque = Colour() | 0xFF000000u;
  nav.Fill(&opaque);
  return 0;
}

gCStatus CImWidget::CompressImage() {
  if (image_ == nullptr || image_->IsCompressed()) return 0;
  return image_->Compress();
}

gCStatus CImWidget::DecompressImage() {
  if (image_ == nullptr || !image_->IsCompressed()) return 0;
  return image_->Decompress();
}

bool CImWidget::IsImageCompressed() const { return image_ != nullptr && image_->IsCompressed(); }

gCStatus CImWidget::Refresh(uint32_t redraw) {
  // Effects are rebuilt before the repaint is requested, so a redraw shows the new ones; if the
  // rebuild fails, nothing is invalidated.
  const gCStatus status = RebuildEffects();
  if (status != 0) return status;
  Invalidate(redraw);
  return 0;
}

gCStatus CImWidget::PrepareImage() {
  const int32_t w = GetWidth() < 0 ? 0 : GetWidth();
  const int32_t h = GetHeight() < 0 ? 0 : GetHeight();
  const bool empty = w == 0 || h == 0;
  if (image_ == nullptr) {
    // An empty widget needs no image: it draws nothing either way.
    if (empty) return 0;
    auto* image = new CImage(w, h);
    if (image == nullptr || !image->IsAllocated()) {
      delete image;
      return kStatusNoMemory;
    }
    image_ = image;
    return RenderImage();
  }
  // An image that already fits keeps its pixels. Beyond this point the size changes and
  // RenderImage paints the result, so a picture of another size does not survive layout.
  if (image_->GetWidth() == w && image_->GetHeight() == h) return 0;
  if (image_->GetPooled() != 0) {
    auto* own = new CImage(image_->GetWidth(), image_->GetHeight());
    if (own == nullptr || !own->IsAllocated()) {
      delete own;
      return kStatusCreateFailed;
    }
    const gCStatus status = ConvertImage(own, image_);
    if (status != 0) {
      delete own;
      return status;
    }
    // The pooled image is let go without a delete, and from here on image_ is private and may be
    // resized.
    image_ = own;
  }
  const gCStatus status = image_->Resize(w, h);
  if (status != 0) return status;
  return empty ? kStatusOk : RenderImage();
}

// ---- Frames and cross-fades ----

gCStatus CImWidget::BlendFrames(int32_t frameA, int32_t frameB, float amount,
                                uint32_t rebuildEffects, uint32_t redraw) {
  // A list without frames has none to clamp a negative index to.
  if (list_ == nullptr || list_->Count() == 0 ||
      (frameA > frameB ? frameA : frameB) >= list_->Count()) {
    if (redraw != 0) Update();
    return 0;
  }
  list_->SetCurrentIndex(frameB);
  // The list ends on frame A, so a later NextFrame steps on from A. frame_ is not touched, and
  // GetFrame still names the frame last shown.
  list_->SetCurrentIndex(frameA);
  return BlendImages(FrameImage(frameA), FrameImage(frameB), amount, rebuildEffects, redraw);
}

gCStatus CImWidget::BlendImages(CImage* imageA, CImage* imageB, float amount,
                                uint32_t rebuildEffects, uint32_t redraw) {
  // A NaN fails both comparisons below and would reach the conversion to an integer, which has no
  // defined result for it.
  if (std::isnan(amount)) return kStatusBadParameter;
  // Maps the amount to a weight from 0 to 255, clamping values outside 0 to 1: 0.2 gives 51.
  const uint32_t k =
      amount <= 0.0f
          ? 0u
          : (amount >= 1.0f ? 255u : static_cast<uint32_t>(RoundHalfAway(amount * 255.0f)));
  if (imageA == nullptr || imageB == nullptr || image_ == nullptr || !imageA->IsAllocated() ||
      !imageB->IsAllocated() || !image_->IsAllocated()) {
    if (redraw != 0) Update();
    return 0;
  }
  // Only the top-left area common to all three images is blended; the rest of the widget's image
  // keeps its pixels.
  const IRect area = RectIntersection(RectIntersection(ImageArea(*imageA), ImageArea(*imageB)),
                                      ImageArea(*image_));
  {
    // The inner block ends these accessors before RebuildEffects runs on the image.
    CImNav a(imageA, &area), b(imageB, &area), out(image_, &area);
    if (!a.IsLocked() || !b.IsLocked() || !out.IsLocked()) return kStatusNoMemory;
    for (int32_t y = 0; y < out.GetHeight(); ++y) {
      const uint32_t* ra = a.Row(y);
      const uint32_t* rb = b.Row(y);
      uint32_t* ro = out.Row(y);
      for (int32_t x = 0; x < out.GetWidth(); ++x) ro[x] = CrossFade(ra[x], rb[x], k);
    }
  }
  if (rebuildEffects != 0) {
    const gCStatus status = RebuildEffects();
    if (status != 0) return status;
  }
  Invalidate(0);
  if (redraw != 0) Update();
  return 0;
}

// ---- Effects ----

gCStatus CImWidget::OnEffectChanged(CWidgetEffectBase* effect, uint32_t redraw) {
  if (effect == nullptr) return 0;
  // Invalidated once before the effect bounds change and once after, so that both the area the old
  // effect covered and the new one are repainted.
  Invalidate(0);
  if (image_ != nullptr) {
    gCStatus status = 0;
    if (image_->IsCompressed()) {
      // The decoded copy lives only for this call, so the widget's image stays compressed.
      CImage decoded(image_->GetWidth(), image_->GetHeight());
      if (!decoded.IsAllocated()) return kStatusNoMemory;
      {
        CImNav nav(&decoded);
        status = DecodeRunLengthToNav(&nav, image_);
      }
      if (status == 0) status = effect->RebuildFromImage(&decoded);
    } else {
      status = effect->RebuildFromImage(image_);
    }
    if (status != 0) return status;
  }
  UpdateEffectBounds();
  Invalidate(redraw);
  return 0;
}
