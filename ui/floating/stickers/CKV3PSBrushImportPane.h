#pragma once
#include <cstdint>
#include <vector>

#include "content/stickers/stickers/PSBrushImport.h"
#include "framework/core/gCArray.h"
#include "ui/panes/CKV3ControlPane.h"

class CKV2Button;
class CKV3ScrollBar;
class CWidget;
class gCFolderRef;

// The modal list of the brushes in a Photoshop brush file (versions 1, 2 and 6): a row a brush
// with its name, its tip shown dark on light and a select button. OK makes a sticker spray
// preset of every picked brush, its sheet one sticker of the brush's tip, in the category the
// tool presets pane shows (else the spray's own preset folder).
class CKV3PSBrushImportPane : public CKV3ControlPane {
 public:
  CKV3PSBrushImportPane();
  ~CKV3PSBrushImportPane() override;

  // The parameter is the brush file's path (a gCFPath); 6 without one.
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  gCStatus CreateControls(uint64_t creationParameter) override;
  int64_t OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCStatus OnKeyDown(CWidget* widget, CWidget*& handledBy, uint32_t key) override;
  int64_t OnControlChanged(CKV2Control* control, uint64_t data) override;
  gCStatus OnResized(int32_t width, int32_t height) override;
  gCStatus ApplyValueToControls(uint32_t colour) override;
  gCStatus Dismiss(uint32_t result) override;

  void RebuildList();
  bool IsSelected(int32_t row) const;
  void SetSelected(int32_t row, bool selected);
  // A click on the row's button with the keys held then.
  void ClickRow(int32_t row, bool ctrl, bool shift);
  // The presets of the picked rows into the folder; the number of brushes that failed.
  int32_t MakePresets(const gCFolderRef& folder);

  const gCArray<CKV2Button*>& RowButtons() const { return rows_; }
  const PSBrushList& Brushes() const { return brushes_; }
  CWidget* GetListWidget() const { return list_; }
  CKV3ScrollBar* GetScrollBar() const { return scroll_; }

 protected:
  // Where the presets go: the tool presets pane's category, else the spray's own folder; false
  // when neither exists.
  virtual bool FindDestination(gCFolderRef* folder);

 private:
  void ClearRows();
  void UpdateList();

  gCArray<CKV2Button*> rows_;
  CWidget* view_ = nullptr;
  CWidget* list_ = nullptr;
  CKV3ScrollBar* scroll_ = nullptr;
  PSBrushList brushes_;
};
