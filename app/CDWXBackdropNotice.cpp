// The short notices of the main window in their fading pop-up, and the footprint walk.
#include <cmath>

#include "app/CDWXBackdrop.h"
#include "engine/layers/canvas/BackdropViewValues.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/RealToInt.h"
#include "framework/image/ops/ImageDraw.h"
#include "framework/shell/CTimeStep.h"
#include "framework/shell/CWinWindow.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CRoRectWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "platform/Backend.h"

namespace {

constexpr uint32_t kMsgFirstPacked = 0xFF001178u;
// The pop-up shows for 1750 ms on the time step, fully opaque until the last 255.
constexpr float kNoticeSpan = 1750.0f;
constexpr int32_t kNoticeDefaultWidth = 64;
constexpr int32_t kNoticeTop = 60;
constexpr uint32_t kArmMilliseconds = 1000;
constexpr uint32_t kStepMilliseconds = 300;

struct NoticeRow {
  uint32_t message;
  int32_t frame;
  int32_t entry;
};
constexpr NoticeRow kNoticeRows[] = {
    {0xFF0010C8u, 0, 0}, {0xFF0010C9u, 1, 1}, {0xFF0010CBu, 2, 5},
    {0xFF0010CDu, 2, 2}, {0xFF0010CEu, 3, 3}, {0xFF0010CFu, 4, 4},
};

uint64_t BackdropNoticePtr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

CTimeStep* NoticeFade(CWidget* notice) {
  return notice != nullptr ? dynamic_cast<CTimeStep*>(notice->GetAttachment(0)) : nullptr;
}

}  // namespace

CRoRectWidget* CDWXBackdrop::GetNotice() const {
  // Looked up each time: the tree owns the pop-up and may have dropped it.
  return dynamic_cast<CRoRectWidget*>(
      const_cast<CDWXBackdrop*>(this)->FindChildById(kNoticePopupId));
}

gCStatus CDWXBackdrop::ShowNotice(uint32_t message) {
  const NoticeRow* row = nullptr;
  for (const NoticeRow& r : kNoticeRows)
    if (r.message == message) row = &r;
  if (row == nullptr) return kStatusOk;
  CRoRectWidget* notice = GetNotice();
  if (notice != nullptr && notice->IsVisible() != 0) return kStatusOk;  // the one shown stays
  if (notice == nullptr) {
    notice = CRoRectWidget::Create(kNoticePopupId, nullptr, nullptr);
    if (notice == nullptr) return kStatusOk;  // a missing resource shows nothing
    auto* fade = new CTimeStep(kNoticeSpan, kNoticeSpan, 1.0f, 1.0f, 0);
    if (fade == nullptr || notice->SetAttachment(0, fade) != 1) {
      delete fade;
      delete notice;
      return kStatusOk;
    }
    notice->SetHeartbeatCallback(&CDWXBackdrop::FadeNotice, this);
    notice->SetEventMask(widget_event::kHeartbeat, 0);
    if (AddChild(notice, 0) != kStatusOk) {
      delete notice;
      return kStatusOk;
    }
  }
  auto* image = dynamic_cast<CImWidget*>(notice->FindChildById(kNoticeImageId));
  auto* text = dynamic_cast<CTxWidget*>(notice->FindChildById(kNoticeTextId));
  if (image != nullptr) (void)image->ShowFrame(row->frame, 1, 0);
  if (text != nullptr) (void)text->SetTextFromList(row->entry, 1, 0);
  int32_t width = kNoticeDefaultWidth;
  if (image != nullptr && text != nullptr) {
    (void)text->SetX(image->GetWidth() + 20, 0);
    width = text->GetContentBounds().right + 10;
  }
  (void)notice->SetWidth(width, 0);
  // Centred over the top of the view, where it covers little of the painting.
  (void)notice->SetPosition((GetWidth() - notice->GetWidth()) / 2, kNoticeTop, 0);
  notice->BringToFront(0);
  notice->SetVisible(1, 0);
  notice->SetOpacity(255, 1);
  if (CTimeStep* fade = NoticeFade(notice)) {
    fade->SetNow(kNoticeSpan);
    fade->AnimateTo(0.0f);
  }
  return kStatusOk;
}

gCStatus CDWXBackdrop::FadeNotice(void* context, CWidget* widget) {
  (void)context;
  CTimeStep* fade = NoticeFade(widget);
  if (fade == nullptr) return kStatusOk;
  const float value = fade->IsRunning() != 0 ? fade->Update() : fade->GetCurrent();
  const int64_t v = RoundToInt64(value);
  if (v <= 0) {
    if (widget->IsVisible() != 0) widget->SetVisible(0, 1);
  } else if (v < 255) {
    const auto opacity = static_cast<uint32_t>(v);
    if (widget->GetOpacity() != opacity) widget->SetOpacity(opacity, 1);
  }
  return kStatusOk;
}

// ---- Footprints ----

bool CDWXBackdrop::TintFootprint(CImage* colours, FPoint p, uint32_t* tint) {
  *tint = GetBackgroundColour();
  (void)ForwardToEngineNoFlag(kMsgFirstPacked, BackdropNoticePtr(this),
                              BackdropNoticePtr(tint));  // a property read
  const int64_t iw = colours->GetWidth(), ih = colours->GetHeight();
  const int64_t w = GetWidth(), h = GetHeight();
  if (iw <= 0 || ih <= 0 || w <= 0 || h <= 0) return true;
  // One scale for both sides, the larger, so the colour image covers the window centred.
  const int64_t sx = (iw << 16) / w, sy = (ih << 16) / h;
  const int64_t s = sx > sy ? sx : sy;
  const int64_t x = ((iw << 16) - s * w) / 2 + RoundToInt64(static_cast<float>(s) * p.x);
  const int64_t y = ((ih << 16) - s * h) / 2 + RoundToInt64(static_cast<float>(s) * p.y);
  if (x < 0 || y < 0 || x >= (iw << 16) || y >= (ih << 16)) return true;
  CImNav nav(colours);
  uint32_t sample = 0;
  nav.SampleBilinear(&sample, static_cast<int32_t>(x), static_cast<int32_t>(y));
  nav.Release();
  *tint = TintTowards(*tint, sample);
  return true;
}

void CDWXBackdrop::EndFeet() {
  footState_ = 0;
  MainBackdropViewValues().toggledMode = 0;
  InvalidateRect({0, 0, GetWidth(), GetHeight()}, 0);
}

void CDWXBackdrop::StepFeet() {
  const auto w = static_cast<float>(GetWidth());
  const auto h = static_cast<float>(GetHeight());
  if (footState_ == 1) {
    // Timed on the millisecond clock, which a test's manual clock drives, not in the calendar's
    // whole seconds.
    if (armTimer_.ElapsedMilliseconds() <= kArmMilliseconds) return;
    footState_ = 2;
    stepTimer_.Start();
    walk_.Begin(w, h);
    return;  // the first footprint comes a step later
  }
  if (footState_ != 2) return;
  if (stepTimer_.ElapsedMilliseconds() <= kStepMilliseconds) return;
  stepTimer_.Start();
  FootprintWalk::Step step{};
  CImage* foot = CImage::Get(kFootprintImageId, nullptr, nullptr);
  CImage* colours = CImage::Get(walk_.ColourImage(), nullptr, nullptr);
  if (foot == nullptr || colours == nullptr || !walk_.NextStep(w, h, &step)) {
    EndFeet();
    return;
  }
  uint32_t tint = 0;
  (void)TintFootprint(colours, step.position, &tint);
  {
    CImNav nav(foot);
    for (int32_t y = 0; y < foot->GetHeight(); ++y) {
      uint32_t* row = nav.Row(y);
      for (int32_t x = 0; x < foot->GetWidth(); ++x)
        row[x] = (row[x] & 0xFF000000u) | (tint & 0x00FFFFFFu);
    }
    nav.Release();
  }
  CImage* target = GetWindowImageObject();
  if (target == nullptr || !(w > 0.0f) || !(h > 0.0f)) return;
  IRect touched{0, 0, 0, 0};
  const gCStatus drawn = DrawImageBilinear(target, foot, step.angle, 1.0f, step.position.x / w,
                                           step.position.y / h, &touched);
  if (drawn != kStatusOk) return;
  lastFootRect_ = touched;
  // Straight to the window: the footprints stay in the window image outside the invalid region
  // until the walk stops and the content is drawn again.
  auto* window = dynamic_cast<CWinWindow*>(GetWindowLink());
  plat::Backend* backend = plat::ActiveBackend();
  plat::PixelView view;
  if (window == nullptr || backend == nullptr || window->GetHandle() == 0 ||
      touched.right <= touched.left || touched.bottom <= touched.top || !GetWindowImage(view))
    return;
  (void)backend->Present(window->GetHandle(), view,
                         plat::Rect{touched.left, touched.top, touched.right - touched.left,
                                    touched.bottom - touched.top});
}
