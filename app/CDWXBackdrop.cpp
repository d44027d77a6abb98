/*
 * Keeps the main window's backdrop in step with the engine and the UI manager: it wires the canvas
 * view, the transform overlay and the symmetry guides, passes size changes on, and answers
 * heartbeats, presses and messages. OnWindowCreated finds the child widgets and then connects the
 * engine; the destructor disconnects it while those widgets still stand. SetSize replaces the work
 * image and the outline mask together and holds the view's centre steady. The values behind
 * MainBackdropViewValues are shared with the canvas: the outline rectangle and the toggled mode
 * that lets a canvas press end a footprint walk.
 */
#include "app/CDWXBackdrop.h"

#include <cstring>

#include "app/AppCursorHooks.h"
#include "app/CKV3UIManager.h"
#include "app/RestoredWindowSize.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/overlay/CXFormOverlayManager.h"
#include "engine/backbone/symmetry/CPaintSymmetryManager.h"
#include "engine/backbone/uihost/SettingsRecords.h"
#include "engine/layers/canvas/BackdropViewValues.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/layers/project/ScopeGuards.h"
#include "framework/core/FractalNoise.h"
#include "framework/core/MonitorQueries.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTimeStep.h"
#include "framework/shell/CWindowBase.h"
#include "framework/widgets/WidgetDataBlock.h"
#include "framework/widgets/classes/CRoRectWidget.h"
#include "ui/floating/mover/CKV3ToolTip.h"
#include "ui/panels/workbench/CKV4Workbench.h"

namespace {

constexpr uint32_t kMsgMainSurfaceReady = 0xFF000001u;
constexpr uint32_t kBackdropMsgPaintingInfo = 0xFF000005u;
constexpr uint32_t kMsgViewTopLeft = 0xFF003023u;
constexpr uint32_t kMsgResized = 0xFF00105Bu;
constexpr uint32_t kMsgStencilsChanged = 0xFF0010A9u;
constexpr uint32_t kMsgRefreshNow = 0xFF0010C1u;
constexpr uint32_t kBackdropMsgFootprints = 0xFF001089u;
constexpr uint32_t kMsgUpdateTitle = 0xFF001096u;
constexpr uint32_t kProgramTitleString = 200u;
constexpr uint32_t kBuildString = 100u;
constexpr uint32_t kDefaultBackdropColour = 0xFF535353u;
constexpr uint32_t kReferenceImageWidget = 100903u;
// SetSize raises either side to this floor, so a request of 0 by 0 becomes 30 by 30 and neither
// scratch image has an empty side.
constexpr int32_t kSmallestSide = 30;
constexpr uint32_t kAllEvents = 0xFFFFFFFFu;

// One maker serves every backdrop in the process; while it is null, MakeScratch creates the images
// itself.
CDWXBackdrop::ScratchImageMaker gScratchMaker = nullptr;

uint64_t BackdropPtr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Create may report success and still leave an image without pixels, so a non-empty image with
// none counts as out of memory. An image with a zero side rightly has none and passes. An
// installed maker's status is returned as it is, without this check.
gCStatus MakeScratch(CImageBase* image, int32_t width, int32_t height) {
  if (gScratchMaker != nullptr) return gScratchMaker(image, width, height);
  const gCStatus made = image->Create(width, height);
  if (made != kStatusOk) return made;
  return image->GetPixels() != nullptr || width == 0 || height == 0 ? kStatusOk : kStatusNoMemory;
}

}  // namespace

void CDWXBackdrop::SetScratchImageMaker(ScratchImageMaker maker) { gScratchMaker = maker; }

CDWXBackdrop::CDWXBackdrop() {
  // The widget under the pointer is kept current, for the cursor and the canvas's hover.
  SetTrackPointer(1);
  uint16_t seed[2] = {0, 0};
  SeedRandomPair(seed);
  walk_ = FootprintWalk(seed[0], seed[1]);
}

CDWXBackdrop::~CDWXBackdrop() {
  DisconnectEngine();
  // Panes made in the backdrop (the symmetry puck) let go of their widgets before it deletes them.
  if (CKV3UIManager* ui = UiManager()) ui->ReleasePanesIn(this);
  // A walk under way must not leave the canvas's next press eaten.
  if (footState_ != 0) MainBackdropViewValues().toggledMode = 0;
  delete workImage_;
  workImage_ = nullptr;
  outline_ = SelectionOutlineState{};  // its words go with the mask
  delete outlineMask_;
  outlineMask_ = nullptr;
  (void)resizeListeners_.Free();  // only frees
}

CDWXBackdrop* CDWXBackdrop::CreateMain() {
  return CreateLoadedByName<CDWXBackdrop>(gCString(u"Kolvane"), nullptr, nullptr);
}

// The stored pointer is compared with the current UI command target before it is handed out, and
// is not dereferenced for that. Once the target has changed or gone the answer is null, so callers
// test the result each time instead of using ui_ directly.
CKV3UIManager* CDWXBackdrop::UiManager() const {
  return ui_ != nullptr && GetUICommandTarget() == ui_ ? ui_ : nullptr;
}

// Looked up afresh on each call and not kept, so a replaced engine is picked up at once. The
// answer is null when the target is missing or of another type.
CDWXBackbone* CDWXBackdrop::Engine() const {
  return dynamic_cast<CDWXBackbone*>(GetEngineCommandTarget());
}

// ---- Window creation ----

gCStatus CDWXBackdrop::OnWindowCreated() {
  (void)ForwardToEngine(kMsgMainSurfaceReady, BackdropPtr(this), 0);  // a notice
  // This has to be set before ConnectEngine and the resize notice below, because UiManager()
  // answers null as long as ui_ is null.
  ui_ = dynamic_cast<CKV3UIManager*>(GetUICommandTarget());
  CWidget* view = FindChildById(kBackdropCanvasView);
  if (view == nullptr) return kStatusResourceNotFound;
  canvasView_ = view;
  // With both sides relative at 1.0, no insets and position 0, 0, the view fills its parent: in a
  // parent of 800 by 600 it is 800 by 600 and follows later sizes.
  WidgetLayout* layout = view->GetLayout();
  layout->width = 1.0f;
  layout->height = 1.0f;
  layout->relativeWidth = 1;
  layout->relativeHeight = 1;
  layout->insetWidth = 0;
  layout->insetHeight = 0;
  (void)view->SetPosition(0, 0, 0);
  view->SetOpaqueBlit(1);
  view->SetEventMask(kAllEvents, 0);
  (void)view->UpdateLayout(0);
  // Each early return from here on leaves before ConnectEngine and SetReady, so a backdrop lacking
  // one of its three widgets is neither wired to the engine nor marked ready.
  if (GuardedWidgets().Add(view) != kStatusOk) return kStatusNoMemory;
  CWidget* overlay = FindChildById(kBackdropOverlayWidget);
  if (overlay == nullptr) return kStatusResourceNotFound;
  CWidget* guides = FindChildById(kBackdropGuideWidget);
  if (guides == nullptr) return kStatusResourceNotFound;
  if (GuardedWidgets().Add(overlay) != kStatusOk || GuardedWidgets().Add(guides) != kStatusOk)
    return kStatusNoMemory;
  // The view keys come with Alt (rotate, zoom, quit): the main window passes them on.
  if (CWindowBase* window = GetWindowLink()) window->SetHandlesSystemKeys(1);
  ConnectEngine();
  // The window gave the backdrop its size before the UI manager was known here, and the pods
  // and stencils were built about a container of no size: they hear of it now, or the corner
  // pop-ups stay placed outside the window.
  if (GetWidth() > 0 && GetHeight() > 0) TellManagersResized(UiManager(), 0);
  SetReady();
  (void)UpdateTitle();
  return kStatusOk;
}

// The old size travels in one word, width in the low 32 bits and height in the high 32, as SetSize
// packs it. OnWindowCreated passes 0, which reads as an old size of 0 by 0. A null manager is
// accepted and nobody is told.
void CDWXBackdrop::TellManagersResized(CKV3UIManager* ui, uint64_t oldSize) {
  if (ui == nullptr) return;
  for (UiManagerSlot slot :
       {UiManagerSlot::kStencil, UiManagerSlot::kPod, UiManagerSlot::kReference})
    if (CKV3UIBaseObject* manager = ui->GetManager(slot))
      (void)manager->HandleMessage(kMsgResized, BackdropPtr(this), oldSize, 1);  // a notice
  // Only a shown bar hears it; asking for the workbench here would make one.
  if (ui->HasWorkbench()) {
    CKV4Workbench* workbench = ui->GetWorkbench();
    CWidget* bar = workbench->GetRootWidget();
    if (bar != nullptr && bar->IsVisible() != 0)
      (void)workbench->HandleMessage(kMsgResized, BackdropPtr(this), oldSize, 1);
  }
}

// The engine part needs the engine and both widgets, and sets wired_, without which
// DisconnectEngine does nothing. The colour part below runs whether or not the wiring took place.
void CDWXBackdrop::ConnectEngine() {
  if (ui_ == nullptr) ui_ = dynamic_cast<CKV3UIManager*>(GetUICommandTarget());
  CDWXBackbone* engine = Engine();
  CWidget* overlay = FindChildById(kBackdropOverlayWidget);
  CWidget* guides = FindChildById(kBackdropGuideWidget);
  if (engine != nullptr && overlay != nullptr && guides != nullptr) {
    if (auto* xform = dynamic_cast<CXFormOverlayManager*>(&engine->GetTransformOverlay())) {
      xform->AttachBackdrop(overlay);
      xform->SetHandleImages(CImage::CreateFromResource(kXFormCornerImageId, nullptr, nullptr),
                             CImage::CreateFromResource(kXFormEdgeImageId, nullptr, nullptr));
    }
    if (auto* symmetry = dynamic_cast<CPaintSymmetryManager*>(&engine->GetSymmetry()))
      symmetry->AttachBackdrop(guides);
    wired_ = 1;
  }
  CKV3UIManager* ui = UiManager();
  SettingsRecords* records = ui != nullptr ? ui->GetSettingsRecords() : nullptr;
  // Without settings records the backdrop keeps the background colour and image it has.
  if (records == nullptr) return;
  uint32_t colour = 0xFFFFFFFFu;
  gCMemFile blob;
  // The record holds the colour lowest byte first, so the bytes 53 53 53 FF give 0xFF535353
  // whatever the byte order of the machine. Assembling it byte by byte also avoids an unaligned
  // read.
  if (records->ReadBlob(kBackdropColourRecord, &blob) == kStatusOk && blob.GetSize() >= 4) {
    const uint8_t* p = blob.GetData();
    colour = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
             static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  }
  // All bits set stands for no colour chosen: it is the starting value, kept when the record is
  // missing or shorter than four bytes, and a record holding that same value selects the default
  // too.
  if (colour == 0xFFFFFFFFu) colour = kDefaultBackdropColour;
  SetBackgroundColour(colour);
  InvalidateRect({0, 0, GetWidth(), GetHeight()}, 0);
  SetBackgroundImage(nullptr);  // deleted unless pooled
  InvalidateRect({0, 0, GetWidth(), GetHeight()}, 0);
}

void CDWXBackdrop::DisconnectEngine() {
  // The flag is cleared before anything else, so a second call returns at once, also when the
  // engine was already gone the first time.
  if (wired_ == 0) return;
  wired_ = 0;
  CDWXBackbone* engine = Engine();
  if (engine == nullptr) return;
  // Only widgets of this tree are taken back: another backdrop may have been wired since.
  if (auto* xform = dynamic_cast<CXFormOverlayManager*>(&engine->GetTransformOverlay())) {
    CWidget* mine = FindChildById(kBackdropOverlayWidget);
    if (mine != nullptr && xform->GetWidget() == mine) xform->AttachBackdrop(nullptr);
  }
  if (auto* symmetry = dynamic_cast<CPaintSymmetryManager*>(&engine->GetSymmetry())) {
    CWidget* mine = FindChildById(kBackdropGuideWidget);
    if (mine != nullptr && symmetry->GetGuideWidget() == mine) symmetry->AttachBackdrop(nullptr);
  }
}

// ---- Title ----

gCStatus CDWXBackdrop::UpdateTitle() {
  // The title is left alone when the window or the application object is missing, and that is not
  // reported as a failure.
  CWindowBase* main = GetMainWindow();
  CAppBase* app = GetApp();
  if (main == nullptr || app == nullptr) return kStatusOk;
  // Stays null when the engine does not fill it in, and the title then takes the form without a
  // painting.
  CProjectInfo* painting = nullptr;
  (void)ForwardToEngineNoFlag(kBackdropMsgPaintingInfo, BackdropPtr(this),
                              BackdropPtr(&painting));  // a property read
  gCString title;
  app->GetString(title, kProgramTitleString, 0);
  if (title.Left(2) == u"%%") title = gCString(u"Kolvane 4");
  // Drops characters from the end of the title and stops at an empty string. With the fallback
  // "Kolvane 4", a painting named Sketch cuts two and gives "Kolvane - Sketch"; without a painting
  // one is cut, leaving "Kolvane " for the build string to follow.
  const auto cut = [&title](int32_t count) {
    const int64_t keep = title.GetLength() - count;
    title = keep > 0 ? title.Left(keep) : gCString();
  };
  if (painting != nullptr) {
    cut(2);
    title = title.Concat(gCString(u" - ")).Concat(painting->name);
  } else {
    cut(1);
    gCString build;
    app->GetString(build, kBuildString, 0);
    title = title.Concat(build);
  }
  (void)main->SetTitle(title);
  return kStatusOk;
}

// ---- Size ----

IPoint CDWXBackdrop::ViewCentre() const {
  // Half the parent's width and height, not a position: the parent's own left and top are
  // subtracted out. Halves round down, so a width of 801 gives 400. canvasView_ must be set;
  // SetSize checks it before both calls.
  const CWidget* parent = canvasView_->GetParent();
  if (parent == nullptr) parent = canvasView_;
  const IRect r = parent->GetContentBounds();
  return {(r.right - r.left) / 2, (r.bottom - r.top) / 2};
}

gCStatus CDWXBackdrop::SetSize(int32_t width, int32_t height, uint32_t redraw) {
  const IPoint oldSize{GetWidth(), GetHeight()};
  // On the first sizing there is no earlier centre to hold, so the view's offset is neither read
  // nor written back.
  const bool keepView = canvasView_ != nullptr && oldSize.x > 0 && oldSize.y > 0;
  IPoint d{0, 0};
  if (keepView) {
    IPoint offset{0, 0};
    (void)ForwardToEngineNoFlag(kMsgViewTopLeft, BackdropPtr(this),
                                BackdropPtr(&offset));  // a property read
    const IPoint centre = ViewCentre();
    // The distance from the view's offset to the centre is taken before the resize and applied to
    // the new centre afterwards. With a width of 800 and an offset of 100 it is 400 - 100 = 300;
    // at a width of 1000 the offset becomes 500 - 300 = 200, and what was in the middle stays
    // there.
    d = {centre.x - offset.x, centre.y - offset.y};
  }
  width = width < kSmallestSide ? kSmallestSide : width;
  height = height < kSmallestSide ? kSmallestSide : height;
  // Both scratch images are made before anything changes: without memory the old ones and the
  // old size stay, and the outline renderer never draws into a missing mask.
  auto* work = new CImage8();
  auto* mask = new CImage();
  // The mask holds one bit per pixel in 32-bit words, and each word is one pixel of the CImage.
  // The width is rounded up to whole words: 100 pixels need (100 + 31) >> 5 = 4 words, 128 bits,
  // of which the last 28 are spare.
  const int32_t words = static_cast<int32_t>((static_cast<uint32_t>(width) + 31u) >> 5);
  if (work == nullptr || mask == nullptr || MakeScratch(work, width, height) != kStatusOk ||
      MakeScratch(mask, words, height) != kStatusOk) {
    delete work;
    delete mask;
    return kStatusNoMemory;
  }
  // The base class is sized without a redraw; Update at the end does that, once the images, the
  // outline and the view offset all fit the new size. If the base class refuses, the new images
  // are freed and the members still hold the old ones.
  const gCStatus sized = CBackdrop::SetSize(width, height, 0);
  if (sized != kStatusOk) {
    delete work;
    delete mask;
    return sized;
  }
  delete workImage_;
  workImage_ = work;
  // The outline's bits start clear, over the new mask's words.
  for (int32_t y = 0; y < mask->GetHeight() && mask->GetPixels() != nullptr; ++y)
    std::memset(mask->GetPixels() + y * mask->GetStride(), 0, static_cast<size_t>(words) * 4);
  // The outline is bound to the new mask before the old one is deleted below, so it does not point
  // into freed pixels in between. Its row step is the image's pixels per row, which may exceed the
  // words in use; that is why the clearing above goes row by row.
  outline_.Bind(reinterpret_cast<uint32_t*>(mask->GetPixels()), mask->GetPixelsPerRow(), width,
                height);
  delete outlineMask_;
  outlineMask_ = mask;
  // The new mask is blank, so the rectangle the canvas reads must not go on describing an outline
  // drawn in the old one.
  MainBackdropViewValues().outlineRect = {0, 0, 0, 0};
  if (canvasView_ != nullptr) {
    const IPoint centre = ViewCentre();
    if (keepView) {
      IPoint offset{centre.x - d.x, centre.y - d.y};
      (void)ForwardToEngine(kMsgViewTopLeft, BackdropPtr(this),
                            BackdropPtr(&offset));  // does not fail
    }
  }
  CKV3UIManager* ui = UiManager();
  // An old size of 800 by 600 becomes 0x0000025800000320. Going through uint32_t first keeps a
  // sign from spreading into the other half.
  const uint64_t old = static_cast<uint64_t>(static_cast<uint32_t>(oldSize.x)) |
                       static_cast<uint64_t>(static_cast<uint32_t>(oldSize.y)) << 32;
  TellManagersResized(ui, old);
  for (int32_t i = 0; i < resizeListeners_.Count(); ++i)
    if (resizeListeners_[i] != nullptr)
      (void)resizeListeners_[i]->HandleMessage(kMsgResized, BackdropPtr(this), old, 1);  // a notice
  if (redraw != 0) Update();
  CWindowBase* main = GetMainWindow();
  // A full-screen size is not remembered, so the UI manager still holds the last windowed size
  // when ToggleWindowSize asks for it. Without a main window the size is remembered as well.
  if (ui != nullptr && !(main != nullptr && main->GetFullScreenFlag() != 0))
    ui->SetWindowSize({GetWidth(), GetHeight()});
  return kStatusOk;
}

IRect CDWXBackdrop::GetOutlineRect() const { return outline_.outlineRect; }

void CDWXBackdrop::SetOutlineRect(const IRect& rect) {
  outline_.outlineRect = rect;
  MainBackdropViewValues().outlineRect = rect;  // where the canvas reads it back
}

// Finds the outline through the backdrop the view sits in, so each backdrop's view draws with its
// own mask. A null view, or one under another kind of backdrop, gets the default outline. The
// pointer leads into the backdrop itself and is good only as long as that lives.
SelectionOutlineState* CDWXBackdrop::OutlineForView(CWidget* view) {
  auto* backdrop = view != nullptr ? dynamic_cast<CDWXBackdrop*>(view->GetBackdrop()) : nullptr;
  if (backdrop == nullptr) return DefaultSelectionOutlineFor(view);
  return &backdrop->outline_;
}

// Adding a listener twice keeps one entry and succeeds. The list holds bare pointers that SetSize
// calls through, so a listener has to be removed before it is destroyed.
gCStatus CDWXBackdrop::AddResizeListener(gCCmdTarget* listener) {
  for (int32_t i = 0; i < resizeListeners_.Count(); ++i)
    if (resizeListeners_[i] == listener) return kStatusOk;
  return resizeListeners_.Add(listener);
}

void CDWXBackdrop::RemoveResizeListener(gCCmdTarget* listener) {
  // Runs from the end because RemoveAt moves later entries down; going forwards would step over
  // the entry that slid into the gap.
  for (int32_t i = resizeListeners_.Count() - 1; i >= 0; --i)
    if (resizeListeners_[i] == listener) resizeListeners_.RemoveAt(i);
}

// The work image is made at least as large as both the request and the backdrop. With keepLarger 0
// it also does not shrink; any other value fits it to that size, even if smaller. Take a backdrop
// of 800 by 600, an image of 1200 by 900 and a request of 1000 by 700: 0 leaves 1200 by 900, 1
// gives 1000 by 700. SetSize later replaces the image with one of the window's size, so a larger
// one has to be asked for again.
gCStatus CDWXBackdrop::EnsureWorkImage(int32_t width, int32_t height, uint32_t keepLarger) {
  int32_t w = width > GetWidth() ? width : GetWidth();
  int32_t h = height > GetHeight() ? height : GetHeight();
  if (workImage_ != nullptr && keepLarger == 0) {
    w = w > workImage_->GetWidth() ? w : workImage_->GetWidth();
    h = h > workImage_->GetHeight() ? h : workImage_->GetHeight();
  }
  if (workImage_ != nullptr) {
    if (workImage_->GetWidth() != w || workImage_->GetHeight() != h) {
      const gCStatus resized = workImage_->Resize(w, h);
      if (resized != kStatusOk) return resized;
    }
  } else {
    auto* made = new CImage8();
    if (made == nullptr || MakeScratch(made, w, h) != kStatusOk) {
      delete made;
      return kStatusCreateFailed;
    }
    workImage_ = made;
  }
  (void)ForwardToUI(kMsgStencilsChanged, BackdropPtr(this), 0);  // a notice
  return kStatusOk;
}

// ---- Ticks and presses ----

gCStatus CDWXBackdrop::OnHeartbeat() {
  // The cursor is chosen again at most every 20 ms; a pointer over another of the program's
  // windows leaves the main window's widget out.
  static CTimer cursorClock;
  if (cursorClock.ElapsedMilliseconds() > 20) {
    CWidget* widget = GetWidgetUnderPointerIfActive();
    if (GetWidgetUnderPointerElsewhereIfActive() != nullptr) widget = nullptr;
    GetAppCursorHooks()->UpdateCursor(widget, nullptr, 1);
    cursorClock.Start();
  }
  // A canvas press ends the walk by clearing the shared mode; this side learns of it here, on the
  // next heartbeat, and must do so before StepFeet takes another step.
  if (footState_ != 0 && MainBackdropViewValues().toggledMode == 0) footState_ = 0;
  if (footState_ != 0) StepFeet();
  if (CKV3UIManager* ui = UiManager()) (void)ui->DeleteRetiredPanes();
  // The tip also closes when the pointer leaves it for the main window.
  if (CKV3UIManager* ui = UiManager())
    if (auto* tip = dynamic_cast<CKV3ToolTip*>(ui->GetToolTip()))
      (void)CKV3ToolTip::Track(tip, nullptr);
  return kStatusOk;
}

gCStatus CDWXBackdrop::HandleHeartbeat() { return CBackdrop::HandleHeartbeat(); }

gCStatus CDWXBackdrop::HandleLeftButtonDown(CWidget*& handledBy, IPoint point) {
  // No real-time stylus attachment exists here: every press takes the toolkit's path.
  return CBackdrop::HandleLeftButtonDown(handledBy, point);
}

// True keeps the platform's press-and-hold gesture off. After the two running suppressions the
// widget under the pointer decides: the canvas view does so outright, the reference image while
// its first user value is not zero. With no widget under the pointer the gesture is allowed.
bool CDWXBackdrop::DisablesPressAndHold() {
  // Strokes and the pen operations that track the pen hold the gesture off.
  if (CanvasPressAndHoldSuppression() > 0 || PressAndHoldSuppressor::GetCount() > 0) return true;
  CWidget* under = GetHoverWidget();
  if (under == nullptr) return false;
  if (under->GetId() == kBackdropCanvasView) return true;
  return under->GetId() == kReferenceImageWidget && under->GetUserData(0) != 0;
}

// The point is taken in window coordinates, since WindowToLocal turns it into the backdrop's own.
// The widget that handled the press is not passed back, and an event other than the three buttons
// answers 0.
int64_t CDWXBackdrop::ForwardButtonDown(uint32_t eventId, IPoint screenPoint) {
  IPoint local = screenPoint;
  WindowToLocal(local);
  CWidget* handledBy = nullptr;
  switch (eventId) {
    case 0xF0000005u:
      return HandleLeftButtonDown(handledBy, local);
    case 0xF0000006u:
      return HandleMiddleButtonDown(handledBy, local);
    case 0xF0000007u:
      return HandleRightButtonDown(handledBy, local);
    default:
      return 0;
  }
}

// ---- Messages ----

int64_t CDWXBackdrop::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  // An id without a case answers 0, the same as a handled message that succeeded, so a caller
  // cannot tell the two apart.
  switch (id) {
    case 0xFF00105Cu:
    case 0xFF001137u:
    case 0xFF001139u: {
      CDWXBackbone* engine = Engine();
      auto* xform = engine != nullptr
                        ? dynamic_cast<CXFormOverlayManager*>(&engine->GetTransformOverlay())
                        : nullptr;
      // The overlay answers the cursor question for any widget (0 while no transform runs):
      // asked for a pane, that would hide the cursor over every pane. Only its own widget and
      // the canvas view under it are its to answer.
      if (id == 0xFF00105Cu && xform != nullptr) {
        CCanvas* canvas = engine->GetCanvas();
        // For this one id the first parameter carries the address of the widget asked about; the
        // other two ids go to the overlay with their parameters untouched.
        auto* asked = reinterpret_cast<CWidget*>(a);
        if (asked != xform->GetWidget() && (canvas == nullptr || asked != canvas->GetViewWidget()))
          return 0;
      }
      const int64_t answer = xform != nullptr ? xform->HandleMessage(id, a, b, flag) : 0;
      return answer != 0 ? answer : 0;
    }
    case kBackdropMsgFootprints:
      // The same message starts and stops the walk: sent a second time while the feet are out, it
      // ends them.
      if (footState_ != 0) {
        EndFeet();
      } else {
        footState_ = 1;
        // The canvas ends the walk on its next press through the shared toggled mode.
        MainBackdropViewValues().toggledMode = 1;
        armTimer_.Start();
      }
      return 0;
    case kMsgUpdateTitle:
      return UpdateTitle();
    case kMsgRefreshNow:
      if (flag != 0) Update();
      return 0;
    case 0xFF0010C8u:
    case 0xFF0010C9u:
    case 0xFF0010CBu:
    case 0xFF0010CDu:
    case 0xFF0010CEu:
    case 0xFF0010CFu:
      return ShowNotice(id);
    default:
      return 0;
  }
}

// ---- Window size ----

gCStatus CDWXBackdrop::ToggleWindowSize() {
  CWindowBase* main = GetMainWindow();
  if (main == nullptr) return kStatusOk;
  // The full-screen flag decides the direction: a windowed main window goes full screen and is
  // done here, and the rest of the method brings a full-screen one back to a windowed size.
  if (main->GetFullScreenFlag() == 0) {
    FPoint keep{-1.0f, -1.0f};
    (void)main->SetPlacement(kPlaceFullScreen, keep, nullptr, 1);
    return kStatusOk;
  }
  IRect client{0, 0, 0, 0};
  main->GetClientRect(client);
  const IPoint centre{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
  gCMonitorHost& monitors = GetMonitorHost();
  gCMonitorInfo info;
  IPoint workArea{0, 0};
  // The monitor under the middle of the client area supplies the work area. If none is found or it
  // gives no information, workArea stays 0 by 0 and is passed on like that.
  const int32_t monitor = monitors.MonitorAtPoint(centre);
  if (monitor >= 0 && monitors.GetMonitorInfo(monitor, info))
    workArea = {info.workArea.right - info.workArea.left, info.workArea.bottom - info.workArea.top};
  CKV3UIManager* ui = UiManager();
  // RestoredWindowSize gets this by pointer and may change it, so it is stored back in the UI
  // manager afterwards. Without a UI manager it starts as 0 by 0 and the result is dropped.
  IPoint remembered = ui != nullptr ? ui->GetWindowSize() : IPoint{0, 0};
  const IPoint size = RestoredWindowSize({GetWidth(), GetHeight()}, workArea, &remembered);
  if (ui != nullptr) ui->SetWindowSize(remembered);
  FPoint wanted{static_cast<float>(size.x), static_cast<float>(size.y)};
  (void)main->SetPlacement(kPlaceCentreX | kPlaceCentreY, wanted, nullptr, 1);
  return kStatusOk;
}
