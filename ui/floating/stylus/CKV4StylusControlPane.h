#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/core/gCBaseObject.h"
#include "ui/panes/CKV3ControlPane.h"

class CKV3ScrollBar;
class CStylusState;
class CWidget;

namespace stylus_pane_ids {
inline constexpr uint32_t kPane = 151150;
inline constexpr uint32_t kListView = 151151;
inline constexpr uint32_t kListContents = 151103;
inline constexpr uint32_t kScrollBar = 151152;
inline constexpr uint32_t kSwitch = 151153;
inline constexpr uint32_t kMenuButton = 151154;
inline constexpr uint32_t kPaneMenu = 151155;
inline constexpr uint32_t kRow = 151160;
inline constexpr uint32_t kRowBackground = 151161;
inline constexpr uint32_t kStylusArea = 151162;
inline constexpr uint32_t kLineFirst = 151163;
inline constexpr uint32_t kLineSecond = 151164;
inline constexpr uint32_t kToolBackground = 151170;
inline constexpr uint32_t kToolInfo = 151171;
inline constexpr uint32_t kToolLines = 151172;
inline constexpr uint32_t kToolIcon = 151173;
inline constexpr uint32_t kNoTool = 151180;
inline constexpr uint32_t kRowMenuButton = 151185;
inline constexpr uint32_t kRowMenu = 151187;
inline constexpr uint32_t kLockButton = 151191;
inline constexpr uint32_t kLockImage = 151192;
inline constexpr uint32_t kBackdrop = 150299;
inline constexpr uint32_t kRenamePrompt = 3000000288u;
inline constexpr uint32_t kPresetText = 3000000494u;
inline constexpr uint32_t kUnnamed = 3000000530u;
inline constexpr uint32_t kUnknownTool = 3000000749u;
inline constexpr uint32_t kToolText = 3000000760u;
inline constexpr uint32_t kForgetAll = 0xB2D060EEu;  // in the row menu: clear the tool
inline constexpr uint32_t kSaveSet = 0xB2D060F6u;
inline constexpr uint32_t kLoadSet = 0xB2D060F7u;
inline constexpr uint32_t kGiveTool = 0xB2D060F2u;
inline constexpr uint32_t kForgetOne = 0xB2D060F3u;
inline constexpr uint32_t kEntryParameter = 0xB2DFA1E8u;
inline constexpr uint32_t kRenameParameter = 0xB2DFA1EDu;
inline constexpr uint32_t kSelectionGrey = 0xFFD0D0D0u;
}  // namespace stylus_pane_ids

// The pane in which the styluses the engine remembers a tool for are seen and managed: a row a
// stylus with its kind and name, its tool and preset, a lock and a row menu; the switch that
// turns the per-stylus tools on and off; and a pane menu that forgets them all. The states stay
// the engine's: the pane asks for them by message and follows the engine's changes.
class CKV4StylusControlPane : public CKV3ControlPane {
 public:
  class CStylusEntry : public gCBaseObject {
   public:
    CStylusEntry();
    virtual ~CStylusEntry() = default;
    uint32_t id;
    CWidget* row = nullptr;
    uint64_t key = 0;
  };

  CKV4StylusControlPane();
  ~CKV4StylusControlPane() override;

  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  gCStatus CreateControls(uint64_t creationParameter) override;
  int64_t OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  int64_t OnControlChanged(CKV2Control* control, uint64_t data) override;
  gCStatus OnResized(int32_t width, int32_t height) override;
  gCStatus ApplyValueToControls(uint32_t colour) override;
  int64_t OnPopupCommand(uint32_t menuId, uint32_t itemId) override;

  void RebuildRows();
  // 6 when the engine has no state with the entry's key.
  gCStatus FillRow(CStylusEntry* entry, uint32_t redraw);
  void LayoutRows(CWidget* from, uint32_t redraw);
  void SelectRow(uint64_t key, uint32_t redraw);
  void ReadSwitch(uint32_t redraw);
  // The highlight for an interface colour: too dark, too light or too grey gives light grey.
  static uint32_t SelectionColour(uint32_t tint);

  const gCArray<CWidget*>& Rows() const { return rows_; }
  CStylusEntry* FindEntry(uint32_t id) const;
  CStylusEntry* FindEntryByKey(uint64_t key) const;
  CWidget* GetListContents() const { return contents_; }

 protected:
  // How the pane makes a row; tests build it in code.
  virtual CWidget* MakeRowWidget();

 private:
  CStylusState* FindState(uint64_t key);
  uint64_t CurrentStylus();
  CStylusEntry* MakeRow(uint64_t key, bool layout);
  void RemoveRow(uint64_t key);
  void ClearRows();
  void ShowPaneMenu();
  void ShowRowMenu(CStylusEntry* entry);
  void Rename(CStylusEntry* entry);

  CWidget* view_ = nullptr;
  CWidget* contents_ = nullptr;
  CKV3ScrollBar* scroll_ = nullptr;
  gCArray<CWidget*> rows_;
  gCArray<CStylusEntry*> entries_;
};
