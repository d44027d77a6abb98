// The workbench's notices: the toolbox's, the swatch manager's and the engine's, each patching
// the items or the layout they change.
#include "content/stencils/CFrisketWidget.h"
#include "framework/core/CColourValue.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/widgets/CWidget.h"
#include "toolbox/CKV4Toolbox.h"
#include "toolbox/CKV4ToolboxObject.h"
#include "toolbox/ToolboxHost.h"
#include "toolbox/ToolboxIds.h"
#include "ui/controls/CKV2Control.h"
#include "ui/data/CKV3SwatchInfo.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/workbench/CKV4Workbench.h"
#include "ui/panels/workbench/WorkbenchIds.h"

namespace {

// Keeps the bar in step with the rest of the program by sorting incoming messages in one switch.
// Depending on the message id, a and b carry ids, numbers or addresses, and each case casts them
// to suit; the struct here is the layout b points to when swatches are removed. Read-outs and
// buttons are patched singly, while the toolbox's notices add, remove, relabel or rebuild items.
// Between the two loading notices updatesHeld_ keeps pinned items from being added one by one, and
// the end of loading rebuilds them together. Control and menu messages return their handler's
// result.
struct WorkbenchSwatchRemoval {
  int32_t id;
  int32_t wholeList;
};

uint64_t WbMsgPtr(const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }

// Only for messages whose b is an object's address; zero gives null. Some notices, such as
// kMsgObjectRemoved, carry an id in b, and that must not pass through here.
CKV4ToolboxObject* ObjectParam(uint64_t b) {
  return reinterpret_cast<CKV4ToolboxObject*>(static_cast<uintptr_t>(b));
}

}  // namespace

// Brings the tray to the length stored in the toolbox and then lays the items out again, since
// their room depends on the tray. Without a toolbox nothing changes.
void CKV4Workbench::AdoptToolboxTrayLength() {
  CKV4Toolbox* toolbox = CKV4Toolbox::Get();
  if (toolbox == nullptr) return;
  // The toolbox keeps the size as read (files round-trip); the bounds apply to the widget.
  const uint32_t stored = toolbox->GetWorkbenchSize();
  // The stored size is unsigned and may not fit an int32_t: 3000000000 becomes 2147483647 here,
  // where a plain cast would give a negative length.
  const int32_t length = stored > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(stored);
  (void)SetTrayLength(length, 0, 0);  // 2: unchanged or no tray
  // Written back after SetTrayLength, so the toolbox ends up with the number it was read with,
  // whatever bounds the tray applied.
  toolbox->SetWorkbenchSize(stored);
  LayoutItems(0, 1);
}

int64_t CKV4Workbench::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  // Read once at entry. Cases that do not test it, such as relabelling and kMsgObjectRemoved, work
  // on a hidden bar too.
  const bool shown = IsShown();
  switch (id) {
    case wbi::kMsgToolSize:
      // Without the flag it is a request on its way to the engine.
      if (flag != 0 && shown && b != 0)
        (void)UpdateSizeReadout(*reinterpret_cast<const float*>(static_cast<uintptr_t>(b)), nullptr,
                                1);
      return 0;
    case wbi::kMsgToolChanged:
    case wbi::kMsgStrokeFinished:
    case wbi::kMsgToolSettled:
      if (shown) {
        (void)UpdateToolIcon();                      // 6: the icon stays
        (void)UpdateSizeReadout(-1.0f, nullptr, 1);  // 22: the bar has no read-out
      }
      return 0;
    case 0xFF000011u:
    case 0xFF000038u:
    case 0xFF001012u:
    case 0xFF001082u:
      // The low 32 bits of b are read as signed, so 0xFFFFFFFF arrives as -1, the same value the
      // canvas case passes.
      if (shown) (void)UpdateLayerButton(static_cast<int32_t>(b), 1, 0, nullptr);
      return 0;
    case 0xFF000028u:
    case 0xFF00002Cu: {
      // These notices are not read for a state, so the engine is asked; without an answer, on
      // stays 0 and tracing shows as off.
      int32_t on = 0;
      (void)ForwardToEngineNoFlag(wbi::kMsgAutoTracing, WbMsgPtr(this), WbMsgPtr(&on));
      (void)UpdateTraceState(&on, 1);
      return 0;
    }
    case wbi::kMsgAutoTracing:
      // The case above sends this same id as a query with an address in b. Taking the state only
      // when the flag is set keeps such an address from being read as on or off.
      if (flag != 0) {
        const auto on = static_cast<int32_t>(b);
        (void)UpdateTraceState(&on, 1);
      }
      return 0;
    case wbi::kMsgColourNotice:
      if (shown && b != 0) {
        const uint32_t packed =
            PackColour(*reinterpret_cast<const CColourValue*>(static_cast<uintptr_t>(b)));
        (void)UpdateColourWell(&packed, nullptr, 1);
      }
      return 0;
    case wbi::kMsgZoom:
      if (flag != 0 && shown && b != 0)
        (void)UpdateZoomReadout(*reinterpret_cast<const float*>(static_cast<uintptr_t>(b)), nullptr,
                                0);
      return 0;
    case wbi::kMsgZoomChanged:
      if (shown) (void)UpdateZoomReadout(-1.0f, nullptr, 0);
      return 0;
    case wbi::kMsgPaintingOpened:
      if (shown) {
        (void)UpdateZoomReadout(-1.0f, nullptr, 0);
        FindCurrentLayerItem(-1);
        (void)UpdateLayerButton(-1, 1, 1, reinterpret_cast<const void*>(static_cast<uintptr_t>(b)));
      }
      return 0;
    case wbi::kMsgCanvasChanged:
      if (shown && b != 0) {
        FindCurrentLayerItem(-1);
        (void)UpdateLayerButton(-1, 1, 0, nullptr);
      }
      return 0;
    case wbi::kMsgLayerChanged:
      if (shown) FindCurrentLayerItem(static_cast<int32_t>(b));
      return 0;
    case wbi::kMsgControlClicked:
      return OnControlClicked(a);
    case wbi::kMsgControlPressed:
      return OnControlPressed(a);
    case wbi::kMsgControlRightClicked:
      return OnControlRightClicked(a);
    case wbi::kMsgMenuCommand:
      return OnMenuCommand(static_cast<uint32_t>(a), static_cast<uint32_t>(b));
    case wbi::kMsgPromptConfirmed:
      TakeTypedValue(a, b);  // a prompt of someone else's finds no key
      return 0;
    case wbi::kMsgWindowResized:
      if (shown) {
        (void)Dock(GetSide());
        // The unchanged length goes through SetTrayLength again after the bar is docked anew, and
        // the items are laid out only when it reports kStatusHandled.
        if (SetTrayLength(trayLength_, 0, 1) == kStatusHandled) LayoutItems(0, 0);
      }
      return 0;
    case wbi::kMsgStencilChanged: {
      // The stencil manager sends itself with the stencil after it: only a shown stencil is
      // read, whichever parameter names it.
      uint32_t stencil = 0;
      // The second parameter is tried only if the first names no stencil; if neither does, nothing
      // is redrawn.
      if (GetToolboxHost()->StencilIdOfParam(a, &stencil) ||
          GetToolboxHost()->StencilIdOfParam(b, &stencil))
        RedrawStencilItem(stencil);
      return 0;
    }
    case wbi::kMsgReferenceChanged: {
      uint32_t reference = 0;
      if (a != 0 && GetToolboxHost()->ReferenceIdOfPane(a, &reference))
        RedrawReferenceItem(reference);
      return 0;
    }
    case wbi::kMsgSwatchRemoved: {
      const auto* removal =
          reinterpret_cast<const WorkbenchSwatchRemoval*>(static_cast<uintptr_t>(b));
      if (removal == nullptr) return 0;
      // 0xFFFFFFFF stands for the whole list in RemoveSwatchItem. An id of -1 would turn into that
      // same number, so without wholeList it is ignored rather than clearing every swatch.
      if (removal->wholeList == 1)
        RemoveSwatchItem(0xFFFFFFFFu, 1, 1);
      else if (removal->id != -1)
        RemoveSwatchItem(static_cast<uint32_t>(removal->id), 1, 1);
      return 0;
    }
    case wbi::kMsgSwatchChanged: {
      CKV3SwatchManager* swatches = GetUiDataManagers().GetSwatches();
      CKV3SwatchInfo* record =
          swatches != nullptr ? swatches->GetSwatchInfo(static_cast<uint32_t>(b)) : nullptr;
      CKV2Control* item = FindSwatchItem(static_cast<uint32_t>(b));
      // Both the record and its item must still exist. A swatch named "%%" gets an empty label.
      if (record != nullptr && item != nullptr)
        item->SetLabel(record->name == gCString(u"%%") ? gCString() : record->name);
      return 0;
    }
    case tbx::kMsgObjectAdded:
      // Adding an object to the toolbox creates no item here; it just refreshes the label of one
      // already on the bar. New items come with kMsgObjectPinned.
      if (CKV4ToolboxObject* object = ObjectParam(b))
        if (CKV2Control* item = FindObjectItem(object->GetId()))
          item->SetLabel(object->GetDisplayName());
      return 0;
    case tbx::kMsgObjectRemoved:
      // Here b is the object's id, whereas kMsgObjectUnpinned passes its address.
      RemoveObjectItem(static_cast<uint32_t>(b), 1, 1);
      return 0;
    case 0xFF00119Eu: {
      CKV4Toolbox* toolbox = CKV4Toolbox::Get();
      CKV4ToolboxObject* object =
          toolbox != nullptr ? toolbox->FindObject(static_cast<uint32_t>(b)) : nullptr;
      CKV2Control* item = FindObjectItem(static_cast<uint32_t>(b));
      if (object != nullptr && item != nullptr) item->SetLabel(object->GetDisplayName());
      return 0;
    }
    case tbx::kMsgContentsChanged:
      AdoptToolboxTrayLength();
      return 0;
    case tbx::kMsgAllDestroyed:
      RemoveAllItems();
      return 0;
    case tbx::kMsgObjectPinned:
      // Ignored while loading, because the end of loading rebuilds the items anyway. A zero b
      // names no single object and rebuilds them all.
      if (updatesHeld_ == 0 && shown) {
        if (b == 0)
          (void)RebuildItems(1);  // 6 without a toolbox
        else
          (void)AddObjectItem(ObjectParam(b), 1, 1);
      }
      return 0;
    case tbx::kMsgObjectUnpinned:
      if (shown) {
        if (b == 0)
          RemoveAllItems();
        else
          RemoveObjectItem(ObjectParam(b)->GetId(), 1, 1);
      }
      return 0;
    case tbx::kMsgPinnedMoved:
      (void)RebuildItems(1);
      return 0;
    case tbx::kMsgSwatchPinned:
      if (updatesHeld_ == 0 && shown) (void)AddSwatchItem(static_cast<uint32_t>(b), 1, 1);
      return 0;
    case tbx::kMsgSwatchUnpinned:
      if (shown) RemoveSwatchItem(static_cast<uint32_t>(b), 1, 1);
      return 0;
    case tbx::kMsgLayerEntryValid:
      if (CKV4ToolboxObject* object = ObjectParam(b))
        RedrawItemThumbnail(FindObjectItem(object->GetId()), 1);
      return 0;
    case tbx::kMsgLoading:
      // Zero marks the start of loading and any other value its end. At the end the items are
      // rebuilt first, so that AdoptToolboxTrayLength can lay out the full set against the stored
      // tray length.
      if (b == 0) {
        updatesHeld_ = 1;
      } else {
        updatesHeld_ = 0;
        (void)RebuildItems(0);
        AdoptToolboxTrayLength();
      }
      return 0;
    default:
      return 0;
  }
}
