#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "ui/panes/CKV3ControlPane.h"

class CKV3PreferenceEntry;
class CKV3ScrollBar;

// The modal preferences panel: a scrolled list of collapsible pages, each reading the current
// settings into its controls as the panel opens and applying them when the user presses OK.
// A small menu opens or collapses every page and resets all preferences. Main thread only.
class CKV3PreferencesPane : public CKV3ControlPane {
 public:
  CKV3PreferencesPane();
  ~CKV3PreferencesPane() override;

  gCStatus CreateControls(uint64_t creationParameter) override;
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  gCStatus OnButton(uint64_t result) override;
  int64_t OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  int64_t OnControlChanged(CKV2Control* control, uint64_t data) override;
  gCStatus ApplyValueToControls(uint32_t colour) override;
  int64_t OnPopupCommand(uint32_t menuId, uint32_t itemId) override;
  // OK and Cancel close with their button's id, so that OnButton tells them apart.
  gCStatus Dismiss(uint32_t result) override;

  // Makes the pages again in their order; a page that cannot be made is left out. 22 without
  // the list.
  gCStatus BuildEntries();
  // Stacks the page frames from `first` down (see the source for the keep-visible rules).
  void LayoutEntries(int32_t first, uint32_t redraw, uint32_t keepVisible);
  // -1 when no page has the id.
  int32_t IndexOfEntry(uint32_t pageId) const;
  // 1 opens every page, 0 collapses every page; the list goes back to its top.
  void SetAllCollapsed(uint32_t expand);
  // A page applies a value that takes effect only after a restart.
  void AskForRestart() { restartNotice = 1; }
  // The one-button notice that a change takes effect after a restart.
  void ShowRestartNotice();
  // Trees of the pane's resource file, for its pages.
  CWidget* LoadPageWidget(uint32_t id) { return LoadWidget(id); }

  const gCArray<CKV3PreferenceEntry*>& Entries() const { return entries_; }
  CWidget* GetList() const { return list_; }
  CWidget* GetViewport() const { return viewport_; }
  CKV3ScrollBar* GetScrollBar() const { return scrollBar_; }

  uint32_t restartNotice = 0;

 protected:
  // The pages in their order; tests add pages of their own.
  virtual void MakeEntries(gCArray<CKV3PreferenceEntry*>* out);

 private:
  void DeleteEntries();
  void ResetAllPreferences();

  CWidget* list_ = nullptr;
  CWidget* viewport_ = nullptr;
  gCArray<CKV3PreferenceEntry*> entries_;
  CKV3ScrollBar* scrollBar_ = nullptr;
};
