// The stencil's own messages and its popup menu's commands. Changes go to the engine as the
// requests the stencil manager applies (it notes the undo state, rebuilds the maps and records
// the change), so a menu change is recorded and undone as the same request from a script is.
#include <algorithm>
#include <cmath>

#include "content/stencils/CFrisketWidget.h"
#include "content/stencils/CKV3FrisketManager.h"
#include "content/stencils/StencilHost.h"
#include "content/stencils/StencilUiHost.h"
#include "engine/backbone/uihost/DialogRecords.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCFolderRef.h"
#include "framework/shell/CAppBase.h"

namespace {

constexpr uint32_t kMenuToolViewPan = 4910;
constexpr uint32_t kMenuToolViewRotate = 4911;
constexpr uint32_t kMenuToolZoom = 4912;
constexpr uint32_t kMenuCursorPan = 35;
constexpr uint32_t kMenuCursorRotate = 40;
constexpr uint32_t kMenuCursorZoom = 42;
constexpr uint32_t kMenuCursorRulerEnd = 0xFFFFFFFFu;
constexpr uint32_t kMenuKeySpace = 0x20;

constexpr uint32_t kCommandRemoveSpecificStencil = 0xB2DFA1B8u;
constexpr uint32_t kCommandShowStringPrompt = 0xB2DFA199u;

constexpr uint32_t kItemRemove = 3000000348u;
constexpr uint32_t kItemModeMaskAndEdge = 3000000349u;
constexpr uint32_t kItemModeMask = 3000000350u;
constexpr uint32_t kItemModeEdge = 3000000351u;
constexpr uint32_t kItemMirrorH = 3000000352u;
constexpr uint32_t kItemMirrorV = 3000000353u;
constexpr uint32_t kItemInvert = 3000000354u;
constexpr uint32_t kItemAddToLibrary = 3000000355u;
constexpr uint32_t kItemToolbox = 3000000691u;
constexpr uint32_t kItemShowHide = 3000000358u;
constexpr uint32_t kItemScaleReset = 3000000360u;
constexpr uint32_t kItemPinReset = 3000000361u;
constexpr uint32_t kItemRotation = 3000000362u;
constexpr uint32_t kRotationPromptText = 3000000363u;
constexpr uint32_t kItemFirstUnits = 3000000719u;
constexpr uint32_t kItemSecondUnits = 3000000723u;
// The four unit items of each edge in menu order: inches, centimetres, millimetres, pixels.
constexpr uint32_t kUnitsByItem[4] = {1, 3, 2, 0};
// The add-to-library dialog's answer, and the notice of a rescanned library category.
constexpr uint32_t kMsgFrisketAddedToLibrary = 0xFF001066u;
constexpr uint32_t kMsgFrisketLibraryRescanned = 0xFF001144u;

gCString FrisketMessagesText(uint32_t id) {
  gCString text;
  if (CAppBase* app = GetApp()) app->GetString(text, id, 0);
  return text;
}

// Message parameters are 64-bit integers, so a pointer travels as a number and the receiver casts
// it back to the type agreed for that message.
uint64_t FrisketMessagesPtr(const void* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

}  // namespace

// The meaning of a and b depends on the message: b may be a pointer to read from, a pointer to
// write to or a plain number. Only a menu choice that arrives while there is a manager returns
// kStatusHandled. The other paths return 0, and the cursor query hands its answer back through b.
int64_t CFrisketWidget::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  switch (id) {
    case kMsgFrisketCursorQuery: {
      // The sender may come as the widget or as its command target.
      if ((!ParamIsObject(a, this) && !ParamIsObject(a, static_cast<gCCmdTarget*>(this))) || b == 0)
        return 0;
      // The engine writes into this local through its address, so it has to answer before the call
      // returns. Without an answer the tool stays 0, which matches none of the tools tested below.
      uint32_t tool = 0;
      (void)ForwardToEngineNoFlag(kMsgFrisketToolQuery, FrisketMessagesPtr(this),
                                  FrisketMessagesPtr(&tool));  // an answer
      CAppBase* app = GetApp();
      uint32_t answer = kFrisketNoCursor;
      // The ruler's ends are tested first, so they win over held keys and the current tool.
      if (kind_ == FrisketKind::kRuler && app) {
        IPoint pointer{0, 0};
        app->GetPointerPosition(pointer);
        WindowToLocal(pointer);
        if (HitTestRulerEnd(pointer) >= 0) answer = kMenuCursorRulerEnd;
      }
      if (answer == kFrisketNoCursor) {
        const bool space = app && app->IsKeyDown(kMenuKeySpace) != 0;
        const bool alt = app && app->IsAltDown() != 0;
        const bool control = app && app->IsControlDown() != 0;
        // The order settles conflicts: space answers pan even with the rotate tool active, and
        // with the pan tool active a held Alt still answers pan.
        if (space || tool == kMenuToolViewPan) {
          answer = kMenuCursorPan;
        } else if (alt || tool == kMenuToolViewRotate) {
          answer = kMenuCursorRotate;
        } else if (control || tool == kMenuToolZoom) {
          answer = kMenuCursorZoom;
        }
      }
      // The pin's fade starts anew only when the stencil has a cursor of its own to offer.
      if (answer != kFrisketNoCursor) RestartPinFade();
      *reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(b)) = answer;
      return 0;
    }
    case kMsgFrisketRotationAnswer: {
      const auto* text = reinterpret_cast<const gCString*>(static_cast<uintptr_t>(b));
      if (!text) return 0;
      // Typed degrees become turns: 90 gives 0.25, and 450 is first limited to 360 and gives 1.0.
      const int32_t degrees = std::clamp(text->ToInt(), 0, 360);
      FrisketPair pair{this, 0, static_cast<float>(degrees) / 360.0f};
      (void)ForwardToEngine(kMsgFrisketRotation, FrisketMessagesPtr(this),
                            FrisketMessagesPtr(&pair));
      return 0;
    }
    case kMsgFrisketResolution:
    case kMsgFrisketUnits:
      // Bitmap and circle stencils ignore these notices. A ruler's rectangle may stay the same
      // when units change, so dirty_ is set to have UpdatePlacement draw the content anyway.
      if (flag != 0 && kind_ == FrisketKind::kRuler) {
        dirty_ = 1;
        (void)UpdatePlacement(0);
      }
      return 0;
    case kMsgFrisketMenuChoice:
      // Here a is the menu and b the chosen item. The command's own status is dropped, so the
      // message counts as handled even if the command did nothing.
      if (!manager_) return 0;
      (void)HandleMenuCommand(static_cast<uint32_t>(a), static_cast<uint32_t>(b));
      return kStatusHandled;
    case kMsgFrisketAddedToLibrary: {
      StencilUiHost* host = GetStencilUiHost();
      const auto* path = reinterpret_cast<const gCFPath*>(static_cast<uintptr_t>(b));
      // The dialog was opened with kItemAddToLibrary as its id, and the comparison keeps out
      // answers that belong to other dialogs.
      if (host->GetAddToLibraryDialogId(a) != kItemAddToLibrary || path == nullptr) return 0;
      CKV3ResourceCollection* library = manager_ ? manager_->GetLibrary() : nullptr;
      // The dialog put the file in the user folder of the chosen category, under its own name.
      uint32_t category = 0xFFFFFFFFu;
      gCFolderRef folder;
      if (library && gCFPath::GetFolderRef(*path, &folder) == kStatusOk) {
        gCString name;
        folder.GetName(&name);
        category = host->FindCategory(library, name);
      }
      // The export comes first so that the file exists when the category is scanned, and a failed
      // export causes no rescan.
      if (ExportImage(*path) == kStatusOk && category != 0xFFFFFFFFu) {
        host->RescanCategory(library, category);
        (void)ForwardToUI(kMsgFrisketLibraryRescanned, FrisketMessagesPtr(this), category);
      }
      return 0;
    }
    default:
      return 0;
  }
}

// Runs one item of the stencil's popup menus. The two unit menus are dealt with first, and unknown
// menus or items are ignored with kStatusOk. Most changes are sent to the engine as a request;
// units and visibility are changed directly.
gCStatus CFrisketWidget::HandleMenuCommand(uint32_t menuId, uint32_t itemId) {
  const uint64_t self = FrisketMessagesPtr(this);
  if (menuId == kRulerFirstUnitsMenu || menuId == kRulerSecondUnitsMenu) {
    if (kind_ != FrisketKind::kRuler) return kStatusOk;
    const uint32_t first = menuId == kRulerFirstUnitsMenu ? kItemFirstUnits : kItemSecondUnits;
    // This check also guards the table index below: the third item of the second menu, 3000000725,
    // gives index 2 and so unit 2, millimetres.
    if (itemId < first || itemId >= first + 4) return kStatusOk;
    const uint32_t units = kUnitsByItem[itemId - first];
    const uint32_t now = menuId == kRulerFirstUnitsMenu ? firstUnits_ : secondUnits_;
    if (units == now) return kStatusOk;
    // SetUnits takes both edges at once, so the edge that was not chosen is passed its present
    // unit.
    if (menuId == kRulerFirstUnitsMenu)
      SetUnits(units, secondUnits_);
    else
      SetUnits(firstUnits_, units);
    dirty_ = 1;
    return UpdatePlacement(1);
  }
  if (menuId != kFrisketMenu && menuId != kRulerMenu) return kStatusOk;
  switch (itemId) {
    case kItemToolbox:
      GetStencilUiHost()->AddStencilToToolbox(id_);
      return kStatusOk;
    case kItemAddToLibrary: {
      CKV3ResourceCollection* library = manager_ ? manager_->GetLibrary() : nullptr;
      // Adding to the library needs an image to export, so a stencil without levels, such as a
      // ruler that never had one, stops here.
      if (levelCount_ == 0 || !levels_[0] || library == nullptr) return kStatusOk;
      return GetStencilUiHost()->ShowAddToLibrary(library, FrisketMessagesText(kItemAddToLibrary),
                                                  gCString(u".png"), kItemAddToLibrary, this);
    }
    case kItemRemove:
      // The command deletes this stencil: nothing of it may be touched after the call.
      if (UiHost* host = GetUiHost())
        (void)host->HandleCommand(kCommandRemoveSpecificStencil, this, this);
      return kStatusOk;
    case kItemModeMask:
    case kItemModeMaskAndEdge:
    case kItemModeEdge: {
      const uint32_t mode = itemId == kItemModeMask ? 0u : itemId == kItemModeMaskAndEdge ? 1u : 2u;
      // Kept in a local because the request below can change mode_, and the map tests after it
      // need the old value.
      const uint32_t before = mode_;
      if (mode == before) return kStatusOk;
      FrisketPair pair{this, mode, 0.0f};
      (void)ForwardToEngine(kMsgFrisketMode, self, FrisketMessagesPtr(&pair));
      // The maps the old mode fed and the new one does not.
      if (manager_ && mode == 0 && before != 0) (void)manager_->RebuildRulerMap(WidgetRect());
      // Going from mode 1 to 0 rebuilds the ruler map and from 1 to 2 the stencil map; going from
      // 0 to 1 rebuilds neither here.
      if (manager_ && mode == 2 && before != 2) {
        IRect bounds;
        (void)manager_->RebuildStencilMap(GetCanvasBounds(bounds));
      }
      InvalidateContent(0);
      return kStatusOk;
    }
    case kItemMirrorH:
    case kItemMirrorV:
    case kItemInvert: {
      const uint32_t now = itemId == kItemMirrorH   ? mirrorH_
                           : itemId == kItemMirrorV ? mirrorV_
                                                    : inverted_;
      const uint32_t message = itemId == kItemMirrorH   ? kMsgFrisketMirrorH
                               : itemId == kItemMirrorV ? kMsgFrisketMirrorV
                                                        : kMsgFrisketInvert;
      // The request names the wanted state instead of asking for a toggle: a flag that is off
      // sends 1, one that is on sends 0.
      FrisketPair pair{this, now ? 0u : 1u, 0.0f};
      (void)ForwardToEngine(message, self, FrisketMessagesPtr(&pair));
      InvalidateContent(0);
      return kStatusOk;
    }
    case kItemShowHide: {
      // Show is called directly and not through a request, so this branch gives the engine its
      // notice beforehand and does its own recording afterwards.
      if (manager_) (void)manager_->ForwardToEngine(kMsgFrisketBeforeChange, this);
      const uint32_t visible = IsVisible() ? 0u : 1u;
      const gCStatus status = Show(visible, 1, 1);
      if (manager_ && manager_->GetRecorderState() == 1) manager_->RecordShowFrisket(this, visible);
      return status;
    }
    case kItemScaleReset: {
      // The third value is the new scale, 1.0.
      FrisketPair pair{this, 0, 1.0f};
      (void)ForwardToEngine(kMsgFrisketScaleReset, self, FrisketMessagesPtr(&pair));
      return kStatusOk;
    }
    case kItemPinReset:
      (void)ForwardToEngine(kMsgFrisketPinReset, self, self);
      return kStatusOk;
    case kItemRotation: {
      const IRect r = GetContentBounds();
      // The prompt is placed at the middle of the widget, converted from the parent's coordinates
      // to the root's when there is a parent.
      IPoint centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
      if (CWidget* parent = GetParent()) parent->LocalToRoot(centre);
      // rotation_ is kept in turns, so 0.25 is offered as 90. Rounding to whole degrees affects
      // only the text shown; rotation_ itself is not touched here.
      const auto degrees = static_cast<int32_t>(std::lround(rotation_ * 360.0f));
      CKV3StringPromptSetup setup(kRotationPromptText, centre, gCString::FromInt(degrees), 0,
                                  gCString(), -1);
      if (UiHost* host = GetUiHost())
        (void)host->HandleCommand(kCommandShowStringPrompt, &setup, this);
      return kStatusOk;
    }
    default:
      return kStatusOk;
  }
}
