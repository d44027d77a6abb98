#pragma once
#include <cstdint>

#include "engine/tools/base/CToolProperty.h"
#include "framework/core/gCArray.h"
#include "ui/panes/CKV3ControlPane.h"

class CKV3ScrollBar;
class CToolBase;
class CWidget;

namespace stylus_property_ids {
inline constexpr uint32_t kPane = 151100;
inline constexpr uint32_t kScrollBar = 151101;
inline constexpr uint32_t kListView = 151102;
inline constexpr uint32_t kListContents = 151103;
inline constexpr uint32_t kGroup = 151110;
inline constexpr uint32_t kGroupTitle = 151113;
inline constexpr uint32_t kLines = 151120;
inline constexpr uint32_t kLine = 151121;
inline constexpr uint32_t kLabel = 151122;
inline constexpr uint32_t kRemove = 151123;
inline constexpr uint32_t kInvertBox = 151125;
inline constexpr uint32_t kAddLine = 151130;
inline constexpr uint32_t kAdd = 151131;
inline constexpr uint32_t kAddMenu = 151134;
inline constexpr uint32_t kBackdropFlipped = 150901;
inline constexpr uint32_t kBackdrop = 128204;
inline constexpr uint32_t kInvertControl = 0xB2D060E9u;
inline constexpr uint32_t kListParameter = 0xB2DFA1E8u;
inline constexpr int32_t kMostHeight = 500;
// The groups' titles, lists 0 to 3: pressure, wheel, twist, tilt.
inline constexpr uint32_t kGroupTitles[4] = {3000000162u, 3000000744u, 3000000743u, 3000000057u};
}  // namespace stylus_property_ids

// The modal pane in which the current tool's four modifier lists are edited: a group a list with
// the properties its stylus input drives, each with an invert toggle and a remove button, and an
// add button offering the ones not driven yet. The pane works on copies; OK writes them to the
// tool it opened for, any other way of closing drops them.
class CKV4StylusPropertyPane : public CKV3ControlPane {
 public:
  CKV4StylusPropertyPane();
  ~CKV4StylusPropertyPane() override;

  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  gCStatus CreateControls(uint64_t creationParameter) override;
  int64_t OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  int64_t OnControlChanged(CKV2Control* control, uint64_t data) override;
  gCStatus OnResized(int32_t width, int32_t height) override;
  gCStatus ApplyValueToControls(uint32_t colour) override;
  int64_t OnPopupCommand(uint32_t menuId, uint32_t itemId) override;
  gCStatus Dismiss(uint32_t result) override;

  void RebuildRows();
  // The group row of list `list` (made when missing); null when it cannot be made.
  CWidget* MakeGroupRow(uint32_t list);
  // The line of property `property` in list `list`; null when the list does not hold it.
  CWidget* MakePropertyLine(uint32_t list, uint32_t property, bool layout);
  void LayoutGroup(uint32_t list, bool relayoutList);
  void ScrollIntoView(CWidget* line);

  // The working copy's amount; kNoModifier (-2) for a property the list does not hold.
  float Amount(uint32_t list, uint32_t property) const;
  const gCArray<ToolModifier>& List(uint32_t list) const { return lists_[list & 3u]; }
  const gCArray<CWidget*>& Rows() const { return rows_; }
  CWidget* FindGroupRow(uint32_t list) const;
  CWidget* FindLine(uint32_t list, uint32_t property) const;
  CWidget* GetListContents() const { return contents_; }
  CWidget* GetListView() const { return view_; }

 private:
  bool SetAmount(uint32_t list, uint32_t property, float amount);
  void ClearRows();
  void RemoveLine(CWidget* line);
  void ShowAddMenu(uint32_t list);
  CToolBase* CurrentTool();
  uint64_t CurrentStylus();

  CWidget* view_ = nullptr;
  CWidget* contents_ = nullptr;
  CKV3ScrollBar* scroll_ = nullptr;
  gCArray<CWidget*> rows_;
  gCArray<ToolModifier> lists_[kModifierListCount];
  // What the lists were copied from: OK writes them only to the same tool of the same stylus.
  CToolBase* tool_ = nullptr;
  uint32_t toolId_ = 0;
  uint64_t stylus_ = 0;
};
