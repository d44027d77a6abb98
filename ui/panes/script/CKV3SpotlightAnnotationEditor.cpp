/*
 * Runs an on-screen editor for one highlight circle: Init builds a hidden overlay with handles and
 * buttons, Begin copies a record and shows it, and Close records or undoes the result and passes
 * the editor to a deleter. A press reaches HandleMessage, which starts a held press; its steps
 * call the two move methods, and these update the current values and the canvas highlight. The
 * current centre and radius are in canvas units, while handles and row sit in overlay pixels, so
 * layouts and drags convert between the two. Init must succeed before Begin, and Close takes
 * effect once. Code that lets messages run checks a life token before it touches the editor again.
 */
#include "ui/panes/script/CKV3SpotlightAnnotationEditor.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/CCanvasHighlightOverlayManager.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTimer.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CWidgetWatch.h"
#include "framework/widgets/HeldPress.h"
#include "framework/widgets/classes/CTimeTrack.h"
#include "script/recording/CScriptManager.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/data/CKV3MenuInfo.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/CKV3PanelStateManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panes/detail/DialogSupport.h"
#include "ui/panes/script/NoteBoxGeometry.h"
#include "ui/panes/script/NotePaneSupport.h"
#include "ui/panes/script/ScriptPaneHooks.h"

namespace {

// The function object is built on first use, so setting it from another static initialiser does
// not depend on initialisation order. The setter, the getter and Close share this one object.
std::function<void(CKV3SpotlightAnnotationEditor*)>& SpotDeleter() {
  static std::function<void(CKV3SpotlightAnnotationEditor*)> deleter;
  return deleter;
}

// Halves are whole pixels: a widget at x 10 that is 25 wide has its centre at 22.
IPoint CentreOf(const CWidget* w) {
  const IPoint at = w->GetPosition();
  return {at.x + w->GetWidth() / 2, at.y + w->GetHeight() / 2};
}

// What a drag carries from step to step. It lives on the stack of TrackHandleDrag, so it is valid
// only until the held press returns. `grab` is the pressed point inside the handle; `last` is the
// pointer's previous place in the overlay.
struct HandleDrag {
  CKV3SpotlightAnnotationEditor* editor;
  bool size;
  IPoint grab;
  IPoint last;
};

// The result of the move is dropped: a refused place still returns true, and the handle waits at
// its last accepted place for a pointer position that is allowed. Only a null overlay returns
// false.
bool StepHandleDrag(void* context) {
  auto* drag = static_cast<HandleDrag*>(context);
  CWidget* overlay = drag->editor->GetOverlay();
  if (overlay == nullptr) return false;
  IPoint now{};
  GetApp()->GetPointerPosition(now);
  overlay->WindowToLocal(now);
  // A pointer at rest costs no layout or highlight update.
  if (now == drag->last) return true;
  drag->last = now;
  // The moves take a top left corner, so the grab point comes off: a pointer at x 300 that took
  // the handle 12 pixels in asks for a left edge of 288.
  const IPoint wanted{now.x - drag->grab.x, now.y - drag->grab.y};
  if (drag->size)
    (void)drag->editor->MoveSizeHandleTo(wanted);
  else
    (void)drag->editor->MoveCentreHandleTo(wanted);
  return true;
}

// Null when there is no overlay or when its backdrop is not a CBackdrop; callers then leave the
// modal stack alone.
CBackdrop* SpotBackdrop(CWidget* overlay) {
  return overlay != nullptr ? dynamic_cast<CBackdrop*>(overlay->GetBackdrop()) : nullptr;
}

}  // namespace

// Replaces the previous deleter. An empty function makes Close leave the editor to its holder.
void SetHighlightEditorDeleter(std::function<void(CKV3SpotlightAnnotationEditor*)> deleter) {
  SpotDeleter() = std::move(deleter);
}

// Refers to the live object, not a copy: a deleter set later is seen through the same reference.
const std::function<void(CKV3SpotlightAnnotationEditor*)>& GetHighlightEditorDeleter() {
  return SpotDeleter();
}

CKV3SpotlightAnnotationEditor::CKV3SpotlightAnnotationEditor() = default;

CKV3SpotlightAnnotationEditor::~CKV3SpotlightAnnotationEditor() {
  // A non-null pointer is no proof that the overlay still exists, as it may have gone with its
  // parent; the watch decides. An overlay with a parent is removed through that parent, so no
  // dangling child stays behind there.
  if (overlay_ != nullptr && overlayWatch_ && overlayWatch_->Alive()) {
    if (CWidget* parent = overlay_->GetParent())
      (void)parent->DeleteChild(overlay_, 0);
    else
      delete overlay_;
    overlay_ = nullptr;
  }
  dialogs::DeleteControls(controls_);
}

// A failure after the overlay has joined the root leaves it in place; the destructor then removes
// it with the controls made so far.
gCStatus CKV3SpotlightAnnotationEditor::Init() {
  if (NoteCanvas() == nullptr) return kStatusBadParameter;
  CWidget* root = NoteMainRoot();
  if (root == nullptr) return kStatusCreateFailed;
  overlay_ = CWidget::Create(spot_ids::kOverlay, nullptr, nullptr);
  if (overlay_ == nullptr) overlay_ = CCoWidget::Create(spot_ids::kOverlay, nullptr, nullptr);
  if (overlay_ == nullptr) return kStatusCreateFailed;
  overlay_->SetVisible(0, 0);
  // A refused overlay has no owner, so it is deleted here, and the pointer is cleared for the
  // destructor and for Begin, which tests it.
  if (root->AddChild(overlay_, 0) != 0) {
    delete overlay_;
    overlay_ = nullptr;
    return kStatusCreateFailed;
  }
  overlayWatch_ = std::make_unique<CWidgetWatch>(overlay_);
  (void)overlay_->SetSize(root->GetWidth(), root->GetHeight(), 0);
  // The callback keeps a plain pointer to the editor, which OnKey casts back to this type.
  overlay_->SetKeyDownCallback(&OnKey, this);
  centre_ = overlay_->FindChildById(spot_ids::kCentreHandle);
  size_ = overlay_->FindChildById(spot_ids::kSizeHandle);
  row_ = overlay_->FindChildById(spot_ids::kButtonRow);
  if (centre_ == nullptr || size_ == nullptr || row_ == nullptr) return kStatusCreateFailed;
  // Both handles are required. The results of the row's buttons are dropped, so a missing one does
  // not fail Init. The row's user data slot 0 starts at side 1, which PlaceButtonRow reads and
  // updates.
  if (AddNoteButton(overlay_, spot_ids::kCentreHandle, this, controls_) == nullptr ||
      AddNoteButton(overlay_, spot_ids::kSizeHandle, this, controls_) == nullptr)
    return kStatusCreateFailed;
  (void)row_->SetUserData(0, 1);
  (void)dialogs::AddPushButton(overlay_, spot_ids::kOk, 130071u, this, controls_);
  (void)dialogs::AddPushButton(overlay_, spot_ids::kCancel, 130070u, this, controls_);
  (void)dialogs::AddPushButton(overlay_, spot_ids::kColourButton, spot_ids::kMenuIcon, this,
                               controls_);
  return kStatusOk;
}

// The record is copied, so the caller need not keep it. `start_` holds what Cancel returns to,
// while the current values change with the edits. Layout comes before the panels are hidden and
// the overlay is shown, so a failed layout leaves both as they were.
gCStatus CKV3SpotlightAnnotationEditor::Begin(const CKV3SpotlightData* record) {
  if (NoteCanvas() == nullptr) return kStatusBadParameter;
  if (record == nullptr || overlay_ == nullptr) return kStatusCreateFailed;
  start_ = *record;
  const uint32_t tint = dialogs::TintColour();
  for (CKV2Control* control : controls_) {
    if (control->GetControlId() == spot_ids::kSizeHandle)
      TintFirstChild(control->GetWidget(), tint);
    else
      (void)control->SetColour(&tint);
  }
  // A new highlight ignores the record's centre and radius but keeps its colour. The values go
  // into `start_` as well, so that the current values below are filled in the same way for both
  // cases.
  if (start_.newHighlight != 0) {
    IPoint middle{overlay_->GetWidth() / 2, overlay_->GetHeight() / 2};
    overlay_->LocalToRoot(middle);
    FPoint at{static_cast<float>(middle.x), static_cast<float>(middle.y)};
    NoteCanvas()->ViewToCanvas(&at);
    start_.centreX = at.x;
    start_.centreY = at.y;
    start_.radius = 100.0f;
  }
  currentX_ = start_.centreX;
  currentY_ = start_.centreY;
  currentRadius_ = start_.radius;
  currentColour_ = start_.colour;
  const gCStatus laid = LayoutHandles();
  if (laid != kStatusOk) return laid;
  if (CKV3PanelStateManager* states = GetUiDataManagers().GetPanelStates())
    (void)states->HideOtherPanels(nullptr, 0);
  overlay_->SetVisible(1, 1);
  // Close takes this entry off again, provided it is still on top.
  if (CBackdrop* backdrop = SpotBackdrop(overlay_)) (void)backdrop->PushModalWidget(overlay_);
  return kStatusOk;
}

// Rebuilds all positions from the canvas values, so it serves the first layout as well as a
// resized window. Any angle the size handle had is lost: it returns to the right of the centre.
gCStatus CKV3SpotlightAnnotationEditor::LayoutHandles() {
  CCanvas* canvas = NoteCanvas();
  if (canvas == nullptr) return kStatusBadParameter;
  if (overlay_ == nullptr || centre_ == nullptr || size_ == nullptr) return kStatusCreateFailed;
  if (CWidget* parent = overlay_->GetParent())
    (void)overlay_->SetSize(parent->GetWidth(), parent->GetHeight(), 0);
  // Canvas to view, view to root, root to overlay: handle positions are overlay coordinates, so
  // each step is needed before the centre can be placed.
  FPoint view{currentX_, currentY_};
  canvas->CanvasToView(&view);
  IPoint at = canvas->ViewToRoot(
      {static_cast<int32_t>(std::lround(view.x)), static_cast<int32_t>(std::lround(view.y))});
  overlay_->RootToLocal(at);
  (void)centre_->SetPosition(at.x - centre_->GetWidth() / 2, at.y - centre_->GetHeight() / 2, 0);
  const IPoint c = CentreOf(centre_);
  // Radius in pixels, with the fraction cut: zoom 0.5 and radius 100 give 50. With the centre at x
  // 400 and a handle 20 wide, the size handle's left edge is at 440.
  const int32_t reach = static_cast<int32_t>(canvas->GetZoom() * currentRadius_);
  (void)size_->SetPosition(c.x + reach - size_->GetWidth() / 2, centre_->GetPosition().y, 0);
  // Measured between top left corners, not centres, because the corners are what SetPosition takes
  // when the offset is applied.
  sizeOffset_ = {size_->GetPosition().x - centre_->GetPosition().x,
                 size_->GetPosition().y - centre_->GetPosition().y};
  PlaceButtonRow(0, 1);
  if (CCanvasHighlightOverlayManager* overlay = NoteHighlightOverlay())
    (void)overlay->SetHighlight({currentX_, currentY_}, currentRadius_, currentColour_, 0);
  return kStatusOk;
}

// Works from the stored offset instead of the radius, so the handle keeps its direction from the
// centre and no zoom is needed.
void CKV3SpotlightAnnotationEditor::PlaceSizeHandle() {
  if (centre_ == nullptr || size_ == nullptr) return;
  const IPoint at = centre_->GetPosition();
  (void)size_->SetPosition(at.x + sizeOffset_.x, at.y + sizeOffset_.y, 0);
}

// Places the row beside the circle and the size handle at its offset. With `adjust` 0 the row
// keeps its side and the offset its signs, which keeps both from jumping across during a drag;
// with 1 they may change to fit the overlay.
void CKV3SpotlightAnnotationEditor::PlaceButtonRow(uint32_t animate, uint32_t adjust) {
  if (centre_ == nullptr || size_ == nullptr || row_ == nullptr || overlay_ == nullptr) return;
  const IPoint c = CentreOf(centre_);
  const IPoint s = CentreOf(size_);
  // The radius is the pixel distance between the handles as they stand now, so both must be placed
  // before this runs: centres 30 and 40 pixels apart give 50.
  const int32_t r = static_cast<int32_t>(
      std::lround(std::hypot(static_cast<float>(s.x - c.x), static_cast<float>(s.y - c.y))));
  uint32_t side = static_cast<uint32_t>(row_->GetUserData(0));
  if (adjust != 0)
    side = notebox::AdjustRowSide(side, c.y, r, row_->GetHeight(), overlay_->GetHeight());
  const IPoint rowAt{c.x - row_->GetWidth() / 2,
                     notebox::RowTopForSide(side, c.y, r, row_->GetHeight())};
  IPoint offset = sizeOffset_;
  if (adjust != 0) {
    // A size handle whose centre is outside the overlay is mirrored about the centre handle. In an
    // overlay 800 wide, with the centre handle's left edge at 700, an offset of 150 becomes -150
    // and the left edge goes to 550.
    if (s.x < 0 || s.x > overlay_->GetWidth()) offset.x = -offset.x;
    if (s.y < 0 || s.y > overlay_->GetHeight()) offset.y = -offset.y;
  }
  const IPoint sizeAt{centre_->GetPosition().x + offset.x, centre_->GetPosition().y + offset.y};
  // Stored before anything moves, so code run by the ticks below already finds the final offset.
  sizeOffset_ = offset;
  CAppBase* app = GetApp();
  if (animate == 0 || app == nullptr || GetUiHost()->GetTransitions() == 0) {
    // A row whose side changed moves too: left where it was, the first layout would leave it
    // at the resource's place, away from the circle.
    (void)row_->SetUserData(0, side);
    (void)row_->SetPosition(rowAt.x, rowAt.y, 0);
    if (sizeAt != size_->GetPosition()) (void)size_->SetPosition(sizeAt.x, sizeAt.y, 0);
    overlay_->Invalidate(1);
    return;
  }
  (void)row_->SetUserData(0, side);
  // A pixel every 140 / r milliseconds, eased; the whole move at most a second.
  const float perPixel = 140.0f / static_cast<float>(std::max(r, 1));
  // With r at 70 a pixel takes 2 milliseconds, so a move of 100 pixels takes 200. The lower bound
  // of 1 on r avoids a division by zero when the handles' centres coincide.
  const auto track = [perPixel](int32_t from, int32_t to) {
    return std::make_unique<CTimeTrack>(static_cast<float>(from), static_cast<float>(to),
                                        perPixel * static_cast<float>(std::abs(to - from)), 0.0f, 0,
                                        1);
  };
  auto rowY = track(row_->GetPosition().y, rowAt.y);
  auto handleX = track(size_->GetPosition().x, sizeAt.x);
  auto handleY = track(size_->GetPosition().y, sizeAt.y);
  CTimer all;
  all.Start();
  // A tick can run code that closes and deletes the editor, so the token is on the stack and is
  // asked before any member is used.
  const CLifeToken life(&life_);
  (void)row_->SetX(rowAt.x, 0);
  // Only the row's y is eased; its x is set at once. If the time limit ends the loop early, the
  // exact positions set after it still finish the move.
  while ((rowY->running != 0 || handleX->running != 0 || handleY->running != 0) &&
         all.ElapsedMilliseconds() < 1000u) {
    (void)app->TickOnce();
    if (!life.Alive() || app->IsQuitting() != 0) return;
    (void)row_->SetY(static_cast<int32_t>(std::lround(rowY->GetCurrentValue())), 0);
    (void)size_->SetPosition(static_cast<int32_t>(std::lround(handleX->GetCurrentValue())),
                             static_cast<int32_t>(std::lround(handleY->GetCurrentValue())), 0);
    overlay_->Invalidate(1);
  }
  (void)row_->SetPosition(rowAt.x, rowAt.y, 0);
  (void)size_->SetPosition(sizeAt.x, sizeAt.y, 0);
  overlay_->Invalidate(1);
}

// A place that CentreHandleInside refuses returns false before anything has changed.
bool CKV3SpotlightAnnotationEditor::MoveCentreHandleTo(IPoint topLeft) {
  CCanvas* canvas = NoteCanvas();
  if (canvas == nullptr || centre_ == nullptr || overlay_ == nullptr) return false;
  if (!notebox::CentreHandleInside(topLeft, {centre_->GetWidth(), centre_->GetHeight()},
                                   {overlay_->GetWidth(), overlay_->GetHeight()}))
    return false;
  (void)centre_->SetPosition(topLeft.x, topLeft.y, 0);
  // The size handle moves along before the row is placed, since PlaceButtonRow measures the radius
  // between the two; a handle left behind would give a false distance.
  PlaceSizeHandle();
  IPoint c = CentreOf(centre_);
  overlay_->LocalToRoot(c);
  FPoint at{static_cast<float>(c.x), static_cast<float>(c.y)};
  canvas->ViewToCanvas(&at);
  currentX_ = at.x;
  currentY_ = at.y;
  // Size and colour are read back from the highlight itself, so this changes the centre alone.
  if (CCanvasHighlightOverlayManager* overlay = NoteHighlightOverlay())
    (void)overlay->SetHighlight(at, overlay->GetSize(), overlay->GetColour(), 0);
  PlaceButtonRow(0, 0);
  overlay_->Invalidate(1);
  return true;
}

bool CKV3SpotlightAnnotationEditor::MoveSizeHandleTo(IPoint topLeft) {
  CCanvas* canvas = NoteCanvas();
  if (canvas == nullptr || centre_ == nullptr || size_ == nullptr) return false;
  const IPoint c = CentreOf(centre_);
  // Computed from the wanted corner, not the widget's present place, so a refused radius leaves
  // the handle untouched.
  const FPoint handleCentre{static_cast<float>(topLeft.x + size_->GetWidth() / 2),
                            static_cast<float>(topLeft.y + size_->GetHeight() / 2)};
  // The result is in canvas units, like the current radius, which LayoutHandles multiplies by the
  // zoom to get pixels.
  const float radius = notebox::RadiusBetween(
      handleCentre, {static_cast<float>(c.x), static_cast<float>(c.y)}, canvas->GetZoom());
  // Too near the centre: the last accepted radius stays.
  if (radius < notebox::kMinHighlightRadius) return false;
  (void)size_->SetPosition(topLeft.x, topLeft.y, 0);
  if (CCanvasHighlightOverlayManager* overlay = NoteHighlightOverlay())
    (void)overlay->SetHighlight(overlay->GetCentre(), radius, overlay->GetColour(), 0);
  currentRadius_ = radius;
  PlaceButtonRow(0, 0);
  overlay_->Invalidate(1);
  return true;
}

gCStatus CKV3SpotlightAnnotationEditor::TrackCentreDrag(CKV2Control* control, IPoint grab) {
  return TrackHandleDrag(false, control, grab);
}

gCStatus CKV3SpotlightAnnotationEditor::TrackSizeDrag(CKV2Control* control, IPoint grab) {
  return TrackHandleDrag(true, control, grab);
}

// Returns after the held press has ended: 0 when there is nothing to drag, otherwise 2, even if
// the editor went away meanwhile.
gCStatus CKV3SpotlightAnnotationEditor::TrackHandleDrag(bool size, CKV2Control* control,
                                                        IPoint grab) {
  CWidget* handle = size ? size_ : centre_;
  if (GetApp() == nullptr || handle == nullptr) return 0;
  // The far-off last position makes the first step count as a move, wherever the pointer is.
  HandleDrag drag{this, size, grab, {-100000, -100000}};
  HeldPress press;
  press.widget = handle;
  press.owner = control != nullptr ? &control->Life() : &life_;
  press.step = &StepHandleDrag;
  press.context = &drag;
  const CLifeToken life(&life_);
  // The editor may be deleted during the press; in that case no member may be read, so this test
  // comes before the row is placed.
  if (RunHeldPress(press) == HeldPressEnd::kGone || !life.Alive()) return 2;
  PlaceButtonRow(1, 1);
  // A new radius moves the size handle's place about the centre.
  if (size && centre_ != nullptr && size_ != nullptr)
    sizeOffset_ = {size_->GetPosition().x - centre_->GetPosition().x,
                   size_->GetPosition().y - centre_->GetPosition().y};
  return 2;
}

int64_t CKV3SpotlightAnnotationEditor::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t) {
  auto* control = reinterpret_cast<CKV2Control*>(a);
  // `a` is a control only in the press and click messages; in a menu command it is the menu's id.
  // Looking it up among the editor's own controls comes before any call through it.
  const bool own = a != 0 && IsOwnControl(controls_, control);
  switch (id) {
    case spot_ids::kMsgControlPress: {
      if (!own) return 0;
      IPoint grab{};
      if (CAppBase* app = GetApp()) app->GetPointerPosition(grab);
      // The grab point is relative to the pressed widget, as StepHandleDrag subtracts it from the
      // pointer to find the corner.
      if (CWidget* w = control->GetWidget()) w->WindowToLocal(grab);
      if (control->GetControlId() == spot_ids::kCentreHandle) return TrackCentreDrag(control, grab);
      if (control->GetControlId() == spot_ids::kSizeHandle) return TrackSizeDrag(control, grab);
      return 0;
    }
    case spot_ids::kMsgControlClick:
      return own ? OnControlClicked(control) : 0;
    case spot_ids::kMsgWindowSized:
      (void)LayoutHandles();
      return 0;
    case spot_ids::kMsgMenuCommand:
      return OnMenuCommand(static_cast<uint32_t>(a), static_cast<uint32_t>(b));
    default:
      return 0;
  }
}

int64_t CKV3SpotlightAnnotationEditor::OnControlClicked(CKV2Control* control) {
  if (control == nullptr) return 0;
  switch (control->GetControlId()) {
    case spot_ids::kOk:
      // Close can delete the editor, so the method returns at once without using a member.
      Close(1);
      return 1;
    case spot_ids::kCancel:
      Close(0);
      return 1;
    case spot_ids::kColourButton: {
      CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
      if (menus == nullptr) return 1;
      // The request holds this array's address, so the array must live until ShowMenu has
      // returned.
      gCArray<uint32_t> marked;
      if (currentColour_ != spot_ids::kBlack) (void)marked.Add(spot_ids::kLightEntry);
      CKV3MenuInfo request;
      request.menuId = spot_ids::kColourMenu;
      request.checked = &marked;
      request.anchor = control->GetWidget();
      request.placement = 6;
      (void)menus->ShowMenu(&request, this);  // reports its own failures
      return 1;
    }
    default:
      return 0;
  }
}

int64_t CKV3SpotlightAnnotationEditor::OnMenuCommand(uint32_t menuId, uint32_t itemId) {
  if (menuId != spot_ids::kColourMenu || itemId != spot_ids::kLightEntry) return 0;
  // Anything but black turns black: a red highlight becomes black on the first choice and white on
  // the second. The handles do not depend on the colour and need no new layout.
  currentColour_ = currentColour_ == spot_ids::kBlack ? spot_ids::kWhite : spot_ids::kBlack;
  if (CCanvasHighlightOverlayManager* overlay = NoteHighlightOverlay())
    (void)overlay->SetHighlight({currentX_, currentY_}, currentRadius_, currentColour_, 1);
  return 2;
}

// Key 13 acts as OK and 27 as Cancel; other keys leave `handledBy` as it was.
gCStatus CKV3SpotlightAnnotationEditor::OnKey(void* editor, CWidget*, CWidget*& handledBy,
                                              uint32_t key) {
  auto* self = static_cast<CKV3SpotlightAnnotationEditor*>(editor);
  if (key != 13 && key != 27) return 0;
  // Set before Close, and to the main root rather than the overlay, because Close can delete the
  // editor and its overlay with it.
  handledBy = NoteMainRoot();
  self->Close(key == 13 ? 1 : 0);
  return 0;
}

void CKV3SpotlightAnnotationEditor::Close(uint32_t accepted) {
  // The flag is set before any other work, so a second call, even one made from inside this one,
  // does nothing.
  if (closed_ != 0) return;
  closed_ = 1;
  if (overlay_ != nullptr) {
    if (CBackdrop* backdrop = SpotBackdrop(overlay_)) {
      // Only our own entry comes off: another modal widget above it stays.
      gCArray<gCCmdTarget*>& stack = ModalWidgets();
      if (stack.Count() > 0 && stack[stack.Count() - 1] == overlay_) backdrop->PopModalWidget();
    }
    overlay_->SetVisible(0, 1);
  }
  CCanvasHighlightOverlayManager* overlay = NoteHighlightOverlay();
  CScriptManager* script = NoteScriptManager();
  if (accepted == 0) {
    if (overlay != nullptr) {
      // The values come from `start_`, so edits made since Begin are dropped, and nothing is
      // written to the script.
      if (start_.newHighlight == 0)
        (void)overlay->SetHighlight({start_.centreX, start_.centreY}, start_.radius, start_.colour,
                                    1);
      else
        (void)overlay->StartAnimation();
    }
  } else if (script != nullptr) {
    (void)script->SetPaused(false);
    // The pause is lifted just before this test, which only a running recording passes, and is set
    // again after the line is written. A highlight that fails the validity check is not recorded.
    if (overlay != nullptr && script->GetState() == kScriptRecordingOn &&
        IsViewRecordValid(overlay->GetEnabled(), overlay->GetSize(), overlay->GetRingWidth(),
                          overlay->GetFadeValue())) {
      const uint32_t colour = overlay->GetColour();
      (void)script->RecordCanvasHighlight(overlay->GetCentre(), overlay->GetSize(), colour);
    }
    (void)script->SetPaused(true);
  }
  // Runs after OK and Cancel alike. A recording that was running when the editor opened goes on;
  // one that was already paused stays paused.
  if (script != nullptr && start_.scriptState != kScriptRecordingPaused)
    (void)script->SetPaused(false);
  if (CKV3PanelStateManager* states = GetUiDataManagers().GetPanelStates())
    (void)states->RestoreHiddenPanels(nullptr, 0);
  // Must stay last: the deleter may destroy this object, so no member can be used after the call.
  if (SpotDeleter()) SpotDeleter()(this);
}
