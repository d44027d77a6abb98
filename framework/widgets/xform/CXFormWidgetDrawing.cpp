/*
 * Turns invalidated parts of the container into pixels of the widget's own image, in two stages.
 * RenderContent has RedrawPending paint the pending rectangles into the container image at scale
 * 1, then hands their bounds to DrawTransformed, which resamples them through scale, rotation and
 * translation and tells the parent which bands changed. The pyramid is not touched by the first
 * stage: pyramidStale_ and pyramidSize_ only note what its levels lack, and PickSources catches up
 * once a zoom below 1 needs them.
 */
#include <algorithm>
#include <cmath>

#include "framework/core/SinCosTable.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/BlendModes.h"
#include "framework/widgets/detail/TransformedDraw.h"
#include "framework/widgets/detail/XFormMaths.h"
#include "framework/widgets/xform/CXFormWidget.h"

using namespace xform_detail;

namespace {

bool HasPixels(const CImageBase* image) {
  return image != nullptr && image->IsAllocated() && image->GetWidth() > 0 &&
         image->GetHeight() > 0;
}

}  // namespace

// Settles the whole pending region in one pass. `any` stays false when nothing was pending, when a
// draw is already running or when one fails, and `bounds` counts only when `any` is true.
gCStatus CXFormWidget::RedrawPending(IRect& bounds, bool& any) {
  any = false;
  // A child that invalidates while it is drawn lands in the deferred region, and an update
  // it asks for waits for this one to finish.
  if (rendering_ != 0) return kStatusOk;
  const bool all = pendingAll_ != 0;
  if (!all && pending_.IsEmpty()) return kStatusOk;
  const IRect whole{0, 0, container_.GetWidth(), container_.GetHeight()};
  const IPoint size{whole.right, whole.bottom};
  bounds = all ? whole : pending_.Bounds();
  CImage* image = container_.GetImage();
  gCStatus status = kStatusOk;
  rendering_ = 1;
  pendingAll_ = 0;
  if (HasPixels(image)) {
    BlendContext blend;
    // The children are drawn over a transparent image, whose own alpha must come out right.
    ScopedAlphaOver alpha(blend);
    // Cuts the rectangle to the container, wipes it to zero, then draws it through Render and
    // RenderFull. Without the wipe, translucent children would blend over their own earlier
    // pixels.
    auto draw = [&](const IRect& r) -> gCStatus {
      const IRect part = RectIntersection(r, whole);
      if (RectIsEmpty(part)) return kStatusOk;
      {
        CImNav nav(image, &part);
        if (!nav.IsLocked()) return kStatusNoMemory;
        const uint32_t clear = 0;
        nav.Fill(&clear);
      }
      const gCStatus hooks = container_.Render(part, image, 255, blend);
      if (hooks != 0) return hooks;
      return container_.RenderFull(part, image, 255, blend);
    };
    if (all) {
      status = draw(whole);
    } else {
      for (const IRect& r : pending_) {
        status = draw(r);
        if (status != 0) break;
      }
    }
    // The pyramid serves only drawing below 1:1, so it is brought up to date there: a pane shown
    // at its size never pays for it (it was a fifth of opening a dialog).
    if (status == 0 && pyramidSize_ == size && !all) {
      // Has to run while pending_ still holds the rectangles. If the stale region cannot take
      // them, the emptied size makes PickSources build the whole pyramid again.
      if (pyramidStale_.AddRegion(pending_) != 0) pyramidSize_ = IPoint{};
    } else if (status == 0) {
      pyramidSize_ = IPoint{};
    }
  }
  rendering_ = 0;
  if (status != 0) {
    // Nothing is lost: what failed stays pending with what came in meanwhile.
    if (all) pendingAll_ = 1;
  } else {
    pending_.Clear();
  }
  // Merged only after pending_ was cleared, or these late arrivals would vanish with the finished
  // rectangles.
  if (!deferred_.IsEmpty()) {
    if (pending_.AddRegion(deferred_) != 0) pendingAll_ = 1;
    deferred_.Clear();
  }
  if (status != 0) return status;
  any = true;
  return kStatusOk;
}

gCStatus CXFormWidget::RenderContent() {
  IRect bounds;
  bool any = false;
  const gCStatus status = RedrawPending(bounds, any);
  if (status != 0 || !any) return status;
  return DrawTransformed(bounds, 0);
}

// At zoom 1 and above the container image serves alone. Between 0.5 and 1 it is paired with level
// 0, and at 0.5 and below two neighbouring levels are paired. After a failure both pointers are
// null, so the caller draws nothing.
gCStatus CXFormWidget::PickSources(float zoom, CImageBase*& fine, CImageBase*& coarse) {
  fine = coarse = nullptr;
  CImage* content = container_.GetImage();
  if (zoom >= 1.0f) {
    fine = content;
    return kStatusOk;
  }
  const IPoint size{container_.GetWidth(), container_.GetHeight()};
  // A differing size means a resized container or the empty size left by a failure or a full
  // redraw. The stale rectangles can go, since a whole build takes in their content.
  if (pyramidSize_ != size) {
    pyramidStale_.Clear();
    const gCStatus status = pyramid_.Build(content);
    pyramidSize_ = status == 0 ? size : IPoint{};
    if (status != 0) return status;
  } else if (!pyramidStale_.IsEmpty()) {
    for (const IRect& r : pyramidStale_) {
      IRect changed = r;
      const gCStatus status = pyramid_.UpdateRect(content, &changed);
      if (status != 0) {
        // Rebuilt whole next time: the levels are part old, part new.
        pyramidSize_ = IPoint{};
        pyramidStale_.Clear();
        return status;
      }
    }
    pyramidStale_.Clear();
  }
  if (zoom > 0.5f) {
    fine = content;
    coarse = pyramid_.GetLevel(0);
  } else {
    const int32_t level = pyramid_.LevelIndexForScale(zoom);
    fine = pyramid_.GetLevel(level);
    // The coarsest level has no successor, so there both pointers name the same image.
    coarse = pyramid_.GetLevel(std::min(level + 1, pyramid_.GetLevelCount() - 1));
  }
  if (!HasPixels(fine) || !HasPixels(coarse)) fine = coarse = nullptr;
  return kStatusOk;
}

gCStatus CXFormWidget::DrawTransformed(const IRect& rect, uint32_t update) {
  CImage* target = GetImage();
  CImage* content = container_.GetImage();
  if (!HasPixels(target) || !HasPixels(content)) return kStatusOk;
  FPoint corners[4];
  TransformRectCorners({static_cast<float>(rect.left), static_cast<float>(rect.top),
                        static_cast<float>(rect.right), static_cast<float>(rect.bottom)},
                       corners);
  const float shownWidth = static_cast<float>(container_.GetWidth()) * scale_;
  const float shownHeight = static_cast<float>(container_.GetHeight()) * scale_;
  const float zoom = std::max(shownWidth / static_cast<float>(content->GetWidth()),
                              shownHeight / static_cast<float>(content->GetHeight()));
  // The negated comparison turns away NaN as well as zero and negative zooms.
  if (!(zoom > 0.0f) || !Finite(zoom)) return kStatusOk;
  CImageBase* fine = nullptr;
  CImageBase* coarse = nullptr;
  gCStatus status = PickSources(zoom, fine, coarse);
  if (status != 0 || fine == nullptr) return status;

  // The table's angle: 7999 entries a turn, read between two entries.
  float angle = -rotation_ * kTwoPi;
  if (angle < 0.0f) angle += kTwoPi;
  // The factor is 7999 divided by a full turn in radians. A rotation of 0.25 gives an angle of
  // about 4.712 and `at` of about 5999.25: entry 5999 plus a quarter of the way to entry 6000.
  const float at = angle * 63992.0f / 50.265484f;
  int32_t index = Trunc(at);
  float fraction = at - static_cast<float>(index);
  // Entry index + 1 is read too, so the last entry cannot serve as a start; anything outside falls
  // back to entry 0.
  if (index < 0 || index >= SinCosTable::kEntries - 1) {
    index = 0;
    fraction = 0.0f;
  }
  const SinCosTable& table = SinCosTable::Get();
  const SinCosTable::Pair& p0 = table.Entry(index);
  const SinCosTable::Pair& p1 = table.Entry(index + 1);

  CImNav targetNav(target);
  CImNav fineNav(fine);
  CImNav coarseNav(coarse != nullptr ? coarse : fine);
  if (!targetNav.IsLocked() || !fineNav.IsLocked() || !coarseNav.IsLocked()) {
    return kStatusNoMemory;
  }
  TransformedDraw d;
  d.target = &targetNav;
  for (int k = 0; k < 4; ++k) d.corners[k] = corners[k];
  d.sine = static_cast<double>(p0.sine + (p1.sine - p0.sine) * fraction);
  d.cosine = static_cast<double>(p0.cosine + (p1.cosine - p0.cosine) * fraction);
  const FPoint t = Translation();
  d.tx = static_cast<double>(t.x);
  d.ty = static_cast<double>(t.y);
  // The ratios are source pixels per shown pixel. A container 200 wide at scale 0.5 is shown 100
  // wide, so an image 200 wide has ratio 2 and a level 100 wide has ratio 1.
  auto map = [&](SourceMap& s, const CImNav& nav) {
    s.nav = &nav;
    s.ratioX = static_cast<double>(nav.GetWidth()) / static_cast<double>(shownWidth);
    s.ratioY = static_cast<double>(nav.GetHeight()) / static_cast<double>(shownHeight);
    s.halfX = static_cast<double>(nav.GetWidth()) * 0.5;
    s.halfY = static_cast<double>(nav.GetHeight()) * 0.5;
  };
  map(d.fine, fineNav);
  map(d.coarse, coarseNav);
  if (zoom == 1.0f && rotation_ == 0.0f) {
    // Whole pixels, placed 1:1: the half sizes and the translation are made whole so that
    // every sample falls on a pixel, odd sizes included.
    auto whole = [](int32_t size, double& half, double& shift) {
      // Half of size 5 becomes 3, half of size 4 stays 2. For an odd size a shift of 10.5 doubles
      // to the odd 21, so it is raised to 11.5 and cut to 11, while 10.0 stays 10.
      half = static_cast<double>((int64_t{size} + 1) & ~int64_t{1}) * 0.5;
      if ((size & 1) != 0 && (RoundAway(static_cast<float>(2.0 * shift)) & 1) != 0) shift += 1.0;
      shift = std::trunc(shift);
    };
    whole(fineNav.GetWidth(), d.fine.halfX, d.tx);
    whole(fineNav.GetHeight(), d.fine.halfY, d.ty);
  }
  if (coarse != nullptr) {
    d.mix = true;
    // The fraction of the logarithm says how far the zoom lies between the two sources. At zoom
    // 0.75, with the image as large as the container, the ratio is 1.333, the fraction 0.415 and w
    // 106. The multiplication stretches 0..255 to 0..256: 106 stays 106, 255 becomes 256.
    const float ratio = std::max(static_cast<float>(fineNav.GetWidth()) / shownWidth, zoom);
    float level = std::log2(ratio);
    level -= std::floor(level);
    const uint32_t w = static_cast<uint32_t>(std::min(RoundAway(level * 255.0f), 255));
    d.weight = (w * 0x810101u) >> 23;
  }
  PrepareSteps(d);

  float minY = corners[0].y, maxY = corners[0].y;
  for (const FPoint& c : corners) {
    minY = std::min(minY, c.y);
    maxY = std::max(maxY, c.y);
  }
  d.firstRow = std::max(0, Trunc(minY - 0.5f));
  d.endRow = std::min(RoundAway(maxY + 1.0f), targetNav.GetHeight());
  DrawTransformedBands(d);

  // The corners are in this widget's frame up to here, while InvalidateQuad takes the parent's.
  const FPoint position = ToFloat(GetPosition());
  for (FPoint& c : corners) c = FPointAdd(c, position);
  InvalidateQuad(corners);
  if (update != 0 && GetParent() != nullptr) GetParent()->Update();
  return kStatusOk;
}

void CXFormWidget::GetQuadSpan(const FPoint corners[4], float from, float to, float& minX,
                               float& maxX) {
  QuadSpan(corners, from, to, minX, maxX);
}

void CXFormWidget::InvalidateQuad(const FPoint corners[4]) {
  CWidget* parent = GetParent();
  if (parent == nullptr) return;
  float minY = corners[0].y, maxY = corners[0].y;
  for (int k = 1; k < 4; ++k) {
    minY = std::min(minY, corners[k].y);
    maxY = std::max(maxY, corners[k].y);
  }
  // Rows are 64-bit so that y + 100 cannot overflow near the end of the int range. A quad from row
  // 0 to 250 yields bands of 100, 100 and 50 rows.
  const int64_t first = Trunc(minY - 0.5f);
  const int64_t end = RoundAway(maxY + 1.0f);
  // Bands follow a turned quad more closely than its bounding box would.
  for (int64_t y = first; y < end; y += 100) {
    const int64_t bottom = std::min<int64_t>(y + 100, end);
    float minX = 0.0f, maxX = 0.0f;
    QuadSpan(corners, static_cast<float>(y), static_cast<float>(bottom), minX, maxX);
    if (minX > maxX) continue;
    const IRect band{Trunc(minX - 1.0f), static_cast<int32_t>(y), Trunc(maxX + 2.0f),
                     static_cast<int32_t>(bottom)};
    if (!RectIsEmpty(band)) parent->InvalidateRect(band, 0);
  }
}
