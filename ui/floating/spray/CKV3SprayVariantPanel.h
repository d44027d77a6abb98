#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCString.h"
#include "ui/controls/CKV2Button.h"
#include "ui/panes/CKV3Pane.h"

class CImage;
class CImage8;
class CTextList;
class CTimeStep;
class CWidget;

namespace spray_panel_ids {
inline constexpr uint32_t kPane = 122000;
inline constexpr uint32_t kMenuButton = 122001;
inline constexpr uint32_t kNoTool = 122002;
inline constexpr uint32_t kGridHolder = 122010;
inline constexpr uint32_t kOverlayHolder = 122011;
inline constexpr uint32_t kGridArea = 122012;
inline constexpr uint32_t kShadingMask = 122015;
inline constexpr uint32_t kPip = 122016;
inline constexpr uint32_t kPie = 122017;
inline constexpr uint32_t kRowStrip = 122020;
inline constexpr uint32_t kColumnStrip = 122021;
inline constexpr uint32_t kRowLabel = 122025;
inline constexpr uint32_t kRowLabelText = 122026;
inline constexpr uint32_t kColumnLabel = 122028;
inline constexpr uint32_t kColumnLabelText = 122029;
inline constexpr uint32_t kReadoutText = 112017;
inline constexpr uint32_t kCloseButton = 119205;
inline constexpr uint32_t kMenuImage = 130050;
inline constexpr uint32_t kRowList = 50180;
inline constexpr uint32_t kColumnList = 50190;
inline constexpr uint32_t kLabelMenu = 112035;
inline constexpr uint32_t kPipMenu = 112036;
inline constexpr uint32_t kPanelMenu = 112037;
inline constexpr uint32_t kSetTyped = 3000000367u;
inline constexpr uint32_t kSetZero = 3000000368u;
inline constexpr uint32_t kInvert = 3000000369u;
inline constexpr uint32_t kPipSetTyped = 3000000370u;
inline constexpr uint32_t kPipSetZero = 3000000371u;
inline constexpr uint32_t kPipInvert = 3000000372u;
inline constexpr uint32_t kPromptText = 3000000373u;
inline constexpr uint32_t kLoadSet0 = 3000000374u;
inline constexpr uint32_t kLoadSet1 = 3000000375u;
inline constexpr uint32_t kEntryColumn = 0xB2DFA1EBu;
inline constexpr uint32_t kEntryRow = 0xB2DFA1ECu;
inline constexpr uint32_t kCmdToggle = 0xB2DFA0ACu;  // "Toggle Spray Variant Pane"
inline constexpr uint32_t kCmdStringPrompt = 0xB2DFA199u;
inline constexpr uint32_t kMsgPromptText = 0xFF00105Fu;
inline constexpr uint32_t kMsgToolChanged = 0xFF000034u;
inline constexpr uint32_t kMsgToolReset = 0xFF001074u;
inline constexpr uint32_t kMsgToolReloaded = 0xFF001102u;
inline constexpr uint32_t kMsgCurrentTool = 0xFF000036u;
inline constexpr uint32_t kMsgVariantValue = 0xFF001103u;
inline constexpr uint32_t kMsgLoadSet = 0xFF0010FCu;
inline constexpr uint32_t kSprayTool = 4920;
inline constexpr uint32_t kTagRing = 0x72696E67u;  // 'ring'
inline constexpr uint32_t kTagRowBox = 0x72426173u;
inline constexpr uint32_t kTagColumnBox = 0x72547374u;
inline constexpr uint32_t kTagValueBox = 0x7256616Cu;
}  // namespace spray_panel_ids

// The floating pane that edits the sticker spray's variant matrix: one round pip for each
// (sticker property, variation source), its value a clock pie, green above 0 and red below,
// dragged up or down, set, zeroed or inverted through menus by pip, row, column or all. The
// matrix stays in the tool: every value is read and written by message, so the panel follows
// presets, scripts and resets made elsewhere and may close at any time.
class CKV3SprayVariantPanel : public CKV3Pane {
 public:
  // One pip: a button whose widget owns it as attachment 1 and whose row and column are the
  // positions in the two text lists.
  class CPipControl : public CKV2Button {
   public:
    CPipControl();
    // |v| under 0.005 hides the pie; else the pie, shaded by the panel's mask, shows v.
    gCStatus DrawValue(float value);
    // Up one pixel is +0.01, with a 3-pixel dead zone, written as the pointer moves.
    gCStatus TrackDrag(IPoint pressed);
    int32_t row = -1;
    int32_t column = -1;
  };

  CKV3SprayVariantPanel();
  ~CKV3SprayVariantPanel() override;

  gCStatus BuildContents(uint64_t creationParameter) override;
  int64_t OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  int64_t OnMenuCommand(uint32_t menuId, uint32_t itemId) override;

  // `tool` false: the no-tool state. 22 without a grid.
  gCStatus SyncFromTool(bool tool, uint32_t redraw);
  // A list value of -1 (or one not in its list) means every row or column.
  gCStatus SetValues(float value, int32_t columnValue, int32_t rowValue);
  gCStatus InvertValues(int32_t columnValue, int32_t rowValue);
  gCStatus ShowReadout(int32_t row, int32_t column);
  // 22 when the tag is no rounded box holding a text.
  gCStatus SetReadoutText(uint32_t tag, const gCString& text, int32_t gap, int32_t offset);
  gCStatus SetReadoutSide(int32_t side, int32_t gap);
  static gCStatus OnGridHeartbeat(void* panel, CWidget* grid);

  // The matrix entry by message; 0 when the engine does not answer.
  float GetToolValue(int32_t row, int32_t column);
  void SetToolValue(int32_t row, int32_t column, float value, uint32_t notify);

  // The pie of `value` shaded by `mask`; nothing when the sizes differ.
  static void PaintPie(CImage* pie, const CImage8* mask, float value);

  // ---- State read by tests ----
  CWidget* GetGrid() const { return grid_; }
  CWidget* GetOverlay() const { return overlay_; }
  CWidget* FindPip(int32_t row, int32_t column) const;
  int32_t GetReadoutSide() const { return readoutSide_; }
  IPoint GetPipSize() const { return {pipW_, pipH_}; }
  const CImage8* GetShadingMask() const { return mask_; }
  CTimeStep* GetOverlayFade() const { return fade_; }
  int32_t PromptColumn() const { return promptColumn_; }
  int32_t PromptRow() const { return promptRow_; }

 protected:
  // How the panel makes the widgets of its resources; tests build them in code.
  virtual CWidget* MakeWidget(uint32_t id);
  virtual CImage8* LoadShadingMask();

 private:
  gCStatus BuildGrid();
  gCStatus BuildOverlay();
  gCStatus BuildLabels();
  void BuildMenuButton();
  bool ToolIsSpray();
  void ShowMenu(uint32_t menuId, int32_t columnValue, int32_t rowValue, bool zeroPip);
  void OpenPrompt(bool pip, int32_t columnValue, int32_t rowValue);
  // The walk of SetValues and InvertValues: `invert` false sets `value`.
  gCStatus WalkValues(bool invert, float value, int32_t columnValue, int32_t rowValue);
  int32_t RowIndexOf(int32_t value) const;
  int32_t ColumnIndexOf(int32_t value) const;
  void UpdateOverlayOpacity();

  CKV2Button* close_ = nullptr;
  CWidget* grid_ = nullptr;
  CWidget* overlay_ = nullptr;
  CWidget* gridArea_ = nullptr;
  CWidget* rowStrip_ = nullptr;
  CWidget* columnStrip_ = nullptr;
  CTextList* rows_ = nullptr;
  CTextList* columns_ = nullptr;
  CImage8* mask_ = nullptr;
  gCArray<CKV2Control*> controls_;
  gCArray<CKV2Button*> rowButtons_;
  gCArray<CKV2Button*> columnButtons_;
  int32_t pipW_ = 0, pipH_ = 0;
  CTimeStep* fade_ = nullptr;
  int32_t readoutSide_ = 1;
  int32_t promptColumn_ = -1, promptRow_ = -1;

  friend class CPipControl;
};
