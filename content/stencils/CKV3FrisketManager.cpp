/*
 * Brings stencils onto the canvas and takes them off again, and answers what a stencil asks about
 * the view, the engine and the script recorder. Init normally comes first, as it fetches the
 * canvas and the container that placing rests on. Adding then runs in a fixed order: make the
 * stencil, size it for the current view, turn the wanted position into a canvas location, insert
 * it, tell the engine. The list of active stencils is the shared state that lookups walk from the
 * front, and a stencil has to leave it before its memory goes.
 */
#include "content/stencils/CKV3FrisketManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "content/stencils/CFrisketWidget.h"
#include "content/stencils/CWidgetEffectFrisketShadow.h"
#include "content/stencils/StencilToolHooks.h"
#include "content/stencils/StencilUiHost.h"
#include "content/stencils/StencilUndoPeer.h"
#include "engine/backbone/core/EngineMembers.h"
#include "engine/layers/canvas/CCanvas.h"
#include "framework/core/FractalNoise.h"
#include "framework/image/CImage.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTextList.h"
#include "framework/widgets/CImWidget.h"

namespace {

constexpr uint32_t kStencilContainerId = 7;

}  // namespace

// Averages the record's last two values and multiplies by the average factor: values 4 and 6 with
// factors 1 and 3 give 5 * 2 = 10. The test is written as a negated >= so that NaN, which fails
// every comparison, also ends up at 0.001.
float ScriptPlaybackScaleSize(const float record[4], float factorX, float factorY) {
  const float size = (record[2] + record[3]) / 2.0f * ((factorX + factorY) / 2.0f);
  if (!(size >= 0.001f)) return 0.001f;
  return std::min(size, 1000.0f);
}

CKV3FrisketManager::CKV3FrisketManager() {
  uint16_t seed[2] = {0, 0};
  SeedRandomPair(seed);
  random_.s0 = seed[0];
  random_.s1 = seed[1];
}

CKV3FrisketManager::~CKV3FrisketManager() {
  // The container owns the stencils; those still listed must not call back into a manager
  // that is gone.
  for (CFrisketWidget* stencil : active_) stencil->SetManager(nullptr);
  TheStencilToolHooks()->Detach(this);
  // The peer may have been given to another manager since, so its link is cleared only while it
  // still points here.
  if (undoPeer_ && undoPeer_->GetManager() == this) undoPeer_->SetManager(nullptr);
  if (library_ && libraryHost_) libraryHost_->DeleteLibrary(library_);
}

void CKV3FrisketManager::SetUndoPeer(StencilUndoPeer* peer) {
  undoPeer_ = peer;
  if (peer) peer->SetManager(this);
}

// The engine answers by writing through the address of canvas_. A null root, or one without the
// container child, is no error: container_ then stays null and the returned status is that of the
// library set-up alone.
gCStatus CKV3FrisketManager::Init(CWidget* root) {
  ForwardToEngineNoFlag(kMsgFrisketAskCanvas, reinterpret_cast<uint64_t>(this),
                        reinterpret_cast<uint64_t>(&canvas_));
  if (root) {
    container_ = root->FindChildById(kStencilContainerId);
    if (container_) {
      container_->SetEventMask(512, 0);
      // It lies over the whole view: a press only its stencils take, the rest goes to the
      // canvas, which paints only where the view itself is the widget under the pen.
      container_->SetClickThreshold(256);
    }
  }
  TheStencilToolHooks()->Attach(this);
  return SetUpLibrary();
}

// ---- View values ----

bool CKV3FrisketManager::HasView() { return canvas_ && canvas_->GetViewWidget(); }
// Without a canvas the view values fall back to neutral ones (zoom 1, no rotation, empty
// rectangles), so callers can compute with them unchecked.
float CKV3FrisketManager::GetZoom() { return canvas_ ? canvas_->GetZoom() : 1.0f; }
float CKV3FrisketManager::GetViewRotation() { return canvas_ ? canvas_->GetRotation() : 0.0f; }
IRect CKV3FrisketManager::GetViewRect() { return canvas_ ? canvas_->GetViewRect() : IRect{}; }
IPoint CKV3FrisketManager::GetCanvasSize() {
  return canvas_ ? IPoint{canvas_->GetWidth(), canvas_->GetHeight()} : IPoint{};
}

double CKV3FrisketManager::GetDocumentResolution() {
  float resolution = 0;  // stays 0 without an engine: the rulers then take 75
  (void)ForwardToEngineNoFlag(kMsgFrisketResolution, reinterpret_cast<uint64_t>(this),
                              reinterpret_cast<uint64_t>(&resolution));
  return resolution;
}

// Scales by the zoom, turns about the view's centre, then adds the view's origin; the rotation is
// in whole turns. With zoom 2, a quarter turn and a 200 by 100 view at the origin, (100, 25)
// scales to (200, 50), lies (100, 0) from the centre, and comes out as (100, 150). The result is
// written last, so out may be the same object as point.
FPoint& CKV3FrisketManager::CanvasToView(FPoint& out, const FPoint& point) const {
  const IRect r = canvas_ ? canvas_->GetViewRect() : IRect{};
  const float zoom = canvas_ ? canvas_->GetZoom() : 1.0f;
  const double a = (canvas_ ? canvas_->GetRotation() : 0.0f) * 2.0 * std::numbers::pi;
  const double cx = (r.right - r.left) / 2.0, cy = (r.bottom - r.top) / 2.0;
  const double x = static_cast<double>(point.x * zoom) - cx;
  const double y = static_cast<double>(point.y * zoom) - cy;
  out = {static_cast<float>(x * std::cos(a) - y * std::sin(a) + cx + r.left),
         static_cast<float>(x * std::sin(a) + y * std::cos(a) + cy + r.top)};
  return out;
}

// Undoes CanvasToView step by step in reverse: origin and centre off, the opposite turn, centre
// back on, and the zoom divided out last. The example there runs backwards, (100, 150) giving
// (100, 25). A change to one of the two needs the matching change in the other, or stencils land
// away from the pointer.
FPoint& CKV3FrisketManager::ViewToCanvas(FPoint& out, const FPoint& point) const {
  const IRect r = canvas_ ? canvas_->GetViewRect() : IRect{};
  const float zoom = canvas_ ? canvas_->GetZoom() : 1.0f;
  const double a = (canvas_ ? canvas_->GetRotation() : 0.0f) * 2.0 * std::numbers::pi;
  const double cx = (r.right - r.left) / 2.0, cy = (r.bottom - r.top) / 2.0;
  const double x = static_cast<double>(point.x) - r.left - cx;
  const double y = static_cast<double>(point.y) - r.top - cy;
  const double ux = x * std::cos(a) + y * std::sin(a) + cx;
  const double uy = -x * std::sin(a) + y * std::cos(a) + cy;
  out = {static_cast<float>(ux / zoom), static_cast<float>(uy / zoom)};
  return out;
}

FPoint CKV3FrisketManager::CanvasToView(FPoint canvas) {
  FPoint out;
  return CanvasToView(out, canvas);
}

FPoint CKV3FrisketManager::ViewToCanvas(FPoint view) {
  FPoint out;
  return ViewToCanvas(out, view);
}

// Nothing moved, so the same rectangle serves as the extent both before and after the change.
gCStatus CKV3FrisketManager::RebuildStencilMap(const IRect& canvasRect) {
  return UpdateStencilMap(canvasRect, canvasRect);
}

gCStatus CKV3FrisketManager::RebuildRulerMap(const IRect& viewRect) {
  return UpdateRulerMap(viewRect, viewRect);
}

int64_t CKV3FrisketManager::ForwardToEngine(uint32_t message, CFrisketWidget* stencil) {
  uint64_t param = reinterpret_cast<uint64_t>(stencil);
  // The journal keeps stencils by id and reads the id its notices point at.
  const bool journal = message == kMsgFrisketBeforeChange || message == kMsgFrisketBeforeRemove ||
                       message == kMsgFrisketAdded;
  if (stencil && journal) param = reinterpret_cast<uint64_t>(stencil->GetIdSlot());
  const uint64_t sender = message == kMsgFrisketAdded ? reinterpret_cast<uint64_t>(stencil)
                                                      : reinterpret_cast<uint64_t>(this);
  // Qualified because the class's own two-parameter ForwardToEngine hides this one. For the added
  // notice the sender is the stencil itself; for the others it is the manager.
  return gCCmdTarget::ForwardToEngine(message, sender, param);
}

uint32_t CKV3FrisketManager::GetRecorderState() {
  EngineScriptManager* script = Script();
  return script ? script->GetState() : 0;
}

void CKV3FrisketManager::RecordFrisketXForm(CFrisketWidget* stencil) {
  EngineScriptManager* script = Script();
  if (script && script->GetState() == 1) script->RecordFrisketXForm(stencil);
}

void CKV3FrisketManager::RecordShowFrisket(CFrisketWidget* stencil, uint32_t visible) {
  EngineScriptManager* script = Script();
  if (script && script->GetState() == 1) script->RecordShowFrisket(stencil, visible);
}

// ---- The list ----

int32_t CKV3FrisketManager::IndexOfFrisket(const CFrisketWidget* stencil) const {
  if (!stencil) return -1;
  for (int32_t i = 0; i < active_.Count(); ++i)
    if (active_[i] == stencil) return i;
  return -1;
}

CFrisketWidget* CKV3FrisketManager::FindFrisketParam(uint64_t param) const {
  for (CFrisketWidget* stencil : active_)
    if (ParamIsObject(param, stencil)) return stencil;
  return nullptr;
}

CFrisketWidget* CKV3FrisketManager::GetFrisket(uint32_t id) const {
  for (CFrisketWidget* stencil : active_)
    if (stencil->GetId() == id) return stencil;
  return nullptr;
}

// -1 marks a stencil without a saved id, so a search for -1 finds nothing instead of the first
// such stencil.
CFrisketWidget* CKV3FrisketManager::GetFrisketBySavedId(int32_t savedId) const {
  for (CFrisketWidget* stencil : active_)
    if (stencil->GetSavedId() != -1 && stencil->GetSavedId() == savedId) return stencil;
  return nullptr;
}

IRect CKV3FrisketManager::WidgetRectOf(CFrisketWidget* stencil) const {
  return stencil->GetContentBounds();
}

// Only unlists the stencil and never deletes it. One that is not listed, null included, is
// ignored, so a second call for the same stencil does nothing.
void CKV3FrisketManager::RemoveFrisket(CFrisketWidget* stencil) {
  const int32_t index = IndexOfFrisket(stencil);
  if (index < 0) return;
  // Hidden before the refresh and while still listed, so that the maps are rebuilt with the
  // stencil already invisible.
  stencil->SetVisible(0, 0);
  const gCStatus status = RefreshMaps(stencil);
  // A destructor has nobody to tell: a map that could not follow is noted, and the stencil
  // still leaves the list, which must never hold a deleted stencil.
  if (status != kStatusOk) {
    ++removalMapFailures_;
    std::fprintf(stderr, "kolvane: stencil maps not rebuilt on removal (status %d)\n",
                 static_cast<int>(status));
  }
  active_.RemoveAt(index);
}

// Inside a parent, DetachFromParent also deletes the stencil and its pin widget; without one a
// plain delete is enough. Either way the pointer is dead afterwards.
void CKV3FrisketManager::DiscardFrisket(CFrisketWidget* stencil) {
  if (stencil->GetParent()) {
    stencil->DetachFromParent();
  } else {
    delete stencil;
  }
}

// Gives a view point, or 0/0 without a view. In a view 1000 wide, a draw of 0.5 puts x at 650, or
// at 800 when the view has a backdrop. That case draws a third number, so the generator moves on
// by three steps instead of two.
FPoint CKV3FrisketManager::RandomPlace() {
  CWidget* view = canvas_ ? canvas_->GetViewWidget() : nullptr;
  const float w = view ? static_cast<float>(view->GetWidth()) : 0.0f;
  const float h = view ? static_cast<float>(view->GetHeight()) : 0.0f;
  FPoint place;
  place.y = h * (0.5f + 0.3f * random_.Next());
  place.x = w * (0.5f + 0.3f * random_.Next());
  if (view && view->GetBackdrop()) place.x = w * (0.7f + 0.2f * random_.Next());
  return place;
}

// Needs a canvas with a view widget, which AddFrisket checks beforehand. The base size d is a
// third of the view's mean side in canvas pixels: a 1200 by 600 view at zoom 2 gives 1800 / 6 / 2
// = 150.
void CKV3FrisketManager::InitialScaleAndRuler(CFrisketWidget* stencil, int32_t kind, float* scale,
                                              int32_t lowest, int32_t highest) {
  CWidget* view = canvas_->GetViewWidget();
  const float zoom = canvas_->GetZoom();
  const float d = static_cast<float>(view->GetWidth() + view->GetHeight()) / 6.0f / zoom;
  const IRect& b = stencil->GetImageBounds();
  const int32_t side = std::max(b.right - b.left, b.bottom - b.top);
  // A bitmap's longer side is scaled to d, so 600 mask pixels with d = 150 give 0.25; without mask
  // levels a side of 400 is assumed. Other kinds get the inverse of the zoom, which cancels it on
  // screen.
  if (kind == 0) {
    *scale = stencil->GetLevelCount() > 0 && side > 0 ? d / static_cast<float>(side) : d / 400.0f;
  } else {
    *scale = 1.0f / zoom;
  }
  if (kind != static_cast<int32_t>(FrisketKind::kRuler)) return;
  // Truncated to whole pixels before clamping: d = 150 gives 182.85, so 182, while d = 50 gives 60
  // and is raised to a lowest of 100.
  const float length =
      static_cast<float>(std::clamp(static_cast<int32_t>(std::trunc(d * 1.219f)), lowest, highest));
  if (length != stencil->GetRulerLength()) {
    stencil->SetRulerLength(length);
    stencil->MarkDirty();
  }
  (void)stencil->UpdatePlacement(1);
  uint32_t units = 1;
  if (ForwardToEngineNoFlag(kMsgFrisketUnits, reinterpret_cast<uint64_t>(this),
                            reinterpret_cast<uint64_t>(&units)) != 0) {
    // A nonzero return means the engine answered. Pixels (0) become inches (1) for the second
    // edge, and values from 4 up leave the ruler's units as they are.
    if (units == 0) units = 1;
    if (units < 4 && units != stencil->GetSecondUnits()) {
      stencil->SetUnits(stencil->GetFirstUnits(), units);
      stencil->MarkDirty();
      (void)stencil->UpdatePlacement(0);
    }
  }
}

CFrisketWidget* CKV3FrisketManager::MakeFrisket(CImage8* image, int32_t kind, uint32_t mode,
                                                gCStatus* status) {
  auto* stencil = new CFrisketWidget();
  if (stencil && !stencil->IsWhole()) {
    delete stencil;
    stencil = nullptr;
  }
  if (!stencil) {
    // The image was to be taken over.
    delete image;
    *status = kStatusNoMemory;
    return nullptr;
  }
  stencil->SetManager(this);
  if (image) {
    *status = stencil->SetStencilImage(*image);
    // The stencil may already hold the image as a mask level, so only the stencil is deleted;
    // deleting the image too could free it twice.
    if (*status != kStatusOk) {
      delete stencil;
      return nullptr;
    }
  } else if (kind != -1 && kind != 0) {
    // Reached only without an image, since SetStencilImage sets the kind itself. Kinds -1 and 0
    // leave it at kNone, which AddFrisket then sizes as kind 0.
    stencil->SetKind(static_cast<FrisketKind>(kind));
  }
  if (stencil->GetMode() != mode) {
    stencil->SetMode(mode);
    (void)stencil->UpdatePlacement(0);
  }
  *status = kStatusOk;
  return stencil;
}

// Takes the stencil to be the last in the list, so it has to be called right after the insertion,
// before the list changes again. The record lives on the stack and is valid only during the call.
void CKV3FrisketManager::SendListed(CFrisketWidget* stencil) {
  struct {
    int32_t position;
    CFrisketWidget* stencil;
  } listed{active_.Count() - 1, stencil};
  gCCmdTarget::ForwardToEngine(kMsgFrisketListed, reinterpret_cast<uint64_t>(this),
                               reinterpret_cast<uint64_t>(&listed));
}

CFrisketWidget* CKV3FrisketManager::AddFrisket(CImage8* image, int32_t kind, uint32_t mode,
                                               IPoint& position, const gCString& name) {
  // Checked before anything is made, because the sizing below uses the canvas and its view widget
  // without testing them.
  if (!HasView()) {
    // Taken over on every path, so a caller never frees what a stencil may hold.
    if (image && !image->GetPooled()) delete image;
    return nullptr;
  }
  gCStatus made = kStatusOk;
  CFrisketWidget* stencil = MakeFrisket(image, kind, mode, &made);
  if (!stencil) return nullptr;
  stencil->SetName(name);
  float scale = 1.0f;
  InitialScaleAndRuler(
      stencil,
      static_cast<int32_t>(stencil->GetKind()) < 0 ? 0 : static_cast<int32_t>(stencil->GetKind()),
      &scale, 100, 1000);
  FPoint place;
  // One matching coordinate is enough: {-1, 40} also means a random place. The -1 test comes
  // first, so {-1, -2} is random too.
  if (position.x == -1 || position.y == -1) {
    place = RandomPlace();
  } else if (position.x == -2 || position.y == -2) {
    IPoint pointer{0, 0};
    if (CAppBase* app = GetApp()) app->GetPointerPosition(pointer);
    if (container_) container_->WindowToLocal(pointer);
    // Written back so that the caller learns which container point the pointer marker stood for.
    position = pointer;
    place = {static_cast<float>(pointer.x), static_cast<float>(pointer.y)};
  } else {
    place = {static_cast<float>(position.x), static_cast<float>(position.y)};
  }
  FPoint location;
  ViewToCanvas(location, place);
  // Locations count from the canvas centre, while ViewToCanvas counts from the top-left: on an 800
  // by 600 canvas, (500, 200) becomes (100, -100).
  location = {location.x - static_cast<float>(canvas_->GetWidth()) / 2.0f,
              location.y - static_cast<float>(canvas_->GetHeight()) / 2.0f};
  if (InsertFrisket(stencil, scale, 0.0f, location) != kStatusOk) {
    // Insertion can fail before or after the stencil got its parent, and DiscardFrisket deals with
    // both.
    DiscardFrisket(stencil);
    return nullptr;
  }
  // Sent only after a successful insertion, when the list position it reports exists.
  SendListed(stencil);
  gCCmdTarget::ForwardToEngine(kMsgFrisketModified, 0, 0);
  return stencil;
}
