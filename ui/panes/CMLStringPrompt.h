#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "ui/panes/CKV3Pane.h"

class CKV2Control;
class CRichTextWidget;

inline constexpr uint32_t kMLStringPromptId = 129500u;
// The face the editor's document starts with.
inline constexpr char16_t kMLPromptFace[] = u"VI3_BaseFont";

// The several-line text prompt: a rich-text editor under the title, with OK and Cancel, opened
// at the pointer with a CKV3StringPromptSetup. OK reports the selected text, or the whole text
// without a selection. Enter inside the editor makes a new line; Enter that reaches the pane
// accepts.
class CMLStringPrompt : public CKV3Pane {
 public:
  static constexpr float kTextSize = 14.0f;

  CMLStringPrompt();
  ~CMLStringPrompt() override;

  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCStatus BuildContents(uint64_t creationParameter) override;
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  gCStatus OnButton(uint64_t result) override;
  gCStatus OnOpened() override;
  gCStatus SetColour(uint32_t colour, uint32_t redraw) override;

  CRichTextWidget* GetEditor() const { return editor_; }
  int32_t GetMinimumWidth() const { return minimumWidth_; }
  const gCArray<CKV2Control*>& Controls() const { return controls_; }

 private:
  static gCStatus OnPaneKey(void* pane, CWidget* widget, CWidget*& handledBy, uint32_t key);

  int32_t minimumWidth_ = 240;
  CRichTextWidget* editor_ = nullptr;
  gCArray<CKV2Control*> controls_;
};
