#pragma once
#include <cstdint>

#include "engine/backbone/gradients/CGradientDef.h"
#include "engine/backbone/uihost/DialogRecords.h"
#include "framework/core/gCArray.h"
#include "ui/panes/CKV3ControlPane.h"

class CKV2Button;
class CKV3ScrollBar;
class CWidget;

// The modal list of the gradients in a Photoshop gradient file: a row a gradient with its
// preview, name and check button. OK hands the checked ones to the pane's owner as
// 0xFF001180, pointers into this pane's own list that are valid only during the call.
class CKV4PSGradientImportPane : public CKV3ControlPane {
 public:
  CKV4PSGradientImportPane();
  ~CKV4PSGradientImportPane() override;

  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  gCStatus CreateControls(uint64_t creationParameter) override;
  int64_t OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCStatus OnKeyDown(CWidget* widget, CWidget*& handledBy, uint32_t key) override;
  int64_t OnControlChanged(CKV2Control* control, uint64_t data) override;
  gCStatus OnResized(int32_t width, int32_t height) override;
  gCStatus ApplyValueToControls(uint32_t colour) override;
  gCStatus Dismiss(uint32_t result) override;

  void BuildList();
  bool IsChecked(int32_t row) const;
  void SetChecked(int32_t row, bool checked);

  const gCArray<CKV2Button*>& CheckButtons() const { return checks_; }
  const gCArray<CGradientDef>& Gradients() const { return gradients_; }
  gCArray<CGradientDef>& Gradients() { return gradients_; }
  CWidget* GetListWidget() const { return list_; }
  CKV3ScrollBar* GetScrollBar() const { return scroll_; }
  bool IsSingleChoice() const { return setup_.value != 0; }

 private:
  void ClearRows();
  void UpdateList();

  CKV4PSGradientImportSetup setup_{gCFRef(), 1};
  gCArray<CKV2Button*> checks_;
  CWidget* view_ = nullptr;
  CWidget* list_ = nullptr;
  CKV3ScrollBar* scroll_ = nullptr;
  gCArray<CGradientDef> gradients_;
};
