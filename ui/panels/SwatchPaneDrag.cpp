// Dragging a swatch: a press that moves more than 4 pixels becomes a drag with an image of the
// swatch under the pointer and a marker where it would land; the content scrolls, faster the
// longer the pointer stays above or below it; the release moves the swatch in the manager.
#include <algorithm>
#include <cstdlib>

#include "framework/image/CImage.h"
#include "framework/image/ops/Resample.h"
#include "framework/shell/CAppBase.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/HeldPress.h"
#include "framework/widgets/classes/CMaskWidget.h"
#include "platform/Clock.h"
#include "ui/controls/CKV2Control.h"
#include "ui/controls/CKV3ScrollBar.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/panels/CKV3SwatchPane.h"
#include "ui/panels/SwatchDropIndex.h"
#include "ui/panels/SwatchPaneIds.h"

namespace {

namespace swd = swatch_pane_ids;

constexpr int32_t kDragThreshold = 4;
constexpr uint32_t kGridMarker = 119055u;
constexpr uint32_t kListMarker = 119057u;
constexpr uint32_t kDragImage = 119058u;

// Shared by OnControlPressed and its step function: the press point on the screen, and whether the
// pointer has left the threshold around it.
struct SwatchDetect {
  IPoint start{};
  bool moved = false;
};

// Lives on DragSwatch's stack for the length of the held press and reaches StepDrag as its
// context. The image and the marker belong to the pane's root widget once they are added there;
// these are plain pointers to them, null when creation failed, and the drag works without either.
struct SwatchDragState {
  CKV3SwatchPane* pane = nullptr;
  uint32_t id = 0;
  uint32_t kind = 0;
  int32_t ownIndex = 0;
  bool names = true;
  CWidget* image = nullptr;
  CImWidget* marker = nullptr;
  // Far outside any real position, so the first step is not mistaken for a pointer that has not
  // moved.
  IPoint last{-100000, -100000};
  float speed = 0.0f;
  uint32_t timer = 0;
  int32_t cell = 0;     // grid: fixed at the first hit
  int32_t rowSize = 0;  // rows: fixed at the first hit
  // Both stay -1 until the pointer has been over a section whose holder has children. They keep
  // their last values after it leaves, so a release between or outside the sections drops where
  // the marker was last shown.
  int32_t targetIndex = -1;
  int32_t targetKind = -1;
  IPoint screenAtPress{};
  IPoint rootAtPress{};
};

// The application's pointer, on the screen.
IPoint PointerOnScreen() {
  IPoint p{};
  if (CAppBase* app = GetApp()) app->GetPointerPosition(p);
  return p;
}

// A point of the root backdrop's frame in a widget's own frame.
IPoint RootToWidget(CWidget* widget, IPoint p) {
  // The point came in by value, so the caller can convert the same root point into several frames,
  // as StepDrag does.
  widget->RootToLocal(p);
  return p;
}

}  // namespace

// Returning false ends the held press, true keeps it waiting. The distance is tested on each axis
// by itself: from a press at (100,100), (104,104) still waits and (105,100) starts the drag.
bool CKV3SwatchPane::StepDragDetect(void* context) {
  auto* d = static_cast<SwatchDetect*>(context);
  const IPoint p = PointerOnScreen();
  if (std::abs(p.x - d->start.x) > kDragThreshold || std::abs(p.y - d->start.y) > kDragThreshold) {
    d->moved = true;
    return false;
  }
  return true;
}

// Waits inside the press until it either ends or turns into a drag, and in the second case runs
// the whole drag before returning. The answer is 2 after a drag and 0 when the press was no drag
// or did not hit a swatch item.
int64_t CKV3SwatchPane::OnControlPressed(CKV2Control* control, uint64_t data) {
  if (control == nullptr || control->GetControlId() != swd::kItem) return 0;
  CWidget* widget = control->GetWidget();
  if (widget == nullptr) return 0;
  SwatchDetect detect;
  detect.start = PointerOnScreen();
  HeldPress hold;
  hold.widget = widget;
  hold.owner = &control->Life();
  hold.step = &CKV3SwatchPane::StepDragDetect;
  hold.context = &detect;
  const HeldPressEnd end = RunHeldPress(hold);
  // A stopped press alone is not enough: moved shows that it was the threshold that stopped it.
  if (end != HeldPressEnd::kStopped || !detect.moved) return 0;
  // The same press in two frames, screen and root backdrop. StepDrag adds the pointer's travel on
  // the screen to the root point. A non-zero data is read as the press point in the item's own
  // frame, and without it the item's origin stands in.
  pressScreen_ = detect.start;
  pressRoot_ = data != 0 ? *reinterpret_cast<const IPoint*>(data) : IPoint{};
  widget->LocalToRoot(pressRoot_);
  DragSwatch(static_cast<uint32_t>(widget->GetUserData(0)), widget);
  return 2;
}

// One step of the drag: scrolls if needed, finds the section under the pointer, works out the drop
// and moves the marker and the image. It returns false, which ends the drag, only when the content
// or the viewport is gone.
bool CKV3SwatchPane::StepDrag(void* context) {
  auto* d = static_cast<SwatchDragState*>(context);
  CKV3SwatchPane* pane = d->pane;
  if (pane->content_ == nullptr || pane->viewport_ == nullptr) return false;
  // The pointer moves on the screen; the drag follows it from where the press met the item.
  const IPoint screen = PointerOnScreen();
  const IPoint root{d->rootAtPress.x + screen.x - d->screenAtPress.x,
                    d->rootAtPress.y + screen.y - d->screenAtPress.y};
  const IPoint inContent = RootToWidget(pane->content_, root);
  // Compared in the content's frame, not on the screen: a scroll moves the content under a resting
  // pointer, so the point changes and the next step scrolls again. Once the content can scroll no
  // further, the steps return here.
  if (inContent.x == d->last.x && inContent.y == d->last.y) return true;
  d->last = inContent;
  // Above or below the viewport the content scrolls, faster while the pointer stays there.
  const IPoint inView = RootToWidget(pane->viewport_, root);
  const uint32_t now = plat::MilliClock();
  if (inView.y < 1 || inView.y >= pane->viewport_->GetHeight()) {
    // The speed rises by 0.2 for each 100 ms or so outside the viewport, up to 5. The amount
    // passed on is the whole part of speed + 1.5: 1 at first, 2 from speed 0.6 (2.1) and 6 at the
    // top.
    if (now - d->timer > 100) {
      d->speed = std::min(5.0f, d->speed + 0.2f);
      d->timer = now;
    }
    if (pane->scrollBar_ != nullptr)
      pane->scrollBar_->ScrollBy(inView.y < 1, static_cast<int32_t>(d->speed + 1.5f));
  } else {
    d->speed = 0.0f;
    d->timer = now;
  }
  CWidget* section = nullptr;
  for (uint32_t kind : {1u, 0u}) {
    // Looked up without creating, so hovering never adds an empty section.
    CWidget* s = pane->GetSection(kind, false);
    if (s == nullptr) continue;
    const IPoint inSection = RootToWidget(s, root);
    if (inSection.x >= 0 && inSection.y >= 0 && inSection.x < s->GetWidth() &&
        inSection.y < s->GetHeight()) {
      section = s;
      break;
    }
  }
  CWidget* top = pane->GetRootWidget();
  if (section != nullptr) {
    CWidget* holder = section->FindChildById(swd::kSectionHolder);
    if (holder != nullptr && holder->GetChildCount() > 0) {
      d->targetKind = static_cast<int32_t>(section->GetUserData(1));
      const bool own = static_cast<uint32_t>(d->targetKind) == d->kind;
      const IPoint inHolder = RootToWidget(holder, root);
      SwatchDrop drop;
      const int32_t markerW = d->marker != nullptr ? d->marker->GetWidth() : 0;
      const int32_t markerH = d->marker != nullptr ? d->marker->GetHeight() : 0;
      if (!d->names) {
        // Eight columns between margins of 4 pixels on both sides: a section 184 wide gives (184 -
        // 8) / 8 = 22.
        if (d->cell == 0) d->cell = (section->GetWidth() - 8) / 8;
        drop = SwatchGridDrop(inHolder, d->cell, section->GetHeight(), holder->GetChildCount(), own,
                              d->ownIndex, markerW);
      } else {
        // The average height of a child, add item included, so the gaps between the rows are
        // spread over them.
        if (d->rowSize == 0) d->rowSize = holder->GetHeight() / holder->GetChildCount();
        drop = SwatchListDrop(inHolder, d->rowSize, holder->GetChildCount(), own, d->ownIndex,
                              markerH);
      }
      d->targetIndex = drop.index;
      if (d->marker != nullptr && top != nullptr) {
        IPoint at = drop.marker;
        // The drop is in the holder's frame but the marker is a child of the pane's root widget,
        // so the point goes through the backdrop's frame to get there.
        holder->LocalToRoot(at);
        top->RootToLocal(at);
        if (at.x != d->marker->GetPosition().x || at.y != d->marker->GetPosition().y ||
            d->marker->IsVisible() == 0) {
          (void)d->marker->SetPosition(at.x, at.y, 0);
          d->marker->SetVisible(1, 0);
        }
      }
    }
  }
  if (d->image != nullptr && top != nullptr) {
    IPoint at = root;
    top->RootToLocal(at);
    (void)d->image->SetPosition(at.x - d->image->GetWidth() / 2, at.y - d->image->GetHeight() / 2,
                                0);
    d->image->SetVisible(1, 0);
  }
  if (top != nullptr) top->Update();
  return true;
}

// Sets up the drag, blocks in RunHeldPress while StepDrag follows the pointer, then removes the
// helper widgets and asks the manager for the move. The swatch must be in list 0 or 1, and at
// least one section must exist.
void CKV3SwatchPane::DragSwatch(uint32_t id, CWidget* item) {
  CKV3SwatchManager* manager = Manager();
  CWidget* root = GetRootWidget();
  if (manager == nullptr || item == nullptr || root == nullptr) return;
  SwatchDragState d;
  d.pane = this;
  d.id = id;
  if (manager->FindSwatchInfo(id, &d.ownIndex) == nullptr) return;
  const CKV3SwatchInfo* record = manager->GetSwatchInfo(id);
  if (record == nullptr || record->list > 1) return;
  d.kind = record->list;
  if (GetSection(0, false) == nullptr && GetSection(1, false) == nullptr) return;
  d.names = NamesShown();
  d.screenAtPress = pressScreen_;
  d.rootAtPress = pressRoot_;
  // Carries the swatch's colour with the alpha forced to opaque, and stays hidden until StepDrag
  // has a position for it. If the root does not take it, it is deleted here.
  if (CMaskWidget* image = CMaskWidget::Create(kDragImage, nullptr, nullptr)) {
    (void)image->SetColour(0xFF000000u | (record->colour & 0xFFFFFFu), 0);
    image->SetVisible(0, 0);
    if (root->AddChild(image, 0) == kStatusOk)
      d.image = image;
    else
      delete image;
  }
  if (CImage* picture = CImage::Get(d.names ? kListMarker : kGridMarker, nullptr, nullptr)) {
    auto* marker = new CImWidget();
    // The marker gets its own copy of the picture. Ownership passes on in two stages: own is
    // nulled once the marker has taken the image, marker once the root has taken the widget. The
    // deletes at the end therefore free only what was not handed over.
    auto* own = new CImage(picture->GetWidth(), picture->GetHeight());
    if (marker != nullptr && own != nullptr && own->IsAllocated() &&
        CopyImage(own, picture, false) == kStatusOk && marker->SetImage(own, 1, 0) == kStatusOk) {
      own = nullptr;
      marker->SetVisible(0, 0);
      if (root->AddChild(marker, 0) == kStatusOk) {
        d.marker = marker;
        marker = nullptr;
      }
    }
    delete own;
    delete marker;
  }
  item->SetOpacity(40, 1);
  d.timer = plat::MilliClock();
  HeldPress hold;
  hold.widget = item;
  hold.step = &CKV3SwatchPane::StepDrag;
  hold.context = &d;
  const HeldPressEnd end = RunHeldPress(hold);
  // After kQuit nothing of the pane or its widgets is touched and no move is made.
  if (end == HeldPressEnd::kQuit) return;
  // The item may have gone with a rebuild during the drag: only a live one is restored.
  if (CKV2Control* still = FindSwatchItem(id); still != nullptr && still->GetWidget() == item)
    item->SetOpacity(255, 0);
  // Asked for again, because a rebuild during the drag may have replaced what was read before it.
  if (CWidget* now = GetRootWidget()) {
    if (d.image != nullptr) (void)now->DeleteChild(d.image, 0);
    if (d.marker != nullptr) (void)now->DeleteChild(d.marker, 0);
  }
  // The test for a negative kind comes first, so -1 is never cast and passed to the manager as a
  // list. The repaint here covers a drag that met no target and a move answered with 2.
  if (d.targetKind < 0 ||
      manager->MoveSwatchInfo(id, d.targetIndex, static_cast<uint32_t>(d.targetKind)) == 2) {
    if (CWidget* now = GetRootWidget()) now->Update();
  }
}
