#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "ui/panes/CKV3ControlPane.h"

class CKV2Button;
class CKV3ScrollBar;
class CKV3SwatchInfo;
class CKV3SwatchManager;
class CKV3TextEdit;
struct SwatchRemoval;

// The swatch panel: the swatch manager's global and local lists as items, each a button with a
// colour chip and a name, in a named list or a grid of chips. The panel keeps no swatch data:
// it changes the lists through the manager and the UI manager's commands, and follows the
// manager's notices. Other panes (the toolbox's swatch cells) rename through it too.
class CKV3SwatchPane : public CKV3ControlPane {
 public:
  CKV3SwatchPane();
  ~CKV3SwatchPane() override;

  gCStatus GetSizeLimits(WidgetLayout& layout, uint32_t& areaMode) override;
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  gCStatus RefreshContents() override { return OnOpening(0, 0, 0); }
  gCStatus CreateControls(uint64_t creationParameter) override;
  int64_t OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  // A swatch item's press: a drag when the pointer moves more than 4 pixels before the release.
  int64_t OnControlPressed(CKV2Control* control, uint64_t data) override;
  int64_t OnControlChanged(CKV2Control* control, uint64_t data) override;
  int64_t OnControlRightClick(CKV2Control* control, uint64_t data) override;
  gCStatus OnContentResized() override;
  gCStatus ApplyValueToControls(uint32_t colour) override;
  int64_t OnPopupCommand(uint32_t menuId, uint32_t itemId) override;

  void RebuildSwatches(uint32_t redraw);
  // -1 clears both lists.
  void ClearSwatchItems(int32_t kind);
  CWidget* GetSection(uint32_t kind, bool create);
  gCStatus AddSwatchItem(const CKV3SwatchInfo& record);
  void UpdateSwatchItem(const CKV3SwatchInfo& record, CKV2Control* item, uint32_t redraw);
  CKV2Control* FindSwatchItem(uint32_t id) const;
  // 6 for a kind without a section or holder.
  gCStatus LayoutSection(uint32_t kind, uint32_t redraw);
  // -1 restacks from the first section.
  void StackSections(uint32_t redraw, int32_t kind);
  void SetContentHeight(int32_t height, uint32_t redraw);
  void RemoveSwatchItems(const SwatchRemoval& record, uint32_t redraw);
  void RemoveSection(uint32_t kind, uint32_t redraw);
  void ToggleSection(uint32_t kind);
  // Null `item` looks the swatch's item up.
  gCStatus ScrollSwatchIntoView(int32_t id, CKV2Control* item, uint32_t redraw);
  // Open to other panes: the toolbox's swatch cells rename through here. 22 without the edit.
  gCStatus StartRename(int32_t id, bool scroll);
  gCStatus FinishRename(bool commit);
  // Finishes the rename field (control 119045) of whichever pane holds it: the toolbox panel's
  // swatch cells rename through the same field and callbacks, with the pane as their context.
  static gCStatus FinishRenameIn(CKV3ControlPane* pane, bool commit);
  static gCStatus OnRenameKey(void* pane, CWidget* widget, CWidget*& handledBy, uint32_t key);
  static uint32_t OnRenameMessage(void* pane, CWidget* widget, uint32_t message, uint64_t param,
                                  uint64_t value);
  // Drags the swatch until the release and moves it in the manager to where it was let go.
  void DragSwatch(uint32_t id, CWidget* item);

  // Names shown (a list of rows) while the UI manager's mode is not 0; hidden (a grid of
  // chips) at 0, the mode a new user starts with.
  bool NamesShown();
  const gCArray<CKV2Control*>& Items(uint32_t kind) const { return kind == 0 ? global_ : local_; }
  const gCArray<CWidget*>& Sections() const { return sections_; }
  CWidget* GetContent() const { return content_; }
  CWidget* GetViewport() const { return viewport_; }
  CKV3TextEdit* GetRenameEdit() const { return rename_; }
  int32_t GetMenuSwatch() const { return menuSwatch_; }

 private:
  gCStatus CreateAddItem(uint32_t kind, CWidget* section);
  gCArray<CKV2Control*>& Group(uint32_t kind) { return kind == 0 ? global_ : local_; }
  CKV3SwatchManager* Manager() const;
  bool IsShown() const;
  void DestroyItem(CKV2Control* item);
  static bool StepDragDetect(void* context);
  static bool StepDrag(void* context);

  CWidget* viewport_ = nullptr;
  CWidget* content_ = nullptr;
  CKV3ScrollBar* scrollBar_ = nullptr;
  CKV3TextEdit* rename_ = nullptr;  // in the pane's control list
  // The local section's header: ours, as sections come and go with their lists.
  CKV2Button* sectionButton_ = nullptr;
  gCArray<CKV2Control*> global_;
  gCArray<CKV2Control*> local_;
  gCArray<CWidget*> sections_;
  uint32_t adding_ = 0;
  uint32_t copying_ = 0;
  int32_t menuSwatch_ = -1;
  // Where the press that starts a drag was, on the screen and in the root backdrop.
  IPoint pressScreen_{};
  IPoint pressRoot_{};
};
