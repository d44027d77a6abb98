#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCString.h"
#include "ui/panes/CKV3ControlPane.h"

class CKV2Button;
class CTxWidget;
class CKV3ScrollBar;
class CTimeStep;
class CWidget;
struct LayerInfoRecord;
struct LayerRowDragState;

// The layer panel: one row per layer from the top layer down, with group rows and group ends.
// It keeps no layer data: every value is asked of the engine, every change goes out as a command
// and the rows follow the engine's notices. Main thread only.
class CKV3LayerPane : public CKV3ControlPane {
 public:
  CKV3LayerPane();
  ~CKV3LayerPane() override;

  // ---- CKV3ControlPane ----
  gCStatus CreateControls(uint64_t creationParameter) override;
  int64_t OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  int64_t OnControlChanged(CKV2Control* control, uint64_t data) override;
  int64_t OnControlRightClick(CKV2Control* control, uint64_t data) override;
  int64_t OnMenuCommand(uint32_t menuId, uint32_t value) override;
  // The opacity drag on a row's dial.
  int64_t OnControlPressed(CKV2Control* control, uint64_t data) override;
  gCStatus ApplyValueToControls(uint32_t colour) override;
  // Without a saved place: 92 pixels in, centred on half the main window's root height.
  gCStatus GetSizeLimits(WidgetLayout& layout, uint32_t& areaMode) override;
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  gCStatus OnClose() override;

  gCStatus RefreshContents() override;
  gCStatus RebuildRows(uint32_t redraw, uint32_t force);
  void ClearRows();
  void LayoutRows(int32_t start, uint32_t redraw);
  CWidget* FindRow(int32_t index) const;
  void UpdateRowName(int32_t index, const gCString& name, uint32_t redraw, CWidget* row);
  void UpdateOpacityDial(int32_t index, float opacity, uint32_t redraw, CWidget* row);
  void UpdateVisibilityIcons(int32_t index, uint32_t redraw, CWidget* row);
  void UpdateLockIcons(int32_t index, uint32_t redraw, CWidget* row);
  void UpdateBlendButton(int32_t index, uint32_t redraw, CWidget* badge);
  void RefreshThumbnail(int32_t index);
  void OnCurrentLayerChanged(int32_t index);
  void ScrollToLayer(int32_t index, uint32_t redraw, uint32_t reveal);
  // The drop index under y (list coordinates): above the row's centre the slot above it.
  int32_t DropIndexAt(int32_t y, const CWidget* dragImage, CWidget** row) const;

  // A press on a layer's thumbnail: a click selects the layer, a drag moves it.
  gCStatus DragLayerRow(CWidget* thumb, IPoint press);
  // Moves or hides the drop marker for the drag image; {a, b} is the dragged group's range,
  // {0, 0} for a layer.
  void UpdateDropMarker(CWidget* marker, const CWidget* image, CWidget* list, int32_t a, int32_t b);
  // The right button: the list scrolls with the pointer; a thumbnail opens its row menu when
  // the button comes up over it.
  static gCStatus OnListRightDrag(void* pane, CWidget* list, CWidget*& handledBy, IPoint point);
  static gCStatus OnThumbnailRightClick(void* pane, CWidget* thumb, CWidget*& handledBy,
                                        IPoint point);
  // The hover fade of a row's button strip.
  static gCStatus OnStripHeartbeat(void* pane, CWidget* strip);
  static gCStatus OnThumbnailPressed(void* pane, CWidget* widget, CWidget*& handledBy,
                                     IPoint point);

  // A group row's name made to fit: while wider than the row less 36 and above 9 points, 0.05
  // points smaller, at most 8 times; then placed by its size rounded (9 or 10 at y 6, 11 at 5,
  // 12 at 4; other sizes stay).
  static void FitGroupLabel(CTxWidget* label, int32_t rowWidth);

  const gCArray<CKV2Button*>& RowControls() const { return rowControls_; }
  const gCArray<CWidget*>& GroupWidgets() const { return groupWidgets_; }
  IPoint GetThumbnailSize() const { return thumbnailSize_; }
  CWidget* GetList() const { return list_; }
  CWidget* GetViewport() const { return viewport_; }
  const gCString& GetLockLabel() const { return lockLabel_; }

 private:
  friend struct LayerRowDragState;
  int32_t PointerInViewport(const LayerRowDragState& d) const;
  static bool StepRowDrag(void* context);
  bool StartRowDrag(LayerRowDragState& d, int32_t y);
  bool StartGroupDrag(LayerRowDragState& d, int32_t y);

 public:
  // A press on a group row: 2 after a drop (no click follows), 0 when nothing was dragged.
  int64_t DragGroupRow(CKV2Control* control);

 private:
  bool RootShown() const;
  // The main window's root widget, null without one; after a move both it and the pane are
  // drawn, since the move's own redraws waited for the hold to go.
  static CWidget* MainRoot();
  void UpdatePaneAndMainWindow();
  // Opens a row's menu with the layer as its custom data; always 2.
  int64_t ShowLayerMenu(uint32_t menuId, int32_t index, CWidget* anchor);
  // The group a group row or group-end row stands for.
  int32_t GroupOf(CWidget* row, int32_t index) const;
  // 113108 for a sticker layer holding one placed sticker, 113106 for others, 0 for none.
  uint32_t StickerMenuOf(int32_t index);
  int64_t AddLayerIntoGroup(int32_t group);
  void FitThumbnailSize(uint32_t width, uint32_t height);
  gCStatus BuildLayerRow(const LayerInfoRecord& info, bool current);
  gCStatus BuildGroupRow(const LayerInfoRecord& info);
  gCStatus BuildGroupEndRow(const LayerInfoRecord& info);
  CKV2Button* BindButton(CWidget* widget, int32_t index, float hover);
  int32_t RowHeight() const;
  int64_t OnGroupClick(CKV2Control* control);
  int32_t AskInt(uint32_t message, int32_t start) const;
  float AskLayerNumber(uint32_t message, int32_t index, float start) const;
  bool AskInfo(int32_t index, LayerInfoRecord& info) const;
  uint32_t Tint(uint32_t* blend) const;

  gCArray<CKV2Button*> rowControls_;
  gCArray<CWidget*> groupWidgets_;
  gCArray<CTimeStep*> fades_;
  CWidget* list_ = nullptr;
  CWidget* viewport_ = nullptr;
  IPoint thumbnailSize_{0, 0};
  gCString lockLabel_;
  CKV3ScrollBar* scrollBar_ = nullptr;
};

// The tint rule of the panels: dark, very light or greyish interface colours tint grey with
// blend mode 5, others tint with their own colour and blend mode 27.
uint32_t LayerPaneTint(uint32_t colour, uint32_t* blend);
// The alpha limit of the opacity dial's pie at pixel (x, y) of a w x h dial.
uint8_t DialPieLimit(int32_t x, int32_t y, int32_t w, int32_t h, float opacity);
