// What the layer panel does when the engine reports a change and when the user clicks its
// buttons: notices update rows in place or rebuild them, clicks become commands or menus.
#include "engine/backbone/uihost/CommandParameter.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/commands/LayerMessages.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/Geometry.h"
#include "framework/shell/CAppBase.h"
#include "framework/widgets/CWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/CKV3LayerPane.h"
#include "ui/panels/PanelIds.h"

namespace {

namespace lpa = layer_pane_ids;

// Two dispatchers carry the traffic here. Engine notices enter through OnPaneMessage, where the
// payload b is a record pointer or a layer index depending on the id, and leave as calls to the
// row updaters. Clicks enter through OnControlChanged, which picks an action by widget id, or by
// the enclosing box for the shared box button, and takes the layer index from the control id. A
// click ends in a command, a menu or a write to the engine; the rows' icons and labels are brought
// up to date on the notice side.
constexpr uint32_t kMsgRowsChanged = 0xFF001001u;
constexpr uint32_t kMsgPaintingSize = 0xFF000002u;
constexpr uint32_t kMsgCurrentChanged = 0xFF001005u;
constexpr uint32_t kMsgRevealNotice = 0xFF00100Du;
constexpr uint32_t kMsgLayerCleared = 0xFF001012u;
constexpr uint32_t kMsgLayerFilled = 0xFF001082u;
constexpr uint32_t kMsgContentChanged = 0xFF000038u;
constexpr uint32_t kMsgThumbnailsChanged = 0xFF001063u;
constexpr uint32_t kAltKey = 0x12u;

uint64_t ActionPtr(const void* p) { return reinterpret_cast<uint64_t>(p); }

// Keeps the low 32 bits, so a payload of 0xFFFFFFFF becomes -1. RefreshThumbnail reads -1 as the
// current layer, while the thumbnails notice reads it as all rows.
int32_t ParamIndex(uint64_t b) { return static_cast<int32_t>(static_cast<uint32_t>(b)); }

// The parameter of a property notice: the layer's record, or null.
const LayerProp* PropOf(uint64_t b) { return reinterpret_cast<const LayerProp*>(b); }

// The box (113053 to 113056) that holds a button widget 113075, or 0.
uint32_t BoxOf(CWidget* widget) {
  CWidget* parent = widget != nullptr ? widget->GetParent() : nullptr;
  return parent != nullptr ? parent->GetId() : 0u;
}

}  // namespace

// Returns 0 for handled and unknown ids alike. The exceptions are a null project record and a
// failed query for the current layer, whose status is passed on.
int64_t CKV3LayerPane::OnPaneMessage(uint32_t id, uint64_t, uint64_t b, int32_t flag) {
  switch (id) {
    case kMsgPaneShutDown:
      // The rows go while their widgets stand: the shut-down releases the tree next, and the
      // destruction after it finds no row left to clear.
      ClearRows();
      // ScrollToLayer and DropIndexAt test list_ for null, so a call that comes after this finds
      // no row instead of using a released widget.
      list_ = nullptr;
      return 0;
    case kMsgRowsChanged:
      if (b != 0) (void)RebuildRows(1, 0);
      return 0;
    case kMsgRasterise:
      (void)RebuildRows(1, 0);
      return 0;
    case kMsgPaintingSize: {
      const auto* info = reinterpret_cast<const CProjectInfo*>(b);
      if (info == nullptr) return kStatusBadParameter;
      // The size is fitted before the rebuild, so that the new rows are made with it already in
      // place.
      FitThumbnailSize(info->width, info->height);
      (void)RebuildRows(1, 0);
      return 0;
    }
    case kMsgCurrentChanged:
      OnCurrentLayerChanged(ParamIndex(b));
      return 0;
    case kMsgRevealNotice:
      ScrollToLayer(ParamIndex(b), 1, 1);
      return 0;
    case kMsgLayerOpacity:
      // A number of -1.0 may pass through here: UpdateOpacityDial takes it as a request to ask the
      // engine for the opacity.
      if (flag != 0 && PropOf(b) != nullptr)
        UpdateOpacityDial(PropOf(b)->index, PropOf(b)->number, 1, nullptr);
      return 0;
    case kMsgLayerVisibility:
      // A number of exactly -1.0 turns into index -1, which makes UpdateVisibilityIcons go over
      // all rows instead of one.
      if (const LayerProp* prop = PropOf(b))
        UpdateVisibilityIcons(prop->number == -1.0f ? -1 : prop->index, 1, nullptr);
      return 0;
    case kMsgAddLayer:
    case kMsgAddLayerForStroke: {
      // The payload is not used. The engine is asked which layer is current, and a failed query
      // returns before anything scrolls.
      int32_t current = -1;
      const int64_t status =
          ForwardToEngineNoFlag(kMsgCurrentLayer, ActionPtr(this), ActionPtr(&current));
      if (status != 0) return status;
      ScrollToLayer(current, 1, 1);
      return 0;
    }
    case kMsgLayerCleared:
    case kMsgLayerFilled:
    case kMsgLayerChangedNotice:
    case kMsgContentChanged:
      RefreshThumbnail(ParamIndex(b));
      return 0;
    case kMsgBlendMode:
      if (flag != 0 && PropOf(b) != nullptr && RootShown())
        UpdateBlendButton(PropOf(b)->index, 1, nullptr);
      return 0;
    case kMsgLayerName:
      if (const LayerProp* prop = PropOf(b)) {
        // A record without text gives an empty name, which makes UpdateRowName hide the label.
        const gCString name = prop->text != nullptr ? prop->text->Copy() : gCString();
        UpdateRowName(prop->index, name, 1, nullptr);
      }
      return 0;
    case kMsgGroupState:
      if (flag != 0 && PropOf(b) != nullptr) LayoutRows(PropOf(b)->index, 1);
      return 0;
    case kMsgLockedFlag:
    case kMsgPositionLock:
    case kMsgPaintLock:
    case kMsgLockAll:
      if (const LayerProp* prop = PropOf(b))
        UpdateLockIcons(prop->number == -1.0f ? -1 : prop->index, 1, nullptr);
      return 0;
    case kMsgThumbnailsChanged:
      for (int32_t i = 0; i < rowControls_.Count(); ++i) {
        const auto layer = static_cast<int32_t>(rowControls_.GetAtChecked(i)->GetControlId());
        // Each row's own index is passed on, not the payload: -1 would make RefreshThumbnail
        // redraw just the current layer.
        if (ParamIndex(b) == -1 || ParamIndex(b) == layer) RefreshThumbnail(layer);
      }
      return 0;
    default:
      return 0;
  }
}

// Folds or unfolds a group by reading its state, flipping it and writing it back. A click on the
// end row is first mapped to the group's header, because the state is kept under the header's
// index.
int64_t CKV3LayerPane::OnGroupClick(CKV2Control* control) {
  CWidget* row = control->GetWidget();
  int32_t group = static_cast<int32_t>(control->GetControlId());
  if (row != nullptr && row->GetId() == lpa::kGroupEndRow) {
    LayerInfoRecord info;
    if (!AskInfo(group, info)) return 0;
    group = info.header;
  }
  LayerProp prop;
  prop.index = group;
  // A failed read returns here, so the flip below does not work on a state the engine never gave.
  if (ForwardToEngineNoFlag(kMsgGroupState, ActionPtr(this), ActionPtr(&prop)) != 0) return 0;
  // State 2 becomes 1, and whatever else was read becomes 2.
  prop.value = prop.value == 2 ? 1 : 2;
  (void)ForwardToEngine(kMsgGroupState, ActionPtr(this), ActionPtr(&prop));
  return 2;
}

// Returns 2 for the widgets it recognises, even when a menu cannot be shown, and 0 for others.
// OnGroupClick can still return 0 when the engine does not answer.
int64_t CKV3LayerPane::OnControlChanged(CKV2Control* control, uint64_t) {
  if (control == nullptr) return 0;
  CWidget* widget = control->GetWidget();
  const uint32_t widgetId = widget != nullptr ? widget->GetId() : 0u;
  const auto index = static_cast<int32_t>(control->GetControlId());
  // With withLayer set, the menu carries the layer index, which OnMenuCommand later reads back;
  // otherwise it opens with no layer attached.
  const auto menu = [&](uint32_t menuId, bool withLayer) -> int64_t {
    if (withLayer) return ShowLayerMenu(menuId, index, widget);
    CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
    if (menus == nullptr) return 2;
    CKV3MenuInfo info;
    info.menuId = menuId;
    info.anchor = widget;
    (void)menus->ShowMenu(&info, this);
    return 2;
  };
  const auto command = [&](uint32_t id, const CommandParameter& parameter) -> int64_t {
    (void)SendCommand(id, parameter, this);
    return 2;
  };
  switch (widgetId) {
    case lpa::kAddLayer:
      return command(lpa::kCmdAddLayer, CommandParameter::Empty());
    case lpa::kAddGroup:
      return command(lpa::kCmdAddGroup, CommandParameter::Empty());
    case lpa::kDeleteLayer: {
      int32_t current = -1;
      (void)ForwardToEngineNoFlag(kMsgCurrentLayer, ActionPtr(this), ActionPtr(&current));
      return command(lpa::kCmdDeleteLayer, CommandParameter::Value(current));
    }
    case lpa::kLayerMenu:
      return menu(lpa::kMenuLayers, false);
    case lpa::kNameLabel:
      return command(lpa::kCmdSetName, CommandParameter::Value(index));
    case lpa::kLayerRow:
      // The row around its parts: a press there means this layer, as on its thumbnail.
      (void)SendCommand(lpa::kCmdSelect, CommandParameter::Value(index), this);
      if (GetContentWidget() != nullptr) GetContentWidget()->Update();
      return 2;
    case lpa::kBadgeButton:
      return menu(lpa::kMenuBlend, true);
    case lpa::kGroupStrip: {
      // The strip can sit in a header row or an end row, so GroupOf looks at the parent to settle
      // which index the menu gets.
      CWidget* row = widget->GetParent();
      return ShowLayerMenu(lpa::kMenuGroup, GroupOf(row, index), widget);
    }
    case lpa::kGroupRow:
    case lpa::kGroupEndRow:
      return OnGroupClick(control);
    // Several boxes share this button id, so the parent box decides in the second switch.
    case lpa::kBoxButton:
      break;
    default:
      return 0;
  }
  switch (BoxOf(widget)) {
    case lpa::kVisibilityBox: {
      // The command takes the wanted state, not the present one: a layer at 1.0 gives 0.0, or -1.0
      // with Alt held, and a hidden layer gives 1.0 whether or not Alt is down.
      float shown = AskLayerNumber(kMsgLayerVisibility, index, 1.0f) != 1.0f ? 1.0f : 0.0f;
      CAppBase* app = GetApp();
      // Alt hides every other layer instead (or shows them all again).
      if (shown == 0.0f && app != nullptr && app->IsKeyDown(kAltKey) != 0) shown = -1.0f;
      return command(lpa::kCmdToggleVisible, CommandParameter::LayerProp(index, shown));
    }
    case lpa::kRowMenuBox:
      return menu(lpa::kMenuRow, true);
    case lpa::kOpacityBox:
      return command(lpa::kCmdSetOpacity, CommandParameter::Value(index));
    case lpa::kLockBox: {
      // Slot 1 of the button's user data picks the menu: 4 opens the one OnMenuCommand knows as
      // kMenuText, 0 the lock menu, and other values ask StickerMenuOf, where an answer of 0
      // consumes the click without a menu.
      const uint64_t type = widget->GetUserData(1);
      if (type == 4) return menu(113107u, true);
      if (type == 0) return menu(lpa::kMenuLock, true);
      const uint32_t stickers = StickerMenuOf(index);
      return stickers != 0 ? menu(stickers, true) : 2;
    }
    default:
      return 0;
  }
}
