#pragma once
#include <cstdint>

#include "engine/backbone/uihost/CKV3UIBaseObject.h"
#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class CKV2Control;
class CKV4ToolboxObject;
class CRoRectWidget;
class CWidget;
class gCImageList;
struct ToolboxSwatch;
class CKV3SwatchInfo;
class CKV3MenuInfo;

// The bar docked along one edge of the main window while every panel is hidden: the bar
// buttons, the items the toolbox pinned to the workbench and a tray of its pinned swatches. It
// keeps no model: what it shows comes from the toolbox, the swatch manager and the engine, and
// it patches its widgets when their notices arrive. The UI manager makes it on first use.
class CKV4Workbench : public CKV3UIBaseObject {
 public:
  CKV4Workbench();
  // Deletes the controls it owns; the root stays with the tree it was added to.
  ~CKV4Workbench() override;

  // Builds the tree in the parent (the main window's backdrop) and the controls. 0 when built
  // (or already built); 24 when the tree or image list 150377 is missing or cannot be added;
  // 22 when a section is missing.
  gCStatus Init(CWidget* parent);
  // Docks on the side and shows the bar; 6 without a root. A side outside 1 to 4 is taken as
  // 1: a damaged settings file must not leave an invisible bar that hides the panels.
  gCStatus Open(uint32_t side);
  CWidget* GetRootWidget() override { return root_; }
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;

  // ---- Docking, collapsing and paging ----
  gCStatus Dock(uint32_t side);
  void SetCollapsed(uint32_t collapsed);
  void LayoutItems(int32_t start, uint32_t redraw);
  // 0 back, 1 forward.
  void ScrollItems(uint32_t direction);
  void UpdateItemPageButtons(uint32_t redraw);
  // Mode 0 keeps 60 pixels for the items, mode 1 the item area's length. 2 when the clamped
  // length is the current one or there is no tray, else 0.
  gCStatus SetTrayLength(int32_t length, uint32_t redraw, uint32_t mode);
  void OrientSwatchTray(uint32_t side);
  void LayoutSwatchTray(uint32_t redraw);
  // `page` null or the row to show.
  void ScrollTray(uint32_t direction, uint32_t immediate, const int32_t* page);
  void UpdateTrayPageButtons(uint32_t redraw);
  static gCStatus OnItemAreaWheel(void* context, CWidget* widget, CWidget*& handledBy, IPoint point,
                                  IPoint wheel);
  static gCStatus OnTrayWheel(void* context, CWidget* widget, CWidget*& handledBy, IPoint point,
                              IPoint wheel);

  // ---- Object items ----
  CKV2Control* CreateObjectItem(CKV4ToolboxObject* object);
  // The item's index; -1 when it cannot be made; 6 for a null object.
  int32_t AddObjectItem(CKV4ToolboxObject* object, uint32_t relayout, uint32_t redraw);
  CKV2Control* FindObjectItem(uint32_t objectId) const;
  void RemoveObjectItem(uint32_t objectId, uint32_t redraw, uint32_t relayout);
  void RemoveAllItems();
  // 6 without a toolbox.
  gCStatus RebuildItems(uint32_t redraw);
  void LoadItems(const gCArray<CKV4ToolboxObject*>& objects, const gCArray<uint32_t>& swatches);
  // -1: the current layer.
  void FindCurrentLayerItem(int32_t layerIndex);
  // The painting's size record (width, height at its third and fourth words); null asks the
  // engine.
  void FitLayerThumbnails(const void* sizeRecord);
  CKV2Control* FindReferenceItem(uint32_t referenceId) const;
  void RedrawReferenceItem(uint32_t referenceId);
  void RedrawStencilItem(uint32_t stencilId);

  // ---- Swatch items and the tray ----
  // 6 when the swatch does not exist, 24 when the tray cannot be made.
  gCStatus AddSwatchItem(uint32_t swatchId, uint32_t redraw, uint32_t relayout);
  // All ones removes every swatch item.
  void RemoveSwatchItem(uint32_t swatchId, uint32_t redraw, uint32_t relayout);
  void UpdateSwatchItem(const CKV3SwatchInfo& record, CKV2Control* control);
  void SyncSwatchItems(uint32_t relayout, uint32_t redraw);
  CKV2Control* FindSwatchItem(uint32_t swatchId) const;
  int32_t IndexOfSwatchItem(uint32_t swatchId) const;
  CWidget* GetSwatchTray(uint32_t create);
  CWidget* CreateSwatchTray();
  void RemoveSwatchTray();

  // ---- Read-outs ----
  // The bar button with that control id; null without one.
  CKV2Control* FindButton(uint32_t controlId) const;
  // Size -1 asks the engine; a tool without a size shows "---" on a disabled read-out. A null
  // control is the bar's own; 22 without its label.
  gCStatus UpdateSizeReadout(float size, CKV2Control* control, uint32_t redraw);
  // Zoom -1 asks the engine; 22 without the read-out's text.
  gCStatus UpdateZoomReadout(float zoom, CKV2Control* control, uint32_t redraw);
  // Null asks the engine (alpha in the top byte, then red, green, blue). Left alone while the
  // well shows the tracing state; 22 without the well.
  gCStatus UpdateColourWell(const uint32_t* colour, CKV2Control* control, uint32_t redraw);
  // Null asks the engine; without a tracing image the state counts as off. 22 without the well
  // or its indicator.
  gCStatus UpdateTraceState(const int32_t* on, uint32_t redraw);
  // The current tool's icon; 6 for a tool without one (the icon stays), 22 without the button.
  gCStatus UpdateToolIcon();
  // -1: the current layer. With resize the thumbnail takes the painting's proportions (the size
  // record, or the engine's when null). 22 without the layer button.
  gCStatus UpdateLayerButton(int32_t layerIndex, uint32_t redraw, uint32_t resize,
                             const void* sizeRecord);

  // ---- The controls' clicks ----
  // The click of one of the bar's controls (a: the control): 2 ends the button's event.
  int64_t OnControlClicked(uint64_t a);
  // The press of a control: the bar menu (2), the tool menu (0), the read-outs' drags and the
  // well's hold; 0 for the rest.
  int64_t OnControlPressed(uint64_t a);
  // The read-outs dragged along the bar: 0 when the press was a click, 2 when a drag took it
  // (or there is nothing to drag), else the engine's refusal of a value.
  int64_t DragToolSize(CKV2Control* control) { return DragValue(control, false); }
  int64_t DragZoom(CKV2Control* control) { return DragValue(control, true); }
  // 200 ms held opens the floating colour (2); a shorter press is a click (0).
  int64_t HoldColourWell(CKV2Control* control);
  // A press on an object or swatch item: more than 4 pixels of movement before the release drag it
  // (2), else it is a click (0).
  int64_t PressItem(CKV2Control* control);
  // Drags the item (null: the object's own) until the release and moves the object there in
  // the workbench order when that differs. Always 0.
  int64_t DragObjectItem(uint32_t objectId, CWidget* widget);
  // Drags the swatch item (null: the swatch's own) until the release, then moves the swatch
  // in the pinned order. Needs two swatch items at least. Always 0.
  int64_t DragSwatchItem(uint32_t swatchId, CWidget* widget);
  // The tray's length follows the handle along the bar, held within its bounds. Always 0.
  int64_t TrackTrayHandle(CKV2Control* control);
  // The layer button's and the items' menus. Always 0.
  int64_t OnControlRightClicked(uint64_t a);
  // A choice in one of the bar's menus: 2 when handled here, 0 to let its command run.
  int64_t OnMenuCommand(uint32_t listId, uint32_t value);
  // The bar button's panel as a pop-up at the bar's inner edge; with Shift an open pop-up
  // becomes an ordinary pane.
  void OpenPanelForButton(CKV2Control* control);
  // The one-line prompt for the size (3000000128) or the zoom (128040), with the value now.
  void ShowTypedPrompt(uint32_t which);
  // The confirmed prompt's text (a: the prompt, b: the text); a text that is no number does
  // nothing, and a number past the range takes its end.
  void TakeTypedValue(uint64_t a, uint64_t b);

  // ---- State, as tests and the parts around read it ----
  uint32_t GetSide() const;
  uint32_t IsCollapsed() const { return collapsed_; }
  uint32_t AreUpdatesHeld() const { return updatesHeld_; }
  int32_t GetItemPage() const { return itemPage_; }
  int32_t GetItemPages() const { return itemPages_; }
  int32_t GetTrayLength() const { return trayLength_; }
  const gCArray<CKV2Control*>& BarButtons() const { return barButtons_; }
  const gCArray<CKV2Control*>& ObjectItems() const { return objectItems_; }
  const gCArray<CKV2Control*>& SwatchItems() const { return swatchItems_; }
  CKV2Control* GetCurrentLayerItem() const { return currentLayerItem_; }
  CKV2Control* GetLayerButton() const { return layerButton_; }
  CKV2Control* GetCollapseControl() const { return collapseControl_; }
  CKV2Control* GetExpandControl() const { return expandControl_; }
  CKV2Control* GetItemPageBack() const { return itemPageBack_; }
  CKV2Control* GetItemPageForward() const { return itemPageForward_; }
  CKV2Control* GetTrayPageBack() const { return trayPageBack_; }
  CKV2Control* GetTrayPageForward() const { return trayPageForward_; }
  CKV2Control* GetTrayHandle() const { return trayHandle_; }
  const gCString& RedLabel() const { return redLabel_; }
  const gCString& GreenLabel() const { return greenLabel_; }
  const gCString& BlueLabel() const { return blueLabel_; }

 protected:
  // The tree 150350 and the pooled page images 150377; tests trim them to reach the failures.
  virtual CWidget* LoadTree();
  virtual gCImageList* LoadPageImages();

 private:
  // A button on the widget with the workbench as owner and the widget's id as control id;
  // null (nothing made) when the widget is missing or the attach fails.
  CKV2Control* MakeButton(CWidget* widget);
  // Which of the workbench's controls a button message names; null for none of its own.
  CKV2Control* ControlOfMessage(uint64_t a) const;
  int64_t DragValue(CKV2Control* control, bool zoom);
  // The engine's tracing image is a pointer, null without one.
  bool HasTracingImage();
  // The anchor point and alignment of a menu on a bar button, by side.
  void AnchorMenu(CKV3MenuInfo* info, CKV2Control* control) const;
  bool IsShown() const;
  bool IsHorizontal() const;
  CWidget* ItemArea() const;
  // The length along the bar that SetTrayLength's bounds allow, for the tray's parent.
  int32_t ClampTrayLength(int32_t length, uint32_t mode) const;
  void PlaceButtons(CWidget* sectionB, bool horizontal);
  void SwapSeparators(CWidget* sectionA, CWidget* sectionB, bool horizontal);
  void PlacePageButtons(CWidget* sectionE, bool horizontal);
  void DeleteTrayControls();
  // A page button enabled at opacity 120, or disabled at 50.
  static void SetPageButton(CKV2Control* control, bool enabled);
  void DeleteItemControl(int32_t index);
  void RedrawItemThumbnail(CKV2Control* item, uint32_t redraw);
  // Moves the widget across the bar to `target` in 150 ms, one pixel a step, as a modal widget.
  void AnimateAcross(CWidget* widget, int32_t target);
  void AdoptToolboxTrayLength();

  CWidget* root_ = nullptr;
  gCArray<CKV2Control*> barButtons_;
  CKV2Control* collapseControl_ = nullptr;
  CKV2Control* expandControl_ = nullptr;
  gCString redLabel_;
  gCString greenLabel_;
  gCString blueLabel_;
  CKV2Control* layerButton_ = nullptr;
  uint32_t collapsed_ = 0;
  uint32_t updatesHeld_ = 0;
  CWidget* itemRegion_ = nullptr;
  gCArray<CKV2Control*> objectItems_;
  gCArray<CKV2Control*> swatchItems_;
  int32_t itemPage_ = 0;
  int32_t itemPages_ = 0;
  int32_t trayLength_ = 182;
  CKV2Control* itemPageBack_ = nullptr;
  CKV2Control* itemPageForward_ = nullptr;
  gCImageList* pageImages_ = nullptr;
  CKV2Control* trayPageBack_ = nullptr;
  CKV2Control* trayPageForward_ = nullptr;
  CKV2Control* trayHandle_ = nullptr;
  CKV2Control* currentLayerItem_ = nullptr;
};
