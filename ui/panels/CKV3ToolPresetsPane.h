#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/gCArray.h"
#include "ui/panes/CKV3ControlPane.h"

class CKV3PopupListControl;
class CKV3ResourceCategory;
class CKV3ResourceCollection;
class CKV3ScrollBar;
class CKV3ToolPreset;

// The tool presets panel: the presets of the current tool, one category at a time, each an
// item that applies its preset with a click, with a context menu to delete, rename, duplicate,
// copy to another category or pin to the toolbox. It owns no preset data: the presets live in
// the tool's collection of the preset manager, which it changes only through the collection's
// operations and the UI manager's commands. Presets of the program folder are read-only here.
class CKV3ToolPresetsPane : public CKV3ControlPane {
 public:
  CKV3ToolPresetsPane();
  ~CKV3ToolPresetsPane() override;

  gCStatus GetSizeLimits(WidgetLayout& layout, uint32_t& areaMode) override;
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  gCStatus RefreshContents() override { return OnOpening(0, 0, 0); }
  gCStatus CreateControls(uint64_t creationParameter) override;
  int64_t OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  int64_t OnControlChanged(CKV2Control* control, uint64_t data) override;
  int64_t OnControlRightClick(CKV2Control* control, uint64_t data) override;
  int64_t OnPopupCommand(uint32_t menuId, uint32_t itemId) override;
  gCStatus OnContentResized() override;
  gCStatus ApplyValueToControls(uint32_t colour) override;

  // -1 (0xFFFFFFFF) ids: the current tool, the collection's current category.
  gCStatus Refresh(uint32_t redraw, uint32_t categoryId);
  gCStatus ShowCategory(uint32_t command, uint32_t categoryId, uint32_t redraw,
                        CKV3ResourceCollection* collection);
  gCStatus BuildItems(uint32_t redraw, CKV3ResourceCollection* collection);
  gCStatus SelectPreset(const CKV3ToolPreset* preset, uint32_t redraw);
  gCStatus ScrollItemIntoView(int32_t index);
  gCStatus ApplyPresetAt(int32_t index);
  gCStatus DeletePreset(int32_t index, uint32_t confirmed);
  gCStatus RenamePreset(int32_t index, const gCString& name, uint32_t confirmed);
  // Non-zero accepts; a refusal sets the ids the prompt's notice shows, in the prompt's order:
  // its text, then its title.
  uint32_t ValidatePresetName(int32_t index, const gCString& text, uint32_t* messageId,
                              uint32_t* questionId);
  gCStatus DuplicatePreset(int32_t index);
  // A null category asks the user for one; `target` is then unused.
  gCStatus AddPresetToCategory(int32_t index, CKV3ResourceCategory* category,
                               const gCString& target);
  gCStatus AddPresetToToolbox(int32_t index);
  gCStatus ShowOptionsMenu();

  // The select command of the current tool; 0xFFFFFFFF without a tool.
  uint32_t CurrentCommand() const;
  CKV3ResourceCollection* Collection() const;
  int32_t PresetCount() const { return static_cast<int32_t>(presets_.size()); }
  CKV3ToolPreset* PresetAt(int32_t index) const;
  const gCArray<CKV2Control*>& Items() const { return items_; }
  int32_t GetSelectedItem() const { return selected_; }
  uint32_t GetCurrentCategory() const { return category_; }
  CKV3PopupListControl* GetCategoryPopup() const { return popup_; }
  CWidget* GetViewport() const { return viewport_; }
  CWidget* GetListContent() const { return content_; }

 private:
  void ClearItems();
  void Report(gCStatus status, uint32_t textId);
  void EnableHeader(bool enabled);
  void CentreNotice();
  bool IsShown() const;
  // The checks every preset command makes: the preset, or null when it is to be left alone.
  CKV3ToolPreset* CheckedPreset(int32_t index, CKV3ResourceCollection** collection);
  gCStatus AskYesNo(uint32_t dialogId, int32_t index);
  gCStatus OpenPresetFolder(int64_t index);
  gCStatus ShowItemMenu(int32_t index);
  uint32_t PinningObject(const CKV3ToolPreset& preset);
  int64_t OnDialogClosed(CKV3Pane* dialog, int64_t answer);

  std::vector<std::unique_ptr<CKV3ToolPreset>> presets_;
  gCArray<CKV2Control*> items_;
  int32_t selected_ = -1;
  CWidget* viewport_ = nullptr;
  CWidget* content_ = nullptr;
  CWidget* notice_ = nullptr;
  CKV3ScrollBar* scrollBar_ = nullptr;
  CKV3PopupListControl* popup_ = nullptr;  // in the pane's control list
  uint32_t category_ = 0xFFFFFFFFu;
};
