#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "ui/panes/CKV3ControlPane.h"

class CImWidget;
class CKV2Button;
class CKV3ScrollBar;
class CKV3SwatchInfo;
class CKV3SwatchManager;
class CKV3TextEdit;
class CKV4Toolbox;
class CKV4ToolboxObject;
class CProjectInfo;
struct SwatchRemoval;

// The toolbox panel: a collapsible section for each kind of object the toolbox holds, one cell
// a object, and a section of the local swatches. It keeps no objects: its cells carry the ids of
// what they show, it follows the toolbox's, the swatch manager's and the engine's notices, and
// it changes the model only through the toolbox, the swatch manager and commands.
class CKV4ToolboxPanel : public CKV3ControlPane {
 public:
  CKV4ToolboxPanel();
  ~CKV4ToolboxPanel() override;

  gCStatus GetSizeLimits(WidgetLayout& layout, uint32_t& areaMode) override;
  gCStatus CreateControls(uint64_t creationParameter) override;
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  int64_t OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  int64_t OnControlPressed(CKV2Control* control, uint64_t data) override;
  int64_t OnControlChanged(CKV2Control* control, uint64_t data) override;
  int64_t OnControlRightClick(CKV2Control* control, uint64_t data) override;
  gCStatus OnContentResized() override;
  gCStatus ApplyValueToControls(uint32_t colour) override;
  int64_t OnPopupCommand(uint32_t menuId, uint32_t itemId) override;

  // ---- Sections ----
  CWidget* GetSection(uint32_t kind, bool create);
  void ToggleSection(uint32_t kind, uint32_t redraw);
  // -1 restacks from the first section.
  void RestackSections(uint32_t redraw, int32_t fromKind);
  void SetContentHeight(int32_t height, uint32_t redraw);
  void ScrollCellIntoView(CKV2Control* control, uint32_t redraw);
  void Rebuild(uint32_t redraw);

  // ---- Item cells ----
  gCStatus AddItem(CKV4ToolboxObject* object, uint32_t relayout, uint32_t redraw);
  // Null `section` looks it up. 6 without the section or its grid.
  gCStatus LayoutSection(uint32_t kind, CWidget* section, uint32_t redraw);
  // -1 removes every cell.
  gCStatus RemoveItems(int32_t objectId);
  gCStatus RemoveSectionIfEmpty(uint32_t kind, CWidget* section, uint32_t redraw);
  CWidget* FindItemCell(uint32_t objectId) const;
  CKV2Button* FindItemControl(uint32_t objectId) const;
  // -1 updates every cell (without redraw).
  gCStatus UpdatePinMarks(int32_t objectId, uint32_t redraw, CWidget* cell,
                          CKV4ToolboxObject* object);
  gCStatus UpdateItemCaption(uint32_t objectId, uint32_t redraw, CWidget* cell,
                             CKV4ToolboxObject* object);
  // -1 or -2: the current layer.
  void FindCurrentLayerItem(int32_t layer);
  gCStatus RefreshCurrentLayerThumbnail(uint32_t redraw, uint32_t resize, const CProjectInfo* size);
  gCStatus FitLayerThumbnails(const CProjectInfo* size);
  CKV2Button* FindReferenceItem(uint32_t referenceId) const;
  gCStatus RefreshStencilThumbnail(uint32_t stencilId);
  gCStatus RefreshThumbnail(uint32_t objectId, uint32_t redraw);

  // ---- The swatch section ----
  gCStatus RebuildSwatches(uint32_t redraw);
  CKV2Button* AddSwatchCell(const CKV3SwatchInfo& record);
  CKV2Button* AddNewSwatchCell(CWidget* section);
  gCStatus UpdateSwatchCell(const CKV3SwatchInfo& record, CKV2Button* control, uint32_t redraw);
  gCStatus RemoveSwatchCells(const SwatchRemoval& record, uint32_t redraw, uint32_t relayout);
  // The height used, also given to the grid.
  int32_t LayoutSwatches(CWidget* section);
  CKV2Button* FindSwatchControl(uint32_t swatchId) const;
  gCStatus StartSwatchRename(uint32_t swatchId, uint32_t redraw);
  gCStatus ScrollSwatchIntoView(uint32_t swatchId, CKV2Button* control);

  // The objects draw into the thumbnail widget's own image: one of the widget's size, cleared,
  // when it has none or one of another size. False when it cannot be had.
  static bool ReadyThumbnailImage(CImWidget* thumbnail);

  // ---- Drags ----
  gCStatus DragItem(uint32_t objectId, CWidget* cell);
  gCStatus DragSwatch(uint32_t swatchId, CWidget* cell);

  // Names shown (a list) while the UI manager's mode is not 0; hidden (a grid of chips) at
  // 0, the mode a new user starts with.
  bool NamesShown();
  bool IsShown() const;
  uint32_t InBatch() const { return batch_; }
  const gCArray<CWidget*>& Sections() const { return sections_; }
  const gCArray<CKV2Button*>& ItemControls() const { return items_; }
  const gCArray<CKV2Button*>& SwatchControls() const { return swatches_; }
  CKV2Button* CurrentLayerItem() const { return currentLayer_; }
  CWidget* GetViewport() const { return viewport_; }
  CWidget* GetContent() const { return content_; }
  CKV3TextEdit* GetRenameEdit() const { return rename_; }
  CKV3ScrollBar* GetScrollBar() const { return scrollBar_; }

 private:
  CKV3SwatchManager* Swatches() const;
  CWidget* BodyWidget() const;
  // The backdrop hold the rebuilding operations take; given back at once outside a batch.
  void Hold();
  void Unhold();
  void UpdateRoot();
  // Moves the content so that the cell lies wholly in the viewport; false when it already did.
  bool MoveCellIntoView(CWidget* cell);
  void ForgetWidgets();
  void DestroyItemControl(int32_t index);
  void DestroySwatchControl(int32_t index);
  gCStatus ShowPanelMenu(CKV2Control* control);
  gCStatus ShowSwatchMenu(CWidget* cell);
  gCStatus ShowItemMenu(CWidget* cell);
  int64_t RunMenuCommand(uint32_t menuId, uint32_t itemId);
  static bool StepDetect(void* context);
  static bool StepItemDrag(void* context);
  static bool StepSwatchDrag(void* context);

  CKV4Toolbox* toolbox_ = nullptr;
  CWidget* viewport_ = nullptr;
  CWidget* content_ = nullptr;
  gCArray<CWidget*> sections_;
  CKV3ScrollBar* scrollBar_ = nullptr;
  gCArray<CKV2Button*> items_;
  // The section headers' controls: ours, as sections come and go with their kinds.
  gCArray<CKV2Button*> headers_;
  gCArray<CKV2Button*> swatches_;
  CKV2Button* currentLayer_ = nullptr;
  uint32_t batch_ = 0;
  CKV3TextEdit* rename_ = nullptr;  // in the control list
  int32_t holds_ = 0;
  // Where the press that starts a drag was, on the screen and in the root backdrop.
  IPoint pressScreen_{};
  IPoint pressRoot_{};
};
