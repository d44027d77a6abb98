/*
 * Fills a scrolling list with the presets of the current tool's chosen category and applies one by
 * index. Refresh asks the engine for the tool, then either shows a notice or fills the category
 * popup and goes on through ShowCategory to BuildItems, which loads the presets and makes a widget
 * and a button for them. Refresh does nothing until CreateControls has found the viewport and its
 * content. Buttons, presets and selection are dropped and rebuilt together, so preset pointers and
 * indices don't outlive a rebuild. The tool's collection remembers the current category and
 * preset, which lets a rebuilt list return to them.
 */
#include "ui/panels/CKV3ToolPresetsPane.h"

#include <algorithm>

#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/tools/base/CToolBase.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/Resample.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CTextList.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3PopupListControl.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CKV3ScrollBar.h"
#include "ui/controls/ControlMessages.h"
#include "ui/data/CKV3PresetManager.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/data/CKV3ToolPreset.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/SidePanelPlacement.h"
#include "ui/panels/ToolPresetsIds.h"

namespace {

namespace tpi = tool_presets_ids;

// Messages carry their arguments as 64-bit integers, so the address of a local crosses as one and
// the receiver reads or writes through it.
uint64_t PresetsArg(const void* p) { return reinterpret_cast<uint64_t>(p); }

// Items on a dark interface tint would hide their titles: they stay light grey then.
uint32_t PresetItemColour(uint32_t colour) {
  const uint32_t r = (colour >> 16) & 0xFFu, g = (colour >> 8) & 0xFFu, b = colour & 0xFFu;
  // Lightness as in HSL, the mean of the strongest and weakest channel over 255. 0x202020 gives 64
  // / 510 = 0.125 and is replaced; 0x404040 gives 128 / 510 = 0.25 and is kept, as is pure blue at
  // 0.5.
  const uint32_t high = std::max({r, g, b}), low = std::min({r, g, b});
  const float lightness = static_cast<float>(high + low) / 510.0f;
  return lightness < 0.2f ? 0xFFD0D0D0u : colour;
}

// A shrunken title moves down by its final size, to the nearest whole point.
int32_t PresetTitleY(int32_t points, int32_t keep) {
  // `keep` is the title's present y, returned for 14 points and above, where the title stays where
  // the layout put it.
  if (points <= 10) return 9;
  if (points <= 12) return 7;
  if (points == 13) return 6;
  return keep;
}

// Empty for a preset without a file path.
gCString PresetFileName(const CKV3ToolPreset& preset) {
  gCString name;
  if (const gCFRef* path = preset.GetFilePath()) path->GetFileName(&name);
  return name;
}

// The icon widget's own image, made to its size the first time.
CImage* PresetIconImage(CImWidget* icon) {
  if (icon == nullptr) return nullptr;
  if (CImage* image = icon->GetImage()) return image;
  // An image needs a real size, so an icon not laid out yet gets none and the caller skips drawing
  // it.
  if (icon->GetWidth() <= 0 || icon->GetHeight() <= 0) return nullptr;
  auto* image = new CImage(icon->GetWidth(), icon->GetHeight());
  // Once SetImage succeeds the image stays with the widget; until then it is ours, so both
  // failures delete it here.
  if (image->GetPixels() == nullptr || icon->SetImage(image, 0, 0) != kStatusOk) {
    delete image;
    return nullptr;
  }
  return image;
}

}  // namespace

CKV3ToolPresetsPane::CKV3ToolPresetsPane() {
  contentId = tpi::kPane;
  panelStateId = tpi::kStateTag;
  resizable = 1;
  minimumContentHeight = 160;
}

CKV3ToolPresetsPane::~CKV3ToolPresetsPane() {
  // The widgets went with the tree at the shut-down, or go with it after this: only the
  // controls and presets are ours.
  for (CKV2Control* item : items_) delete item;
  (void)items_.RemoveAll();
  presets_.clear();
  // The scroll bar is not put in the pane's control list, so it is deleted here, unlike the popup,
  // which is in that list.
  delete scrollBar_;
}

gCStatus CKV3ToolPresetsPane::GetSizeLimits(WidgetLayout& layout, uint32_t& areaMode) {
  return PlaceSidePanelAtPointer(layout, areaMode);
}

bool CKV3ToolPresetsPane::IsShown() const {
  const CWidget* window = GetTransformWidget();
  return window != nullptr && window->IsVisible() != 0;
}

// The engine writes the tool through the pointer passed to it. The status is ignored because
// `tool` starts null, so an unanswered message reads as no tool and gives 0xFFFFFFFF.
uint32_t CKV3ToolPresetsPane::CurrentCommand() const {
  CToolBase* tool = nullptr;
  (void)const_cast<CKV3ToolPresetsPane*>(this)->ForwardToEngineNoFlag(engine_msg::kCurrentTool, 0,
                                                                      PresetsArg(&tool));
  return tool != nullptr ? ToolIdToCommand(tool->GetToolId()) : 0xFFFFFFFFu;
}

// Looked up afresh on each call, as the current tool can change between calls. Null without a
// preset manager or a current tool, so callers have to test it.
CKV3ResourceCollection* CKV3ToolPresetsPane::Collection() const {
  CKV3PresetManager* presets = GetUiDataManagers().GetPresets();
  const uint32_t command = CurrentCommand();
  return presets != nullptr && command != 0xFFFFFFFFu ? presets->GetToolCollection(command, 1)
                                                      : nullptr;
}

CKV3ToolPreset* CKV3ToolPresetsPane::PresetAt(int32_t index) const {
  return index >= 0 && index < PresetCount() ? presets_[static_cast<size_t>(index)].get() : nullptr;
}

void CKV3ToolPresetsPane::Report(gCStatus status, uint32_t textId) {
  gCString text;
  GetAppString(&text, textId, 0);
  GetUiHost()->ShowErrorMessage(status, text);
}

// The header, the new button, the category popup and the scroll bar's widget may be missing from
// the layout, and the pane still opens. The options button, viewport and content are required, and
// a scroll bar whose widget exists must attach.
gCStatus CKV3ToolPresetsPane::CreateControls(uint64_t) {
  CWidget* root = GetContentWidget();
  if (root == nullptr) return kStatusResourceNotFound;
  if (CWidget* header = root->FindChildById(tpi::kHeader))
    (void)AddShadedBackdrop(nullptr, nullptr, 1, header);
  if (CWidget* widget = root->FindChildById(tpi::kNewButton)) {
    auto* button = new CKV3PushButton();
    button->SetWidget(widget);
    button->SetOwner(this);
    button->SetControlId(tpi::kNewButton);
    // A control is ours until AddControl succeeds, so a failure of either step deletes it here.
    // The popup and the options button below follow the same rule.
    if (button->Attach(0) != 0 || AddControl(button) != 0) delete button;
  }
  if (CWidget* widget = root->FindChildById(tpi::kCategoryPopup)) {
    auto* list = new CKV3PopupListControl();
    list->SetWidget(widget);
    list->SetOwner(this);
    list->SetControlId(tpi::kCategoryPopup);
    // popup_ is set only when both steps succeed, so a failed popup leaves it null and its users
    // test for that.
    if (list->Attach(tpi::kCategoryList) != 0 || AddControl(list) != 0)
      delete list;
    else
      popup_ = list;
  }
  CWidget* options = root->FindChildById(tpi::kOptionsButton);
  if (options == nullptr) return kStatusCreateFailed;
  auto* button = new CKV3PushButton();
  button->SetWidget(options);
  button->SetOwner(this);
  button->SetControlId(tpi::kOptionsButton);
  if (button->Attach(tpi::kOptionsImage) != 0 || AddControl(button) != 0) {
    delete button;
    return kStatusCreateFailed;
  }
  notice_ = root->FindChildById(tpi::kNotice);
  viewport_ = root->FindChildById(tpi::kViewport);
  content_ = viewport_ != nullptr ? viewport_->FindChildById(tpi::kContent) : nullptr;
  if (viewport_ == nullptr || content_ == nullptr) return kStatusCreateFailed;
  if (CWidget* bar = root->FindChildById(tpi::kScrollBar)) {
    auto* scroll = new CKV3ScrollBar();
    scroll->SetWidget(bar);
    scroll->SetOwner(this);
    scroll->SetControlId(tpi::kScrollBar);
    // The scroll bar is given the viewport and the content it moves, so both have to be found
    // before it is attached.
    CKV3ScrollBarConstruction construction;
    construction.view = viewport_;
    construction.content = content_;
    if (scroll->Attach(&construction) != 0) {
      delete scroll;
      return kStatusCreateFailed;
    }
    scrollBar_ = scroll;
  }
  return kStatusOk;
}

// The base pane opens first and its failure stops the opening. Refresh's own status is dropped: a
// tool without a usable collection still leaves the pane open, with an empty list.
gCStatus CKV3ToolPresetsPane::OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) {
  const gCStatus base = CKV3ControlPane::OnOpening(zero, update, openParameter);
  if (base != 0) return base;
  (void)Refresh(0, 0xFFFFFFFFu);
  return kStatusOk;
}

void CKV3ToolPresetsPane::ClearItems() {
  // The buttons refer to the item widgets, so they go first and the content's children last.
  // category_ is left alone, because BuildItems calls this and then loads that category.
  for (CKV2Control* item : items_) delete item;
  (void)items_.RemoveAll();
  presets_.clear();
  selected_ = -1;
  if (content_ != nullptr) (void)content_->DeleteAllChildren(0);
}

void CKV3ToolPresetsPane::EnableHeader(bool enabled) {
  for (CKV2Control* control : Controls()) {
    if (control == nullptr) continue;
    const uint32_t id = control->GetControlId();
    if (id == tpi::kCategoryPopup || id == tpi::kOptionsButton || id == tpi::kNewButton)
      (void)control->SetEnabled(enabled ? 1 : 0, 1, 0);
  }
}

// Moves the notice vertically only. With the viewport at y 40 and 200 high, a notice 50 high goes
// to 40 + (200 - 50) / 2 = 115.
void CKV3ToolPresetsPane::CentreNotice() {
  if (notice_ == nullptr || viewport_ == nullptr) return;
  const IPoint at = viewport_->GetPosition();
  const int32_t y = at.y + (viewport_->GetHeight() - notice_->GetHeight()) / 2;
  (void)notice_->SetPosition(notice_->GetPosition().x, y, 0);
}

gCStatus CKV3ToolPresetsPane::Refresh(uint32_t redraw, uint32_t categoryId) {
  if (viewport_ == nullptr || content_ == nullptr) return kStatusOk;
  // Cleared before the tool is looked at, so none of the early returns below leaves the previous
  // tool's presets on show.
  ClearItems();
  CToolBase* tool = nullptr;
  (void)ForwardToEngineNoFlag(engine_msg::kCurrentTool, 0, PresetsArg(&tool));
  CWidget* bar = scrollBar_ != nullptr ? scrollBar_->GetWidget() : nullptr;
  // No tool, or one that takes no presets: the notice replaces the list and its scroll bar, and
  // the header's controls are disabled.
  if (tool == nullptr || tool->AllowsPresets() == 0) {
    EnableHeader(false);
    CentreNotice();
    if (notice_ != nullptr) notice_->SetVisible(1, 0);
    viewport_->SetVisible(0, 0);
    if (bar != nullptr) bar->SetVisible(0, 0);
    category_ = 0xFFFFFFFFu;
    if (redraw != 0)
      if (CWidget* root = GetRootWidget()) root->Update();
    return kStatusOk;
  }
  EnableHeader(true);
  if (notice_ != nullptr) notice_->SetVisible(0, 0);
  viewport_->SetVisible(1, 0);
  if (bar != nullptr) bar->SetVisible(1, 0);
  CKV3ResourceCollection* collection = Collection();
  if (collection == nullptr) return kStatusBadParameter;
  CTextList* entries = popup_ != nullptr ? popup_->GetList() : nullptr;
  if (entries != nullptr) (void)entries->Clear();
  const int32_t count = collection->GetCategoryCount();  // scans a collection never scanned
  for (int32_t i = 0; i < count && entries != nullptr; ++i)
    if (CKV3ResourceCategory* category = collection->GetCategoryAt(i))
      (void)entries->AddEntry(category->GetName(), category->GetId());
  // ShowCategory gets the collection already found here and no redraw, since the whole root is
  // updated once at the end. Its status is dropped: an unknown category id leaves the list empty.
  if (count > 0) {
    if (popup_ != nullptr) (void)popup_->SetEnabled(1, 1, 0);
    (void)ShowCategory(CurrentCommand(), categoryId, 0, collection);
  } else {
    // With no categories the popup shows a single explanatory entry and is disabled, so that entry
    // can't be chosen.
    if (entries != nullptr) {
      gCString text;
      GetAppString(&text, tpi::kNoCategories, 0);
      (void)entries->AddEntry(text, tpi::kNoCategories);
    }
    if (popup_ != nullptr) {
      (void)popup_->SelectIndex(0);
      (void)popup_->SetEnabled(0, 1, 0);
    }
    category_ = 0xFFFFFFFFu;
  }
  // Comes after both branches, when the popup's entries are complete.
  if (popup_ != nullptr) (void)popup_->BuildImages(0);
  if (redraw != 0)
    if (CWidget* root = GetRootWidget()) root->Update();
  return kStatusOk;
}

gCStatus CKV3ToolPresetsPane::ShowCategory(uint32_t command, uint32_t categoryId, uint32_t redraw,
                                           CKV3ResourceCollection* collection) {
  // Reset first, so a return before a category is found leaves none current.
  category_ = 0xFFFFFFFFu;
  CKV3PresetManager* presets = GetUiDataManagers().GetPresets();
  if (command == 0xFFFFFFFFu) command = CurrentCommand();
  // A collection passed in wins over `command`, which serves only to look one up when it is null.
  if (collection == nullptr && presets != nullptr)
    collection = presets->GetToolCollection(command, 1);
  if (collection == nullptr) return kStatusBadParameter;
  if (collection->GetCategoryCount() == 0) {
    if (popup_ != nullptr) (void)popup_->SelectIndex(0);
    if (redraw != 0)
      if (CWidget* root = GetRootWidget()) root->Update();
    return kStatusOk;
  }
  CKV3ResourceCategory* category = nullptr;
  if (categoryId == 0xFFFFFFFFu) {
    // The remembered name may be empty or belong to a category that is gone; the first category
    // stands in then.
    category = collection->GetCategoryByName(collection->GetCurrentCategoryName());
    if (category == nullptr) category = collection->GetCategoryAt(0);
  } else {
    category = collection->GetCategoryById(categoryId);
  }
  if (category == nullptr) return kStatusBadParameter;
  // Refresh adds the popup's entries in the collection's order, so a category's position there
  // serves as the popup's index.
  const uint32_t position = collection->IndexOfCategoryById(category->GetId());
  if (popup_ != nullptr) {
    (void)popup_->SelectIndex(static_cast<int32_t>(position));
  }
  // Recorded by name, which is what the lookup above uses the next time no category id is given.
  collection->SetCurrentCategory(category->GetName());
  category_ = category->GetId();
  return BuildItems(redraw, collection);
}

// Rebuilds the list for category_, which the caller sets beforehand. Without a category or a
// collection it ends with the list cleared and reports success.
gCStatus CKV3ToolPresetsPane::BuildItems(uint32_t redraw, CKV3ResourceCollection* collection) {
  const uint32_t colour = PresetItemColour(GetUiHost()->GetInterfaceTint());
  ClearItems();
  CKV3PresetManager* presets = GetUiDataManagers().GetPresets();
  if (category_ == 0xFFFFFFFFu || collection == nullptr || presets == nullptr ||
      content_ == nullptr)
    return kStatusOk;
  // The command comes from the collection's owner, not from the current tool, so the presets and
  // the fallback icon belong to the collection being shown.
  const uint32_t command = collection->GetOwnerId();
  (void)presets->LoadCategoryPresets(command, category_, &presets_);
  // Running top of the next item. It advances only once an item is fully made, so one that failed
  // leaves no gap.
  int32_t y = 0;
  for (size_t index = 0; index < presets_.size(); ++index) {
    CKV3ToolPreset& preset = *presets_[index];
    CWidget* item = LoadWidget(tpi::kItem);
    if (item == nullptr) continue;
    if (content_->AddChild(item, 0) != kStatusOk) {
      delete item;
      continue;
    }
    (void)item->SetUserData(0, index);
    if (auto* coloured = dynamic_cast<CCoWidget*>(item)) (void)coloured->SetColour(colour, 0);
    const gCFRef* path = preset.GetFilePath();
    if (CWidget* badge = item->FindChildById(tpi::kItemBadge))
      badge->SetVisible(path != nullptr && collection->ContainsPath(*path) ? 1 : 0, 0);
    auto* button = new CKV2Button();
    button->SetWidget(item);
    button->SetOwner(this);
    button->SetControlId(item->GetId());
    // The button goes before the widget it refers to, which is then taken out of the content
    // again.
    if (button->Attach(0) != 0 || items_.Add(button) != kStatusOk) {
      delete button;
      (void)content_->DeleteChild(item, 0);
      continue;
    }
    (void)item->SetPosition(0, y, 0);
    y += item->GetHeight();
    (void)preset.Read(path, 1);
    if (auto* title = dynamic_cast<CTxWidget*>(item->FindChildById(tpi::kItemTitle))) {
      (void)title->SetText(preset.GetPresetName(), 1, 0);
      // Takes a point off at a time, at most six times, until the title fits or is below 10
      // points. A 14 point title that stays too wide goes 13, 12, 11, 10, 9 and stops there, at y
      // 9.
      const int32_t room = item->GetWidth() - 45;
      for (int shrink = 0; shrink < 6; ++shrink) {
        if (title->GetWidth() <= room || title->GetPointSize() < 10.0f) break;
        (void)title->SetPointSize(title->GetPointSize() - 1.0f, 1, 0);
      }
      // Rounds to the nearest point: 12.6 counts as 13 and puts the title at y 6.
      const auto points = static_cast<int32_t>(title->GetPointSize() + 0.5f);
      (void)title->SetPosition(title->GetPosition().x, PresetTitleY(points, title->GetPosition().y),
                               0);
    }
    auto* icon = dynamic_cast<CImWidget*>(item->FindChildById(tpi::kItemIcon));
    CImage* target = PresetIconImage(icon);
    if (target != nullptr) {
      // A preset without an icon of its own gets the picture of its tool's command, blended in at
      // the icon's size. If the command has no picture, nothing is drawn.
      if (const CImage* own = preset.GetIcon()) {
        (void)CopyImage(target, const_cast<CImage*>(own), true);
      } else {
        const uint32_t image = GetCommandValue(command);
        CImage* picture =
            image != kNoCommand && image != 0 ? CImage::Get(image, nullptr, nullptr) : nullptr;
        if (picture != nullptr) (void)BlendImageScaled(target, picture);
      }
      (void)icon->Refresh(0);
    }
  }
  (void)content_->SetHeight(y, 0);
  (void)content_->SetPosition(content_->GetPosition().x, 0, 0);
  // The range depends on the content's height, so it is updated after the height is set and before
  // any item is scrolled to.
  if (scrollBar_ != nullptr) scrollBar_->UpdateRange();
  const gCString current = collection->GetCurrentItemPath();
  if (!current.IsEmpty()) {
    for (int32_t i = 0; i < PresetCount(); ++i) {
      // The remembered path may be a bare file name or a full path; ApplyPresetAt stores the full
      // one. The first match is selected and scrolled to, without being applied.
      if (PresetFileName(*presets_[static_cast<size_t>(i)]) == current ||
          presets_[static_cast<size_t>(i)]->GetFullPath() == current) {
        (void)SelectPreset(presets_[static_cast<size_t>(i)].get(), 0);
        (void)ScrollItemIntoView(i);
        break;
      }
    }
  }
  if (redraw != 0)
    if (CWidget* root = GetRootWidget()) root->Update();
  return kStatusOk;
}

// Presses the item of `preset` and releases the others. Presets are compared by file name, not by
// pointer, so the object passed need not be the one held in presets_. Null deselects and also
// clears the collection's remembered preset, but does nothing when nothing is selected.
gCStatus CKV3ToolPresetsPane::SelectPreset(const CKV3ToolPreset* preset, uint32_t redraw) {
  if (preset == nullptr && selected_ < 0) return kStatusOk;
  if (preset == nullptr)
    if (CKV3ResourceCollection* collection = Collection())
      collection->SetCurrentItemPath(gCString());
  const gCString wanted = preset != nullptr ? PresetFileName(*preset) : gCString();
  selected_ = -1;
  for (int32_t i = 0; i < items_.Count() && i < PresetCount(); ++i) {
    const bool same =
        preset != nullptr && PresetFileName(*presets_[static_cast<size_t>(i)]) == wanted;
    (void)items_[i]->SetPressed(same ? 1 : 0, 1, 0);
    if (same) selected_ = i;
  }
  if (redraw != 0)
    if (CWidget* root = GetRootWidget()) root->Update();
  return kStatusOk;
}

gCStatus CKV3ToolPresetsPane::ScrollItemIntoView(int32_t index) {
  if (index < 0 || index >= items_.Count() || viewport_ == nullptr || content_ == nullptr)
    return kStatusBadParameter;
  CWidget* item = items_[index]->GetWidget();
  if (item == nullptr) return kStatusBadParameter;
  // The item's rectangle in the viewport's coordinates: its place in the content, moved with it.
  const int32_t top = item->GetPosition().y + content_->GetPosition().y;
  // With a viewport 200 high and the content at -100, an item at 320 and 40 high spans 220 to 260.
  // The shift is 200 - 260 = -60, which moves the content to -160 and the item's bottom to the
  // viewport's edge.
  const int32_t bottom = top + item->GetHeight();
  int32_t shift = 0;
  if (top < 0)
    shift = -top;
  else if (bottom > viewport_->GetHeight())
    shift = viewport_->GetHeight() - bottom;
  if (shift != 0)
    (void)content_->SetPosition(content_->GetPosition().x, content_->GetPosition().y + shift, 0);
  // The content was moved directly, not through the scroll bar, so the thumb has to be brought to
  // the new position.
  if (scrollBar_ != nullptr) scrollBar_->UpdateThumbPosition(0);
  return kStatusOk;
}

gCStatus CKV3ToolPresetsPane::ApplyPresetAt(int32_t index) {
  CKV3ToolPreset* preset = PresetAt(index);
  if (preset == nullptr) return kStatusBadParameter;
  if (CKV3ResourceCollection* collection = Collection()) {
    // The choice is recorded before the preset is applied, so it stays the collection's current
    // item even when Apply fails. The pressed item and selected_ are not changed here.
    collection->SetCurrentItem(category_, index);
    // The category may list files that are no presets: the path, not the index, names ours.
    collection->SetCurrentItemPath(preset->GetFullPath());
  }
  const gCStatus status = preset->Apply();
  if (status != kStatusOk) Report(status, tpi::kApplyFailed);
  return status;
}

gCStatus CKV3ToolPresetsPane::OnContentResized() {
  if (scrollBar_ != nullptr) scrollBar_->UpdateRange();
  CentreNotice();
  // A hidden viewport means Refresh found no tool that takes presets, so the notice has to be
  // showing in its place.
  if (notice_ != nullptr && viewport_ != nullptr && viewport_->IsVisible() == 0)
    notice_->SetVisible(1, 0);
  return kStatusOk;
}

gCStatus CKV3ToolPresetsPane::ApplyValueToControls(uint32_t colour) {
  // Only the list's items get the adjusted colour; the pane's controls and the scroll bar take the
  // tint as it is. On a tint of 0x202020 the items turn light grey and the rest receive 0x202020.
  uint32_t items = PresetItemColour(colour);
  for (CKV2Control* item : items_)
    if (item != nullptr)
      (void)item->HandleMessage(control_msg::kSetColour, 0, PresetsArg(&items), 1);
  for (CKV2Control* control : Controls())
    if (control != nullptr)
      (void)control->HandleMessage(control_msg::kSetColour, 0, PresetsArg(&colour), 1);
  // Sent separately because the scroll bar is not among Controls().
  if (scrollBar_ != nullptr)
    (void)scrollBar_->HandleMessage(control_msg::kSetColour, 0, PresetsArg(&colour), 1);
  return kStatusOk;
}
