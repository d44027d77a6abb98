#pragma once
#include <cstdint>

#include "engine/backbone/uihost/DialogRecords.h"
#include "framework/core/gCArray.h"
#include "ui/panes/CKV3Pane.h"

class CKV2Control;
class CKV3TextEdit;
class CTxEdWidget;
class CTxWidget;

inline constexpr uint32_t kStringPromptId = 101000u;
inline constexpr uint32_t kPromptOk = 101001u;
inline constexpr uint32_t kPromptCancel = 101002u;
inline constexpr uint32_t kStringPromptText = 101005u;
inline constexpr uint32_t kStringPromptEdit = 101006u;
// What the owner hears, with the prompt and a pointer to the text.
inline constexpr uint32_t kMsgPromptAccepted = 0xFF00105Fu;
inline constexpr uint32_t kMsgPromptCancelled = 0xFF001060u;
// The rejection notice when the validator names no text of its own.
inline constexpr uint32_t kPromptRejectedText = 3000000249u;
inline constexpr uint32_t kCommandShowYesNoDialog = 0xB2DFA19Du;

// The one-line text prompt: a prompt text over a text edit with OK and Cancel, opened with a
// CKV3StringPromptSetup. The edit may take numbers only and a most number of characters; a
// validator may refuse the text, which shows a one-button notice and keeps the prompt open.
class CStringPrompt : public CKV3Pane {
 public:
  static constexpr int32_t kOneLineHeight = 114;

  CStringPrompt();
  ~CStringPrompt() override;

  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCStatus BuildContents(uint64_t creationParameter) override;
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  gCStatus OnButton(uint64_t result) override;
  gCStatus OnOpened() override;
  gCStatus SetColour(uint32_t colour, uint32_t redraw) override;

  // OK or Enter: the validator's check, then the close.
  gCStatus Accept();
  CTxEdWidget* GetField() const;
  int32_t GetMinimumWidth() const { return minimumWidth_; }
  const gCArray<CKV2Control*>& Controls() const { return controls_; }

 private:
  static gCStatus OnPaneKey(void* pane, CWidget* widget, CWidget*& handledBy, uint32_t key);
  static gCStatus OnFieldKey(void* pane, CWidget* widget, CWidget*& handledBy, uint32_t key);
  void FitToPrompt(CTxWidget* text, const gCString& prompt);
  // Enter accepts and Escape cancels wherever the key arrives; false for other keys.
  bool EnterOrEscape(CWidget* widget, CWidget*& handledBy, uint32_t key, gCStatus& status);

  int32_t minimumWidth_ = 240;
  CKV3TextEdit* edit_ = nullptr;
  gCArray<CKV2Control*> controls_;
  uint32_t notifyOnCancel_ = 0;
  StringPromptValidator validator_;
  // The notice's set-up lives as long as the notice may read it.
  CKV3YesNoDialogSetup notice_;
};
