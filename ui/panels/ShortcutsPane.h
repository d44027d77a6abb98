#pragma once
#include <cstdint>

#include "engine/backbone/uihost/ShortcutKeyData.h"
#include "framework/core/gCArray.h"
#include "ui/panes/CKV3ControlPane.h"

class CKV3Pane;
class CKV3ScrollBar;

// The modal keyboard shortcuts panel: the user commands in collapsible groups, the keys bound
// to each, and adding, changing and removing bindings. Every edit works on the pane's own copy
// of the bindings, rebuilt from the shortcut store at each opening; OK hands the copy to the
// store and saves the user's file, any other close forgets it. Main thread only.
class CKV3KeyboardShortcutsPane : public CKV3ControlPane {
 public:
  CKV3KeyboardShortcutsPane();
  ~CKV3KeyboardShortcutsPane() override;

  gCStatus CreateControls(uint64_t creationParameter) override;
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  gCStatus OnCleanup(uint32_t animate, uint32_t update, uint64_t result) override;
  gCStatus OnClose() override;
  int64_t OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  int64_t OnControlChanged(CKV2Control* control, uint64_t data) override;
  gCStatus ApplyValueToControls(uint32_t colour) override;
  int64_t OnPopupCommand(uint32_t menuId, uint32_t itemId) override;
  // OK and Cancel close with their button's id, so that the clean-up tells them apart.
  gCStatus Dismiss(uint32_t result) override;

  // Empties the working copy and the rows and builds both again from the store; 22 without the
  // list content.
  gCStatus BuildShortcutList();
  // The command row of the command, or null.
  CWidget* FindRow(uint32_t command) const;
  // The working copy's bindings of the command, in order (`out` does not own them).
  void BindingsForCommand(uint32_t command, gCArray<CShortcutKeyData*>* out) const;
  // The first binding with the key (8 read as 127) and the modifiers; command and case are
  // not compared. Null for none.
  CShortcutKeyData* FindBindingForKey(const CShortcutKeyData& key) const;
  // A binding with no key for the command, appended to the working copy; null when it cannot be
  // made.
  CShortcutKeyData* NewBinding(uint32_t command);
  void ClearBindings();
  // Deletes, last to first, the bindings matching the command (unless -1) and the binding (when
  // given); with both, only the first match.
  void RemoveBinding(uint32_t command, const CShortcutKeyData* binding, uint32_t redraw);
  // One key slot per binding of the command, the row at least 30 pixels high; 22 without the
  // row or its key list.
  gCStatus UpdateRowKeys(uint32_t command, uint32_t relayout, CWidget* row);
  void RefreshAllRowKeys(uint32_t redraw);
  // Stacks the visible rows from `first` down and fits the content and scroll bar to them.
  void LayoutRows(int32_t first, uint32_t redraw);
  // `header` -1 opens or collapses every group.
  void SetGroupsOpen(uint32_t header, uint32_t opened);
  // Without a key: asks for one with the assign dialog. With one: binds it (to `edited` when
  // given), asking first when another command has the combination.
  void AssignShortcut(uint32_t command, const CShortcutKeyData* key, CShortcutKeyData* edited);

  const gCArray<CWidget*>& Rows() const { return rows_; }
  const gCArray<CShortcutKeyData*>& Bindings() const { return bindings_; }
  CWidget* GetList() const { return content_; }
  CWidget* GetViewport() const { return viewport_; }

 private:
  void DestroyContents();
  void AskAboutConflict(const CShortcutKeyData& key, CShortcutKeyData* other,
                        CShortcutKeyData* edited);
  void OnAssignAnswer(CKV3Pane* dialog);
  void OnConflictAnswer(CKV3Pane* dialog);
  // Gives the binding (or a new one for the key's command) the key; false when none could be
  // made.
  bool StoreKey(const CShortcutKeyData& key, CShortcutKeyData* edited);
  bool HoldsBinding(const CShortcutKeyData* binding) const;
  void LoadDefaults();
  void ExportFile();
  void ImportFile();
  // Empties the working copy and takes the bindings over.
  void ReplaceBindings(gCArray<CShortcutKeyData*>* bindings);

  CWidget* content_ = nullptr;
  CWidget* viewport_ = nullptr;
  gCArray<CWidget*> rows_;
  gCArray<CShortcutKeyData*> bindings_;
  CKV3ScrollBar* scrollBar_ = nullptr;
};
