#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "ui/panes/CKV3ControlPane.h"

class CKV2Control;
class CKV3ToolPreset;
class CToolProperty;
struct ToolPropertyValue;

// The tool settings panel: one control per adjustable property of the current painting tool,
// stacked in shaded rows under a header that names the preset in use. It never calls a tool:
// the property list, every read and every write go to the engine as messages, so one panel
// serves every tool, and the engine's echo of a write keeps the other panels in step.
class CKV3ToolSettingsPane : public CKV3ControlPane {
 public:
  CKV3ToolSettingsPane();
  ~CKV3ToolSettingsPane() override;

  gCStatus GetSizeLimits(WidgetLayout& layout, uint32_t& areaMode) override;
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  gCStatus OnFadeFinished() override;
  gCStatus RefreshContents() override;
  gCStatus CreateControls(uint64_t creationParameter) override;
  int64_t OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  int64_t OnControlPressed(CKV2Control* control, uint64_t data) override;
  int64_t OnControlChanged(CKV2Control* control, uint64_t data) override;
  int64_t OnControlRightClick(CKV2Control* control, uint64_t data) override;
  gCStatus ApplyValueToControls(uint32_t colour) override;

  gCStatus RebuildControls(uint32_t redraw);
  // The row's template widget, or null when the property gets no control.
  CWidget* BuildPropertyControl(CToolProperty* property);
  // 6 for an index outside the list or an empty entry.
  gCStatus RemoveControlAt(int32_t index);
  // A rebuild during which the control of `propertyId` (still in use: a drag, an open menu)
  // stays alive and takes its new twin's place.
  gCStatus RebuildKeepingControl(uint32_t propertyId);
  void OnToolPropertyChanged(const ToolPropertyValue* value);
  // Null `preset` with `lookUp` reads the tool's current preset from its collection.
  void UpdateHeader(CKV3ToolPreset* preset, uint32_t redraw, uint32_t lookUp);
  void RefreshFillControls(uint32_t redraw);

  const gCArray<CKV2Control*>& PropertyControls() const { return properties_; }
  CWidget* GetHeader() const { return header_; }
  int32_t margin = 10;

 private:
  // Out of the list without being destroyed; null when no control has the id.
  CKV2Control* TakePropertyControl(uint32_t controlId);
  // The row that holds a control's widget: its shaded backdrop, or the widget itself.
  static CWidget* RowOf(CKV2Control* control);
  // Sets {id, value} on the current tool; 0xFF001056 follows a write that succeeded.
  int64_t WriteProperty(uint32_t id, float value);
  void LinkSliders();
  void HoldUpdates(bool hold);

  gCArray<CKV2Control*> properties_;
  CWidget* header_ = nullptr;
};
