// Docking: the bar and its five sections laid along one edge, the bar buttons walked into two
// rows, the separators and textures of the axis, the corner ornament and the page buttons.
#include "framework/image/CImage.h"
#include "framework/image/gCImageList.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/effects/CWidgetEffectTexture.h"
#include "ui/controls/CKV2Control.h"
#include "ui/data/CKV3PanelStateManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/workbench/CKV4Workbench.h"
#include "ui/panels/workbench/WorkbenchIds.h"

namespace {

// One axis of a layout record: where along it, how long, measured from which end.
struct DockAxis {
  float pos = 0.0f;
  // A plain length while fraction and inset are both 0; with one of them set, it is worked out
  // from the parent's length.
  float size = 0.0f;
  uint32_t fraction = 0;  // size as a fraction of the parent's
  uint32_t inset = 0;     // size as the parent's minus the value
  uint32_t fromFar = 0;   // position from the right or bottom edge, of the far edge
};

// The flags are written when they are 0 as well as when they are 1. A widget moving from the
// bottom to the top would otherwise keep measuring from the far edge.
void DockLayout(CWidget* widget, const DockAxis& h, const DockAxis& v) {
  WidgetLayout* l = widget->GetLayout();
  l->x = h.pos;
  l->y = v.pos;
  l->relativeX = l->relativeY = l->centreX = l->centreY = 0;
  // The two flags go together: the position is counted from the right edge, and the width then
  // extends leftwards from that point.
  l->xFromRight = l->growLeft = h.fromFar;
  l->yFromBottom = l->growUp = v.fromFar;
  l->width = h.size;
  l->height = v.size;
  l->relativeWidth = h.fraction;
  l->relativeHeight = v.fraction;
  l->insetWidth = h.inset;
  l->insetHeight = v.inset;
  (void)widget->UpdateLayout(0);  // a layout that fails leaves the old bounds
}

DockAxis Fixed(float pos, float size, uint32_t fromFar) { return {pos, size, 0, 0, fromFar}; }
// A size of 1.0 read as a fraction, so the widget fills its parent along this axis and follows it
// when it is resized.
DockAxis Whole() { return {0.0f, 1.0f, 1, 0, 0}; }

int32_t Right(const CWidget* w) { return w->GetContentBounds().right; }
int32_t Bottom(const CWidget* w) { return w->GetContentBounds().bottom; }

// The child a section was built with first: children are built at the front in file order, so
// the first one listed ends last.
CWidget* FirstBuiltChild(CWidget* parent) {
  const int32_t count = parent->GetChildCount();
  return count > 0 ? parent->GetChild(count - 1) : nullptr;
}

// A widget that is not an image is left alone.
void ShowListFrame(CWidget* widget, int32_t frame) {
  if (auto* image = dynamic_cast<CImWidget*>(widget)) {
    (void)image->ShowFrame(frame, 0, 0);  // a list without the frame keeps the shown one
    (void)image->Refresh(0);
  }
}

void AddSeparator(CWidget* section, uint32_t id) {
  CCoWidget* line = CCoWidget::Create(id, nullptr, nullptr);
  if (line == nullptr) return;  // the bar reads as well without its lines
  // Once inserted, the line is left to the section; if the insertion fails, it still belongs to
  // this function and is deleted here.
  if (section->InsertChild(line, 0, 0) != kStatusOk) {
    delete line;
    return;
  }
  (void)line->UpdateLayout(0);
}

}  // namespace

// Moves the bar to a side. The sections, textures, separators and buttons are laid out only when
// the side changes, while the ornament, page buttons, swatch tray and saved state are brought up
// to date on each call that passes the checks. A missing required part or a side out of range
// changes nothing and still answers kStatusOk.
gCStatus CKV4Workbench::Dock(uint32_t side) {
  if (root_ == nullptr || root_->GetParent() == nullptr) return kStatusOk;
  CWidget* frame = root_->FindChildById(wbi::kFrame);
  CWidget* a = root_->FindChildById(wbi::kSectionA);
  CWidget* b = root_->FindChildById(wbi::kSectionB);
  CWidget* c = root_->FindChildById(wbi::kItemRegion);
  CWidget* d = root_->FindChildById(wbi::kSectionD);
  CWidget* e = root_->FindChildById(wbi::kSectionE);
  CWidget* ornament = root_->FindChildById(wbi::kOrnament);
  // Section E is not among the required parts, so each use of it below checks for null.
  if (frame == nullptr || a == nullptr || b == nullptr || c == nullptr || d == nullptr ||
      ornament == nullptr)
    return kStatusOk;
  // Beyond this check the side is 1 to 4, which the frame table and the texture ids below rely on.
  if (side < wbi::kSideTop || side > wbi::kSideRight) return kStatusOk;
  const bool horizontal = wbi::IsHorizontalSide(side);
  const bool changed = GetSide() != side;
  // A collapsed bar sits 60 outside its edge. The root is 80 thick, so a strip of 20 stays in
  // view. The same negative value works for the far sides, where the position is measured from the
  // far edge.
  const float offset = collapsed_ != 0 ? -static_cast<float>(wbi::kFrameThickness) : 0.0f;
  if (changed) {
    const uint32_t far = (side == wbi::kSideBottom || side == wbi::kSideRight) ? 1 : 0;
    const float thick = static_cast<float>(wbi::kRootThickness);
    const float frameThick = static_cast<float>(wbi::kFrameThickness);
    // The order matters from here on: each widget is laid out before its size is read for the next
    // one. The root comes first, then the frame, then A and B from the near end and D and E from
    // the far end, with C last in what remains.
    if (horizontal) {
      DockLayout(root_, Whole(), Fixed(offset, thick, far));
      DockLayout(frame, Whole(), Fixed(0.0f, frameThick, far));
      const int32_t fh = frame->GetHeight();
      (void)a->SetSize(wbi::kSectionALength, fh, 0);
      (void)b->SetSize(wbi::kSectionBLength, fh, 0);
      (void)b->SetPosition(a->GetWidth(), 0, 0);
      DockLayout(d, Fixed(0.0f, static_cast<float>(wbi::kSectionDLength), 1), Whole());
      if (e != nullptr)
        DockLayout(
            e,
            Fixed(static_cast<float>(d->GetWidth()), static_cast<float>(wbi::kSectionELength), 1),
            Whole());
      // A missing E counts as length 0, so C then reaches up to D.
      const int32_t ew = e != nullptr ? e->GetWidth() : 0;
      // C starts after D and E, counted from the far end, and its width is the parent's less all
      // four neighbours. With lengths 32, 324, 33 and 20 it starts 53 from the right and is 409
      // shorter than the frame; in a frame 1000 wide it is 591 wide, from 356 to 947.
      DockLayout(c,
                 {static_cast<float>(ew + d->GetWidth()),
                  static_cast<float>(b->GetWidth() + a->GetWidth() + ew + d->GetWidth()), 0, 1, 1},
                 Fixed(0.0f, static_cast<float>(fh), 0));
    } else {
      // The same steps with the axes exchanged: lengths along the bar are now heights.
      DockLayout(root_, Fixed(offset, thick, far), Whole());
      DockLayout(frame, Fixed(0.0f, frameThick, far), Whole());
      const int32_t fw = frame->GetWidth();
      (void)a->SetSize(fw, wbi::kSectionALength, 0);
      (void)b->SetSize(fw, wbi::kSectionBLength, 0);
      (void)b->SetPosition(0, a->GetHeight(), 0);
      DockLayout(d, Whole(), Fixed(0.0f, static_cast<float>(wbi::kSectionDLength), 1));
      if (e != nullptr)
        DockLayout(
            e, Whole(),
            Fixed(static_cast<float>(d->GetHeight()), static_cast<float>(wbi::kSectionELength), 1));
      const int32_t eh = e != nullptr ? e->GetHeight() : 0;
      DockLayout(
          c, Fixed(0.0f, static_cast<float>(fw), 0),
          {static_cast<float>(eh + d->GetHeight()),
           static_cast<float>(b->GetHeight() + a->GetHeight() + eh + d->GetHeight()), 0, 1, 1});
    }
    // The orientation image shows frames 2 and 3 on the top and bottom, 0 and 1 on the sides.
    static constexpr int32_t kOrientationFrame[] = {0, 2, 3, 0, 1};
    if (CWidget* orientation = d->FindChildById(wbi::kOrientation)) {
      // Sides start at 1, so entry 0 of the table is never read here. The left side, 3, gives
      // frame 0.
      ShowListFrame(orientation, kOrientationFrame[side]);
      // The resource cannot place them for both axes: the image follows the button along D.
      if (horizontal)
        (void)orientation->SetPosition(2, 38, 0);
      else
        (void)orientation->SetPosition(38, 2, 0);
    }
    if (CWidget* collapse = d->FindChildById(wbi::kCollapse)) (void)collapse->SetPosition(2, 2, 0);
    // The expand button keeps to the inner strip, near the far end.
    if (CWidget* expand = root_->FindChildById(wbi::kExpand)) {
      // The frame covers the first 60 of the root on the top and left, so the free strip starts at
      // 60. On the bottom and right the frame lies against the far edge and the strip starts at 0.
      const float inner = side == wbi::kSideTop || side == wbi::kSideLeft ? frameThick : 0.0f;
      const DockAxis along = Fixed(28.0f, 20.0f, 1), across = Fixed(inner, 20.0f, 0);
      if (horizontal)
        DockLayout(expand, along, across);
      else
        DockLayout(expand, across, along);
    }
    // The texture ids follow the order of the sides: the left side, 3, gives 150364 + 3 - 1 =
    // 150366.
    CImage* texture = CImage::Get(wbi::kTextureTop + side - 1, nullptr, nullptr);
    // A section whose first effect is not a texture keeps its look.
    for (CWidget* section : {a, b, c, d, e}) {
      if (section == nullptr || texture == nullptr) continue;
      if (auto* effect = dynamic_cast<CWidgetEffectTexture*>(section->GetEffect(0)))
        (void)effect->SetTexture(texture, 0);  // pooled: the effect only points at it
    }
    SwapSeparators(a, b, horizontal);
    if (CWidget* menu = a->FindChildById(wbi::kBarMenu)) {
      if (horizontal)
        (void)menu->SetPosition(0, menu->GetHeight(), 0);
      else
        (void)menu->SetPosition(menu->GetWidth(), 0, 0);
    }
    PlaceButtons(b, horizontal);
  }
  // Placed even when the side is unchanged, from the root's present size, so a repeated call moves
  // the ornament to the corner of a resized bar.
  const int32_t w = ornament->GetWidth(), h = ornament->GetHeight();
  const int32_t rw = root_->GetWidth(), rh = root_->GetHeight();
  // The position is the ornament's upper left corner, so taking off half its size makes it
  // straddle a corner of the root: upper right for the top, lower left for the left, lower right
  // for the other two. An ornament of 40 by 40 on a left bar 600 high goes to -20, 580.
  switch (side) {
    case wbi::kSideTop:
      (void)ornament->SetPosition(rw - w / 2, -(w / 2), 0);
      break;
    case wbi::kSideBottom:
      (void)ornament->SetPosition(rw - w / 2, rh - w / 2, 0);
      break;
    case wbi::kSideLeft:
      (void)ornament->SetPosition(-(w / 2), rh - h / 2, 0);
      break;
    default:
      (void)ornament->SetPosition(rw - w / 2, rh - h / 2, 0);
      break;
  }
  if (e != nullptr) PlacePageButtons(e, horizontal);
  (void)root_->SetUserData(0, side);
  OrientSwatchTray(side);
  // The side and the tray's length are handed to the panel states, the length being read after the
  // tray has been turned.
  if (CKV3PanelStateManager* states = GetUiDataManagers().GetPanelStates()) {
    states->workbenchFlag = side;
    states->workbenchValue = 0;
    states->workbenchSize = static_cast<uint32_t>(trayLength_);
  }
  return kStatusOk;
}

// Deletes the other axis's lines, then adds this one's. Moving between two sides of the same axis
// finds the wanted lines in place and adds none.
void CKV4Workbench::SwapSeparators(CWidget* a, CWidget* b, bool horizontal) {
  // The first id of each set is used in both sections, the other two in B alone, which makes four
  // lines in all.
  const uint32_t gone[3] = {horizontal ? wbi::kSeparatorAVertical : wbi::kSeparatorA,
                            horizontal ? wbi::kSeparatorB1Vertical : wbi::kSeparatorB1,
                            horizontal ? wbi::kSeparatorB2Vertical : wbi::kSeparatorB2};
  const uint32_t wanted[3] = {horizontal ? wbi::kSeparatorA : wbi::kSeparatorAVertical,
                              horizontal ? wbi::kSeparatorB1 : wbi::kSeparatorB1Vertical,
                              horizontal ? wbi::kSeparatorB2 : wbi::kSeparatorB2Vertical};
  (void)a->DeleteChildById(gone[0], 0);  // 22 when it was not there
  (void)b->DeleteChildById(gone[0], 0);
  (void)b->DeleteChildById(gone[1], 0);
  (void)b->DeleteChildById(gone[2], 0);
  // The line in A stands for the whole set: if it is there, B's lines are taken to be there too,
  // and adding them again would make duplicates.
  if (a->FindChildById(wanted[0]) != nullptr) return;
  AddSeparator(a, wanted[0]);
  AddSeparator(b, wanted[0]);
  AddSeparator(b, wanted[1]);
  AddSeparator(b, wanted[2]);
}

// Walks the button ids in order, with r running along the bar and c across it. A button that is
// not in the section is skipped and leaves r where it was.
void CKV4Workbench::PlaceButtons(CWidget* b, bool horizontal) {
  int32_t r = 5, c = 5;
  for (uint32_t id = wbi::kFirstBarButton; id <= wbi::kLastBarButton; ++id) {
    CWidget* button = b->FindChildById(id);
    if (button == nullptr) continue;
    if (horizontal)
      (void)button->SetPosition(r, c, 0);
    else
      (void)button->SetPosition(c, r, 0);
    // The distance from the first id tells the place in a pair: 150426 is 4 away, even, and comes
    // first; 150427 is 5 away, odd, and comes second.
    const int32_t offset = static_cast<int32_t>(id - wbi::kFirstBarButton);
    if (id == wbi::kFirstBarButton) {
      r = (horizontal ? Right(button) : Bottom(button)) + 5;
    } else if (id == wbi::kSizeReadout) {
      // On a horizontal bar r stays put, so the colour well shares the read-out's x and goes below
      // it. On a vertical bar the well follows the read-out along the bar.
      if (!horizontal) r = Bottom(button);
    } else if (id == wbi::kColourWell) {
      if (horizontal)
        (void)button->SetY(button->GetHeight() + 8, 0);
      else
        (void)button->SetY(r + 3, 0);
      r = (horizontal ? Right(button) : Bottom(button)) + 5;
    } else if (id == wbi::kLayerButton) {
      // The pairs start at the bar's edge instead of 5 in from it, so that two buttons fit across.
      // The layer button itself was already placed with c at 5.
      c = 0;
      r = (horizontal ? Right(button) : Bottom(button)) + 7;
    } else if (offset % 2 == 1) {
      // 150427, 150429 ... 150435: the second of a pair, beside or under the first.
      if (horizontal)
        (void)button->SetY(button->GetHeight(), 0);
      else
        (void)button->SetX(button->GetWidth(), 0);
      // Only the second of a pair moves r on. With r at 200, 150426 and 150427 both stand at 200
      // and 150428 at 230.
      r += 30;
    }
  }
}

void CKV4Workbench::PlacePageButtons(CWidget* e, bool horizontal) {
  // Both page buttons are needed; with either one missing, the section is left as it was.
  if (itemPageBack_ == nullptr || itemPageForward_ == nullptr) return;
  if (CWidget* backing = FirstBuiltChild(e); backing != nullptr && pageImages_ != nullptr) {
    // Image 0 is for a horizontal bar and image 1 for a vertical one, falling back to 0 when the
    // list has fewer than two.
    const int32_t index = horizontal || pageImages_->Count() < 2 ? 0 : 1;
    if (horizontal)
      (void)backing->SetSize(23, 50, 0);
    else
      (void)backing->SetSize(50, 23, 0);
    (void)backing->SetPosition(5, 5, 0);
    if (auto* image = dynamic_cast<CImWidget*>(backing);
        image != nullptr && index < pageImages_->Count())
      (void)image->SetImage(pageImages_->Images()[index], 0, 0);  // pooled frames
    pageImages_->SetCurrentIndex(horizontal ? 0 : 1);
  }
  const CKV2Control* controls[2] = {itemPageBack_, itemPageForward_};
  // The back button comes first and the forward one 25 further on, at 5 and 30. The two of 23 by
  // 25 together cover the backing of 23 by 50, or 50 by 23 on a vertical bar.
  for (int32_t i = 0; i < 2; ++i) {
    CWidget* widget = controls[i]->GetWidget();
    if (widget == nullptr) continue;
    if (horizontal) {
      (void)widget->SetSize(23, 25, 0);
      (void)widget->SetPosition(5, 5 + 25 * i, 0);
    } else {
      (void)widget->SetSize(25, 23, 0);
      (void)widget->SetPosition(5 + 25 * i, 5, 0);
    }
    // Frames 0 and 1 are back and forward on a vertical bar, 2 and 3 the same on a horizontal one.
    if (CWidget* arrow = FirstBuiltChild(widget)) ShowListFrame(arrow, (horizontal ? 2 : 0) + i);
  }
}
